// Small helpers of the transitions on a TBitmapX.
#pragma once
#include <algorithm>
#include <cstdint>

#include "presentation/ZQGraphicBM.h"

namespace kiro::fxd {

// A source picture's pixels for reading.
inline PixelView view(const TBitmapX& b) { return b.ReadView(); }

// work := the pixels of `self` under work's area placed at (x, y), left as they are where the
// area leaves `self`. In 64 bits, so no corner a script passes overflows.
inline void GrabUnder(const TBitmapX& self, int32_t x, int32_t y, TBitmapX& work) {
  if (self.Empty() || work.Empty()) return;
  const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
  const int64_t r = std::min<int64_t>(int64_t{x} + work.W(), self.W());
  const int64_t b = std::min<int64_t>(int64_t{y} + work.H(), self.H());
  for (int64_t row = t; row < b && l < r; ++row) {
    const uint8_t* s = self.GetRow(static_cast<int32_t>(row)) + 3 * l;
    std::copy(s, s + 3 * (r - l), work.GetRow(static_cast<int32_t>(row - y)) + 3 * (l - x));
  }
}

// rect cut to the picture; false when nothing is left.
inline bool cutRect(const TBitmapX& b, TRect& r) {
  const int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  const int32_t rr = std::min(r.Right, b.W()), bb = std::min(r.Bottom, b.H());
  if (rr <= l || bb <= t) return false;
  r = TRect{l, t, rr, bb};
  return true;
}

}  // namespace kiro::fxd
