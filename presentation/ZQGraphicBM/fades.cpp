// The reveals that change the tone of the whole area at once: fade in from black, cross-fade
// (whole and partial) and ordered dither.
//
// Each frame is computed straight into the surface's part under the picture, which is what
// drawing a frame computed aside would leave there; the picture's part off the surface is
// never computed. Showing a frame is then the repaint (and the end of the permission to cut
// short) that drawing it would have brought.
#include <algorithm>

#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "presentation/ZQGraphicEx/scratch.h"

namespace kiro {

namespace {

bool instant() { return GameFlags->Get(gf::EffectsInstant); }

// A frame goes out as a plain draw with repaint, so the run itself does not repaint.
TFramePolicy fadePolicy() {
  TFramePolicy p;
  p.Repaint = false;
  p.ClosingWait = true;
  return p;
}

// The picture src placed at (x, y) on self: the two views of the part on the surface.
struct Target {
  Target(TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src)
      : place(fx::Place(x, y, src.W(), src.H(), self.W(), self.H())) {
    if (!place.visible || src.Empty()) return;
    const TRect& d = place.dst;
    surface = fx::SubView(self.View(), d);
    picture = fx::SubView(src.ReadView(),
                          TRect{place.sx, place.sy, place.sx + d.width(), place.sy + d.height()});
  }
  bool empty() const { return surface.empty(); }
  fx::Placed place;
  PixelView surface, picture;
};

// What DrawBitmap of a frame of src's size does besides its pixels.
void shown(const TBitmapX& src, Control* control) {
  if (!src.Empty() && control) control->Repaint();
  ConsumeEffectAbortAllowed();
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
  const Target t(*this, x, y, src);
  auto draw = [&](int64_t i) { fx::FadeBytes(t.surface, t.picture, FadeStepTable[s][i]); };
  auto show = [&] { shown(src, control); };
  auto end = [&] { DrawBitmap(x, y, src, 0, control); };
  run.FramesShown(s + 1, draw, show, end);
  run.Finish(end);
}

namespace {

// The surface's part under the picture as it is before the first frame.
struct Before {
  explicit Before(const Target& t) : old(t.surface.width, t.empty() ? 0 : t.surface.height) {
    if (t.empty()) return;
    const PixelView v = old->View();
    for (int32_t r = 0; r < v.height; ++r)
      std::copy(t.surface.row(r), t.surface.row(r) + 3 * static_cast<ptrdiff_t>(v.width), v.row(r));
  }
  PixelView view() const { return old->ReadView(); }
  fx::Scratch old;
};

}  // namespace

void TBitmapX::RevealCrossFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                               Control* control) {
  if (!control) {
    DrawBitmap(x, y, src, 0, nullptr);
    return;
  }
  if (instant()) param = 0;
  TEffectRun run(fadePolicy(), wait, control);
  const int32_t s = std::clamp(param, 0, 30);
  const Target t(*this, x, y, src);
  const Before before(t);
  auto draw = [&](int64_t i) { fx::CrossFadeBytes(t.surface, before.view(), t.picture, FadeStepTable[s][i]); };
  auto show = [&] { shown(src, control); };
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
  const Target t(*this, x, y, src);
  const Before before(t);
  auto draw = [&](int64_t i) { fx::CrossFadeBytes(t.surface, before.view(), t.picture, levels[i]); };
  auto show = [&] { shown(src, control); };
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
  // Rows count from the picture's top row, and each row's mask column from (width mod 4) at its
  // left edge: the part on the surface keeps the counts it has in the whole.
  const Target t(*this, x, y, src);
  auto draw = [&](int64_t s) {
    fx::DitherCopyAt(t.surface, t.picture, sched.Masks[s], t.place.sy, src.W() % 4 + t.place.sx);
  };
  auto show = [&] { shown(src, control); };
  auto end = [&] { DrawBitmap(x, y, src, 0, control); };
  run.FramesShown(sched.Steps, draw, show, end);
}

}  // namespace kiro
