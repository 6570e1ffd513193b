// The opcode groups' side of the engine: the dispatch table, the registration of each group,
// and the helpers a handler works with. Internal to the unit (and its tests).
//
// How a group adds an opcode
// --------------------------
// 1. Write the handler in the group's own file, in namespace kiro, as
//        uint8_t opName(TDoEvent& ev)
//    It reads its operands strictly in the order they stand, with ev.ReadB, ReadI, ReadT,
//    ReadV, ReadD, ReadX and ReadS (EventerII.h), and returns kGoOn to go on with the next
//    opcode, or the code that ends the script (erEnded, erChain, erToTitle, erBadScript).
// 2. Put it into the table in the group's Register function: table[N] = opName;
//    A group fills only its own numbers (listed at the Register functions below); the test
//    OpTable.GroupsFillOnlyTheirOwn holds each group to them.
//
// What the loop does around a handler: it pumps the message queue before every opcode, records
// the opcode's own offset in ev.OpOffset, and after a handler that returned kGoOn it looks at
// ev.StopCode; a stop requested meanwhile ends the script there with the fade to black. So a
// handler does not test StopCode itself, but a wait for the player or for a duration the script
// gives ends on StopOrQuit (below): a stop, or the window closing, must not wait for a click
// that will not come or a timer that may be days long.
//
// Bad scripts: a read past the end of the script and a jump outside it (JumpTo) throw
// EScriptFault, which the loop turns into the end of the script with code 2 and one line on
// stderr naming the script, the offset and the opcode (a handler that finds its instruction
// unusable throws one with its own reason). Let it pass: never catch (...) around operand reads
// or jumps (EScriptFault is deliberately not a std::exception, so catch (const std::exception&)
// may be used for the platform's errors). Hold what a handler allocates in owners
// (std::unique_ptr), since a fault or an exception may leave at any read.
//
// Lists of values into registers: ReadIntoRegs(ev, n, first) reads n values into ev.Regs from
// `first` on, reading but dropping those that would pass register 34 (the format allows a
// count byte larger than the registers). Opcodes whose tables name registers 3..k read their
// values that way, in order.
//
// What the engine keeps for the handlers (fields of TDoEvent, EventerII.h):
//   - the per-run state: CallStack (128 entries; TIntStack::Push is false when it is full, and
//     a frame that did not fit must never be returned through), PendingTarget, ForVariable,
//     ForLimit, and the three timer slots LoopTimer, WaitTimerSlot and EffectTimer: a handler
//     that starts a timer keeps it in its slot, and the end of every execution cancels the
//     slots still held (a chain's too);
//   - Result (the script's result value), OpOffset, Regs, IntArray, Pictures (owned; Slot()
//     checks a slot operand), Sprites (ResetSprite), the scene record behind Info;
//   - HideMessageWindow (engine.cpp), which the end of a run uses too, and ForgetStand for the
//     opcodes that forget a stand.
// Operations that belong to a group but are declared for all: TDoEvent::EndPage, RunChoice and
// DrawMessageButtons (EventerII.h) and WaitForReader below are defined by the message and
// choice groups in their own files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/EventerII.h"

namespace kiro {

// A handler's result: go on with the next opcode. Any other value ends the script with it.
inline constexpr uint8_t kGoOn = 0xFF;

// A script breaks its own format (a read past its end, a jump outside it, a return with no
// call to go back to); `why` is said on stderr when the script ends.
struct EScriptFault {
  const char* why = "an operand outside the script";
};

inline constexpr int32_t kOpcodeCount = 179;  // 0..178; above and unassigned: code 2
using TOpHandler = uint8_t (*)(TDoEvent& ev);
using TOpTable = std::array<TOpHandler, kOpcodeCount>;

// The table the loop dispatches through, built on first use by calling the six Register
// functions. An entry left null ends the script with code 2, as the unassigned numbers do.
// Tests may put handlers of their own into unassigned numbers (and take them out again).
TOpTable& OpTable();

// Each group's file fills its own numbers.
void RegisterFlowOps(TOpTable& table);     // ops_flow.cpp: 0..5, 9..19, 22..30, 33
void RegisterVarOps(TOpTable& table);      // ops_vars.cpp: 34..65, 72..78, 80..87
void RegisterPictureOps(TOpTable& table);  // ops_picture.cpp: 88..100, 104..135, 145..147
void RegisterMessageOps(TOpTable& table);  // ops_message.cpp: 148..164
void RegisterChoiceOps(TOpTable& table);   // ops_choice.cpp: 166, 168, 169
void RegisterHostOps(TOpTable& table);     // ops_host.cpp: 6..8, 79, 170..178

// ---------------------------------------------------------------------------------------------
// The message band

// The text area in band coordinates, and the area cleared between pages and when the window
// closes (the text area with the click-wait mark's place to its right).
inline constexpr TRect MessageTextRect{16, 9, 568, 130};
inline constexpr TRect kMessageClearRect{16, 9, 592, 130};
// WinMask pixels of this colour let the picture behind the band show.
inline constexpr TColor kBandSeeThrough = 0xFFFF00;

// ---------------------------------------------------------------------------------------------
// Helpers

// Ctrl is held at the moment the opcode runs.
inline bool Skipping() { return GameFlags->Get(gf::Ctrl); }

// A wait of the engine ends early once the script is to stop or the window is closing (the
// quit flag): nothing the player could still do would end it.
inline bool StopOrQuit(const TDoEvent& ev) { return ev.StopCode != erEnded || GameFlags->Get(gf::Quit); }
// Waits out a timer slot as WaitTimer does, pumping, but no longer than StopOrQuit allows.
void AwaitSlot(TDoEvent& ev, int32_t slot);
// WaitTimerOrClick with keys, which StopOrQuit ends too.
void AwaitSlotOrClick(TDoEvent& ev, int32_t slot);

// PC := the script's start + target; a target outside the script throws EScriptFault.
void JumpTo(TDoEvent& ev, int32_t target);

// Reads `count` value operands into ev.Regs[first], [first + 1], ...; values that would land
// past the last register are read and dropped.
void ReadIntoRegs(TDoEvent& ev, int32_t count, int32_t first = kFirstScratchReg);

// RP := -1 (the save button is offered only while the resume point is not -1).
inline void ClearResumePoint(TDoEvent& ev) { ev.Info->ResumePoint = -1; }
// The resume point := this opcode's own offset (opcodes 155 and 166).
inline void SetResumePointHere(TDoEvent& ev) { ev.Info->ResumePoint = ev.OpOffset; }

// One pass through the application's queue; it never rests (the waits of the engine do).
void Pump();

// Messages to the main window (nothing when the record names no window).
void PostToForm(const TDoEvent& ev, uint32_t msg, intptr_t wParam, intptr_t lParam);
intptr_t SendToForm(const TDoEvent& ev, uint32_t msg, intptr_t wParam, intptr_t lParam);
// The main window as the Control of a drawing routine (repainted by it); null when none.
Control* FormControl(const TDoEvent& ev);

// An effect request: SENames[channel] := name, SEPending[channel] := true, UM_PLAY_SE posted
// with wParam and lParam channel. A channel outside 0..6 only posts.
void RequestEffect(const TDoEvent& ev, int32_t channel, const std::string& name, intptr_t wParam);

// The message window's click wait with ms (ops_message.cpp; opcode 82 of the variable group
// uses it too).
void WaitForReader(TDoEvent& ev, int32_t ms);

// Text read as a number by the scripts' string-to-integer conversion (opcode 63): leading
// blanks, a sign, decimal digits in the 32-bit range or hexadecimal after '$' or "0x"; false
// for any other text.
bool ParseScriptInt(std::string_view s, int32_t& value);
// Files that scripts name (to read, write, delete, load as a picture or start) lie inside the
// game folder. A name relative to it, or one under AppDir as opStrAppDir gives it (any case,
// '\\' or '/'), is taken; the name relative to the game folder (the current folder) is put in
// `relative`. False for any other name: another absolute one, a drive, or a ".." component.
// Only the part before a zero byte counts, as for the path resolver.
bool ScriptFileInside(std::string_view name, std::string& relative);
// The same, raising EFCreateError for a name outside, which ends the script as a file that
// cannot be created does.
std::string ScriptFileName(std::string_view name);

}  // namespace kiro
