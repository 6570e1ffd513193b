// The shared service unit: flags and input state.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace kiro {

// A set of byte flags, each of which can be locked against change.
class TFlag {
 public:
  explicit TFlag(int32_t count);
  virtual ~TFlag() = default;

  int32_t Count() const { return count_; }
  bool SetOn(int32_t index);
  bool SetOff(int32_t index);
  bool Get(int32_t index) const;
  void SetValue(int32_t index, bool value);
  void SetLocked(int32_t index, bool value, bool writable);

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < count_; }
  int32_t count_;
  std::vector<uint8_t> values_;
  std::vector<uint8_t> writable_;
};

// The game's flag set (60 flags), made by the service unit at start.
extern TFlag* GameFlags;
constexpr int32_t kGameFlagCount = 60;

// What the indexes of GameFlags carry.
namespace gf {
constexpr int32_t Quit = 0, Decide = 2, TextAdvance = 3, MusicOff = 4, UISoundOff = 5,
                  EffectsOff = 6, EffectsInstant = 8, DisplayChanged = 9, DisplayLocked = 10,
                  PageWaitDone = 12, BandShown = 13, LeftDown = 16, RightDown = 17, DragArmed = 18,
                  AbortAllowed = 19, CutShort = 20, Ctrl = 23, AnyKey = 25, Left = 26, Right = 27,
                  Up = 28, Down = 29, Space = 30, Return = 31, Escape = 32, Z = 33, X = 34, C = 35,
                  Pad2 = 36, Pad4 = 37, Pad6 = 38, Pad8 = 39;
}  // namespace gf

// Shift state and client position of the last mouse event.
extern TShiftState MouseShift;
extern TPoint MousePos;

void ReadKeys();
// The window's mouse events: every one records its shift state and client position; a press
// or release sets the button flags first, a left press also deciding, advancing the text and
// arming a drag of the window.
void ReadMouse(TShiftState shift, int32_t x, int32_t y);
void ReadMouseButtons(TShiftState shift, int32_t x, int32_t y);
bool PollDecide(bool withCancel);
bool EffectAbortAllowed();
bool ConsumeEffectAbortAllowed();

}  // namespace kiro
