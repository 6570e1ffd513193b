// The reveals on a canvas: RevealBitmap, its style table, and the fades, cross-fades and
// dither that draw their frames straight onto the canvas.
#include <algorithm>
#include <optional>

#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/capture.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "presentation/ZQGraphicEx/scratch.h"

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
  // srcRect of the bitmap, black where it leaves it: the bitmap itself when that is all of it,
  // else a work picture kept from call to call.
  const bool whole = srcRect.Left == 0 && srcRect.Top == 0 && w == bitmap.W() && h == bitmap.H();
  const bool inside = srcRect.Left >= 0 && srcRect.Top >= 0 && srcRect.Right <= bitmap.W() && srcRect.Bottom <= bitmap.H();
  std::optional<fx::Scratch> lease;
  if (!whole) {
    lease.emplace(w, h, inside ? fx::Scratch::Fill::Unset : fx::Scratch::Fill::Black);
    ViewTarget target((*lease)->View());
    Canvas c(target);
    if (!(*lease)->Empty()) c.copyRect((*lease)->BoundsRect(), view(bitmap), srcRect);
  }
  const TBitmapX& temp = whole ? bitmap : **lease;
  if (style == 0) {
    TFramePolicy p = canvasPolicy();
    p.CutShort = false;
    TEffectRun run(p, wait, control);
    run.Frames(1, [&](int64_t) { DrawBitmapAt(canvas, x, y, temp, control); }, [] {});
    return true;
  }
  const bool animated = (style >= 4 && style <= 9) || (style >= 11 && style <= 23) || (style >= 25 && style <= 32);
  const TCanvasRevealRoutine routine = animated ? CanvasRevealRoutineFor(style) : nullptr;
  if (routine)
    routine(canvas, x, y, temp, param, wait, control);
  else
    DrawBitmapAt(canvas, x, y, temp, control);
  return true;
}

namespace {

// The canvas's part under a picture placed at (x, y), into which frames are computed straight
// when the canvas's clip region does not cut it (frames computed aside and drawn would leave
// there what is computed in it). Otherwise, or for a picture too large to capture, the frames
// are computed into a work picture and drawn.
struct OnCanvas {
  OnCanvas(Canvas& c, int32_t x, int32_t y, const TBitmapX& bitmap) : canvas(c), x(x), y(y), bitmap(bitmap) {
    const PixelView v = c.pixels();
    place = fx::Place(x, y, bitmap.W(), bitmap.H(), v.width, v.height);
    direct = bitmap.W() <= kMaxWorkSide && bitmap.H() <= kMaxWorkSide && fx::ClipLeaves(c, place.dst);
    if (!direct || !place.visible || bitmap.Empty()) return;
    const TRect& d = place.dst;
    surface = fx::SubView(v, d);
    picture = fx::SubView(view(bitmap), TRect{place.sx, place.sy, place.sx + d.width(), place.sy + d.height()});
  }
  // What DrawBitmapAt of a frame of the bitmap's size does besides its pixels.
  void shown(Control* control) const {
    if (!bitmap.Empty()) {
      canvas.target().drawn();
      if (control) control->Repaint();
    }
    ConsumeEffectAbortAllowed();
  }
  Canvas& canvas;
  int32_t x, y;
  const TBitmapX& bitmap;
  bool direct = false;
  fx::Placed place;
  PixelView surface, picture;
};

// The canvas under the picture before the first frame: in the direct case its visible part,
// else the whole area, black off the canvas (null when it cannot be captured).
struct CanvasBefore {
  explicit CanvasBefore(const OnCanvas& on) {
    if (on.direct) {
      lease.emplace(on.surface.width, on.surface.empty() ? 0 : on.surface.height);
      const PixelView v = (*lease)->View();
      for (int32_t r = 0; r < v.height; ++r)
        std::copy(on.surface.row(r), on.surface.row(r) + 3 * static_cast<ptrdiff_t>(v.width), v.row(r));
      picture = lease->get();
    } else {
      captured = fx::CaptureArea(on.canvas, on.x, on.y, on.bitmap.W(), on.bitmap.H());
      picture = captured.get();
    }
  }
  std::optional<fx::Scratch> lease;
  std::unique_ptr<TBitmapX> captured;
  const TBitmapX* picture = nullptr;
};

}  // namespace

void FadeInBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control) {
  TFramePolicy p = canvasPolicy();
  p.ClosingWait = true;
  if (instant()) param = 0;
  TEffectRun run(p, wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  const OnCanvas on(canvas, x, y, bitmap);
  std::optional<fx::Scratch> work;
  if (!on.direct) work.emplace(bitmap.W(), bitmap.H());
  auto draw = [&](int64_t i) {
    if (on.direct)
      fx::FadeBytes(on.surface, on.picture, FadeStepTable[s][i]);
    else
      fx::FadeBytes((*work)->View(), view(bitmap), FadeStepTable[s][i]);
  };
  auto show = [&] {
    if (on.direct)
      on.shown(control);
    else
      DrawBitmapAt(canvas, x, y, **work, control);
  };
  auto end = [&] { DrawBitmapAt(canvas, x, y, bitmap, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

namespace {

// A cross-fade's frames from the canvas under the picture to the picture. Drawn aside, Work is
// first filled black through a canvas of its own, which (like every canvas drawing routine)
// clears flag 19: the direct road clears it at the same point.
struct CrossFade {
  CrossFade(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap) : on(canvas, x, y, bitmap), before(on) {
    if (on.direct) {
      ConsumeEffectAbortAllowed();
      return;
    }
    work.emplace(bitmap.W(), bitmap.H());
    ViewTarget target((*work)->View());
    Canvas c(target);
    FillRectColor(c, (*work)->BoundsRect(), 0, nullptr);
  }
  void draw(int32_t k) {
    if (on.direct)
      fx::CrossFadeBytes(on.surface, before.picture->ReadView(), on.picture, k);
    else if (before.picture)
      fx::CrossFadeBytes((*work)->View(), before.picture->ReadView(), view(on.bitmap), k);
  }
  void show(Control* control) {
    if (on.direct)
      on.shown(control);
    else
      DrawBitmapAt(on.canvas, on.x, on.y, **work, control);
  }
  OnCanvas on;
  CanvasBefore before;
  std::optional<fx::Scratch> work;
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
  CrossFade fade(canvas, x, y, bitmap);
  auto draw = [&](int64_t i) { fade.draw(FadeStepTable[s][i]); };
  auto show = [&] { fade.show(control); };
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
  CrossFade fade(canvas, x, y, bitmap);
  auto draw = [&](int64_t i) { fade.draw(levels[i]); };
  auto show = [&] { fade.show(control); };
  run.FramesShown(n, draw, show, [] {});
}

void DitherReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control) {
  TEffectRun run(canvasPolicy(), wait, control);
  const TDitherSchedule& sched = DitherScheduleFor(param);
  const OnCanvas on(canvas, x, y, bitmap);
  // Drawn aside, Work starts as the canvas under the picture (none when it cannot be taken).
  std::unique_ptr<TBitmapX> work;
  if (!on.direct) work = fx::CaptureArea(canvas, x, y, bitmap.W(), bitmap.H());
  auto draw = [&](int64_t s) {
    // Rows count from the picture's top, each row's mask column from (width mod 4).
    if (on.direct)
      fx::DitherCopyAt(on.surface, on.picture, sched.Masks[s], on.place.sy, bitmap.W() % 4 + on.place.sx);
    else if (work)
      fx::DitherCopy(work->View(), view(bitmap), sched.Masks[s], 0);
  };
  auto show = [&] {
    if (on.direct)
      on.shown(control);
    else if (work)
      DrawBitmapAt(canvas, x, y, *work, control);
  };
  run.FramesShown(sched.Steps, draw, show, [&] { DrawBitmapAt(canvas, x, y, bitmap, control); });
}

}  // namespace kiro
