#include <algorithm>

#include "core/CommonEx.h"
#include "platform/Platform.h"

namespace kiro {

TTimerSlot TimerSlots[kTimerSlots];
int32_t TimerPeriod = 1;

namespace {

void pump() { Application::instance().processMessages(); }

bool flag(int32_t i) { return GameFlags->Get(i); }

bool validSlot(int32_t slot) { return slot >= 0 && slot < kTimerSlots; }

void startSlot(TTimerSlot& s, int32_t ms) {
  if (ms < 0) ms = 0;
  if (TimerPeriod != -1) {
    if (ms < TimerPeriod) ms = 0;
  } else if (ms < 30) {
    ms = 0;
  }
  s.Active = 1;
  s.Start = Clock64();
  s.Deadline = s.Start + static_cast<uint64_t>(ms);
}

// Waits out a deadline taken from a slot that has already been released.
void waitUntil(uint64_t deadline, bool pumping) {
  while (Clock64() <= deadline) {
    // Without pumping, the wait still goes in 1-ms steps that pump (or, with no slot free
    // for the step, a rest of a millisecond).
    if (pumping)
      WaitForMessages(deadline + 1);
    else if (!Wait(1, true))
      WaitForMessages(Clock64() + 1);
  }
}

// A wait that has nothing to wait on still lets the window live and the clock move: a caller
// that keeps asking must neither freeze the window nor spin.
void restOneTick() { WaitForMessages(Clock64() + 1); }

}  // namespace

void WaitForMessages(uint64_t until) {
  // The earliest slot still running: a loop that tests a slot wakes when it runs out.
  const uint64_t now = Clock64();
  for (const TTimerSlot& s : TimerSlots)
    if (s.Active && s.Deadline > now) until = std::min(until, s.Deadline);
  Application::instance().waitMessages(until);
}

uint64_t Clock64() { return Application::instance().millis(); }

uint32_t Clock() { return static_cast<uint32_t>(Clock64()); }

void ResetTimers() {
  for (TTimerSlot& s : TimerSlots) s = TTimerSlot{};
}

int32_t StartTimer(int32_t ms) {
  for (int32_t i = 0; i < kFrameTimer; ++i) {
    if (TimerSlots[i].Active == 0) {
      startSlot(TimerSlots[i], ms);
      return i;
    }
  }
  return -1;
}

void StartFrameTimer(int32_t ms) { startSlot(TimerSlots[kFrameTimer], ms); }

bool TimerRunning(int32_t slot) {
  if (!validSlot(slot)) return false;
  TTimerSlot& s = TimerSlots[slot];
  if (s.Active && Clock64() < s.Deadline) return true;
  s.Active = 0;
  return false;
}

bool CancelTimer(int32_t slot) {
  if (!validSlot(slot) || !TimerSlots[slot].Active) return false;
  TimerSlots[slot].Active = 0;
  return true;
}

bool WaitTimer(int32_t slot, bool pumping) {
  if (pumping) pump();
  if (!validSlot(slot) || !TimerSlots[slot].Active) return false;
  uint64_t deadline = TimerSlots[slot].Deadline;
  TimerSlots[slot].Active = 0;
  waitUntil(deadline, pumping);
  return true;
}

bool WaitFrameTimer(bool pumping) {
  TTimerSlot& s = TimerSlots[kFrameTimer];
  if (!s.Active) return false;
  if (pumping) pump();
  // A handler run by that pump may have released or restarted the frame timer.
  if (!s.Active) return false;
  uint64_t deadline = s.Deadline;
  s.Active = 0;
  waitUntil(deadline, pumping);
  return true;
}

bool Wait(int32_t ms, bool pumping) { return WaitTimer(StartTimer(ms), pumping); }

bool WaitTimerOrClick(int32_t slot, bool withKeys) {
  if (!validSlot(slot)) return false;
  if (TimerSlots[slot].Active) {
    if (withKeys) {
      GameFlags->SetOff(gf::Decide);
      while (TimerRunning(slot) && !flag(gf::LeftDown) && !flag(gf::AnyKey)) WaitForMessages();
      if (flag(gf::LeftDown) || flag(gf::Decide) || flag(gf::AnyKey)) {
        CancelTimer(slot);
        return true;
      }
    } else {
      while (TimerRunning(slot) && !flag(gf::LeftDown)) WaitForMessages();
      if (flag(gf::LeftDown) || flag(gf::Decide)) {
        CancelTimer(slot);
        return true;
      }
    }
  } else {
    pump();
  }
  CancelTimer(slot);
  return false;
}

bool WaitOrClick(int32_t ms) {
  GameFlags->SetOff(gf::Decide);
  if (ms <= 0) {
    WaitClick(false);
    return true;
  }
  int32_t slot = StartTimer(ms);
  // With every slot taken there is nothing to wait on, but the window still gets its turn.
  if (slot < 0) restOneTick();
  while (TimerRunning(slot) && !flag(gf::Decide) && !flag(gf::AnyKey)) WaitForMessages();
  bool result = flag(gf::Decide) || flag(gf::AnyKey);
  CancelTimer(slot);
  return result;
}

bool WaitClick(bool rightAborts) {
  GameFlags->SetOff(gf::Decide);
  pump();
  for (;;) {
    if (rightAborts && flag(gf::RightDown)) return true;
    // The window is closing: nobody is left to click.
    if (flag(gf::Decide) || flag(gf::AnyKey) || flag(gf::Quit)) return false;
    WaitForMessages();
  }
}

int32_t WaitRelease(bool left, bool right, bool keys) {
  const uint64_t t0 = Clock64();
  const uint64_t limit = t0 + 5000;
  auto elapsed = [t0] { return static_cast<int32_t>(Clock64() - t0); };
  pump();
  if (left) {
    while (flag(gf::LeftDown)) {
      if (Clock64() > limit) {
        GameFlags->SetOff(gf::LeftDown);
        return elapsed();
      }
      WaitForMessages(limit + 1);
    }
  }
  if (right) {
    while (flag(gf::RightDown)) {
      if (Clock64() > limit) {
        GameFlags->SetOff(gf::RightDown);
        return elapsed();
      }
      WaitForMessages(limit + 1);
    }
  }
  if (keys) {
    while (flag(gf::AnyKey)) {
      if (Clock64() > limit) {
        GameFlags->SetOff(gf::AnyKey);
        break;
      }
      WaitForMessages(limit + 1);
    }
  }
  return elapsed();
}

}  // namespace kiro
