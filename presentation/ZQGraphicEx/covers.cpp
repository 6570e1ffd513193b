// The wipes on a canvas: a rectangle of the window covered with a colour frame by frame.
#include <algorithm>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/geometry.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "presentation/ZQGraphicEx/policies.h"
#include "presentation/ZQGraphicEx/scratch.h"

namespace kiro {

using fxg::Area;
using fxg::cells;
using fxg::rect32;

namespace {

// Larger rectangles are not copied (CaptureRect refuses them): nothing is drawn.
constexpr int64_t kMaxSide = 16384;

}  // namespace

// Picks the wipe by style number; a Param of 0 or less, or the instant flag, turns the style into
// 0, which is a plain fill. The wipes reached from here therefore get a Param above 0, but several
// test it again because they can be called directly. Styles 1 and 7 go to black and ignore the
// colour, and style 17 takes no Param since its shard count is fixed at 16.
void CoverWithColor(TWipeStyle style, Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                    Control* control) {
  if (GameFlags->Get(gf::EffectsInstant)) style = 0;
  switch (param <= 0 ? 0 : style) {
    case 1: return FadeToBlack(canvas, rect, param, wait, control);
    case 3:
    case 4: return RandomTilesCover(canvas, rect, param, wait, color, control);
    case 6: return LineSweepCover(canvas, rect, param, wait, color, control);
    case 7: return DitherToBlack(canvas, rect, param, wait, control);
    case 8: return StaggeredBlindsRightCover(canvas, rect, param, wait, color, control);
    case 9: return StaggeredBlindsLeftCover(canvas, rect, param, wait, color, control);
    case 10: return StaggeredBlindsDownCover(canvas, rect, param, wait, color, control);
    case 11: return StaggeredBlindsUpCover(canvas, rect, param, wait, color, control);
    case 12: return RandomRowBandsCover(canvas, rect, param, wait, color, control);
    case 13: return RandomColumnBandsCover(canvas, rect, param, wait, color, control);
    case 15: return IrisOutCover(canvas, rect, param, wait, color, control);
    case 16: return IrisInCover(canvas, rect, param, wait, color, 1, control);
    case 17: return ShardsCover(canvas, rect, wait, color, control);
    default: FillRectColor(canvas, rect, color, control);  // 0, 2, 5, 14 and above 17
  }
}

// Draws vertical lines count columns apart and moves the whole comb one column right per frame, so
// count is both the spacing and the number of frames. With width 10 and count 4, frame 0 draws
// columns 0, 4 and 8, and frame 1 draws 1, 5 and 9. After the last frame each column of the
// rectangle has had its line, which is why the closing step is empty.
void LineSweepCover(Canvas& canvas, const TRect& rect, int32_t count, int32_t wait, TColor color, Control* control) {
  if (count <= 0) {
    FillRectColor(canvas, rect, color, control);
    return;
  }
  // Every line repaints; no cut-short test, and flag 8 is not looked at.
  TFramePolicy pol = fx::canvasPolicy();
  pol.InstantFlag = false;
  pol.CutShort = false;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = count, n = a.w() / p;
  const int64_t width = canvas.pixels().width;
  std::vector<uint8_t> columns;
  auto draw = [&](int64_t f) {
    if (a.empty()) return;
    const int64_t x0 = a.l + f;
    // The first line at or right of canvas column 0 is the rounded-up quotient of -x0 by p: with
    // x0 = -5 and p = 4 this gives 2, column 3, while k = 1 would still be at -1. Together with
    // kHi it keeps the loops below bounded by the canvas, however far the rectangle reaches.
    const int64_t kLo = std::max<int64_t>(0, x0 >= 0 ? 0 : fxg::floorDiv(-x0 + p - 1, p));
    const int64_t kHi = std::min<int64_t>(n, fxg::floorDiv(width - 1 - x0, p));
    if (kLo > kHi) return;
    const PixelView v = canvas.pixels();
    const int64_t top = std::max<int64_t>(a.t, 0), bottom = std::min<int64_t>(a.b, v.height);
    const int64_t lo = x0 + kLo * p, hi = x0 + kHi * p + 1;
    // A Control needs a repaint after each line, so it takes the slow path whatever the clip is.
    if (control || !fx::ClipLeaves(canvas, rect32(lo, top, hi, bottom))) {
      for (int64_t k = kLo; k <= kHi; ++k) {
        const int32_t x = static_cast<int32_t>(x0 + k * p);
        DrawLineColor(canvas, TPoint{x, rect.Top}, TPoint{x, rect.Bottom}, color, 1, control);
      }
      return;
    }
    // With no line to repaint after and no clip region in the way, the lines go down row after
    // row through a mask of their columns; the pen moves as the last line leaves it.
    columns.assign(static_cast<size_t>(hi - lo), 0);
    for (int64_t k = kLo; k <= kHi; ++k) columns[static_cast<size_t>(x0 + k * p - lo)] = 1;
    if (top < bottom) {
      // The view is cut in height only and keeps the full width, so lo still counts from canvas
      // column 0. FillColumns does not check columns; kLo and kHi have already put lo and hi
      // inside the width.
      fx::FillColumns(fx::SubView(v, rect32(0, top, v.width, bottom)), static_cast<int32_t>(lo), columns.data(),
                      static_cast<int32_t>(hi - lo), color);
      canvas.target().drawn();
    }
    canvas.moveTo(static_cast<int32_t>(x0 + kHi * p), rect.Bottom);
    ConsumeEffectAbortAllowed();
  };
  run.Frames(p, draw, [] {});
}

// Scales the rectangle's original pixels down frame by frame and ends with a black fill. There are
// two routes with the same table steps: directly on the canvas pixels when ClipLeaves allows it,
// otherwise through a work picture drawn at the rectangle's corner.
void FadeToBlack(Canvas& canvas, const TRect& rect, int32_t steps, int32_t wait, Control* control) {
  TFramePolicy pol = fx::canvasPolicy();
  pol.ClosingWait = true;
  if (GameFlags->Get(gf::EffectsInstant)) steps = 0;
  TEffectRun run(pol, wait, control);
  // An inverted rectangle (or one too large to copy) draws nothing.
  const Area a(rect);
  if (rect.Right < rect.Left || rect.Bottom < rect.Top || a.w() > kMaxSide || a.h() > kMaxSide || a.empty()) return;
  // s picks the table row and s + 1 is the number of frames, so the instant flag still leaves one
  // frame. Within the row the index falls from s to 0: for s = 2 the frames use entries 2, 1 and
  // 0.
  const int32_t s = std::clamp(steps, 0, 30);
  const PixelView v = canvas.pixels();
  const fx::Placed on = fx::Place(a.l, a.t, a.w(), a.h(), v.width, v.height);
  if (fx::ClipLeaves(canvas, on.dst)) {
    // Straight onto the canvas's part of the rectangle, from a copy of that part kept aside:
    // what the frames drawn from a work picture would leave there.
    const PixelView area = on.visible ? fx::SubView(v, on.dst) : PixelView{};
    // Each frame fades from this untouched copy, not from the frame before. Otherwise the factors
    // would multiply: a half step applied twice to the same pixels would leave a quarter.
    const fx::Scratch copy(area.width, area.empty() ? 0 : area.height);
    // Copied row by row at 3 bytes a pixel, as the canvas and the scratch picture may have
    // different strides.
    for (int32_t r = 0; r < copy->H(); ++r)
      std::copy(area.row(r), area.row(r) + 3 * static_cast<ptrdiff_t>(area.width), copy->GetRow(r));
    auto draw = [&](int64_t i) { fx::FadeBytes(area, copy->ReadView(), FadeStepTable[s][s - i]); };
    auto show = [&] {
      canvas.target().drawn();
      if (control) control->Repaint();
      ConsumeEffectAbortAllowed();
    };
    run.FramesShown(s + 1, draw, show, [&] { FillRectColor(canvas, rect, 0, control); });
    // The fade alone may not reach black: the smallest factor FadeBytes uses is 1/32, which turns
    // 255 into 7. This fill removes such a remainder.
    run.Finish([&] { FillRectColor(canvas, rect, 0, control); });
    return;
  }
  const std::unique_ptr<TBitmapX> copy = CaptureRect(canvas, rect);
  if (!copy || copy->Empty()) return;
  // The captured copy stays the source for all frames; only work is overwritten and drawn.
  const fx::Scratch work(copy->W(), copy->H());
  auto draw = [&](int64_t i) { fx::FadeBytes(work->View(), copy->View(), FadeStepTable[s][s - i]); };
  auto show = [&] { DrawBitmapAt(canvas, rect.Left, rect.Top, *work, control); };
  run.FramesShown(s + 1, draw, show, [&] { FillRectColor(canvas, rect, 0, control); });
  run.Finish([&] { FillRectColor(canvas, rect, 0, control); });
}

// Fills a grid of square tiles in random order, one column's worth of tiles per frame. A 100 x 60
// rectangle with tiles of 20 has 5 x 3 cells and runs 5 frames of 3 tiles. A Param of 0 or less
// returns before the run is set up, so nothing is drawn.
void RandomTilesCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (param <= 0) return;
  // Tiles fill unshown; the frame repaints, and waits pumping, only for a Control.
  TFramePolicy pol = fx::canvasPolicy();
  pol.Repaint = true;
  pol.Pump = TFramePolicy::WaitPump::WithControl;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = fxg::tileSize(param, a, fxg::kMaxCells);
  const int64_t c = cells(a.w(), p), rw = cells(a.h(), p);
  std::vector<uint8_t> used(static_cast<size_t>(c * rw), 0);
  auto draw = [&](int64_t) {
    for (int64_t k = 0; k < rw; ++k) {
      // pick loops until it finds an unmarked cell. It can end because c frames of rw picks take
      // exactly c * rw cells, so one is still free at each call; more picks than cells would hang
      // here. For an empty grid one of the two loops has no turns, so Random is not asked for a
      // number below 0.
      const int64_t t = fxg::pick(c * rw, [&](int64_t i) { return used[i] == 0; });
      used[t] = 1;
      // Cells are numbered row after row: with 5 columns, cell 7 is column 2 of row 1.
      const int64_t x = a.l + p * (t % c), y = a.t + p * (t / c);
      FillRectColor(canvas, rect32(x, y, x + p, y + p), color, nullptr);
    }
  };
  run.Frames(c, draw, [&] { FillRectColor(canvas, rect, color, control); });
}

// Blackens more pixels step by step through the masks of the schedule that Param selects. Unlike
// the fade it needs no untouched source: a step writes only its masked pixels, and those blackened
// earlier stay black in the same buffer.
void DitherToBlack(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, Control* control) {
  TFramePolicy pol = fx::canvasPolicy();
  pol.InstantFlag = false;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  if (rect.Right < rect.Left || rect.Bottom < rect.Top || a.w() > kMaxSide || a.h() > kMaxSide || a.empty()) return;
  const TDitherSchedule& sched = DitherScheduleFor(param);
  const PixelView v = canvas.pixels();
  const fx::Placed on = fx::Place(a.l, a.t, a.w(), a.h(), v.width, v.height);
  if (fx::ClipLeaves(canvas, on.dst)) {
    // Straight onto the canvas's part of the rectangle: canvas row y takes mask row y mod 4,
    // and each row's mask column starts at (width mod 4) at the rectangle's left edge.
    const PixelView area = on.visible ? fx::SubView(v, on.dst) : PixelView{};
    // on.sx shifts the pattern when the rectangle starts left of the canvas, so that the visible
    // part gets the same pixels as the whole would. With width 10 and 3 columns cut off, the first
    // visible pixel has mask column (2 + 3) mod 4 = 1.
    const int32_t column = static_cast<int32_t>((a.w() % 4 + on.sx) % 4);
    auto draw = [&](int64_t s) { fx::DitherBlackAt(area, sched.Masks[s], on.dst.Top, column); };
    auto show = [&] {
      canvas.target().drawn();
      if (control) control->Repaint();
      ConsumeEffectAbortAllowed();
    };
    run.FramesShown(sched.Steps, draw, show, [&] { FillRectColor(canvas, rect, 0, control); });
    return;
  }
  const std::unique_ptr<TBitmapX> copy = CaptureRect(canvas, rect);
  if (!copy || copy->Empty()) return;
  // Canvas row y takes mask row y mod 4, also above the canvas's top.
  auto draw = [&](int64_t s) { fx::DitherBlack(copy->View(), sched.Masks[s], rect.Top); };
  auto show = [&] { DrawBitmapAt(canvas, rect.Left, rect.Top, *copy, control); };
  run.FramesShown(sched.Steps, draw, show, [&] { FillRectColor(canvas, rect, 0, control); });
}

namespace {

// The side toward which the lines of a strip advance; Right and Left work on columns, Down and Up
// on rows.
enum class Blind { Right, Left, Down, Up };

void blinds(Canvas& canvas, Blind dir, const TRect& rect, int32_t param, int32_t wait, TColor color,
            Control* control) {
  TFramePolicy pol = fx::canvasPolicy();
  pol.InstantFlag = false;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const PixelView v = canvas.pixels();
  const int64_t p = param < 1 ? 8 : param;
  const bool cols = dir == Blind::Right || dir == Blind::Left;
  const int64_t lo = cols ? a.l : a.t, hi = cols ? a.r : a.b, size = cols ? v.width : v.height;
  const int64_t vLo = std::max<int64_t>(lo, 0), vHi = std::min<int64_t>(hi, size);
  const bool forward = dir == Blind::Right || dir == Blind::Down;
  // The range of j that falls on the canvas, counted from the starting edge. For columns -10 to 90
  // on a canvas 64 wide, forward gives 10 to 74 and backward 26 to 90. A rectangle wholly off the
  // canvas gives an empty range, and blindLines then draws nothing.
  const int64_t jLo = forward ? vLo - lo : hi - vHi, jHi = forward ? vHi - lo : hi - vLo;
  auto line = [&](int64_t j) {
    const int64_t at = forward ? lo + j : hi - 1 - j;
    const TRect r = cols ? rect32(at, a.t, at + 1, a.b) : rect32(a.l, at, a.r, at + 1);
    FillRectColor(canvas, r, color, control);
  };
  auto draw = [&](int64_t f) {
    if (!a.empty()) fxg::blindLines(f, p, jLo, jHi, line);
  };
  // The last strip starts in frame cells - 1 and needs p frames, so cells + p frames are enough
  // for its last line.
  run.Frames(cells(cols ? a.w() : a.h(), p) + p, draw, [&] { FillRectColor(canvas, rect, color, control); });
}

// Covers the rectangle with full-length bands in random order, one per frame; rows chooses
// horizontal bands over vertical ones. There are n frames and n bands, so pick still has a free
// band each time and the used marks never run out early.
void bands(Canvas& canvas, bool rows, const TRect& rect, int32_t param, int32_t wait, TColor color, Control* control) {
  if (param <= 0) return;
  // Every band repaints; the wait comes before the cut-short test; flag 8 is not looked at.
  TFramePolicy pol = fx::canvasPolicy();
  pol.InstantFlag = false;
  pol.WaitBeforeCut = true;
  TEffectRun run(pol, wait, control);
  const Area a(rect);
  const int64_t p = fxg::bandSize(param, rows ? a.h() : a.w());
  const int64_t n = cells(rows ? a.h() : a.w(), p);
  std::vector<uint8_t> used(static_cast<size_t>(n), 0);
  auto draw = [&](int64_t) {
    const int64_t b = fxg::pick(n, [&](int64_t t) { return used[t] == 0; });
    used[b] = 1;
    const int64_t at = (rows ? a.t : a.l) + b * p;
    FillRectColor(canvas, rows ? rect32(a.l, at, a.r, at + p) : rect32(at, a.t, at + p, a.b), color, control);
  };
  run.Frames(n, draw, [&] { FillRectColor(canvas, rect, color, control); });
}

// The circles and shards: a cut short marks flag 20, and is tested, and frames repainted and
// waited pumping, only with a Control.
TFramePolicy shapePolicy(bool cutShort) {
  TFramePolicy p;
  p.CutShort = cutShort;
  p.CutNeedsControl = true;
  p.CutEndsCall = true;
  p.Pump = TFramePolicy::WaitPump::WithControl;
  return p;
}

// Paints rings around the centre, outward from ring 1 or inward from ring n + 1, by filling the
// rectangle through a ring-shaped clip. An empty rectangle draws no rings but still goes through
// its frames.
void iris(Canvas& canvas, bool out, const TRect& rect, int32_t param, int32_t wait, TColor color, int32_t innerRing,
          Control* control) {
  if (param <= 0) return;
  // Built before the run, so it is destroyed after it and the clip is put back last.
  fxg::ClipReset reset(canvas);
  TEffectRun run(shapePolicy(true), wait, control);
  const Area a(rect);
  const int64_t p = param;
  const int64_t n = fxg::ringCount(a, p);
  const int64_t last = std::max(innerRing, 0);
  canvas.brush = Brush{color, BrushStyle::Solid};
  auto draw = [&](int64_t f) {
    // Ring n + 1 is included because n is rounded: a half diagonal of 5.4 rings gives n = 5, and
    // the corners lie in ring 6. Inward with innerRing 1 that makes 6 frames, rings 6 down to 1.
    const int64_t i = out ? f + 1 : n + 1 - f;
    if (a.empty()) return;
    canvas.selectClip(fxg::ring(a, p, i));
    canvas.fillRect(rect);
    canvas.selectClip(reset.size);  // the window paints between frames
  };
  // A larger innerRing ends the inward run sooner; one beyond n + 2 would make the count negative,
  // hence the floor of 0.
  run.Frames(out ? n + 1 : std::max<int64_t>(n + 2 - last, 0), draw, [&] {
    canvas.selectClip(reset.size);
    FillRectColor(canvas, rect, color, control);
  });
}

}  // namespace

void StaggeredBlindsRightCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  blinds(c, Blind::Right, r, p, w, col, k);
}
void StaggeredBlindsLeftCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  blinds(c, Blind::Left, r, p, w, col, k);
}
void StaggeredBlindsDownCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  blinds(c, Blind::Down, r, p, w, col, k);
}
void StaggeredBlindsUpCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  blinds(c, Blind::Up, r, p, w, col, k);
}
void RandomRowBandsCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  bands(c, true, r, p, w, col, k);
}
void RandomColumnBandsCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  bands(c, false, r, p, w, col, k);
}
// The inner ring of 1 passed here has no effect, since only the inward direction reads it.
void IrisOutCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, Control* k) {
  iris(c, true, r, p, w, col, 1, k);
}
void IrisInCover(Canvas& c, const TRect& r, int32_t p, int32_t w, TColor col, int32_t inner, Control* k) {
  iris(c, false, r, p, w, col, inner, k);
}

// Fills the 16 shards in random order, one per frame. The frame count, the pick range and the size
// of used must stay equal: with more frames than marks, pick would find no free shard and never
// return.
void ShardsCover(Canvas& canvas, const TRect& rect, int32_t wait, TColor color, Control* control) {
  fxg::ClipReset reset(canvas);
  TEffectRun run(shapePolicy(true), wait, control);
  const Area a(rect);
  canvas.brush = Brush{color, BrushStyle::Solid};
  bool used[16] = {};
  auto draw = [&](int64_t) {
    const int64_t s = fxg::pick(16, [&](int64_t i) { return !used[i]; });
    used[s] = true;
    // Tested after the pick, so an empty rectangle still uses up its random numbers and frames.
    if (a.empty()) return;
    fxg::fillShard(canvas, static_cast<int32_t>(s), rect, a);
    canvas.selectClip(reset.size);
  };
  run.Frames(16, draw, [&] {
    canvas.selectClip(reset.size);
    FillRectColor(canvas, rect, color, control);
  });
}

}  // namespace kiro
