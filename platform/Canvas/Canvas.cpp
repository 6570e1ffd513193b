// Fills, lines and rectangles of the canvas.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Canvas.h"
#include "platform/Canvas/Spans.h"
#include "platform/Region/Exact.h"

namespace kiro {

using canvas::cutToView;
using canvas::forEachSpan;

// A row of the colour, long enough for any span of the fill, so that every span is one copy.
const uint8_t* Canvas::pattern(TColor color, int32_t pixels) {
  const size_t bytes = static_cast<size_t>(pixels) * 3;
  if (pattern_.size() < bytes || patternColor_ != color) {
    pattern_.resize(std::max(bytes, pattern_.size()));
    const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                           static_cast<uint8_t>(color)};
    for (size_t i = 0; i < pattern_.size(); ++i) pattern_[i] = px[i % 3];
    patternColor_ = color;
  }
  return pattern_.data();
}

bool Canvas::fill(const PixelView& v, int64_t left, int64_t top, int64_t right, int64_t bottom,
                  TColor color) {
  return fillArea(v, cutToView(left, top, right, bottom, v), color);
}

bool Canvas::fillArea(const PixelView& v, const TRect& area, TColor color) {
  if (area.Left >= area.Right) return false;
  const uint8_t b = static_cast<uint8_t>(color >> 16), g = static_cast<uint8_t>(color >> 8),
                r = static_cast<uint8_t>(color);
  if (b == g && g == r) {
    return forEachSpan(clip(), area, [&](int32_t y, int32_t x0, int32_t x1) {
      std::memset(v.row(y) + 3 * static_cast<ptrdiff_t>(x0), b, 3 * static_cast<size_t>(x1 - x0));
    });
  }
  const uint8_t* p = pattern(color, area.width());
  return forEachSpan(clip(), area, [&](int32_t y, int32_t x0, int32_t x1) {
    std::memcpy(v.row(y) + 3 * static_cast<ptrdiff_t>(x0), p, 3 * static_cast<size_t>(x1 - x0));
  });
}

void Canvas::fillRect(const TRect& r) {
  if (brush.style == BrushStyle::Clear) return;
  PixelView v = pixels();
  if (fill(v, r.Left, r.Top, r.Right, r.Bottom, brush.color)) target_->drawn();
}

void Canvas::fillRegion(const Region& region) {
  if (brush.style == BrushStyle::Clear || region.empty()) return;
  PixelView v = pixels();
  const TRect area = cutToView(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, v);
  if (area.Left >= area.Right) return;
  std::optional<Region> both;
  if (clip_) both = region.intersected(*clip_);
  const Region& shape = both ? *both : region;
  const TColor c = brush.color;
  const uint8_t* p = pattern(c, area.width());
  const bool any = forEachSpan(&shape, area, [&](int32_t y, int32_t x0, int32_t x1) {
    std::memcpy(v.row(y) + 3 * static_cast<ptrdiff_t>(x0), p, 3 * static_cast<size_t>(x1 - x0));
  });
  if (any) target_->drawn();
}

void Canvas::rectangle(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  PixelView v = pixels();
  bool any = false;
  if (brush.style == BrushStyle::Solid) any |= fill(v, r.Left, r.Top, r.Right, r.Bottom, brush.color);
  if (pen.style == PenStyle::Solid) {
    const int64_t w = penWidth(), h = w / 2;
    const int64_t xl = r.Left, xr = int64_t{r.Right} - 1, yt = r.Top, yb = int64_t{r.Bottom} - 1;
    const TColor c = pen.color;
    any |= fill(v, xl - h, yt - h, xr - h + w, yt - h + w, c);  // top
    any |= fill(v, xl - h, yb - h, xr - h + w, yb - h + w, c);  // bottom
    any |= fill(v, xl - h, yt - h, xl - h + w, yb - h + w, c);  // left
    any |= fill(v, xr - h, yt - h, xr - h + w, yb - h + w, c);  // right
  }
  if (any) target_->drawn();
}

void Canvas::lineTo(int32_t x, int32_t y) {
  const TPoint from = penPos_;
  penPos_ = TPoint{x, y};
  if (pen.style == PenStyle::Clear) return;
  PixelView v = pixels();
  if (v.empty()) return;
  drawLine(v, from, penPos_);
}

// The points of a line are t = 0 .. n - 1 along its major axis (n steps, the end point left
// out); the minor coordinate is t * dMinor / n rounded, halves toward the end point. Runs of
// points that share the minor coordinate are painted as one rectangle, widened by the pen.
void Canvas::drawLine(const PixelView& v, TPoint from, TPoint to) {
  const int64_t dx = int64_t{to.X} - from.X, dy = int64_t{to.Y} - from.Y;
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n == 0) return;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t a0 = xMajor ? from.X : from.Y, b0 = xMajor ? from.Y : from.X;
  const int64_t sa = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t dMinor = xMajor ? dy : dx;
  const int64_t sb = dMinor < 0 ? -1 : 1, dm = std::abs(dMinor);
  const int64_t extent = xMajor ? v.width : v.height;
  const int64_t w = penWidth(), h = w / 2;

  // Only the points whose pen square reaches the view along the major axis are walked.
  const int64_t lo = h - (w - 1), hi = extent - 1 + h;
  int64_t t0 = sa > 0 ? lo - a0 : a0 - hi;
  int64_t t1 = sa > 0 ? hi - a0 : a0 - lo;
  t0 = std::max<int64_t>(t0, 0);
  t1 = std::min(t1, n - 1);
  if (t0 > t1) return;

  // Minor offset m(t) = floor((2 t dm + n) / 2n), stepped with its remainder.
  const int64_t den = 2 * n;
  const exact::Int128 num = static_cast<exact::Int128>(2 * t0) * dm + n;
  int64_t m = static_cast<int64_t>(num / den);
  int64_t rem = static_cast<int64_t>(num % den);

  const TColor c = pen.color;
  bool any = false;
  TRect last{};
  auto emit = [&](int64_t ts, int64_t te, int64_t minorOff) {
    const int64_t p = a0 + sa * ts, q = a0 + sa * (te - 1);
    const int64_t aLo = std::min(p, q) - h, aHi = std::max(p, q) - h + w;
    const int64_t b = b0 + sb * minorOff;
    const TRect area = xMajor ? cutToView(aLo, b - h, aHi, b - h + w, v)
                              : cutToView(b - h, aLo, b - h + w, aHi, v);
    // A wide pen paints the same pixels many times over; skip what the last piece covered.
    if (area.Left >= last.Left && area.Right <= last.Right && area.Top >= last.Top &&
        area.Bottom <= last.Bottom) {
      return;
    }
    any |= fillArea(v, area, c);
    last = area;
  };
  int64_t runStart = t0, runMinor = m;
  for (int64_t t = t0 + 1; t <= t1; ++t) {
    rem += 2 * dm;
    if (rem >= den) {
      rem -= den;
      ++m;
    }
    if (m != runMinor) {
      emit(runStart, t, runMinor);
      runStart = t;
      runMinor = m;
    }
  }
  emit(runStart, t1 + 1, runMinor);
  if (any) target_->drawn();
}

TRect Canvas::clipBox() const {
  PixelView v = pixels();
  const TRect all = cutToView(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, v);
  if (!clip_ || all.Left >= all.Right) return all;
  return clip_->intersected(Region::rect(all)).bounds();
}

}  // namespace kiro
