// The reveals of TBitmapX that uncover a picture in shaped pieces: growing rings, random
// tiles (plain and blended in), blended diagonals of tiles, and the 16 shards.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/geometry.h"
#include "presentation/ZQGraphicEx/pieces.h"

namespace kiro {

using fxg::Area;
using fxg::pick;
using fxg::tileGrid;

namespace {

// The source tile (sx, sy, d x d) put by `op` at the same offset from the picture's corner
// (x, y), as far as it lies in the source.
template <class Op>
void tile(int64_t x, int64_t y, int64_t sx, int64_t sy, int64_t d, const TBitmapX& src, Op&& op) {
  if (const auto t = fxg::placeTile(x, y, sx, sy, d, src)) op(t->x, t->y, t->src);
}

// The surface's canvas has no clip once the effect is over, whichever way it ends.
struct ClipClear {
  Canvas& canvas;
  ~ClipClear() { canvas.clearClip(); }
};

// Each tile is its own cell of the used marks; the random tiles refuse grids of this many.
constexpr int64_t kTileLimit = 32768;

}  // namespace

void TBitmapX::RevealCircle(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                            Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(TFramePolicy{}, wait, control);
  const Area a = fxg::pictureArea(x, y, src);
  const int64_t d = param < 1 ? 8 : param;
  const int64_t n = fxg::ringCount(a, d);
  Canvas& canvas = GetCanvas();
  ClipClear reset{canvas};
  // Ring k + 1 lies between the radii d * k and d * (k + 1); the last one reaches past the
  // picture's corners, so there is no closing draw.
  auto draw = [&](int64_t k) {
    if (src.Empty()) return;
    canvas.selectClip(fxg::ring(a, d, k + 1));
    canvas.draw(x, y, fxd::view(src));
    canvas.clearClip();
  };
  run.Frames(n + 1, draw, [&] {
    canvas.clearClip();
    DrawBitmap(x, y, src, 0, control);
  });
}

void TBitmapX::RevealRandomTiles(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(TFramePolicy{}, wait, control);
  const fxg::TileGrid g = tileGrid(param <= 0 ? 8 : param, src, kTileLimit);
  std::vector<uint8_t> used(static_cast<size_t>(g.count()), 0);
  auto copy = [&](int32_t dx, int32_t dy, const TRect& r) { BlitCopy(dx, dy, r, src); };
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < g.rows; ++k) {
      const int64_t p = pick(g.count(), [&](int64_t i) { return used[i] == 0; });
      used[p] = 1;
      const int64_t sx = g.d * (p % g.cols), sy = g.d * (p / g.cols);
      tile(x, y, sx, sy, g.d, src, copy);
    }
  };
  // C frames of R tiles draw every tile once: no closing draw.
  run.Frames(g.cols, draw, [&] { DrawBitmap(x, y, src, 0, control); });
}

void TBitmapX::RevealRandomTilesBlend(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                      int32_t blendPasses, Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(TFramePolicy{}, wait, control);
  const int32_t passes = std::clamp(blendPasses, 1, 32);
  const fxg::TileGrid g = tileGrid(param <= 0 ? 8 : param, src, kTileLimit);
  std::vector<uint8_t> count(static_cast<size_t>(g.count()), 0);
  auto copy = [&](int32_t dx, int32_t dy, const TRect& r) { BlitCopy(dx, dy, r, src); };
  auto blend = [&](int32_t dx, int32_t dy, const TRect& r) {
    if (passes <= 4)
      BlitBlend50(dx, dy, r, src);
    else
      BlitBlend25(dx, dy, r, src);
  };
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < g.rows; ++k) {
      const int64_t p = pick(g.count(), [&](int64_t i) { return count[i] <= passes; });
      const int64_t sx = g.d * (p % g.cols), sy = g.d * (p / g.cols);
      // Blended passes times, and the last draw of each tile is a copy: the area ends exact.
      if (count[p] < passes)
        tile(x, y, sx, sy, g.d, src, blend);
      else
        tile(x, y, sx, sy, g.d, src, copy);
      ++count[p];
    }
  };
  run.FramesTimed(g.cols * (passes + 1), run.Wait() / passes, draw, [&] { DrawBitmap(x, y, src, 0, control); });
}

void TBitmapX::RevealDiagonalBlend(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                   Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(TFramePolicy{}, wait, control);
  const int64_t d = param < 1 ? 8 : param;
  const int64_t w = src.W(), c = w / d + 1, r = src.H() / d + 1, g = c / 2, q = c / 4;
  auto blend = [&](int32_t dx, int32_t dy, const TRect& rc) { BlitBlend50(dx, dy, rc, src); };
  auto at = [&](int64_t sx, int64_t v) { tile(x, y, sx, d * v, d, src, blend); };
  auto draw = [&](int64_t l) {
    // Two diagonals falling to the left from the top row, and their mirror image.
    for (int64_t v = 0; v < r; ++v) at(d * (l - v), v), at(d * (l - g - v), v);
    for (int64_t v = 0; v < r; ++v) at(w - d * (l + 1 - v), v), at(w - d * (l - g + 1 - v), v);
    // Two falling to the right from the bottom row, and their mirror image.
    for (int64_t v = r - 1; v >= 0; --v) {
      const int64_t s = r - 1 - v;
      at(d * (l - q - s), v), at(d * (l - g - s), v);
    }
    for (int64_t v = r - 1; v >= 0; --v) {
      const int64_t s = r - 1 - v;
      at(w - d * (l - q + 1 - s), v), at(w - d * (l - g + 1 - s), v);
    }
  };
  run.Frames(c + r + g, draw, [] {});
  // The diagonals need not have crossed every tile: the picture itself ends the effect.
  run.Finish([&] { DrawBitmap(x, y, src, 0, control); });
}

void TBitmapX::RevealShatter(int32_t x, int32_t y, const TBitmapX& src, int32_t wait, Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(TFramePolicy{}, wait, control);
  Canvas& canvas = GetCanvas();
  ClipClear reset{canvas};
  bool used[16] = {};
  auto draw = [&](int64_t) {
    const int64_t s = pick(16, [&](int64_t i) { return !used[i]; });
    used[s] = true;
    if (src.Empty()) return;
    std::array<TPoint, 6> pts;
    const int32_t n = ScaleShard(static_cast<int32_t>(s), x, y, src.W(), src.H(), pts);
    canvas.selectClip(Region::polygon(std::span<const TPoint>(pts.data(), static_cast<size_t>(n)),
                                      Region::FillRule::Winding));
    // The shard lies inside its bounding box, so the whole picture through the clip is the
    // box's copy.
    canvas.draw(x, y, fxd::view(src));
    canvas.clearClip();
  };
  run.Frames(16, draw, [&] {
    canvas.clearClip();
    DrawBitmap(x, y, src, 0, control);
  });
}

}  // namespace kiro
