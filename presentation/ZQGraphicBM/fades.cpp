// The reveals that change the tone of the whole area at once: fade in from black, cross-fade
// (whole and partial) and ordered dither.
#include <algorithm>

#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/kernels.h"

namespace kiro {

namespace {

bool instant() { return GameFlags->Get(gf::EffectsInstant); }

// The surface's pixels under a w x h area at (x, y); black where the area leaves the surface.
std::unique_ptr<TBitmapX> grabUnder(const TBitmapX& self, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto out = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  fxd::GrabUnder(self, x, y, *out);
  return out;
}

// A frame goes out as a plain draw with repaint, so the run itself does not repaint.
TFramePolicy fadePolicy() {
  TFramePolicy p;
  p.Repaint = false;
  p.ClosingWait = true;
  return p;
}

}  // namespace

void TBitmapX::RevealFadeFromBlack(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                   Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  if (instant()) param = 0;
  TEffectRun run(fadePolicy(), wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  auto work = CreateSize(src.W(), src.H(), 0xFFFFFF);
  auto draw = [&](int64_t i) { fx::FadeBytes(work->View(), fxd::view(src), FadeStepTable[s][i]); };
  auto show = [&] { DrawBitmap(x, y, *work, 0, control); };
  auto end = [&] { DrawBitmap(x, y, src, 0, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

void TBitmapX::RevealCrossFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                               Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  if (instant()) param = 0;
  TEffectRun run(fadePolicy(), wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  auto work = CreateSize(src.W(), src.H(), 0);
  auto old = grabUnder(*this, x, y, src.W(), src.H());
  auto draw = [&](int64_t i) {
    fx::CrossFadeBytes(work->View(), old->View(), fxd::view(src), FadeStepTable[s][i]);
  };
  auto show = [&] { DrawBitmap(x, y, *work, 0, control); };
  auto end = [&] { DrawBitmap(x, y, src, 0, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

void TBitmapX::RevealCrossFadePartial(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                      bool skipOddLevels, Control* control) {
  if (param <= 2) {
    ConsumeEffectAbortAllowed();
    return;
  }
  // Tested before the product, which a script's Param could overflow.
  if (param >= 100) return RevealCrossFade(x, y, src, param, wait, control);
  const int32_t f = param * 31 / 100;
  // No cut-short test; without a Control the frames are still drawn and timed.
  TFramePolicy p;
  p.CutShort = false;
  p.Repaint = false;
  p.Pump = TFramePolicy::WaitPump::WithControl;
  TEffectRun run(p, wait, control);
  const int32_t first = run.Wait() <= 0 ? f : 0;
  // The levels that get a frame: with skipOddLevels the odd ones but the last are left out.
  int32_t levels[31];
  int32_t n = 0;
  for (int32_t i = first; i <= f; ++i)
    if (!(skipOddLevels && (i & 1) && i != f)) levels[n++] = i;
  auto work = CreateSize(src.W(), src.H(), 0xFFFFFF);
  auto old = grabUnder(*this, x, y, src.W(), src.H());
  auto draw = [&](int64_t i) {
    fx::CrossFadeBytes(work->View(), old->View(), fxd::view(src), levels[i]);
  };
  auto show = [&] { DrawBitmap(x, y, *work, 0, control); };
  run.FramesShown(n, draw, show, [] {});
}

void TBitmapX::RevealDither(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                            Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  TFramePolicy p;
  p.Repaint = false;
  TEffectRun run(p, wait, control);
  const TDitherSchedule& sched = DitherScheduleFor(param);
  // Of an empty source there is no work picture, and the steps draw nothing.
  std::unique_ptr<TBitmapX> work;
  if (!src.Empty()) work = grabUnder(*this, x, y, src.W(), src.H());
  auto draw = [&](int64_t s) {
    if (work) fx::DitherCopy(work->View(), fxd::view(src), sched.Masks[s], 0);
  };
  auto show = [&] {
    if (work) DrawBitmap(x, y, *work, 0, control);
  };
  auto end = [&] { DrawBitmap(x, y, src, 0, control); };
  run.FramesShown(sched.Steps, draw, show, end);
}

}  // namespace kiro
