// What every animated transition shares: the effect frame protocol (a timer slot per frame,
// the frame drawn, a cut-short test on flag 19, the frame shown, a pumping wait), and the
// transitions that draw straight onto a window canvas.
//
// A transition states how it departs from the plain protocol in a TFramePolicy and runs its
// frames through one TEffectRun; the run's destructor clears flag 19, so the permission to cut
// short covers one effect only, whichever way the effect ends.
#pragma once
#include <cstdint>
#include <memory>

#include "core/CommonEx.h"
#include "platform/Platform.h"

namespace kiro {

// ---------------------------------------------------------------------------------------------
// The effect frame protocol

struct TFramePolicy {
  enum class WaitPump : uint8_t { Always, WithControl };
  bool InstantFlag = true;       // flag 8 makes every frame time 0
  bool CutShort = true;          // a decide may cut the effect short while flag 19 is set
  bool CutNeedsControl = false;  // ... but only when a Control is given
  bool CutSetsFlag = true;       // a cut short sets flag 20
  bool CutEndsCall = false;      // after a cut short there is no closing wait or draw
  bool Repaint = true;           // the run repaints Control after each frame (false: the frame's
                                 // own draws repaint)
  bool PumpBeforeWait = false;   // one more pump between showing a frame and waiting
  bool WaitBeforeCut = false;    // the frame's wait comes before the cut-short test
  WaitPump Pump = WaitPump::Always;
  bool ClosingWait = false;      // one frame time more after the last frame
};

class TEffectRun {
 public:
  TEffectRun(const TFramePolicy& policy, int32_t wait, Control* control)
      : policy_(policy), control_(control) {
    wait_ = policy.InstantFlag && GameFlags->Get(gf::EffectsInstant) ? 0 : wait;
  }
  ~TEffectRun() { ConsumeEffectAbortAllowed(); }
  TEffectRun(const TEffectRun&) = delete;
  TEffectRun& operator=(const TEffectRun&) = delete;

  // The frame time after flag 8.
  int32_t Wait() const { return wait_; }
  Control* control() const { return control_; }
  bool WasCutShort() const { return cut_; }

  // Runs `count` frames: draw(i) draws frame i (0 first); on a cut short end() draws what the
  // last frame would leave. False when the effect was cut short.
  template <class Draw, class End>
  bool Frames(int64_t count, Draw&& draw, End&& end) {
    return run(count, wait_, draw, [] {}, end);
  }
  // The same with a frame time of its own (the tinted tiles divide theirs).
  template <class Draw, class End>
  bool FramesTimed(int64_t count, int32_t frameWait, Draw&& draw, End&& end) {
    return run(count, frameWait, draw, [] {}, end);
  }
  // The same for effects that compute a frame first and put it on the surface only once the
  // cut-short test has passed: show() does that (and repaints, when its draw repaints).
  template <class Draw, class Show, class End>
  bool FramesShown(int64_t count, Draw&& draw, Show&& show, End&& end) {
    return run(count, wait_, draw, show, end);
  }

  // The end of the effect: the closing wait of the policy, then close(); after a cut short
  // only when the policy goes on to them.
  template <class Close>
  void Finish(Close&& close) {
    if (cut_ && policy_.CutEndsCall) return;
    if (policy_.ClosingWait) kiro::Wait(wait_, true);
    close();
  }

 private:
  template <class Draw, class Show, class End>
  bool run(int64_t count, int32_t frameWait, Draw& draw, Show&& show, End& end) {
    for (int64_t i = 0; i < count && !cut_; ++i) {
      const int32_t slot = StartTimer(frameWait);
      try {
        draw(i);
        if (policy_.WaitBeforeCut) waitFor(slot);
        if (cutRequested()) {
          end();
          if (policy_.CutSetsFlag) GameFlags->SetOn(gf::CutShort);
          if (!policy_.WaitBeforeCut) CancelTimer(slot);
          cut_ = true;
          break;
        }
        show();
        if (policy_.Repaint && control_) control_->Repaint();
        if (policy_.PumpBeforeWait) Application::instance().processMessages();
        if (!policy_.WaitBeforeCut) waitFor(slot);
      } catch (...) {
        // The slot goes back with the effect, whichever way it ends.
        CancelTimer(slot);
        throw;
      }
    }
    return !cut_;
  }
  bool cutRequested() const {
    if (!policy_.CutShort || (policy_.CutNeedsControl && !control_)) return false;
    return EffectAbortAllowed() && PollDecide(false);
  }
  void waitFor(int32_t slot) const {
    WaitTimer(slot, policy_.Pump == TFramePolicy::WaitPump::Always || control_ != nullptr);
  }

  TFramePolicy policy_;
  Control* control_;
  int32_t wait_ = 0;
  bool cut_ = false;
};

// Clears flag 19 when it goes out of scope: for the entry points that end with it without
// running frames of their own.
class TEffectScope {
 public:
  TEffectScope() = default;
  ~TEffectScope() { ConsumeEffectAbortAllowed(); }
  TEffectScope(const TEffectScope&) = delete;
  TEffectScope& operator=(const TEffectScope&) = delete;
};

}  // namespace kiro

// ---------------------------------------------------------------------------------------------
// The reveal style table

namespace kiro {

class Canvas;
class TBitmapX;

// Style numbers: wipes 0..17 (larger values act as 0), reveals 0..37 (larger values draw
// plainly).
using TWipeStyle = uint8_t;
using TRevealStyle = uint8_t;

// The routine of an animated reveal style on a TBitmapX, with the common arguments
// (surface, X, Y, Src, Param, Wait, Control); the entry points hand it the source or their
// working copy. Styles with other argument lists are wrapped to this form in the table.
using TRevealRoutine = void (*)(TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src, int32_t param,
                                int32_t wait, Control* control);
// Null for the styles the entry points draw themselves and for those whose routine is not
// there: the entry points then draw the picture plainly (keyed where they are keyed).
TRevealRoutine RevealRoutineFor(TRevealStyle style);

}  // namespace kiro

// ---------------------------------------------------------------------------------------------
// Drawing straight onto a canvas (in play the window's). Pictures are TBitmapX; the routines
// take the Control to repaint, or nil.

namespace kiro {

// A copy of the canvas area rect (column 0 and row 0 its left column and top row; black where
// rect leaves the canvas). Null for an inverted rect, or one more than 16384 pixels a side; an
// empty picture for a rect of no width or height. Flag 19 is left as it is.
std::unique_ptr<TBitmapX> CaptureRect(Canvas& canvas, const TRect& rect);
// All of the picture at (x, y), when it is not empty; then Control repainted. These three end
// with ConsumeEffectAbortAllowed and return its result.
bool DrawBitmapAt(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, Control* control);
// rect filled with a solid colour; the brush is left as it was.
bool FillRectColor(Canvas& canvas, const TRect& rect, TColor color, Control* control);
// A solid line of the colour and width from p1 to p2 (p2 itself not drawn); the pen is left
// as it was.
bool DrawLineColor(Canvas& canvas, TPoint p1, TPoint p2, TColor color, int32_t width, Control* control);

// Wipes on a canvas (covers.cpp), by the wipe style numbers. Flag 8 makes every style 0; Param 0 or below
// and styles 0, 2, 5, 14 and above 17 fill at once.
void CoverWithColor(TWipeStyle style, Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                    Control* control);
void LineSweepCover(Canvas& canvas, const TRect& rect, int32_t count, int32_t wait, TColor color, Control* control);
void FadeToBlack(Canvas& canvas, const TRect& rect, int32_t steps, int32_t wait, Control* control);
void RandomTilesCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color, Control* control);
void DitherToBlack(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, Control* control);
void StaggeredBlindsRightCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                               Control* control);
void StaggeredBlindsLeftCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                              Control* control);
void StaggeredBlindsDownCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                              Control* control);
void StaggeredBlindsUpCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                            Control* control);
void RandomRowBandsCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color, Control* control);
void RandomColumnBandsCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color,
                            Control* control);
void IrisOutCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color, Control* control);
void IrisInCover(Canvas& canvas, const TRect& rect, int32_t param, int32_t wait, TColor color, int32_t innerRing,
                 Control* control);
void ShardsCover(Canvas& canvas, const TRect& rect, int32_t wait, TColor color, Control* control);

// Reveals on a canvas (canvas_reveals.cpp), by the reveal style numbers: srcRect of the bitmap
// at (x, y). False, drawing nothing, for an empty bitmap. Flag 8 or Param below 1 copies at
// once; so do the styles without a canvas routine (1, 2, 3, 10, 24, 33 and above); style 0
// copies and waits once.
bool RevealBitmap(TRevealStyle style, Canvas& canvas, int32_t x, int32_t y, const TRect& srcRect,
                  const TBitmapX& bitmap, int32_t param, int32_t wait, Control* control);
// The routine of an animated style on a canvas, with the common arguments (canvas, X, Y,
// Bitmap, Param, Wait, Control); null where RevealBitmap copies, or where the routine is not
// there yet.
using TCanvasRevealRoutine = void (*)(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                                      int32_t wait, Control* control);
TCanvasRevealRoutine CanvasRevealRoutineFor(TRevealStyle style);

// Shaped pieces (canvas_tiles.cpp). The circle and the shards clip the canvas to their region
// and put back a rectangle of the clip box's size at (0, 0), as found at the start.
// Style 7: rings param wide (below 1: 8) growing from the picture's centre.
void IrisReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                Control* control);
// Styles 8 and 9: param-sized tiles (0: 8, below 0: nothing) in random order.
void RandomBlocksReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control);
// Style 32: the 16 shards in random order.
void ShardsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t wait, Control* control);
// Stretches (canvas_stretches.cpp), styles 26 to 28: the whole picture stretched (nearest pixel)
// into a band growing by param (below 1: 1), then the picture. Flag 8 is not looked at.
void StretchFromCentreReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                             int32_t wait, Control* control);
void StretchFromLeftReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                           int32_t wait, Control* control);
void StretchFromRightReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                            int32_t wait, Control* control);

// Style 4: fade in from black over param + 1 frames.
void FadeInBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control);
// Lines and bands (canvas_combs.cpp, canvas_bands.cpp), each a rectangle copy from the bitmap
// onto the canvas; param 0 or below draws nothing, but for the curtain and the interlaced
// bands, where it becomes 8. Frames are repainted when a Control is given, except the combs'.
// Styles 5 and 30, 29 and 31: a comb laid over the clip box, param frames.
void ColumnInterleaveReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                            Control* control);
void RowInterleaveReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                         Control* control);
// Styles 11, 12, 13 and 15: staggered blinds; 14: strips filling from both edges.
void StaggeredBlindsRightReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                                int32_t wait, Control* control);
void StaggeredBlindsLeftReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                               int32_t wait, Control* control);
void StaggeredBlindsDownReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param,
                               int32_t wait, Control* control);
void StaggeredBlindsUpReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                             Control* control);
void DoubleBlindsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control);
// Styles 16 and 17: blinds from two opposite edges to the middle.
void SidesToMiddleReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                         Control* control);
void TopBottomToMiddleReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                             Control* control);
// Styles 18 and 19: bands in random order; 25: the curtain; 20 and 21: interlaced bands.
void RandomRowBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                          Control* control);
void RandomColumnBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                             Control* control);
void SplitFromCentreReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                           Control* control);
void AlternateBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                          Control* control);
void TwoPassBandsReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        Control* control);
// Style 6: ordered dither (param below 9: 8 steps, else 16).
void DitherReveal(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                  Control* control);
// Style 22: cross-fade from what the canvas shows (the slot menus bring their screens in so).
void CrossFadeBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                     Control* control);
// Style 23: a cross-fade that stops at param percent (100 and above: the whole cross-fade).
void PartialBlendBitmap(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, int32_t param, int32_t wait,
                        bool skipOddLevels, Control* control);

}  // namespace kiro
