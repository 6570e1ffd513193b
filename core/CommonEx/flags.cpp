/*
 * Keeps the game's flags and turns keyboard and mouse state into them. ReadKeys samples the keys,
 * ReadMouseButtons handles the buttons, and PollDecide pumps the window messages before sampling
 * so that its answer reflects fresh input. They write through TFlag, whose locked entries ignore
 * the ordinary setters, and they need GameFlags to point at a set beforehand.
 */
#include "core/CommonEx.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

namespace kiro {

TFlag* GameFlags = nullptr;
TShiftState MouseShift = 0;
TPoint MousePos{};

// A negative count gives an empty set, for which Get is false and the setters do nothing. Flags
// start off and writable.
TFlag::TFlag(int32_t count)
    : count_(count < 0 ? 0 : count),
      values_(static_cast<size_t>(count_), 0),
      writable_(static_cast<size_t>(count_), 1) {}

bool TFlag::SetOn(int32_t index) {
  if (!inRange(index) || !writable_[index]) return false;
  values_[index] = 1;
  return true;
}

bool TFlag::SetOff(int32_t index) {
  if (!inRange(index) || !writable_[index]) return false;
  values_[index] = 0;
  return true;
}

bool TFlag::Get(int32_t index) const { return inRange(index) && values_[index] != 0; }

void TFlag::SetValue(int32_t index, bool value) {
  if (inRange(index) && writable_[index]) values_[index] = value ? 1 : 0;
}

// Ignores the lock, so it alone can change or unlock a locked flag. After SetLocked(i, true,
// false), SetOff(i) returns false and Get(i) stays true.
void TFlag::SetLocked(int32_t index, bool value, bool writable) {
  if (!inRange(index)) return;
  values_[index] = value ? 1 : 0;
  writable_[index] = writable ? 1 : 0;
}

void ReadKeys() {
  const Application& a = Application::instance();
  TFlag& f = *GameFlags;
  auto down = [&a](uint8_t key) { return a.keyDown(key); };
  f.SetValue(gf::Ctrl, down(vk::Control));
  f.SetValue(gf::Pad2, down(vk::Numpad0 + 2));
  f.SetValue(gf::Pad4, down(vk::Numpad0 + 4));
  f.SetValue(gf::Pad6, down(vk::Numpad0 + 6));
  f.SetValue(gf::Pad8, down(vk::Numpad0 + 8));
  f.SetValue(gf::Z, down('Z'));
  // The arrows read the Pad flags back, so those must be set earlier in this call.
  f.SetValue(gf::Left, down(vk::Left) || f.Get(gf::Pad4) || down('F'));
  f.SetValue(gf::Down, down(vk::Down) || f.Get(gf::Pad2) || down('V'));
  f.SetValue(gf::Right, down(vk::Right) || f.Get(gf::Pad6) || down('G'));
  f.SetValue(gf::Up, down(vk::Up) || f.Get(gf::Pad8) || down('T'));
  f.SetValue(gf::Space, down(vk::Space));
  f.SetValue(gf::Return, down(vk::Return));
  f.SetValue(gf::Escape, down(vk::Escape));
  bool any = false;
  // Relies on the indexes from Left (26) to Escape (32) being contiguous; Z and Ctrl lie outside
  // and do not count.
  for (int32_t i = gf::Left; i <= gf::Escape; ++i) any = any || f.Get(i);
  f.SetValue(gf::AnyKey, any);
  // Only switched on here: releasing the key does not clear either flag.
  if (f.Get(gf::Return) || f.Get(gf::Z)) {
    f.SetOn(gf::Decide);
    f.SetOn(gf::TextAdvance);
  }
}

void ReadMouse(TShiftState shift, int32_t x, int32_t y) {
  MouseShift = shift;
  MousePos = TPoint{x, y};
}

void ReadMouseButtons(TShiftState shift, int32_t x, int32_t y) {
  TFlag& f = *GameFlags;
  f.SetOff(gf::DragArmed);
  if (shift & ssLeft) {
    f.SetOn(gf::DragArmed);
    f.SetOn(gf::LeftDown);
    f.SetOn(gf::Decide);
    f.SetOn(gf::TextAdvance);
  } else {
    f.SetOff(gf::LeftDown);
  }
  f.SetValue(gf::RightDown, (shift & ssRight) != 0);
  ReadMouse(shift, x, y);
}

bool PollDecide(bool withCancel) {
  Application::instance().processMessages();
  ReadKeys();
  const TFlag& f = *GameFlags;
  // Tests the current keys and buttons rather than Decide, which would still be on after a
  // release.
  if (f.Get(gf::Return) || f.Get(gf::LeftDown)) return true;
  return withCancel && (f.Get(gf::Escape) || f.Get(gf::RightDown));
}

bool EffectAbortAllowed() { return GameFlags->Get(gf::AbortAllowed); }

bool ConsumeEffectAbortAllowed() {
  if (!GameFlags->Get(gf::AbortAllowed)) return false;
  GameFlags->SetOff(gf::AbortAllowed);
  return true;
}

}  // namespace kiro
