// What the five menu loops share: the pass over pointer and key modes, the time limit, the end
// with its sounds, and the small drawing helpers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "platform/Types.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::menus {

// Ends of a loop that are not an item.
constexpr int32_t kCancel = -1, kTimeUp = -2, kOutside = -3;

// The key mode's step after a move.
constexpr uint32_t kKeyRepeatMs = 180;

// Coordinates come from scripts and data: sums are taken in 64 bits and kept in 32.
inline int32_t Sat(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
inline TRect Moved(const TRect& r, int64_t dx, int64_t dy) {
  return TRect{Sat(r.Left + dx), Sat(r.Top + dy), Sat(r.Right + dx), Sat(r.Bottom + dy)};
}
inline bool Holds(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
inline int32_t Width(const TRect& r) { return Sat(int64_t{r.Right} - r.Left); }
inline int32_t Height(const TRect& r) { return Sat(int64_t{r.Bottom} - r.Top); }

// The window's cursor by its number (crHandPoint is our hand, table number 2).
void SetWindowCursor(TCursor cursor);
// UM_UI_SOUND: the click (0) or the cancel (1) sound, unless silent.
void PostUISound(bool cancel, bool silent);
// A step of a blink or an effect: a timer slot started before the drawing and waited out after
// it, pumping.
template <class Draw>
void TimedStep(int32_t ms, Draw&& draw);

// How one loop takes part in the shared pass.
struct LoopSettings {
  int32_t LastItem = -1;  // already cut to the record
  const bool* Enabled = nullptr;
  int32_t Initial = -1;  // key mode's first item; -1: the first enabled item
  int32_t KeyMode = 0;
  bool KeysAllowed = true;         // the region menu without a highlight style has none
  bool ClearsAnyKey = true;        // entering key mode also turns flag 25 off
  bool SleepEveryKeyPass = false;  // the animated loops step every 180 ms, moved or not
  bool CanCancel = false;
  bool ClickOutside = false;
  int32_t TimeLimit = 0;
  int32_t TickInterval = 0;
  bool DrawTimeBar = false;
  TRect BarRect{};
  TColor BarColor = 0;
  TCursor MenuCursor = crDefault;
};

class MenuLoop {
 public:
  MenuLoop(const LoopSettings& settings, TBitmapX& target, Control& control)
      : s_(settings), target_(target), control_(control) {}
  virtual ~MenuLoop() = default;
  MenuLoop(const MenuLoop&) = delete;
  MenuLoop& operator=(const MenuLoop&) = delete;

  // The common start (repaint, release wait, clock), then passes until the menu ends, then the
  // common end (default cursor, the time bar or its end message). The end: an item index
  // (chosen by a click or by Return), kCancel (also Return with no item), kTimeUp, kOutside.
  int32_t Run();

  bool enabled(int32_t i) const { return i >= 0 && i <= s_.LastItem && s_.Enabled[i]; }
  int32_t firstEnabled() const;

 protected:
  // Pointer mode: the hit test with its drawing; the hot item (enabled) or -1.
  virtual int32_t pointerPass() = 0;
  // Key mode begins on item `hot` (-1 when nothing is enabled).
  virtual void enterKeyMode(int32_t hot) = 0;
  // A key-mode pass after the arrows were read: the hot item went from `from` to `to` (the
  // same when it did not move).
  virtual void keyPass(int32_t from, int32_t to) = 0;
  // When the loop's own drawing next has work by the clock (an icon's next frame), or
  // Application::kForever: a pass that rests wakes then if nothing else comes first.
  virtual uint64_t nextDrawingDue() const { return Application::kForever; }

  const LoopSettings& settings() const { return s_; }
  TBitmapX& target() { return target_; }
  Control& control() { return control_; }
  void setCursor(TCursor c);

 private:
  int32_t pass();
  // Until when a pass may rest: the time limit's end and its next tick, the drawing's due time.
  uint64_t restUntil() const;
  int32_t previousEnabled(int32_t from) const;
  int32_t nextEnabled(int32_t from) const;
  void barTo(int64_t left);

  LoopSettings s_;
  TBitmapX& target_;
  Control& control_;
  bool keys_ = false;  // in key mode
  // The next pass rests first: not the first pass, nor the one after the key mode's step.
  bool rest_ = false;
  int32_t hot_ = -1;
  TPoint lastPos_{};
  uint64_t start_ = 0, end_ = 0, nextTick_ = 0;
  int32_t cursor_ = INT32_MIN;  // the cursor last set, to set it only when it changes
};

// The time limit's start for the loops that draw the bar on the target: its background at
// BarRect moved by (X, Y), or UM_MENU_TIMER_START.
void StartTimeLimit(TBitmapX& target, int32_t x, int32_t y, int32_t timeLimit, bool drawTimeBar, const TRect& barRect,
                    TColor barBackColor);
// UM_MENU_TIMER_START alone (the picture loops fill the bar's background in their panel).
void SendTimerStart();

// The pictures of a button menu as one call holds them: loaded ones are the call's, kind 1
// taken from the record, kind 3 shared with the caller (so never freed here).
struct MenuPictures {
  std::shared_ptr<TBitmapX> Panel, Sheet, AnimStrip, HitMask;
};
// Which of the four a loop loads. `panelAlways`: a panel even when its name is empty.
struct PictureNeeds {
  bool Panel = true, PanelAlways = false, Sheet = true, Anim = false, Mask = false;
};
MenuPictures TakePictures(TBtnMenu& menu, const PictureNeeds& needs);
// The record's kind 1 pictures handed to the call (the record's references dropped).
void DropOwnPictures(TBtnMenu& menu);
// The record as a call works on it: its settings, LastItem cut to the record, no pictures.
TBtnMenu WorkingCopy(const TBtnMenu& menu);
// The shared pass's part of a picture menu's record.
LoopSettings SettingsOf(const TBtnMenu& menu, int32_t initial, int32_t keyMode);
LoopSettings SettingsOf(const TWBMenu& menu, int32_t initial, int32_t keyMode);

// ---------------------------------------------------------------------------------------------

template <class Draw>
void TimedStep(int32_t ms, Draw&& draw) {
  const int32_t slot = StartTimer(ms);
  try {
    draw();
  } catch (...) {
    CancelTimer(slot);
    throw;
  }
  WaitTimer(slot, true);
}

}  // namespace kiro::menus
