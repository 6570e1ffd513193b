// Flow control, ending, call and condition opcodes.
#include <vector>

#include "platform/Platform.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

// The mark on top of an opCall frame, above the caller's three locals and its return position.
constexpr int32_t kFrameMark = static_cast<int32_t>(0xFEFEFEFE);
constexpr int32_t kGosubFrame = 1;
constexpr int32_t kCallFrame = 5;
// opSelectRange keeps its thresholds from register 3 and its offsets from register 19.
constexpr int32_t kRangeOffsetReg = 19;

void StoreReg(TDoEvent& ev, int64_t r, int32_t v) {
  if (r >= 0 && r < kRegCount) ev.Regs[static_cast<size_t>(r)] = v;
}

// A frame is pushed whole or not at all: a part of one would be taken for the caller's frame.
// A call that does not fit still goes to its target, since a script that never returns from it
// runs on; every return while such calls are outstanding ends the script (Return).
bool RoomFor(TDoEvent& ev, int32_t entries) {
  TIntStack& s = *ev.CallStack;
  if (s.Capacity() - s.Top() >= entries) {
    // Frames are lost only on a full stack, and nothing pops one before a return ends the
    // script: room means none of this execution's were lost (a count left by an earlier one
    // goes here, at its first call).
    ev.LostFrames = 0;
    return true;
  }
  ++ev.LostFrames;
  return false;
}

// After all operands: PendingTarget := T; a condition that fails jumps to T and forgets it.
void Branch(TDoEvent& ev, bool holds, int32_t target) {
  ev.PendingTarget = target;
  if (holds) return;
  JumpTo(ev, target);
  ev.PendingTarget = 0;
}

// The n + 1 values of a truth list go into the scratch registers; the test takes every value,
// also those past the last register (the count byte allows up to 256).
struct Truths {
  bool all = true, any = false;
};
Truths ReadTruths(TDoEvent& ev) {
  const int32_t count = ev.ReadB() + 1;
  Truths t;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t v = ev.ReadV();
    StoreReg(ev, int64_t{kFirstScratchReg} + k, v);
    t.all = t.all && v != 0;
    t.any = t.any || v != 0;
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// Ending and the scene record

uint8_t opSetTitle(TDoEvent& ev) {
  ClearResumePoint(ev);
  const std::string title = ev.ReadS();
  Application::instance().setTitle(title);
  return kGoOn;
}

uint8_t opClearResumePoint(TDoEvent& ev) {
  ClearResumePoint(ev);
  return kGoOn;
}

uint8_t opEnd(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  WaitRelease(true, false, false);
  ev.Result = v;
  return erEnded;
}

uint8_t opEndToTitle(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  WaitRelease(true, false, true);
  ev.Result = v;
  return erToTitle;
}

uint8_t opAllowSave(TDoEvent& ev) {
  ev.SaveAllowed = ev.ReadV() != 0 ? -1 : 0;
  return kGoOn;
}

uint8_t opNop(TDoEvent&) { return kGoOn; }

// The next script is loaded and run by RunEvent, on the scene this one leaves.
uint8_t opChain(TDoEvent& ev) {
  ClearResumePoint(ev);
  const std::string name = ev.ReadS();
  ev.Info->EventName = name;
  return erChain;
}

// ---------------------------------------------------------------------------------------------
// Jumps and calls

uint8_t opJump(TDoEvent& ev) {
  JumpTo(ev, ev.ReadT());
  return kGoOn;
}

uint8_t opGosub(TDoEvent& ev) {
  ClearResumePoint(ev);
  const int32_t target = ev.ReadT();
  const int32_t back = static_cast<int32_t>(ev.PC - ev.Buffer);
  if (RoomFor(ev, kGosubFrame)) ev.CallStack->Push(back);
  JumpTo(ev, target);
  return kGoOn;
}

uint8_t opCall(TDoEvent& ev) {
  ClearResumePoint(ev);
  const int32_t target = ev.ReadT();
  const int32_t n = ev.ReadB();
  if (RoomFor(ev, kCallFrame)) {
    TIntStack& s = *ev.CallStack;
    s.Push(static_cast<int32_t>(ev.PC - ev.Buffer) + 6 * n);
    s.Push(ev.Regs[2]);
    s.Push(ev.Regs[1]);
    s.Push(ev.Regs[0]);
    s.Push(kFrameMark);
  }
  // The first three become the callee's locals; the rest go on into the scratch registers.
  ReadIntoRegs(ev, n, 0);
  JumpTo(ev, target);
  return kGoOn;
}

uint8_t opReturn(TDoEvent& ev) {
  TIntStack& s = *ev.CallStack;
  if (s.Top() == 0) throw EScriptFault{"a return with an empty call stack"};
  if (ev.LostFrames > 0) throw EScriptFault{"a return through a call that did not fit on the call stack"};
  if (s.Peek() == kFrameMark) {
    s.Pop();
    ev.Regs[0] = s.Pop();
    ev.Regs[1] = s.Pop();
    ev.Regs[2] = s.Pop();
  }
  JumpTo(ev, s.Pop());
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Conditions

uint8_t opIfCompare(TDoEvent& ev) {
  const int32_t a = ev.ReadV();
  ev.Regs[3] = a;
  const uint8_t op = ev.ReadB();
  const int32_t b = ev.ReadV();
  ev.Regs[4] = b;
  const int32_t target = ev.ReadT();
  bool holds = true;
  switch (op) {
    case 0: holds = a == b; break;
    case 1: holds = a < b; break;
    case 2: holds = a > b; break;
    case 3: holds = a != b; break;
    default: break;
  }
  Branch(ev, holds, target);
  return kGoOn;
}

uint8_t opIfAll(TDoEvent& ev) {
  const Truths t = ReadTruths(ev);
  Branch(ev, t.all, ev.ReadT());
  return kGoOn;
}

uint8_t opIfAny(TDoEvent& ev) {
  const Truths t = ReadTruths(ev);
  Branch(ev, t.any, ev.ReadT());
  return kGoOn;
}

uint8_t opIfNone(TDoEvent& ev) {
  const Truths t = ReadTruths(ev);
  Branch(ev, !t.any, ev.ReadT());
  return kGoOn;
}

uint8_t opSwitch(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  const int32_t n = ev.ReadB();
  int32_t chosen = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t offset = ev.ReadI();
    StoreReg(ev, int64_t{kFirstScratchReg} + k, offset);
    if (k == v) chosen = offset;
  }
  if (v >= 0 && v < n) JumpTo(ev, chosen);
  return kGoOn;
}

uint8_t opJumpPending(TDoEvent& ev) {
  if (ev.PendingTarget != 0) JumpTo(ev, ev.PendingTarget);
  return kGoOn;
}

uint8_t opJumpClear(TDoEvent& ev) {
  JumpTo(ev, ev.ReadT());
  ev.PendingTarget = 0;
  return kGoOn;
}

uint8_t opSelectRange(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  const int32_t n = ev.ReadB();
  std::vector<int32_t> thresholds(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    thresholds[static_cast<size_t>(k)] = ev.ReadV();
    StoreReg(ev, int64_t{kFirstScratchReg} + k, thresholds[static_cast<size_t>(k)]);
  }
  int32_t chosen = -1;
  bool found = false;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t offset = ev.ReadI();
    StoreReg(ev, int64_t{kRangeOffsetReg} + k, offset);
    if (!found && thresholds[static_cast<size_t>(k)] >= v) {
      found = true;
      chosen = offset;
    }
  }
  if (found) JumpTo(ev, chosen);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Loops and waits

uint8_t opStartLoopTimer(TDoEvent& ev) {
  ClearResumePoint(ev);
  const int32_t ms = ev.ReadV();
  if (ev.LoopTimer != -1) CancelTimer(ev.LoopTimer);
  ev.LoopTimer = StartTimer(ms);
  return kGoOn;
}

uint8_t opJumpWhileTimer(TDoEvent& ev) {
  const int32_t target = ev.ReadT();
  if (TimerRunning(ev.LoopTimer)) {
    JumpTo(ev, target);
    // A loop that waits for the timer: when nothing in it let time pass since its last turn,
    // it rests to the next millisecond instead of spinning (the clock must move to end it).
    if (Clock64() == ev.LoopTurnAt) WaitForMessages(Clock64() + 1);
    ev.LoopTurnAt = Clock64();
  } else {
    // The slot has been released: it may be someone else's by the next loop timer (or the end
    // of the run), which must not cancel it.
    ev.LoopTimer = -1;
  }
  return kGoOn;
}

uint8_t opForStart(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t start = ev.ReadV();
  const int32_t limit = ev.ReadV();
  ev.ForVariable = d;
  ev.Store(d, start);
  ev.ForLimit = limit;
  return kGoOn;
}

uint8_t opForNext(TDoEvent& ev) {
  const int32_t target = ev.ReadT();
  // 32-bit wrap, as the stored variable holds it.
  const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(ev.ValueOf(ev.ForVariable)) + 1u);
  ev.Store(ev.ForVariable, next);
  if (ev.ValueOf(ev.ForVariable) <= ev.ForLimit) JumpTo(ev, target);
  return kGoOn;
}

uint8_t opWaitForClick(TDoEvent&) {
  WaitRelease(true, false, true);
  WaitClick(false);
  return kGoOn;
}

}  // namespace

void RegisterFlowOps(TOpTable& table) {
  table[0] = opSetTitle;
  table[1] = opClearResumePoint;
  table[2] = opEnd;
  table[3] = opEndToTitle;
  table[4] = opAllowSave;
  table[5] = opNop;
  table[9] = opChain;
  table[10] = opJump;
  table[11] = opGosub;
  table[12] = opCall;
  table[13] = opReturn;
  table[14] = opIfCompare;
  table[15] = opIfAll;
  table[16] = opIfAny;
  table[17] = opIfNone;
  table[18] = opIfAll;
  table[19] = opIfNone;
  table[22] = opSwitch;
  table[23] = opIfCompare;
  table[24] = opJumpPending;
  table[25] = opJumpClear;
  table[26] = opStartLoopTimer;
  table[27] = opJumpWhileTimer;
  table[28] = opForStart;
  table[29] = opForNext;
  table[30] = opSelectRange;
  table[33] = opWaitForClick;
}

}  // namespace kiro
