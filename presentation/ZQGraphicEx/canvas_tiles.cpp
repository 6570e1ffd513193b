// The reveals on a canvas that uncover a picture in shaped pieces: growing rings, random
// tiles and the 16 shards, each piece copied from the picture through the canvas.
#include <array>
#include <span>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/geometry.h"
#include "presentation/ZQGraphicEx/pieces.h"

namespace kiro {

using fxg::Area;

namespace {

PixelView view(const TBitmapX& b) { return b.ReadView(); }

// The rings and shards: a cut short is tested only with a Control, and marks flag 20; the run
// repaints a given Control.
TFramePolicy shapePolicy() {
  TFramePolicy p;
  p.CutNeedsControl = true;
  p.CutEndsCall = true;
  return p;
}

}  // namespace

void IrisReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                Control* control) {
  fxg::ClipReset reset(canvas);
  // The wait pumps only with a Control.
  TFramePolicy pol = shapePolicy();
  pol.Pump = TFramePolicy::WaitPump::WithControl;
  TEffectRun run(pol, wait, control);
  const Area a = fxg::pictureArea(x, y, bitmap);
  const int64_t d = param < 1 ? 8 : param;
  const int64_t n = fxg::ringCount(a, d);
  auto draw = [&](int64_t k) {
    if (bitmap.Empty()) return;
    canvas.selectClip(fxg::ring(a, d, k + 1));
    canvas.draw(x, y, view(bitmap));
    canvas.selectClip(reset.size);  // the window paints between frames
  };
  run.Frames(n + 1, draw, [&] {
    canvas.selectClip(reset.size);
    DrawBitmapAt(canvas, x, y, bitmap, nullptr);
  });
}

void RandomBlocksReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control) {
  if (param < 0) return;
  // Tiles are copied unshown and the run repaints; a cut short draws the picture without flag 20.
  TFramePolicy pol;
  pol.CutSetsFlag = false;
  pol.CutEndsCall = true;
  TEffectRun run(pol, wait, control);
  // A full screen of 1-pixel tiles is 308,481 of them; far larger pictures get larger tiles, so
  // the marks stay bounded.
  const fxg::TileGrid g = fxg::tileGrid(param == 0 ? 8 : param, bitmap, fxg::kMaxCells);
  std::vector<uint8_t> used(static_cast<size_t>(g.count()), 0);
  const PixelView src = view(bitmap);
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < g.rows; ++k) {
      const int64_t p = fxg::pick(g.count(), [&](int64_t i) { return used[i] == 0; });
      used[p] = 1;
      const int64_t sx = g.d * (p % g.cols), sy = g.d * (p / g.cols);
      // Only the part inside the picture is copied: the extra column and row of tiles leave
      // the canvas beside a small picture as it is.
      if (const auto t = fxg::placeTile(x, y, sx, sy, g.d, bitmap))
        canvas.copyRect(RectLTWH(t->x, t->y, t->src.width(), t->src.height()), src, t->src);
    }
  };
  run.Frames(g.cols, draw, [&] { DrawBitmapAt(canvas, x, y, bitmap, control); });
}

void ShardsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t wait, Control* control) {
  fxg::ClipReset reset(canvas);
  TEffectRun run(shapePolicy(), wait, control);
  bool used[16] = {};
  auto draw = [&](int64_t) {
    const int64_t s = fxg::pick(16, [&](int64_t i) { return !used[i]; });
    used[s] = true;
    if (bitmap.Empty()) return;
    std::array<TPoint, 6> pts;
    const int32_t n = ScaleShard(static_cast<int32_t>(s), x, y, bitmap.W(), bitmap.H(), pts);
    canvas.selectClip(Region::polygon(std::span<const TPoint>(pts.data(), static_cast<size_t>(n)),
                                      Region::FillRule::Winding));
    // The shard lies inside its bounding box: the picture through the clip is the box's copy.
    canvas.draw(x, y, view(bitmap));
    canvas.selectClip(reset.size);
  };
  run.Frames(16, draw, [&] {
    canvas.selectClip(reset.size);
    DrawBitmapAt(canvas, x, y, bitmap, nullptr);
  });
}

}  // namespace kiro
