// Walking the pixels of an area that a clip region lets through, one row piece at a time.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/Region.h"
#include "platform/Types.h"

namespace kiro::canvas {

// The area cut to the view; empty (all zero) when nothing of it is inside.
inline TRect cutToView(int64_t left, int64_t top, int64_t right, int64_t bottom,
                       const PixelView& v) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, v.width);
  bottom = std::min<int64_t>(bottom, v.height);
  if (v.empty() || left >= right || top >= bottom) return TRect{};
  return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
               static_cast<int32_t>(bottom)};
}

// Calls f(y, x0, x1) for every piece [x0, x1) of row y that lies in `area` and, when `clip`
// is given, in the clip region. Rows come from the top. True when f was called at all.
template <class F>
bool forEachSpan(const Region* clip, const TRect& area, F&& f) {
  if (area.Left >= area.Right || area.Top >= area.Bottom) return false;
  if (!clip) {
    for (int32_t y = area.Top; y < area.Bottom; ++y) f(y, area.Left, area.Right);
    return true;
  }
  bool any = false;
  const auto& bands = clip->bands();
  for (size_t i = clip->firstBandBelow(area.Top); i < bands.size() && bands[i].top < area.Bottom;
       ++i) {
    const Region::Band& b = bands[i];
    auto spans = clip->spans(b);
    auto from = std::upper_bound(spans.begin(), spans.end(), area.Left,
                                 [](int32_t v, const Region::Span& s) { return v < s.right; });
    if (from == spans.end() || from->left >= area.Right) continue;
    const int32_t y1 = std::min(b.bottom, area.Bottom);
    for (int32_t y = std::max(b.top, area.Top); y < y1; ++y) {
      for (auto s = from; s != spans.end() && s->left < area.Right; ++s) {
        f(y, std::max(s->left, area.Left), std::min(s->right, area.Right));
        any = true;
      }
    }
  }
  return any;
}

}  // namespace kiro::canvas
