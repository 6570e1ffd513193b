// The reveals of TBitmapX that uncover a picture in bands of param lines: in random order, as a
// curtain opening from the centre, and interlaced.
//
// The random and interlaced bands repaint only every twelfth frame and once at the end while
// every frame still waits its time: the picture grows in a few visible jumps.
#include <cstdint>

#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/reveal_lines.h"

namespace kiro {

namespace {

// The run of a band reveal: the frames repaint themselves (or not), and a cut short draws the
// picture without a repaint.
TFramePolicy bandPolicy(bool repaintEachFrame) {
  TFramePolicy p;
  p.Repaint = repaintEachFrame;
  return p;
}

// Bands, one pass: frame i brings the bands of bands(i); the frame is shown when shown(i).
template <class Bands, class Shown>
void bandPass(TEffectRun& run, TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src, fxl::BitmapLines& lines,
              int64_t frames, Bands&& bands, Shown&& shown) {
  int64_t frame = 0;
  auto draw = [&](int64_t i) {
    frame = i;
    bands(i, [&](int64_t first, int64_t count) { lines.put(first, count); });
    lines.flush();
  };
  auto show = [&] {
    if (shown(frame)) run.control()->Repaint();
  };
  run.FramesShown(frames, draw, show, [&] { self.DrawBitmap(x, y, src, 0, nullptr); });
}

void randomBands(TBitmapX& self, bool rows, int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                 Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(bandPolicy(false), wait, control);
  const int64_t extent = rows ? src.H() : src.W();
  const int64_t p = fxg::bandSize(param, extent), k = fxg::cells(extent, p);
  fxl::BandPicker picker(k);
  fxl::BitmapLines lines(self, x, y, src, !rows, rows ? src.W() : src.H());
  // Frames count from 1 here: the 1st, 13th, 25th... are shown.
  bandPass(
      run, self, x, y, src, lines, k, [&](int64_t, auto put) { put(p * picker.next(), p); },
      [](int64_t i) { return i % 12 == 0; });
  run.Finish([&] { control->Repaint(); });
}

// Interlaced bands of rows: the even ones from the top while the odd ones come up from the
// bottom, or in two passes, the even bands down and then the odd ones up (after a cut short in
// the first pass the run has ended and the second draws nothing).
void interlace(TBitmapX& self, bool twoPasses, int32_t x, int32_t y, const TBitmapX& src, int32_t param,
               int32_t wait, Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TEffectRun run(bandPolicy(false), wait, control);
  const int64_t p = param < 1 ? 8 : param, e = fxl::interlaceFrames(p, src.H());
  fxl::BitmapLines lines(self, x, y, src, false, src.W());
  if (!twoPasses) {
    bandPass(
        run, self, x, y, src, lines, e, [&](int64_t f, auto put) { fxl::interlaceMeetBands(f, p, e, put); },
        [](int64_t f) { return f % 12 == 3; });
  } else {
    for (int pass = 0; pass < 2; ++pass)
      bandPass(
          run, self, x, y, src, lines, e, [&](int64_t i, auto put) { fxl::interlacePassBand(pass, i, p, e, put); },
          [&](int64_t i) { return fxl::interlacePassNumber(pass, i, e) % 12 == 3; });
  }
  run.Finish([&] { control->Repaint(); });
}

}  // namespace

void TBitmapX::RevealRandomRows(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  randomBands(*this, true, x, y, src, param, wait, control);
}

void TBitmapX::RevealRandomColumns(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                   Control* control) {
  randomBands(*this, false, x, y, src, param, wait, control);
}

void TBitmapX::RevealCurtain(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                             Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  // Each frame is repainted; a cut short ends the call without one.
  TEffectRun run(bandPolicy(true), wait, control);
  const int64_t p = param < 1 ? 8 : param;
  fxl::BitmapLines lines(*this, x, y, src, true, src.H());
  bandPass(
      run, *this, x, y, src, lines, fxl::curtainFrames(p, src.W()),
      [&](int64_t f, auto put) { fxl::curtainBands(f, p, src.W(), put); }, [](int64_t) { return false; });
}

void TBitmapX::RevealInterlaceMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                   Control* control) {
  interlace(*this, false, x, y, src, param, wait, control);
}

void TBitmapX::RevealInterlace(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                               Control* control) {
  interlace(*this, true, x, y, src, param, wait, control);
}

}  // namespace kiro
