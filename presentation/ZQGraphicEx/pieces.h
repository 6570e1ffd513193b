// The geometry the piecewise reveals share on both surfaces: the picture's area in 64 bits,
// the tile grid of the random tiles, and one tile cut to its source.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "platform/Types.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx/geometry.h"

namespace kiro::fxg {

// The area a picture covers with its corner at (x, y).
inline Area pictureArea(int32_t x, int32_t y, const TBitmapX& src) {
  Area a(TRect{});
  a.l = x, a.t = y, a.r = int64_t{x} + src.W(), a.b = int64_t{y} + src.H();
  return a;
}

// C = W div d + 1 columns and R = H div d + 1 rows (one more of each even when d divides the
// size); d grows while the grid has `limit` tiles or more.
struct TileGrid {
  int64_t d, cols, rows;
  int64_t count() const { return cols * rows; }
};
inline TileGrid tileGrid(int64_t d, const TBitmapX& src, int64_t limit) {
  TileGrid g{std::max<int64_t>(d, 1), 0, 0};
  for (;;) {
    g.cols = src.W() / g.d + 1;
    g.rows = src.H() / g.d + 1;
    if (g.count() < limit) return g;
    ++g.d;
  }
}

// A tile of the source placed at the same offset from the picture's corner: what of it lies
// inside the source, and where that lands.
struct TilePlace {
  int32_t x, y;
  TRect src;
};
// The source tile (sx, sy, d x d) under the picture's corner (x, y). Nothing when no part of
// it lies in the source, or when it lands beyond 32-bit coordinates (off every surface).
inline std::optional<TilePlace> placeTile(int64_t x, int64_t y, int64_t sx, int64_t sy, int64_t d,
                                          const TBitmapX& src) {
  const int64_t l = std::max<int64_t>(sx, 0), t = std::max<int64_t>(sy, 0);
  const int64_t r = std::min<int64_t>(sx + d, src.W()), b = std::min<int64_t>(sy + d, src.H());
  if (r <= l || b <= t) return std::nullopt;
  const int64_t dx = x + l, dy = y + t;
  if (dx < INT32_MIN || dx > INT32_MAX - (r - l) || dy < INT32_MIN || dy > INT32_MAX - (b - t)) return std::nullopt;
  return TilePlace{static_cast<int32_t>(dx), static_cast<int32_t>(dy),
                   TRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                         static_cast<int32_t>(b)}};
}

}  // namespace kiro::fxg
