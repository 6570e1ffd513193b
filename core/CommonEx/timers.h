// The shared service unit: timer slots, clock and waits.
#pragma once
#include <cstdint>

namespace kiro {

constexpr int32_t kTimerSlots = 10;  // 0..8 general, 9 the frame timer
constexpr int32_t kFrameTimer = 9;

// Deadlines are kept in 64-bit milliseconds since program start, so no wait breaks however long
// the program runs; Clock still gives the low 32 bits to those who read it.
struct TTimerSlot {
  uint8_t Active = 0;
  uint64_t Start = 0;
  uint64_t Deadline = 0;
};
extern TTimerSlot TimerSlots[kTimerSlots];

// Smallest timer period in milliseconds, or -1 when no fine timer is available (then
// durations below 30 ms are not waited at all).
extern int32_t TimerPeriod;

uint32_t Clock();
uint64_t Clock64();
int32_t StartTimer(int32_t ms);
void StartFrameTimer(int32_t ms);
bool TimerRunning(int32_t slot);
bool CancelTimer(int32_t slot);
bool WaitTimer(int32_t slot, bool pump);
bool WaitFrameTimer(bool pump);
bool Wait(int32_t ms, bool pump);
bool WaitTimerOrClick(int32_t slot, bool withKeys);
bool WaitOrClick(int32_t ms);
bool WaitClick(bool rightAborts);
int32_t WaitRelease(bool left, bool right, bool keys);

// How every wait passes its time: rests until input arrives, a message is posted, the clock
// reaches `until` or a running timer slot runs out, whichever comes first, then pumps once
// (at once when something is queued already). A loop that waits for a condition calls this
// between its tests; a loop that works between pumps calls the pump itself, which never rests.
void WaitForMessages(uint64_t until = UINT64_MAX);

// Releases every slot (start of the program, tests).
void ResetTimers();

}  // namespace kiro
