// What every animated transition shares: the effect frame protocol (a timer slot per frame,
// the frame drawn, a cut-short test on flag 19, the frame shown, a pumping wait), and the
// transitions that draw straight onto a window canvas.
//
// A transition states how it departs from the plain protocol in a TFramePolicy and runs its
// frames through one TEffectRun; the run's destructor clears flag 19, so the permission to cut
// short covers one effect only, whichever way the effect ends.
#pragma once
#include <cstdint>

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
