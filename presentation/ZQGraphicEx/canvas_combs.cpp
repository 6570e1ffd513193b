// The line reveals on a canvas: combs, staggered blinds, double blinds and meets. Each line is
// one rectangle copy from the bitmap straight onto the canvas.
#include <cstdint>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/policies.h"
#include "presentation/ZQGraphicEx/reveal_lines.h"

namespace kiro {

namespace {

// Draws a picture onto the canvas line by line, each reveal differing only in which lines a frame
// brings. An entry point picks axis and direction; comb, blinds and meet turn these into an
// extent, a frame count and a CanvasLines, and hand runLines a callback that names the lines of
// frame t. That callback passes each line number to put, and the flush closes the frame before the
// run tests for a cut short. The CanvasLines is taken by reference and must outlive the run, so
// callers build it first.
template <class Lines>
void runLines(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t wait, Control* control,
              const TFramePolicy& policy, int64_t frames, fxl::CanvasLines& lines, Lines&& frameLines) {
  // With flag 8 the run's wait becomes 0, but the frames are still all drawn. Its destructor
  // clears flag 19 when runLines returns.
  TEffectRun run(policy, wait, control);
  auto draw = [&](int64_t t) {
    frameLines(t, [&](int64_t i) { lines.put(i); });
    lines.flush();
  };
  // A cut short leaves the loop before the run's own repaint, so DrawBitmapAt is given the Control
  // and repaints the whole picture itself. Finish is not called, so ClosingWait in a policy passed
  // here would have no effect.
  run.Frames(frames, draw, [&] { DrawBitmapAt(canvas, x, y, bitmap, control); });
}

// The canvas combs lay their grid over the canvas's clip box and run param frames (not twice
// that); their lines go straight to the canvas, so no frame is repainted.
void comb(Canvas& canvas, bool columns, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
          Control* control) {
  // Also guards the division by p below.
  if (param <= 0) return;
  const TRect box = canvas.clipBox();
  const int64_t wc = int64_t{box.Right} - box.Left, hc = int64_t{box.Bottom} - box.Top;
  // The grid comes from the clip box, not the picture: a box 640 wide with param 16 gives n = 40
  // over 16 frames. The division rounds down, so 650 gives 40 as well, and a param above the side
  // gives 0.
  const int64_t p = param, n = (columns ? wc : hc) / p;
  TFramePolicy policy = fx::linePolicy();
  // This covers the frames only; a cut short still repaints the Control through DrawBitmapAt.
  policy.Repaint = false;
  fxl::CanvasLines lines(canvas, x, y, bitmap, columns, columns ? hc : wc);
  runLines(canvas, x, y, bitmap, wait, control, policy, p, lines,
           [&](int64_t t, auto put) { fxl::combLines(t, p, n, lines.lines(), put); });
}

enum class Blind { Right, Left, Down, Up };

// One body serves four directions: dir is split into an axis and a sense. Left, for example, gives
// columns true and forward false, so the extent is the picture's width and the lines are as long
// as its height.
void blinds(Canvas& canvas, Blind dir, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
            Control* control) {
  if (param <= 0) return;
  const int64_t p = param;
  const bool columns = dir == Blind::Right || dir == Blind::Left;
  const bool forward = dir == Blind::Right || dir == Blind::Down;
  const int64_t extent = columns ? bitmap.W() : bitmap.H();
  fxl::CanvasLines lines(canvas, x, y, bitmap, columns, columns ? bitmap.H() : bitmap.W());
  // The frame count and the lines of each frame must be worked out from the same p and extent, or
  // the last frame would not match the picture's size.
  runLines(canvas, x, y, bitmap, wait, control, fx::linePolicy(), fxl::blindFrames(p, extent), lines,
           [&](int64_t t, auto put) { fxl::blindLines(t, p, extent, forward, lines.lines(), put); });
}

void meet(Canvas& canvas, bool columns, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
          Control* control) {
  if (param <= 0) return;
  const int64_t p = param;
  const int64_t extent = columns ? bitmap.W() : bitmap.H();
  // The axis goes into the frame count as well as the extent, while meetLines below takes no axis;
  // a change to one has to be checked against the other.
  const int64_t frames = fxl::meetFrames(p, extent, columns);
  fxl::CanvasLines lines(canvas, x, y, bitmap, columns, columns ? bitmap.H() : bitmap.W());
  runLines(canvas, x, y, bitmap, wait, control, fx::linePolicy(), frames, lines,
           [&](int64_t t, auto put) { fxl::meetLines(t, p, extent, lines.lines(), put); });
}

}  // namespace

void ColumnInterleaveReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                            int32_t wait, Control* control) {
  comb(canvas, true, x, y, bitmap, param, wait, control);
}

void RowInterleaveReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                         Control* control) {
  comb(canvas, false, x, y, bitmap, param, wait, control);
}

void StaggeredBlindsRightReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                                int32_t wait, Control* control) {
  blinds(canvas, Blind::Right, x, y, bitmap, param, wait, control);
}

void StaggeredBlindsLeftReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                               int32_t wait, Control* control) {
  blinds(canvas, Blind::Left, x, y, bitmap, param, wait, control);
}

void StaggeredBlindsDownReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                               int32_t wait, Control* control) {
  blinds(canvas, Blind::Down, x, y, bitmap, param, wait, control);
}

void StaggeredBlindsUpReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                             int32_t wait, Control* control) {
  blinds(canvas, Blind::Up, x, y, bitmap, param, wait, control);
}

void DoubleBlindsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control) {
  // This reveal doesn't go through blinds, so it needs its own test of param.
  if (param <= 0) return;
  const int64_t p = param;
  fxl::CanvasLines lines(canvas, x, y, bitmap, false, bitmap.W());
  // Runs on rows only and borrows the blinds' frame count for the picture's height, but takes its
  // lines from splitLines.
  runLines(canvas, x, y, bitmap, wait, control, fx::linePolicy(), fxl::blindFrames(p, bitmap.H()), lines,
           [&](int64_t t, auto put) { fxl::splitLines(t, p, lines.lines(), put); });
}

void SidesToMiddleReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                         Control* control) {
  // Columns, so the two sides meet across the picture's width; the top and bottom version below
  // passes false and works on its height.
  meet(canvas, true, x, y, bitmap, param, wait, control);
}

void TopBottomToMiddleReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                             int32_t wait, Control* control) {
  meet(canvas, false, x, y, bitmap, param, wait, control);
}

}  // namespace kiro
