// The band reveals on a canvas: random bands, the curtain and the two interlaced orders. Each
// band is one rectangle copy from the bitmap; every frame is repainted when a Control is given.
#include <cstdint>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/policies.h"
#include "presentation/ZQGraphicEx/reveal_lines.h"

namespace kiro {

namespace {

// One pass: frame i brings the bands of bands(i).
template <class Bands>
void bandPass(TEffectRun& run, Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, fxl::CanvasLines& lines,
              int64_t frames, Bands&& bands) {
  auto draw = [&](int64_t i) {
    bands(i, [&](int64_t first, int64_t count) { lines.put(first, count); });
    lines.flush();
  };
  run.Frames(frames, draw, [&] { DrawBitmapAt(canvas, x, y, bitmap, run.control()); });
}

void randomBands(Canvas& canvas, bool rows, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                 Control* control) {
  if (param <= 0) return;
  TEffectRun run(fx::linePolicy(), wait, control);
  const int64_t extent = rows ? bitmap.H() : bitmap.W();
  const int64_t p = fxg::bandSize(param, extent), k = fxg::cells(extent, p);
  fxl::BandPicker picker(k);
  fxl::CanvasLines lines(canvas, x, y, bitmap, !rows, rows ? bitmap.W() : bitmap.H());
  bandPass(run, canvas, x, y, bitmap, lines, k, [&](int64_t, auto put) { put(p * picker.next(), p); });
}

// The even and odd bands meeting in the middle, or in two passes (a cut short in the first
// ends the run, so the second draws nothing).
void interlace(Canvas& canvas, bool twoPasses, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
               int32_t wait, Control* control) {
  TEffectRun run(fx::linePolicy(), wait, control);
  const int64_t p = param < 1 ? 8 : param, e = fxl::interlaceFrames(p, bitmap.H());
  fxl::CanvasLines lines(canvas, x, y, bitmap, false, bitmap.W());
  if (!twoPasses) {
    bandPass(run, canvas, x, y, bitmap, lines, e,
             [&](int64_t f, auto put) { fxl::interlaceMeetBands(f, p, e, put); });
    return;
  }
  for (int pass = 0; pass < 2; ++pass)
    bandPass(run, canvas, x, y, bitmap, lines, e,
             [&](int64_t i, auto put) { fxl::interlacePassBand(pass, i, p, e, put); });
}

}  // namespace

void RandomRowBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                          Control* control) {
  randomBands(canvas, true, x, y, bitmap, param, wait, control);
}

void RandomColumnBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                             int32_t wait, Control* control) {
  randomBands(canvas, false, x, y, bitmap, param, wait, control);
}

void SplitFromCentreReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                           Control* control) {
  TEffectRun run(fx::linePolicy(), wait, control);
  const int64_t p = param < 1 ? 8 : param;
  fxl::CanvasLines lines(canvas, x, y, bitmap, true, bitmap.H());
  bandPass(run, canvas, x, y, bitmap, lines, fxl::curtainFrames(p, bitmap.W()),
           [&](int64_t f, auto put) { fxl::curtainBands(f, p, bitmap.W(), put); });
}

void AlternateBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                          Control* control) {
  interlace(canvas, false, x, y, bitmap, param, wait, control);
}

void TwoPassBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control) {
  interlace(canvas, true, x, y, bitmap, param, wait, control);
}

}  // namespace kiro
