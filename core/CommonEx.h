// The shared service unit: game flags and input state, timer slots and waits, files at an
// offset, the shared file stream, the date snapshot and small services.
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

// How every wait passes its time: rests until input arrives, a message is posted, the clock
// reaches `until` or a running timer slot runs out, whichever comes first, then pumps once
// (at once when something is queued already). A loop that waits for a condition calls this
// between its tests; a loop that works between pumps calls the pump itself, which never rests.
void WaitForMessages(uint64_t until = UINT64_MAX);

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
// Each opens the file, positions it, transfers and closes it again. A file that exists but
// cannot be opened raises EFOpenError; one that cannot be created raises EFCreateError.
int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset);
int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset);
int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset);

// The files the game keeps (options, saves) are never written in place: the file's bytes with
// [offset, offset + size) replaced (grown as WriteFileAt would, a gap reading as zeros) go to a
// new file beside it, which is flushed and renamed over it, so that after a crash or a power
// cut the file holds the old bytes or the new ones. A file that cannot be made or written (a
// read-only folder, a full disk) raises EFCreateError or EFWriteError and the old file stays
// as it was. A negative offset or size writes nothing.
void ReplaceFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset);

// A file named in a message: the path the system knows it by, as game text.
std::string ShownFileName(const std::string& name);

}  // namespace kiro

// ---------------------------------------------------------------------------------------------
// Errors raised by the service unit (messages are CP932)

#include <cstddef>
#include <stdexcept>

#include "core/Streams.h"
#include "platform/SharedMemory.h"

namespace kiro {

class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EAccessViolation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// The shared file stream: one long-lived file, read through a buffer (the stage loader reads
// it a byte at a time). Main thread only.

// Open modes: the access part (the low two bits) is used; sharing bits are accepted as given.
enum : uint32_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
};
constexpr int32_t MaxInt = 0x7FFFFFFF;

// -1 when the stream is already open (nothing changes); 1 when the file existed and was
// opened with Mode; 0 when it was missing and has been created (read/write).
int32_t OpenSharedFile(const std::string& name, uint32_t mode);
// False when no stream was open.
bool CloseSharedFile();
// False when no stream is open or pos is negative.
bool SeekSharedFile(int32_t pos);
// The bytes read; -1 when no stream is open or pos < 0. pos MaxInt reads at the current
// position, any other pos is sought first.
int32_t ReadSharedFile(void* buffer, int32_t size, int32_t pos = MaxInt);

// ---------------------------------------------------------------------------------------------
// The date snapshot: consecutive calls within about three seconds describe one moment.

int32_t SnapshotYear();
int32_t SnapshotMonth();
int32_t SnapshotDay();
int32_t SnapshotHour();
int32_t SnapshotMinute();
int32_t SnapshotSecond();
int32_t SnapshotMSec();
// Takes the snapshot now, whatever its age: a save does this before reading its six fields,
// so they can never straddle a refresh.
void TakeSnapshot();
// For tests: the wall clock the snapshot reads (microseconds since 1970 UTC); null restores
// the system clock. Either way the snapshot is dropped.
void SetSnapshotClock(int64_t (*clock)());

// ---------------------------------------------------------------------------------------------
// Small services: rectangles and points (half-open rectangles; sums wrap as 32-bit values)

// r := r intersected with other; an empty intersection leaves r all zero and gives false.
bool IntersectRectInPlace(TRect& r, const TRect& other);
TRect AddRects(const TRect& a, const TRect& b);
inline void AddRects(const TRect& a, const TRect& b, TRect& result) { result = AddRects(a, b); }
TRect OffsetRectBy(const TRect& r, int32_t dx, int32_t dy);
inline void OffsetRectBy(const TRect& r, int32_t dx, int32_t dy, TRect& result) {
  result = OffsetRectBy(r, dx, dy);
}
// Each coordinate shifted right by one as an unsigned value, then widened to at least 1x1;
// r is changed and returned.
TRect HalveRect(TRect& r);
inline void HalveRect(TRect& r, TRect& result) { result = HalveRect(r); }
bool PtInRectEx(const TRect& r, const TPoint& p);
TPoint PointAdd(const TPoint& a, const TPoint& b);
TPoint PointSub(const TPoint& a, const TPoint& b);
TPoint PointOffset(const TPoint& p, int32_t dx, int32_t dy);
inline void PointAdd(const TPoint& a, const TPoint& b, TPoint& result) { result = PointAdd(a, b); }
inline void PointSub(const TPoint& a, const TPoint& b, TPoint& result) { result = PointSub(a, b); }
inline void PointOffset(const TPoint& p, int32_t dx, int32_t dy, TPoint& result) {
  result = PointOffset(p, dx, dy);
}
// |dx| + |dy|, at most MaxInt.
int32_t ManhattanDistance(const TPoint& a, const TPoint& b);

// ---------------------------------------------------------------------------------------------
// Small services: numbers

constexpr int32_t IfThenInt(bool cond, int32_t a, int32_t b) { return cond ? a : b; }
// v + delta (in 64 bits) kept in min..max: past max gives min with wrap, else max; below min
// gives max with wrap, else min.
void StepClamp(int32_t& v, int32_t delta, int32_t min, int32_t max, bool wrap);
// A draw of 0..99 from the game's generator that is at most the low byte of p: Chance(0)
// holds one time in a hundred (the battle counts on it), Chance(99) and above always.
bool Chance(int32_t p);

// ---------------------------------------------------------------------------------------------
// Small services: raw memory of the script buffer, little-endian, unchecked (the script engine
// checks its offsets against the buffer before it peeks)

inline uint8_t PeekByte(const void* p, ptrdiff_t offset) { return static_cast<const uint8_t*>(p)[offset]; }
inline int16_t PeekWord(const void* p, ptrdiff_t offset) {
  const uint8_t* b = static_cast<const uint8_t*>(p) + offset;
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}
inline int32_t PeekDWord(const void* p, ptrdiff_t offset) {
  const uint8_t* b = static_cast<const uint8_t*>(p) + offset;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}
inline uint8_t* PtrAdd(void* p, ptrdiff_t offset) { return static_cast<uint8_t*>(p) + offset; }
inline const uint8_t* PtrAdd(const void* p, ptrdiff_t offset) { return static_cast<const uint8_t*>(p) + offset; }

// ---------------------------------------------------------------------------------------------
// Small services: a bounded stack of integers (the script engine's call stack)

class TIntStack {
 public:
  explicit TIntStack(int32_t capacity);
  virtual ~TIntStack() = default;

  bool Push(int32_t v);
  int32_t Pop();
  int32_t Peek();

  int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
  int32_t Top() const { return top_; }
  // The last push, pop or peek failed.
  bool Error() const { return error_; }
  const std::vector<int32_t>& Items() const { return items_; }

 private:
  std::vector<int32_t> items_;
  int32_t top_ = 0;
  bool error_ = false;
};

// ---------------------------------------------------------------------------------------------
// Small services: a stream over named shared memory, through which a script exchanges data
// with a program it starts ("EVDATACRUMPET")

class TCommonMemoryStream : public TStream {
 public:
  // Creates the block, zero-filled, or opens it when it exists (then its bytes are kept and
  // Size is at most its real size). Raises EFCreateError when neither works.
  TCommonMemoryStream(const std::string& name, int32_t size);
  ~TCommonMemoryStream() override = default;

  int32_t Read(void* buffer, int32_t count) override;
  // Raises EAccessViolation, writing nothing, when the bytes would pass the end.
  int32_t Write(const void* buffer, int32_t count) override;
  // No range check: a later Read or Write outside 0..Size does nothing.
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t Size() const override { return static_cast<int32_t>(handle_.size()); }

  void ZeroFill();
  uint8_t* Memory() const { return handle_.data(); }
  bool Existed() const { return handle_.existed(); }

 private:
  SharedMemory handle_;
  int64_t position_ = 0;
};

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
