// The shared service unit: game flags and input state, timer slots and waits.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace kiro {

// ---------------------------------------------------------------------------------------------
// Flags and input state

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
bool PollDecide(bool withCancel);
bool EffectAbortAllowed();
bool ConsumeEffectAbortAllowed();

// ---------------------------------------------------------------------------------------------
// Timer slots, clock and waits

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

// Releases every slot (start of the program, tests).
void ResetTimers();

}  // namespace kiro

// ---------------------------------------------------------------------------------------------
// File access at an offset (names are CP932 game paths, resolved against what is on disk)

#include <string>

namespace kiro {

bool FileExistsNotDir(const std::string& name);
int64_t FileSizeOf(const std::string& name);
bool MakeWritable(const std::string& name);
// Each opens the file, positions it, transfers and closes it again.
int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset);
int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset);
int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset);

}  // namespace kiro

// ---------------------------------------------------------------------------------------------
// Display modes and the service unit's start

namespace kiro {

struct TVideoMode {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
};

// Entry 0 is the desktop; 1..Count-1 the distinct modes offered that passed a test change.
constexpr int32_t kMaxDisplayModes = 400;
struct TDisplayModes {
  TVideoMode Modes[kMaxDisplayModes + 1];
  int32_t Count = 1;
};
extern TDisplayModes DisplayModes;

int32_t ProbeDisplay();
bool AddDisplayMode(const TVideoMode& mode);
bool EnterFullScreen640();
bool RaiseColorDepth();
bool RestoreDisplay();

// Per channel 0..6: the effect name requested and whether a request is pending.
constexpr int32_t kSEChannels = 7;
extern std::string SENames[kSEChannels];
extern bool SEPending[kSEChannels];

// The service unit's start and shutdown (the Application must exist).
void StartServiceUnit();
void StopServiceUnit();

}  // namespace kiro
