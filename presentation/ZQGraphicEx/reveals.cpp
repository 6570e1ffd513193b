// The reveals on a canvas: RevealBitmap, its style table, and the fades, cross-fades and
// dither that draw their frames straight onto the canvas.
#include <algorithm>

#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/capture.h"
#include "presentation/ZQGraphicEx/kernels.h"

namespace kiro {

namespace {

PixelView view(const TBitmapX& b) { return b.ReadView(); }
bool instant() { return GameFlags->Get(gf::EffectsInstant); }

// The canvas routines by style number; null where RevealBitmap copies at once.
constexpr TCanvasRevealRoutine kCanvasRoutines[38] = {
    nullptr,       // 0: RevealBitmap itself (timed)
    nullptr,       // 1 copy
    nullptr,       // 2 copy
    nullptr,       // 3 copy
    FadeInBitmap,  // 4
    ColumnInterleaveReveal,  // 5
    DitherReveal,  // 6
    IrisReveal,    // 7
    RandomBlocksReveal,  // 8
    RandomBlocksReveal,  // 9 (plain tiles on a canvas)
    nullptr,       // 10 copy
    StaggeredBlindsRightReveal,  // 11
    StaggeredBlindsLeftReveal,  // 12
    StaggeredBlindsDownReveal,  // 13
    DoubleBlindsReveal,  // 14
    StaggeredBlindsUpReveal,  // 15
    SidesToMiddleReveal,  // 16
    TopBottomToMiddleReveal,  // 17
    RandomRowBandsReveal,  // 18
    RandomColumnBandsReveal,  // 19
    AlternateBandsReveal,  // 20
    TwoPassBandsReveal,  // 21
    CrossFadeBitmap,  // 22
    [](Canvas& c, int32_t x, int32_t y, const TBitmapX& b, int32_t p, int32_t w, Control* k) {
      PartialBlendBitmap(c, x, y, b, p, w, true, k);
    },
    nullptr,  // 24 copy
    SplitFromCentreReveal,  // 25
    StretchFromCentreReveal,  // 26
    StretchFromLeftReveal,    // 27
    StretchFromRightReveal,   // 28
    RowInterleaveReveal,  // 29
    ColumnInterleaveReveal,  // 30
    RowInterleaveReveal,  // 31
    [](Canvas& c, int32_t x, int32_t y, const TBitmapX& b, int32_t, int32_t w, Control* k) {
      ShardsReveal(c, x, y, b, w, k);  // 32 has no Param
    },
    nullptr,  // 33..37 copy
    nullptr, nullptr, nullptr, nullptr,
};

// Working copies come from script rectangles: larger sides are refused.
constexpr int64_t kMaxWorkSide = 16384;

// The cut-short of a canvas reveal draws the picture and cancels the slot, without flag 20 and
// without the closing wait and draw; frames go out through DrawBitmapAt.
TFramePolicy canvasPolicy() {
  TFramePolicy p;
  p.Repaint = false;
  p.CutSetsFlag = false;
  p.CutEndsCall = true;
  return p;
}

}  // namespace

TCanvasRevealRoutine CanvasRevealRoutineFor(TRevealStyle style) { return style < 38 ? kCanvasRoutines[style] : nullptr; }

bool RevealBitmap(TRevealStyle style, Canvas& canvas, int32_t x, int32_t y, const TRect& srcRect,
                  const TBitmapX& bitmap, int32_t param, int32_t wait, Control* control) {
  if (bitmap.Empty()) return false;
  if (instant() || param < 1) style = 38;
  const int64_t w = int64_t{srcRect.Right} - srcRect.Left, h = int64_t{srcRect.Bottom} - srcRect.Top;
  if (w > kMaxWorkSide || h > kMaxWorkSide) return true;
  auto temp = TBitmapX::CreateSize(static_cast<int32_t>(std::max<int64_t>(w, 0)),
                                   static_cast<int32_t>(std::max<int64_t>(h, 0)), 0xFFFFFF);
  {
    // srcRect of the bitmap, black where it leaves it.
    ViewTarget target(temp->View());
    Canvas c(target);
    if (!temp->Empty()) c.copyRect(temp->BoundsRect(), view(bitmap), srcRect);
  }
  if (style == 0) {
    TFramePolicy p = canvasPolicy();
    p.CutShort = false;
    TEffectRun run(p, wait, control);
    run.Frames(1, [&](int64_t) { DrawBitmapAt(canvas, x, y, *temp, control); }, [] {});
    return true;
  }
  const bool animated = (style >= 4 && style <= 9) || (style >= 11 && style <= 23) || (style >= 25 && style <= 32);
  const TCanvasRevealRoutine routine = animated ? CanvasRevealRoutineFor(style) : nullptr;
  if (routine)
    routine(canvas, x, y, *temp, param, wait, control);
  else
    DrawBitmapAt(canvas, x, y, *temp, control);
  return true;
}

void FadeInBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control) {
  TFramePolicy p = canvasPolicy();
  p.ClosingWait = true;
  if (instant()) param = 0;
  TEffectRun run(p, wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  auto work = TBitmapX::CreateSize(bitmap.W(), bitmap.H(), 0xFFFFFF);
  auto draw = [&](int64_t i) { fx::FadeBytes(work->View(), view(bitmap), FadeStepTable[s][i]); };
  auto show = [&] { DrawBitmapAt(canvas, x, y, *work, control); };
  auto end = [&] { DrawBitmapAt(canvas, x, y, bitmap, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

namespace {

// Old: the canvas area under the picture; Work: a picture of that size filled black through
// its own canvas (which, like every canvas drawing routine, clears flag 19).
struct CrossFadePictures {
  CrossFadePictures(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap) {
    old = fx::CaptureArea(canvas, x, y, bitmap.W(), bitmap.H());
    work = TBitmapX::CreateSize(bitmap.W(), bitmap.H(), 0xFFFFFF);
    ViewTarget target(work->View());
    Canvas c(target);
    FillRectColor(c, work->BoundsRect(), 0, nullptr);
  }
  std::unique_ptr<TBitmapX> old, work;
};

}  // namespace

void CrossFadeBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                     Control* control) {
  TFramePolicy p = canvasPolicy();
  p.ClosingWait = true;
  p.PumpBeforeWait = true;
  if (instant()) param = 0;
  TEffectRun run(p, wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  CrossFadePictures pics(canvas, x, y, bitmap);
  auto draw = [&](int64_t i) {
    if (pics.old) fx::CrossFadeBytes(pics.work->View(), pics.old->View(), view(bitmap), FadeStepTable[s][i]);
  };
  auto show = [&] { DrawBitmapAt(canvas, x, y, *pics.work, control); };
  auto end = [&] { DrawBitmapAt(canvas, x, y, bitmap, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

void PartialBlendBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        bool skipOddLevels, Control* control) {
  if (param <= 5) return;
  // Tested before the product, which a script's Param could overflow.
  if (param >= 100) return CrossFadeBitmap(canvas, x, y, bitmap, param, wait, control);
  const int32_t f = param * 31 / 100;
  TFramePolicy p = canvasPolicy();
  p.CutShort = false;
  TEffectRun run(p, wait, control);
  const int32_t first = run.Wait() < 1 ? f : 0;
  int32_t levels[31];
  int32_t n = 0;
  for (int32_t i = first; i <= f; ++i)
    if (!(skipOddLevels && (i & 1) && i != f)) levels[n++] = i;
  CrossFadePictures pics(canvas, x, y, bitmap);
  auto draw = [&](int64_t i) {
    if (pics.old) fx::CrossFadeBytes(pics.work->View(), pics.old->View(), view(bitmap), levels[i]);
  };
  auto show = [&] { DrawBitmapAt(canvas, x, y, *pics.work, control); };
  run.FramesShown(n, draw, show, [] {});
}

void DitherReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control) {
  TEffectRun run(canvasPolicy(), wait, control);
  const TDitherSchedule& sched = DitherScheduleFor(param);
  const std::unique_ptr<TBitmapX> work = fx::CaptureArea(canvas, x, y, bitmap.W(), bitmap.H());
  auto draw = [&](int64_t s) {
    if (work) fx::DitherCopy(work->View(), view(bitmap), sched.Masks[s], 0);
  };
  auto show = [&] {
    if (work) DrawBitmapAt(canvas, x, y, *work, control);
  };
  run.FramesShown(sched.Steps, draw, show, [&] { DrawBitmapAt(canvas, x, y, bitmap, control); });
}

}  // namespace kiro
