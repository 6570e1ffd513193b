// Variable, arithmetic, string, file, unlock and wait opcodes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "presentation/MenuUtility/loop.h"
#include "presentation/T256Table.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

// Arithmetic of the scripts is 32-bit and wraps; done on unsigned values so that it is defined.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t AddWrap(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t SubWrap(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The opcodes that read their destination first and write it back.
template <typename F>
uint8_t Update(TDoEvent& ev, F f) {
  const TOperand d = ev.ReadD();
  const int32_t x = ev.ValueOf(d);
  ev.Store(d, f(x));
  return kGoOn;
}

template <typename F>
uint8_t UpdateBy(TDoEvent& ev, F f) {
  const TOperand d = ev.ReadD();
  const int32_t v = ev.ReadV();
  const int32_t x = ev.ValueOf(d);
  ev.Store(d, f(x, v));
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Assignment and arithmetic

uint8_t opLetList(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t n = ev.ReadB();
  // Each value is stored as it is read, the destination resolved again for every element.
  for (int32_t k = 0; k < n; ++k) ev.Store(d, ev.ReadV(), k);
  return kGoOn;
}

uint8_t opLet(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  ev.Store(d, ev.ReadV());
  return kGoOn;
}

uint8_t opAdd(TDoEvent& ev) { return UpdateBy(ev, AddWrap); }
uint8_t opSub(TDoEvent& ev) { return UpdateBy(ev, SubWrap); }
uint8_t opMul(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(int64_t{a} * b)); });
}

uint8_t opDiv(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) {
    if (b == 0) return a >= 0 ? INT32_MAX : INT32_MIN;
    // -2147483648 / -1 wraps to itself, as the other arithmetic of the scripts does.
    return Wrap(static_cast<uint32_t>(int64_t{a} / b));
  });
}

uint8_t opMod(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) { return b == 0 ? 0 : static_cast<int32_t>(int64_t{a} % b); });
}

uint8_t opInc(TDoEvent& ev) { return Update(ev, [](int32_t x) { return AddWrap(x, 1); }); }
uint8_t opDec(TDoEvent& ev) { return Update(ev, [](int32_t x) { return SubWrap(x, 1); }); }

constexpr int32_t kClampLimit = 16777215;

// D, then the amount and the bound, as they stand.
uint8_t opAddClamp(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t amount = ev.ReadV();
  const int32_t max = ev.ReadV();
  int32_t x = ev.ValueOf(d);
  StepClamp(x, amount, -kClampLimit, max, false);
  ev.Store(d, x);
  return kGoOn;
}

uint8_t opSubClamp(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t amount = ev.ReadV();
  const int32_t min = ev.ReadV();
  int32_t x = ev.ValueOf(d);
  if (amount == INT32_MIN) {
    // Its negation does not fit in 32 bits: the step of 2^31, in 64 bits.
    const int64_t n = int64_t{x} + (int64_t{1} << 31);
    x = n < min ? min : (n > kClampLimit ? kClampLimit : static_cast<int32_t>(n));
  } else {
    StepClamp(x, -amount, min, kClampLimit, false);
  }
  ev.Store(d, x);
  return kGoOn;
}

uint8_t opIncClamp(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t max = ev.ReadV();
  int32_t x = ev.ValueOf(d);
  StepClamp(x, 1, -kClampLimit, max, false);
  ev.Store(d, x);
  return kGoOn;
}

uint8_t opDecClamp(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t min = ev.ReadV();
  int32_t x = ev.ValueOf(d);
  StepClamp(x, -1, min, kClampLimit, false);
  ev.Store(d, x);
  return kGoOn;
}

uint8_t opAnd(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) { return a & b; });
}
uint8_t opOr(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) { return a | b; });
}
uint8_t opXor(TDoEvent& ev) {
  return UpdateBy(ev, [](int32_t a, int32_t b) { return a ^ b; });
}

uint8_t opSetTrue(TDoEvent& ev) {
  ev.Store(ev.ReadD(), 1);
  return kGoOn;
}
uint8_t opSetFalse(TDoEvent& ev) {
  ev.Store(ev.ReadD(), 0);
  return kGoOn;
}
uint8_t opNot(TDoEvent& ev) {
  return Update(ev, [](int32_t x) { return x == 0 ? 1 : 0; });
}

// ---------------------------------------------------------------------------------------------
// Sources of numbers

// 256 steps per turn: -1 is entry 255, 256 entry 0.
int32_t AngleIndex(int32_t angle) {
  int32_t i = angle % 256;
  return i < 0 ? i + 256 : i;
}

uint8_t opSin(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  ev.Store(d, SineTable[AngleIndex(ev.ReadV())]);
  return kGoOn;
}

uint8_t opCos(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  ev.Store(d, CosineTable[AngleIndex(ev.ReadV())]);
  return kGoOn;
}

uint8_t opRandomPercent(TDoEvent& ev) {
  ev.Store(ev.ReadD(), Random(100));
  return kGoOn;
}

uint8_t opReadClock(TDoEvent& ev) {
  ev.Store(ev.ReadD(), Wrap(Clock()));
  return kGoOn;
}

// The input as the flags stand; skipping reads as the cancel bit alone.
int32_t InputBits() {
  if (Skipping()) return 0x20;
  auto on = [](int32_t f) { return GameFlags->Get(f); };
  int32_t bits = 0;
  if (on(gf::LeftDown) || on(gf::Return) || on(gf::Z)) bits |= 0x10;
  if (on(gf::RightDown) || on(gf::Escape) || on(gf::X)) bits |= 0x20;
  if (on(gf::C)) bits |= 0x40;
  if (on(gf::Right)) bits |= 0x01;
  if (on(gf::Up)) bits |= 0x02;
  if (on(gf::Left)) bits |= 0x04;
  if (on(gf::Down)) bits |= 0x08;
  return bits;
}

uint8_t opReadInput(TDoEvent& ev) {
  ev.Store(ev.ReadD(), InputBits());
  return kGoOn;
}

uint8_t opDateTime(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  using Field = int32_t (*)();
  static constexpr Field fields[] = {SnapshotYear,   SnapshotMonth,  SnapshotDay, SnapshotHour,
                                     SnapshotMinute, SnapshotSecond, SnapshotMSec};
  const int32_t k = ev.ReadV();
  if (k >= 0 && k < static_cast<int32_t>(std::size(fields))) ev.Store(d, fields[k]());
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Strings

std::string CutAtZero(std::string s) {
  const size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

uint8_t opStrAppDir(TDoEvent& ev) {
  ev.SetString(ev.ReadX(), AppDir);
  return kGoOn;
}

uint8_t opStrLet(TDoEvent& ev) {
  const int32_t x = ev.ReadX();
  ev.SetString(x, CutAtZero(ev.ReadS()));
  return kGoOn;
}

uint8_t opStrAppend(TDoEvent& ev) {
  const int32_t x = ev.ReadX();
  const std::string s = ev.ReadS();
  ev.SetString(x, CutAtZero(ev.StringAt(x) + s));
  return kGoOn;
}

uint8_t opStrFromInt(TDoEvent& ev) {
  const int32_t x = ev.ReadX();
  ev.SetString(x, std::to_string(ev.ReadV()));
  return kGoOn;
}

uint8_t opStrHex(TDoEvent& ev) {
  const int32_t x = ev.ReadX();
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<uint32_t>(ev.ReadV())));
  ev.SetString(x, text);
  return kGoOn;
}

uint8_t opStrLength(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  ev.Store(d, static_cast<int32_t>(std::min<size_t>(ev.ReadS().size(), INT32_MAX)));
  return kGoOn;
}

}  // namespace

// The usual string-to-integer conversion of the game's platform: leading blanks, a sign, then
// decimal digits within the 32-bit range, or hexadecimal after '$' or "0x" (up to 32 bits, read
// as two's complement); nothing may follow. False for any other text.
bool ParseScriptInt(std::string_view s, int32_t& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (v > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    if (v > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) return false;
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  } else {
    const uint32_t u = static_cast<uint32_t>(v);
    value = Wrap(negative ? 0u - u : u);
  }
  return true;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// How many bytes of `name` are AppDir: the whole of it, compared as the resolver compares
// names (either separator, ASCII letters in any case, double-byte characters as they stand),
// and ending at a separator; 0 when the name does not start with it.
size_t AppDirLength(std::string_view name) {
  const std::string_view dir = AppDir;
  if (dir.empty() || name.size() < dir.size()) return 0;
  bool endsAtSeparator = false;
  for (size_t i = 0; i < dir.size();) {
    if (IsLeadByte(dir[i]) && i + 1 < dir.size()) {
      if (name[i] != dir[i] || name[i + 1] != dir[i + 1]) return 0;
      i += 2;
      endsAtSeparator = false;
      continue;
    }
    endsAtSeparator = IsSeparator(dir[i]);
    if (endsAtSeparator ? !IsSeparator(name[i]) : FoldAscii(name[i]) != FoldAscii(dir[i])) return 0;
    ++i;
  }
  if (endsAtSeparator) return dir.size();
  // A folder given without its trailing separator is one only when the name goes on with one.
  return name.size() > dir.size() && IsSeparator(name[dir.size()]) ? dir.size() : 0;
}

}  // namespace

bool ScriptFileInside(std::string_view name, std::string& relative) {
  name = name.substr(0, name.find('\0'));
  if (const size_t n = AppDirLength(name)) {
    name.remove_prefix(n);
    // Windows reads doubled separators as one.
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  }
  if (!name.empty() && IsSeparator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size();) {
    if (i < name.size() && IsLeadByte(name[i]) && i + 1 < name.size()) {
      i += 2;  // a trail byte may be '\\'; it separates nothing
      continue;
    }
    if (i == name.size() || IsSeparator(name[i])) {
      if (name.substr(start, i - start) == "..") return false;
      start = i + 1;
    }
    ++i;
  }
  relative.assign(name);
  return true;
}

std::string ScriptFileName(std::string_view name) {
  std::string relative;
  if (!ScriptFileInside(name, relative)) {
    const std::string shown(name.substr(0, name.find('\0')));
    throw EFCreateError("Cannot use file \"" + shown + "\": it lies outside the game folder.");
  }
  return relative;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The integer array and files

// Scripts keep a few hundred elements; a larger request is a damaged script and changes
// nothing, so that it cannot take the memory of the whole machine.
constexpr int32_t kMaxIntArray = 1 << 20;

uint8_t opArraySize(TDoEvent& ev) {
  const int32_t n = ev.ReadV();
  if (n >= 0 && n <= kMaxIntArray) ev.IntArray.resize(static_cast<size_t>(n), 0);
  return kGoOn;
}

// Elements first..first + count - 1 lie inside the array, and their bytes at `offset` inside
// what a 32-bit file offset can reach.
bool ArrayRangeOk(const TDoEvent& ev, int32_t first, int32_t count, int32_t offset) {
  if (first < 0 || count < 0 || offset < 0) return false;
  if (int64_t{first} + count > static_cast<int64_t>(ev.IntArray.size())) return false;
  return int64_t{offset} + int64_t{4} * count <= INT32_MAX;
}

uint8_t opArrayWrite(TDoEvent& ev) {
  const std::string file = ev.ReadS();
  const int32_t first = ev.ReadV();
  const int32_t count = ev.ReadV();
  const int32_t offset = ev.ReadV();
  const std::string name = ScriptFileName(file);
  if (!ArrayRangeOk(ev, first, count, offset)) return kGoOn;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t u = static_cast<uint32_t>(ev.IntArray[static_cast<size_t>(first + k)]);
    for (int b = 0; b < 4; ++b) bytes[static_cast<size_t>(k) * 4 + b] = static_cast<uint8_t>(u >> (8 * b));
  }
  // A file that cannot be created raises EFCreateError, which ends the script.
  WriteFileAt(name, bytes.data(), static_cast<int32_t>(bytes.size()), offset);
  return kGoOn;
}

uint8_t opArrayRead(TDoEvent& ev) {
  const std::string file = ev.ReadS();
  const int32_t first = ev.ReadV();
  const int32_t count = ev.ReadV();
  const int32_t offset = ev.ReadV();
  const std::string name = ScriptFileName(file);
  if (!ArrayRangeOk(ev, first, count, offset) || count == 0) return kGoOn;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  const int32_t got = ReadFileAt(name, bytes.data(), static_cast<int32_t>(bytes.size()), offset);
  // Only the bytes the file had replace those of the elements; an element the file ends in
  // keeps its upper bytes, those past the end keep their values.
  for (int32_t i = 0; i < got; ++i) {
    uint32_t u = static_cast<uint32_t>(ev.IntArray[static_cast<size_t>(first + i / 4)]);
    const int shift = 8 * (i % 4);
    u = (u & ~(0xFFu << shift)) | (static_cast<uint32_t>(bytes[static_cast<size_t>(i)]) << shift);
    ev.IntArray[static_cast<size_t>(first + i / 4)] = Wrap(u);
  }
  return kGoOn;
}

uint8_t opFileDelete(TDoEvent& ev) {
  const std::string name = ScriptFileName(ev.ReadS());
  // Regular files only; a missing one is no error.
  const std::string host = ResolvePath(name);
  struct stat st {};
  if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(host.c_str());
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Marks

uint8_t opMarkRead(TDoEvent& ev) {
  ev.Info->ReadMark = ev.ReadV();
  return kGoOn;
}

void Unlock(uint8_t* table, int32_t i) {
  if (table && i >= 0 && i < kUnlockTableSize) table[i] = 0xFF;
}

uint8_t opUnlockScene(TDoEvent& ev) {
  Unlock(ev.Info->SceneFlags, ev.ReadV());
  return kGoOn;
}

uint8_t opUnlockCG(TDoEvent& ev) {
  Unlock(ev.Info->CGFlags, ev.ReadV());
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Waits, cursor and display

void Pause(TDoEvent& ev, int32_t ms) {
  if (!Skipping()) AwaitSlot(ev, StartTimer(ms));
}

uint8_t opPause(TDoEvent& ev) {
  Pause(ev, ev.ReadV());
  return kGoOn;
}

uint8_t opPauseStopEffect(TDoEvent& ev) {
  const int32_t ms = ev.ReadV();
  const int32_t channel = ev.ReadV();
  Pause(ev, ms);
  // An empty name stops the channel; a channel outside 0..6 only posts (the window ignores it).
  RequestEffect(ev, channel, std::string(), 0);
  return kGoOn;
}

uint8_t opWaitReader(TDoEvent& ev) {
  WaitForReader(ev, ev.ReadV());
  return kGoOn;
}

uint8_t opStartWaitTimer(TDoEvent& ev) {
  const int32_t ms = ev.ReadV();
  ClearResumePoint(ev);
  if (ev.WaitTimerSlot != -1) CancelTimer(ev.WaitTimerSlot);
  ev.WaitTimerSlot = StartTimer(ms);
  return kGoOn;
}

uint8_t opAwaitTimer(TDoEvent& ev) {
  if (Skipping())
    CancelTimer(ev.WaitTimerSlot);
  else
    AwaitSlot(ev, ev.WaitTimerSlot);
  ev.WaitTimerSlot = -1;
  return kGoOn;
}

uint8_t opAwaitTimerOrClick(TDoEvent& ev) {
  if (Skipping())
    CancelTimer(ev.WaitTimerSlot);
  else
    AwaitSlotOrClick(ev, ev.WaitTimerSlot);
  ev.WaitTimerSlot = -1;
  return kGoOn;
}

uint8_t opChangeCursor(TDoEvent& ev) {
  const int32_t c = ev.ReadV();
  // A number beyond the cursor range names no cursor: the system's pointer.
  menus::SetWindowCursor(c >= INT16_MIN && c <= INT16_MAX ? static_cast<TCursor>(c) : crDefault);
  return kGoOn;
}

uint8_t opFullScreen(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t on = ev.ReadV();
  if (GameFlags->Get(gf::DisplayLocked)) {
    ev.Store(d, 0);
    return kGoOn;
  }
  WaitRelease(true, true, false);
  const bool ok = on != 0 ? EnterFullScreen640() : RestoreDisplay();
  ev.Store(d, ok ? 1 : 0);
  return kGoOn;
}

uint8_t opStrToNumber(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  int32_t v = 0;
  if (!ParseScriptInt(ev.ReadS(), v)) v = 0;
  ev.Store(d, v);
  return kGoOn;
}

}  // namespace

// A script's pause may be days long: a stop or the window closing ends it, as it would end the
// script after it.
void AwaitSlot(TDoEvent& ev, int32_t slot) {
  Application& app = Application::instance();
  app.processMessages();
  if (slot < 0 || slot >= kTimerSlots || !TimerSlots[slot].Active) return;
  const uint64_t deadline = TimerSlots[slot].Deadline;
  CancelTimer(slot);
  while (Clock64() <= deadline && !StopOrQuit(ev)) WaitForMessages(deadline + 1);
}

void AwaitSlotOrClick(TDoEvent& ev, int32_t slot) {
  if (slot < 0 || slot >= kTimerSlots) return;
  Application& app = Application::instance();
  if (TimerSlots[slot].Active) {
    GameFlags->SetOff(gf::Decide);
    while (TimerRunning(slot) && !GameFlags->Get(gf::LeftDown) && !GameFlags->Get(gf::AnyKey) && !StopOrQuit(ev))
      WaitForMessages();
  } else {
    app.processMessages();
  }
  CancelTimer(slot);
}

void RegisterVarOps(TOpTable& table) {
  table[34] = opLetList;
  table[35] = opLet;
  table[36] = opAdd;
  table[37] = opSub;
  table[38] = opMul;
  table[39] = opDiv;
  table[40] = opMod;
  table[41] = opInc;
  table[42] = opDec;
  table[43] = opAddClamp;
  table[44] = opSubClamp;
  table[45] = opIncClamp;
  table[46] = opDecClamp;
  table[47] = opAnd;
  table[48] = opOr;
  table[49] = opXor;
  table[50] = opSin;
  table[51] = opCos;
  table[52] = opRandomPercent;
  table[53] = opReadClock;
  table[54] = opReadInput;
  table[55] = opDateTime;
  table[56] = opStrAppDir;
  table[57] = opSetTrue;
  table[58] = opSetFalse;
  table[59] = opNot;
  table[60] = opStrLet;
  table[61] = opStrAppend;
  table[62] = opStrFromInt;
  table[63] = opStrToNumber;
  table[64] = opStrHex;
  table[65] = opStrLength;
  table[72] = opArraySize;
  table[73] = opArrayWrite;
  table[74] = opArrayRead;
  table[75] = opFileDelete;
  table[76] = opMarkRead;
  table[77] = opUnlockScene;
  table[78] = opUnlockCG;
  table[80] = opPause;
  table[81] = opPauseStopEffect;
  table[82] = opWaitReader;
  table[83] = opStartWaitTimer;
  table[84] = opAwaitTimer;
  table[85] = opAwaitTimerOrClick;
  table[86] = opChangeCursor;
  table[87] = opFullScreen;
}

}  // namespace kiro
