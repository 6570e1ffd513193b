// The geometry the wipes share on both surfaces: the clip put back, rectangles in 64 bits, tile
// and band grids, random picks, the lines of the staggered blinds, the rings of the circles and
// the shards.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Region.h"
#include "platform/Types.h"
#include "presentation/T256Table.h"

namespace kiro::fxg {

// Puts back a rectangular clip of the clip box's size, placed at (0, 0), as found at the start.
struct ClipReset {
  explicit ClipReset(Canvas& c) : canvas(c) {
    const TRect box = c.clipBox();
    size = TRect{0, 0, box.Right - box.Left, box.Bottom - box.Top};
  }
  ~ClipReset() { canvas.selectClip(size); }
  Canvas& canvas;
  TRect size;
};

// A rectangle's sides in 64 bits; an inverted one has no size.
struct Area {
  int64_t l, t, r, b;
  explicit Area(const TRect& rc) : l(rc.Left), t(rc.Top), r(rc.Right), b(rc.Bottom) {}
  int64_t w() const { return std::max<int64_t>(r - l, 0); }
  int64_t h() const { return std::max<int64_t>(b - t, 0); }
  bool empty() const { return r <= l || b <= t; }
};

// ceil(extent / p) of a size already clamped to 0 or more.
inline int64_t cells(int64_t extent, int64_t p) { return (extent + p - 1) / p; }
inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A rectangle in 64 bits brought into 32 bits without changing what it covers of a surface.
inline TRect rect32(int64_t l, int64_t t, int64_t r, int64_t b) {
  auto c = [](int64_t v) {
    constexpr int64_t kReach = int64_t{1} << 30;
    return static_cast<int32_t>(std::clamp(v, -kReach, kReach));
  };
  return TRect{c(l), c(t), c(r), c(b)};
}

// Used-mark buffers and tile counts from script rectangles stay bounded: the tile grows until
// the grid has at most this many cells (a full screen of 1-pixel tiles has 307200).
constexpr int64_t kMaxCells = int64_t{1} << 20;

inline bool fits(const Area& a, int64_t p, int64_t limit) {
  const int64_t c = cells(a.w(), p), r = cells(a.h(), p);
  return c == 0 || r <= limit / c;
}

// Param below 1 becomes 8, then the tile grows until the grid fits `limit` cells.
inline int64_t tileSize(int32_t param, const Area& a, int64_t limit) {
  int64_t p = param < 1 ? 8 : param;
  if (fits(a, p, limit)) return p;
  // Straight to near the answer, then up one at a time to the first size that fits.
  const double area = static_cast<double>(a.w()) * static_cast<double>(a.h());
  p = std::max<int64_t>(p, static_cast<int64_t>(std::sqrt(area / static_cast<double>(limit))) - 1);
  while (!fits(a, p, limit)) ++p;
  return p;
}

// Band size for n bands over an extent: Param below 1 becomes 8, then bounded like the tiles.
inline int64_t bandSize(int32_t param, int64_t extent) {
  int64_t p = param < 1 ? 8 : param;
  if (cells(extent, p) > kMaxCells) p = std::max(p, cells(extent, kMaxCells));
  return p;
}

// Draws Random(n) until `ok` accepts the pick.
template <class Ok>
int64_t pick(int64_t n, Ok&& ok) {
  int64_t t;
  do t = Random(static_cast<int32_t>(n));
  while (!ok(t));
  return t;
}

// The staggered blinds: strips of p lines; in frame f, for k = 0..p-1, line j = p * (f - k) + k.
// Calls line(j) for the j of frame f inside [jLo, jHi), without visiting the others.
template <class Line>
void blindLines(int64_t f, int64_t p, int64_t jLo, int64_t jHi, Line&& line) {
  if (jHi <= jLo) return;
  if (p == 1) {
    if (f >= jLo && f < jHi) line(f);
    return;
  }
  // j = p * f - k * (p - 1), falling with k.
  const int64_t kMin = std::max<int64_t>(0, floorDiv(p * f - jHi, p - 1) + 1);
  const int64_t kMax = std::min<int64_t>(p - 1, floorDiv(p * f - jLo, p - 1));
  for (int64_t k = kMin; k <= kMax; ++k) line(p * f - k * (p - 1));
}

// The ring between radius (i - 1) * p and i * p around the rectangle's centre.
inline Region ring(const Area& a, int64_t p, int64_t i) {
  const int64_t cx = a.l + a.w() / 2, cy = a.t + a.h() / 2;
  auto disc = [&](int64_t r) {
    if (r <= 0) return Region();
    const int32_t d = static_cast<int32_t>(std::min<int64_t>(2 * r, int64_t{Region::kLimit} * 2));
    return Region::roundRect(rect32(cx - r, cy - r, cx + r, cy + r), d, d);
  };
  return disc(i * p).xored(disc((i - 1) * p));
}

// N = round(sqrt((W/2/P)^2 + (H/2/P)^2)), halves to even.
inline int64_t ringCount(const Area& a, int64_t p) {
  const double hx = static_cast<double>(a.w()) / 2 / static_cast<double>(p);
  const double hy = static_cast<double>(a.h()) / 2 / static_cast<double>(p);
  return static_cast<int64_t>(std::nearbyint(std::sqrt(hx * hx + hy * hy)));
}

// Fills shard s of the rectangle with the canvas's brush through a polygon clip. The clip is
// left in place: the caller puts back the one its surface wants between frames.
inline void fillShard(Canvas& canvas, int32_t s, const TRect& rect, const Area& a) {
  std::array<TPoint, 6> pts;
  const int32_t n = ScaleShard(s, rect.Left, rect.Top, static_cast<int32_t>(std::min<int64_t>(a.w(), INT32_MAX)),
                               static_cast<int32_t>(std::min<int64_t>(a.h(), INT32_MAX)), pts);
  TRect box{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
  for (int32_t i = 1; i < n; ++i) {
    box.Left = std::min(box.Left, pts[i].X);
    box.Top = std::min(box.Top, pts[i].Y);
    box.Right = std::max(box.Right, pts[i].X);
    box.Bottom = std::max(box.Bottom, pts[i].Y);
  }
  canvas.selectClip(
      Region::polygon(std::span<const TPoint>(pts.data(), static_cast<size_t>(n)), Region::FillRule::Winding));
  canvas.fillRect(box);
}

}  // namespace kiro::fxg
