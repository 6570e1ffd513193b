// The wipes of TBitmapX: a rectangle covered with a colour (or darkened to black, lightened to
// white) frame by frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Random.h"
#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicBM/filters_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/scratch.h"
#include "presentation/ZQGraphicEx/geometry.h"
#include "presentation/ZQGraphicEx/kernels.h"

namespace kiro {

using fxg::Area;
using fxg::cells;
using fxg::floorDiv;
using fxg::pick;
using fxg::rect32;

namespace {

// WipeRect reads this to swap the wipe for a plain fill, and fadeWipe to drop its steps to 0, so a
// fade called directly obeys the flag as well.
bool instant() { return GameFlags->Get(gf::EffectsInstant); }

// The common frame of the bitmap wipes: the run repaints, a cut short fills the rectangle
// with the end colour and repaints.
TFramePolicy wipePolicy() { return TFramePolicy{}; }

}  // namespace

void TBitmapX::Wipe(uint8_t style, int32_t param, int32_t wait, TColor color, Control* control) {
  WipeRect(BoundsRect(), style, param, wait, color, control);
}

// Styles 1, 2, 5 and 7 take no colour: they end in white for style 2 and in black for the other
// three. A missing Control or the instant flag passes 0 as the comb's param, and that makes
// WipeComb a single FillRect.
void TBitmapX::WipeRect(TRect rect, uint8_t style, int32_t param, int32_t wait, TColor color, Control* control) {
  // Nothing to animate: the comb fills at once.
  if (!control || instant()) return WipeComb(rect, 0, wait, color, control);
  switch (style) {
    case 1: return WipeFadeToBlack(rect, param, wait, control);
    case 2: return WipeFadeToWhite(rect, param, wait, control);
    case 3: return WipeRandomTiles(rect, param, wait, color, control);
    // Two stages mean three visits to each tile: two tints, then the solid fill.
    case 4: return WipeRandomTilesBlend(rect, param, wait, color, 2, control);
    case 5: return WipeDiagonalDarken(rect, param, wait, control);
    case 7: return WipeDither(rect, param, wait, control);
    case 8: return WipeBlindsRight(rect, param, wait, color, control);
    case 9: return WipeBlindsLeft(rect, param, wait, color, control);
    case 10: return WipeBlindsDown(rect, param, wait, color, control);
    case 11: return WipeBlindsUp(rect, param, wait, color, control);
    case 12: return WipeRandomRows(rect, param, wait, color, control);
    case 13: return WipeRandomColumns(rect, param, wait, color, control);
    case 14: return WipeCurtain(rect, param, wait, color, control);
    case 15: return WipeCircleOut(rect, param, wait, color, control);
    case 16: return WipeCircleIn(rect, param, wait, color, 1, control);
    case 17: return WipeShatter(rect, wait, color, control);
    default: return WipeComb(rect, param, wait, color, control);  // 0, 6 and above 17
  }
}

// param is both the distance between the comb's lines and the number of frames: each frame moves
// all lines one pixel right, so after param frames the gaps are closed. With the left edge at 0,
// width 10 and param 4, frame 0 draws columns 0, 4 and 8, frame 1 draws 1, 5 and 9.
void TBitmapX::WipeComb(TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (param <= 0 || !control) {
    FillRect(rect, color, control);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  const Area a(rect);
  const int64_t p = param, n = a.w() / p;
  std::vector<uint8_t> columns;
  auto draw = [&](int64_t f) {
    if (a.empty()) return;
    // Lines k = 0..n at L + f + k * P, one pixel wide, the last reaching past R as far as the
    // picture does; only those inside the picture are drawn.
    const int64_t x0 = a.l + f;
    // The first k whose line is not left of the picture, a division rounded up. For x0 = -10 and p
    // = 4 this is 13 / 4 = 3, which puts the line at column 2.
    const int64_t kLo = std::max<int64_t>(0, x0 >= 0 ? 0 : floorDiv(-x0 + p - 1, p));
    // The last k whose line is still inside the picture. If x0 is already past the right edge the
    // dividend is negative, floorDiv gives a value below 0, and the test below drops the frame.
    const int64_t kHi = std::min<int64_t>(n, floorDiv(int64_t{W()} - 1 - x0, p));
    if (kLo > kHi) return;
    Canvas& canvas = GetCanvas();
    const int64_t lo = x0 + kLo * p, hi = x0 + kHi * p + 1;
    const int64_t top = std::max<int64_t>(a.t, 0), bottom = std::min<int64_t>(a.b, H());
    // With a clip region in the way, each line goes through DrawLine on its own, with no Control
    // so that no line asks for a repaint. Both branches must cover the same columns, so a change
    // to one needs the same change in the other.
    if (!fx::ClipLeaves(canvas, rect32(lo, top, hi, bottom))) {
      for (int64_t k = kLo; k <= kHi; ++k) {
        const int32_t x = static_cast<int32_t>(x0 + k * p);
        DrawLine(TPoint{x, rect.Top}, TPoint{x, rect.Bottom}, color, 1, nullptr);
      }
      return;
    }
    // The same lines where no clip region is in the way, row after row through a mask of their
    // columns (line by line, each row's cache lines would come back once a line), and the pen
    // left as the last line leaves it.
    columns.assign(static_cast<size_t>(hi - lo), 0);
    for (int64_t k = kLo; k <= kHi; ++k) columns[static_cast<size_t>(x0 + k * p - lo)] = 1;
    // A rectangle wholly above or below the picture leaves no rows to fill, yet the pen below is
    // still set.
    if (top < bottom) {
      const PixelView rows = fx::SubView(View(), rect32(0, top, W(), bottom));
      fx::FillColumns(rows, static_cast<int32_t>(lo), columns.data(), static_cast<int32_t>(hi - lo), color);
    }
    canvas.pen = Pen{color, 1, PenStyle::Solid};
    canvas.moveTo(static_cast<int32_t>(x0 + kHi * p), rect.Bottom);
    filters::Consume();
  };
  run.Frames(p, draw, [&] { FillRect(rect, color, control); });
}

namespace {

// Every frame is computed from a copy of the rectangle taken before the first one, not from the
// frame before it, so rounding does not add up from step to step.
template <bool ToWhite>
void fadeWipe(TBitmapX& self, TRect rect, int32_t steps, int32_t wait, Control* control) {
  const TColor end = ToWhite ? 0xFFFFFF : 0x000000;
  if (!control) {
    self.FillRect(rect, end, nullptr);
    return;
  }
  TEffectScope scope;
  if (!fxd::cutRect(self, rect)) return;
  if (instant()) steps = 0;
  TFramePolicy p;
  p.ClosingWait = true;
  TEffectRun run(p, wait, control);
  // The clamp keeps s within the rows of FadeStepTable that are used here, 0 to 30. There are s +
  // 1 frames: steps = 3 reads entries 3, 2, 1, 0 of row 3, and steps = 50 is treated as 30, giving
  // 31 frames.
  const int32_t s = std::clamp(steps, 0, 30);
  // The rectangle as it was (it lies inside the picture), in a work picture kept from call to
  // call.
  const fx::Scratch copy(rect.width(), rect.height());
  // The copy must be taken before the first frame, because the frames write over the same pixels
  // of the picture.
  copy->BlitCopy(0, 0, rect, self);
  const PixelView area = fx::SubView(self.View(), rect);
  const PixelView before = copy->ReadView();
  auto draw = [&](int64_t i) {
    const int32_t k = FadeStepTable[s][s - i];  // brightest frame first
    if (ToWhite)
      fx::FadeBytesToWhite(area, before, k);
    else
      fx::FadeBytes(area, before, k);
  };
  // The cut-short action is empty because the fill with the end colour is given to Finish below.
  run.Frames(s + 1, draw, [] {});
  run.Finish([&] { self.FillRect(rect, end, control); });
}

}  // namespace

void TBitmapX::WipeFadeToBlack(TRect rect, int32_t steps, int32_t wait, Control* control) {
  fadeWipe<false>(*this, rect, steps, wait, control);
}

void TBitmapX::WipeFadeToWhite(TRect rect, int32_t steps, int32_t wait, Control* control) {
  fadeWipe<true>(*this, rect, steps, wait, control);
}

// There are c frames of rw tiles each, which is exactly the number of tiles, so each tile is
// filled once and pick has a free one to find each time. A 100 by 60 rectangle with tiles of 20
// gives c = 5 and rw = 3: 5 frames of 3 tiles.
void TBitmapX::WipeRandomTiles(TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (!control) {
    FillRect(rect, color, nullptr);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  const Area a(rect);
  const int64_t p = fxg::tileSize(param, a, fxg::kMaxCells);
  const int64_t c = cells(a.w(), p), rw = cells(a.h(), p);
  std::vector<uint8_t> used(static_cast<size_t>(c * rw), 0);
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < rw; ++k) {
      const int64_t t = pick(c * rw, [&](int64_t i) { return used[i] == 0; });
      used[t] = 1;
      // Tiles are numbered row by row: with c = 5, tile 7 is in column 2 of row 1.
      const int64_t x = a.l + p * (t % c), y = a.t + p * (t / c);
      FillRect(rect32(x, y, x + p, y + p), color, nullptr);
    }
  };
  run.Frames(c, draw, [&] { FillRect(rect, color, control); });
}

// Each tile is visited stages + 1 times in random order: the first visits tint it, the last fills
// it solid. Tiles advance independently, so one may be finished while another is untouched.
void TBitmapX::WipeRandomTilesBlend(TRect rect, int32_t param, int32_t wait, TColor color, int32_t stages,
                                    Control* control) {
  if (!control) {
    FillRect(rect, color, nullptr);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  // The lower bound keeps the division of the wait below from being by zero; the upper one keeps a
  // tile's count, at most 33, within its byte.
  stages = std::clamp(stages, 1, 32);
  const Area a(rect);
  const int64_t p = fxg::tileSize(param, a, 32767);
  const int64_t c = cells(a.w(), p), rw = cells(a.h(), p);
  const uint8_t alpha = stages > 4 ? 25 : 50;
  std::vector<uint8_t> count(static_cast<size_t>(c * rw), 0);
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < rw; ++k) {
      // A tile may be picked until its count is stages + 1, the solid fill included. The frames
      // make exactly as many picks as there are visits, so the search does not run dry.
      const int64_t t = pick(c * rw, [&](int64_t i) { return count[i] <= stages; });
      const int64_t x = a.l + p * (t % c), y = a.t + p * (t / c);
      const TRect tile = rect32(x, y, x + p, y + p);
      if (count[t] < stages)
        TintRect(tile, color, alpha, false, nullptr);
      else
        FillRect(tile, color, nullptr);
      ++count[t];
    }
  };
  // The wait is divided by stages because this wipe has stages + 1 times as many frames as the
  // plain tiles.
  run.FramesTimed(c * (stages + 1), run.Wait() / stages, draw, [&] { FillRect(rect, color, control); });
}

// Tiles darken by having their brightness halved each time one of six diagonal fronts crosses
// them. Nothing is restored between frames, so the halvings add up on the picture itself.
void TBitmapX::WipeDiagonalDarken(TRect rect, int32_t param, int32_t wait, Control* control) {
  if (!control) {
    FillRect(rect, 0, nullptr);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  const Area a(rect);
  const int64_t p = fxg::tileSize(param, a, INT64_MAX);
  const int64_t c = cells(a.w(), p), rw = cells(a.h(), p), half = c / 2, quarter = c / 4;
  // Only tile rows that meet the picture are visited.
  const int64_t rLo = std::max<int64_t>(0, floorDiv(-a.t - p, p) + 1);
  // The last tile row whose top is above the picture's bottom edge: with a.t = -50, p = 20 and a
  // height of 100, 149 / 20 gives row 7, whose top is at 90.
  const int64_t rHi = std::min<int64_t>(rw - 1, floorDiv(int64_t{H()} - a.t - 1, p));
  auto draw = [&](int64_t f) {
    if (a.empty()) return;
    for (int64_t r = rLo; r <= rHi; ++r) {
      const int64_t y = a.t + r * p, q = rw - 1 - r;
      // The first four fronts lean one way, a row lower being one tile behind: at f = 3 the first
      // is at tile 3 in row 0 and tile 2 in row 1. The last two count rows from the bottom through
      // q and lean the other way. Half of them run from the left edge and half from the right, and
      // the half and quarter terms delay their start.
      const int64_t xs[6] = {a.l + (f - r) * p,           a.l + (f - half - r) * p,
                             a.r - (f + 1 - r) * p,       a.r - (f - half + 1 - r) * p,
                             a.l + (f - quarter - q) * p, a.r - (f - quarter + 1 - q) * p};
      for (int64_t x : xs) HalveBrightness(rect32(x, y, x + p, y + p), false, nullptr);
    }
  };
  // The slowest fronts start half frames late and need c + rw - 1 frames to cross the last row, so
  // this count lets all six finish.
  run.Frames(c + rw + half, draw, [&] { FillRect(rect, 0, control); });
}

void TBitmapX::WipeDither(TRect rect, int32_t param, int32_t wait, Control* control) {
  if (!control) {
    FillRect(rect, 0, nullptr);
    return;
  }
  TEffectScope scope;
  if (!fxd::cutRect(*this, rect)) return;
  TEffectRun run(wipePolicy(), wait, control);
  const TDitherSchedule& sched = DitherScheduleFor(param);
  const PixelView area = fx::SubView(View(), rect);
  // The frames blacken the picture in place, with no copy of the old pixels. The view counts its
  // rows from 0, so the top of the cut rectangle is passed along.
  auto draw = [&](int64_t s) { fx::DitherBlack(area, sched.Masks[s], rect.Top); };
  run.Frames(sched.Steps, draw, [&] { FillRect(rect, 0, control); });
}

namespace {

enum class Blind { Right, Left, Down, Up };

// The four directions share one sweep coordinate j, and only the line lambda turns it into a
// column or row. For columns 10 to 19, j = 0 is column 10 for Right and column 19 for Left.
void blinds(TBitmapX& self, Blind dir, TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (!control) {
    self.FillRect(rect, color, nullptr);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  const Area a(rect);
  const int64_t p = param < 1 ? 8 : param;
  const bool cols = dir == Blind::Right || dir == Blind::Left;
  const int64_t extent = cols ? a.w() : a.h();
  // Line j of the sweep, and the j whose lines lie in the rectangle and the picture.
  const int64_t lo = cols ? a.l : a.t, hi = cols ? a.r : a.b, size = cols ? self.W() : self.H();
  const int64_t vLo = std::max<int64_t>(lo, 0), vHi = std::min<int64_t>(hi, size);
  const bool forward = dir == Blind::Right || dir == Blind::Down;
  // The range of j that is visible, its end one past the last. A rectangle from -5 to 20 on a
  // picture 12 wide gives 5 to 17 going forward and 8 to 20 going backward; both map to columns 0
  // to 11.
  const int64_t jLo = forward ? vLo - lo : hi - vHi, jHi = forward ? vHi - lo : hi - vLo;
  auto line = [&](int64_t j) {
    const int64_t at = forward ? lo + j : hi - 1 - j;
    const TRect r = cols ? rect32(at, a.t, at + 1, a.b) : rect32(a.l, at, a.r, at + 1);
    self.FillRect(r, color, nullptr);
  };
  auto draw = [&](int64_t f) { fxg::blindLines(f, p, jLo, jHi, line); };
  run.Frames(cells(extent, p) + p, draw, [&] { self.FillRect(rect, color, control); });
}

// One band is filled per frame, in random order and each once, since there are as many frames as
// bands.
void bands(TBitmapX& self, bool rows, TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (!control) {
    self.FillRect(rect, color, nullptr);
    return;
  }
  // Bands fill without a repaint of the run; every twelfth repaints, and the last.
  TFramePolicy pol;
  pol.Repaint = false;
  pol.CutEndsCall = true;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = fxg::bandSize(param, rows ? a.h() : a.w());
  const int64_t n = cells(rows ? a.h() : a.w(), p);
  std::vector<uint8_t> used(static_cast<size_t>(n), 0);
  auto draw = [&](int64_t i) {
    const int64_t b = pick(n, [&](int64_t t) { return used[t] == 0; });
    used[b] = 1;
    const int64_t at = (rows ? a.t : a.l) + b * p;
    const TRect r = rows ? rect32(a.l, at, a.r, at + p) : rect32(at, a.t, at + p, a.b);
    // The Control is passed for i = 0, 12, 24 and so on; the bands between are drawn unseen until
    // the next of these.
    self.FillRect(r, color, (i + 1) % 12 == 1 ? control : nullptr);
  };
  run.Frames(n, draw, [&] { self.FillRect(rect, color, control); });
  // Shows the bands filled since the last repaint: of 20 bands, those with i = 13 to 19 would
  // otherwise not be shown.
  run.Finish([&] { control->Repaint(); });
}

}  // namespace

void TBitmapX::WipeBlindsRight(TRect r, int32_t p, int32_t w, TColor c, Control* k) { blinds(*this, Blind::Right, r, p, w, c, k); }
void TBitmapX::WipeBlindsLeft(TRect r, int32_t p, int32_t w, TColor c, Control* k) { blinds(*this, Blind::Left, r, p, w, c, k); }
void TBitmapX::WipeBlindsDown(TRect r, int32_t p, int32_t w, TColor c, Control* k) { blinds(*this, Blind::Down, r, p, w, c, k); }
void TBitmapX::WipeBlindsUp(TRect r, int32_t p, int32_t w, TColor c, Control* k) { blinds(*this, Blind::Up, r, p, w, c, k); }
void TBitmapX::WipeRandomRows(TRect r, int32_t p, int32_t w, TColor c, Control* k) { bands(*this, true, r, p, w, c, k); }
void TBitmapX::WipeRandomColumns(TRect r, int32_t p, int32_t w, TColor c, Control* k) { bands(*this, false, r, p, w, c, k); }

// The fill opens from the middle outwards, a strip on each side per frame. For columns 0 to 99 and
// p = 10, x0 is 50: frame 0 fills 50 to 59 and 40 to 49, and frame 4 fills 90 to 99 and 0 to 9.
void TBitmapX::WipeCurtain(TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (!control) {
    FillRect(rect, color, nullptr);
    return;
  }
  // Each column pair fills with its own repaint.
  TFramePolicy pol;
  pol.Repaint = false;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = param < 1 ? 8 : param;
  const int64_t half = a.w() / 2, x0 = a.l + half;
  auto draw = [&](int64_t c) {
    FillRect(rect32(x0 + c * p, a.t, x0 + c * p + p, a.b), color, control);
    FillRect(rect32(x0 - p - c * p, a.t, x0 - c * p, a.b), color, control);
  };
  run.Frames(cells(half, p), draw, [&] { FillRect(rect, color, control); });
}

namespace {

// The region-clipped fills go through the picture's canvas with a brush of the colour (which
// the canvas keeps); the clip is put back to the whole picture after each.
Canvas& brushCanvas(TBitmapX& b, TColor color) {
  Canvas& c = b.GetCanvas();
  c.brush = Brush{color, BrushStyle::Solid};
  return c;
}

void circle(TBitmapX& self, bool out, TRect rect, int32_t param, int32_t wait, TColor color, int32_t innerRing,
            Control* control) {
  TFramePolicy pol;
  if (!out) {
    // The shrinking ring has no cut-short test, and paces and shows its frames only for a Control.
    pol.CutShort = false;
    pol.Pump = TFramePolicy::WaitPump::WithControl;
  }
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = param < 1 ? 8 : param;
  const int64_t n = fxg::ringCount(a, p);
  const int64_t last = std::max(innerRing, 0);
  Canvas& canvas = brushCanvas(self, color);
  // Clears the clip however the function is left. Being declared after the run, it is destroyed
  // first, so the clip is gone before the run's own destructor works.
  struct ClipReset {
    Canvas& c;
    ~ClipReset() { c.clearClip(); }
  } reset{canvas};
  auto draw = [&](int64_t f) {
    // Outwards the ring index goes from 1 to n + 1, inwards from n + 1 down to last. With n = 10
    // and last = 1 both take 11 frames; a last above n + 1 gives none.
    const int64_t i = out ? f + 1 : n + 1 - f;
    if (a.empty()) return;
    // The whole rectangle is filled, but the clip lets through just ring i. It is cleared at once
    // so that later drawing on this canvas is not confined to the ring.
    canvas.selectClip(fxg::ring(a, p, i));
    canvas.fillRect(rect);
    canvas.clearClip();
  };
  run.Frames(out ? n + 1 : std::max<int64_t>(n + 2 - last, 0), draw, [&] {
    canvas.clearClip();
    self.FillRect(rect, color, control);
  });
}

}  // namespace

void TBitmapX::WipeCircleOut(TRect rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (!control) {
    FillRect(rect, color, nullptr);
    return;
  }
  // The inner ring of 1 has no effect here: the outward frames do not use it.
  circle(*this, true, rect, param, wait, color, 1, control);
}

void TBitmapX::WipeCircleIn(TRect rect, int32_t param, int32_t wait, TColor color, int32_t innerRing,
                            Control* control) {
  // A null Control is passed on rather than turned into a fill, as circle sets its policy for that
  // case. Rings with an index below innerRing are left unpainted by the frames.
  circle(*this, false, rect, param, wait, color, innerRing, control);
}

// The rectangle is filled as 16 shards in random order, one per frame, so each shard is drawn
// once.
void TBitmapX::WipeShatter(TRect rect, int32_t wait, TColor color, Control* control) {
  if (!control) {
    FillRect(rect, color, nullptr);
    return;
  }
  TEffectRun run(wipePolicy(), wait, control);
  const Area a(rect);
  Canvas& canvas = brushCanvas(*this, color);
  struct ClipReset {
    Canvas& c;
    ~ClipReset() { c.clearClip(); }
  } reset{canvas};
  bool used[16] = {};
  auto draw = [&](int64_t) {
    const int64_t s = pick(16, [&](int64_t i) { return !used[i]; });
    used[s] = true;
    // The shard is marked as used before this test, so an empty rectangle still goes through its
    // 16 picks in order.
    if (a.empty()) return;
    fxg::fillShard(canvas, static_cast<int32_t>(s), rect, a);
    canvas.clearClip();
  };
  run.Frames(16, draw, [&] {
    canvas.clearClip();
    FillRect(rect, color, nullptr);
  });
}

}  // namespace kiro
