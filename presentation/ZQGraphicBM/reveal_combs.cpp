// The reveals of TBitmapX that uncover a picture one pixel line at a time: combs (plain and
// blended), staggered blinds, double blinds and meets.
#include <cstdint>

#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/reveal_lines.h"

namespace kiro {

namespace {

// Frame after frame of lines from the source; a cut short draws the picture with a repaint.
template <class Lines>
void runLines(TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src, int32_t wait, Control* control,
              int64_t frames, fxl::BitmapLines& lines, Lines&& frameLines) {
  TEffectRun run(TFramePolicy{}, wait, control);
  // put takes a line number and flush runs once, after the frame's last put, so the callers only
  // name lines and never flush themselves.
  auto draw = [&](int64_t t) {
    frameLines(t, [&](int64_t i) { lines.put(i); });
    lines.flush();
  };
  // Nothing is drawn after the last frame when the run is not cut short, so a line that the
  // caller's frame count and frameLines leave out stays undrawn.
  run.Frames(frames, draw, [&] { self.DrawBitmap(x, y, src, 0, control); });
}

// The combs lay their grid over this picture: lines param apart, as long as this picture is
// high (wide). The blended ones also blend, behind the sweep, the lines Lag[m] back.
void comb(TBitmapX& self, bool columns, bool blended, int32_t x, int32_t y, const TBitmapX& src, int32_t param,
          int32_t wait, Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  // A negative param draws nothing and only calls the abort test, dropping its result; blinds and
  // meet turn the same value into 8 instead.
  if (param < 0) {
    ConsumeEffectAbortAllowed();
    return;
  }
  // A grid of no spacing has no lines; the entry points draw the picture at once for it.
  if (param == 0) {
    self.DrawBitmap(x, y, src, 0, control);
    return;
  }
  const int64_t p = param;
  // Whole spacings only: a surface 100 wide with param 8 gives 12. The division relies on the
  // return for 0 above, and the 64-bit p keeps 2 * p below from overflowing.
  const int64_t n = (columns ? self.W() : self.H()) / p;
  fxl::BitmapLines lines(self, x, y, src, columns, columns ? self.H() : self.W(), blended);
  // Eight entries are the most that can be needed: e is at most 7, plus the closing lag of p.
  int64_t lag[8];
  int64_t trails = 0;
  if (blended) {
    // The wider the spacing, the more trails: param 8 gives e = 1 and the lags 4 and 8, param 16
    // gives e = 3 and 4, 8, 12, 16. A param of 1 has the single lag 1.
    const int64_t e = p < 2 ? 0 : p < 16 ? 1 : p < 32 ? 3 : 7;
    for (int64_t m = 0; m < e; ++m) lag[m] = (m + 1) * p / (e + 1);
    lag[e] = p;
    trails = e + 1;
  }
  // The lag of p is the reason for 2 * p frames: in the last one, t = 2p - 1, that trail is at
  // step p - 1. With param 8, frame 10 puts step 10 first and then the trails' steps 6 and 2. A
  // trail is skipped until t reaches its lag, so no trail step is negative.
  runLines(self, x, y, src, wait, control, 2 * p, lines, [&](int64_t t, auto put) {
    fxl::combLines(t, p, n, lines.lines(), put);
    for (int64_t m = 0; m < trails; ++m)
      if (lag[m] <= t) fxl::combLines(t - lag[m], p, n, lines.lines(), put);
  });
}

// Right and Left work on columns, Down and Up on rows; Right and Down are the forward ones.
enum class Blind { Right, Left, Down, Up };

void blinds(TBitmapX& self, Blind dir, int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
            Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  // Any param below 1 becomes 8, so p is positive in everything that follows.
  const int64_t p = param < 1 ? 8 : param;
  const bool columns = dir == Blind::Right || dir == Blind::Left;
  const bool forward = dir == Blind::Right || dir == Blind::Down;
  // Count and length of the lines come from the source here, whereas comb takes both from the
  // surface.
  const int64_t extent = columns ? src.W() : src.H();
  fxl::BitmapLines lines(self, x, y, src, columns, columns ? src.H() : src.W());
  runLines(self, x, y, src, wait, control, fxl::blindFrames(p, extent), lines, [&](int64_t t, auto put) {
    fxl::blindLines(t, p, extent, forward, lines.lines(), put);
  });
}

void meet(TBitmapX& self, bool columns, int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
          Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  const int64_t p = param < 1 ? 8 : param;
  const int64_t extent = columns ? src.W() : src.H();
  // The orientation enters only the frame count; which lines a frame puts depends on t, p and the
  // extent.
  const int64_t frames = fxl::meetFrames(p, extent, columns);
  fxl::BitmapLines lines(self, x, y, src, columns, columns ? src.H() : src.W());
  runLines(self, x, y, src, wait, control, frames, lines,
           [&](int64_t t, auto put) { fxl::meetLines(t, p, extent, lines.lines(), put); });
}

}  // namespace

void TBitmapX::RevealColumnComb(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  comb(*this, true, false, x, y, src, param, wait, control);
}

void TBitmapX::RevealRowComb(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                             Control* control) {
  comb(*this, false, false, x, y, src, param, wait, control);
}

// Same grid and frame count as RevealColumnComb; only the trails and the blending are added.
void TBitmapX::RevealColumnFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  comb(*this, true, true, x, y, src, param, wait, control);
}

void TBitmapX::RevealRowFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                             Control* control) {
  comb(*this, false, true, x, y, src, param, wait, control);
}

void TBitmapX::RevealBlindsRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  blinds(*this, Blind::Right, x, y, src, param, wait, control);
}

void TBitmapX::RevealBlindsLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  blinds(*this, Blind::Left, x, y, src, param, wait, control);
}

void TBitmapX::RevealBlindsDown(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  blinds(*this, Blind::Down, x, y, src, param, wait, control);
}

void TBitmapX::RevealBlindsUp(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                              Control* control) {
  blinds(*this, Blind::Up, x, y, src, param, wait, control);
}

void TBitmapX::RevealBlindsSplit(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  // Always rows, and as many frames as RevealBlindsDown or RevealBlindsUp take for the same param
  // and source.
  const int64_t p = param < 1 ? 8 : param;
  fxl::BitmapLines lines(*this, x, y, src, false, src.W());
  runLines(*this, x, y, src, wait, control, fxl::blindFrames(p, src.H()), lines,
           [&](int64_t t, auto put) { fxl::splitLines(t, p, lines.lines(), put); });
}

void TBitmapX::RevealColumnsMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  meet(*this, true, x, y, src, param, wait, control);
}

// Counts src.H() rows, each src.W() long; a param below 1 is handled in meet.
void TBitmapX::RevealRowsMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                              Control* control) {
  meet(*this, false, x, y, src, param, wait, control);
}

}  // namespace kiro
