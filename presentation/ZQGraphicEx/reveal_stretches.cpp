// The stretches on a canvas: the whole picture stretched, nearest pixel, into a band that grows
// from a centred column or from one edge of its area, then the picture itself.
#include <algorithm>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/geometry.h"

namespace kiro {

namespace {

enum class Stretch { Centre, Left, Right };

// The canvas's stretch mode for the effect, and back to the one it had.
struct NearestStretch {
  explicit NearestStretch(Canvas& c) : canvas(c), saved(c.stretchMode) { c.stretchMode = StretchMode::Nearest; }
  ~NearestStretch() { canvas.stretchMode = saved; }
  Canvas& canvas;
  StretchMode saved;
};

void stretch(Canvas& canvas, Stretch kind, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
             int32_t wait, Control* control) {
  // Flag 8 is not looked at; a cut short, tested with or without a Control, only ends the
  // frames, and the picture follows them in any case.
  TFramePolicy pol;
  pol.InstantFlag = false;
  pol.CutSetsFlag = false;
  TEffectRun run(pol, std::max(wait, 0), control);
  NearestStretch mode(canvas);
  const int64_t p = std::max(param, 1), w = bitmap.W(), h = w / 2 - 1;
  const int64_t first = kind == Stretch::Centre ? 2 : 1;
  const int64_t last = kind == Stretch::Centre ? h / p : w / p - 1;
  const PixelView src = bitmap.ReadView();
  const TRect all{0, 0, bitmap.W(), bitmap.H()};
  auto draw = [&](int64_t f) {
    const int64_t k = first + f, m = p * k;
    int64_t left = x, width = m;
    if (kind == Stretch::Centre)
      left = int64_t{x} + h - m + 1, width = 2 * m;
    else if (kind == Stretch::Right)
      left = int64_t{x} + w - m;
    // Clamped corners change nothing that a canvas can show.
    canvas.copyRect(fxg::rect32(left, y, left + width, int64_t{y} + bitmap.H()), src, all);
  };
  run.Frames(std::max<int64_t>(last - first + 1, 0), draw, [] {});
  run.Finish([&] { DrawBitmapAt(canvas, x, y, bitmap, control); });
}

}  // namespace

void StretchFromCentreReveal(Canvas& c, int32_t x, int32_t y, const TBitmapX& b, int32_t p, int32_t w, Control* k) {
  stretch(c, Stretch::Centre, x, y, b, p, w, k);
}
void StretchFromLeftReveal(Canvas& c, int32_t x, int32_t y, const TBitmapX& b, int32_t p, int32_t w, Control* k) {
  stretch(c, Stretch::Left, x, y, b, p, w, k);
}
void StretchFromRightReveal(Canvas& c, int32_t x, int32_t y, const TBitmapX& b, int32_t p, int32_t w, Control* k) {
  stretch(c, Stretch::Right, x, y, b, p, w, k);
}

}  // namespace kiro
