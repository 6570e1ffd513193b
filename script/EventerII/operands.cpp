/*
 * Turns the bytes at PC into values in two stages. The read methods check the remaining length,
 * take their bytes and advance PC, so they must be called in the order the operands stand.
 * Resolve, readOr and Target then map a kind and an index to the engine's own storage or the scene
 * record's. A short script throws, while a bad index only yields a fallback value or a null
 * pointer.
 */
#include "core/Cp932.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"
#include "script/EventerII.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

const JpText kStringOutOfRange("Str[オフセット]は範囲外です。");

bool inRange(int64_t i, int64_t count) { return i >= 0 && i < count; }

}  // namespace

void TDoEvent::need(int32_t count) const {
  // Comparing with the bytes left avoids forming a pointer past the buffer. With 3 bytes left,
  // ReadI throws and PC stays where it was.
  if (count > (Buffer + ScriptSize) - PC) throw EScriptFault{};
}

uint16_t TDoEvent::ReadOpcode() {
  need(2);
  const uint16_t v = ReadLE16(PC);
  PC += 2;
  return v;
}

uint8_t TDoEvent::ReadB() {
  need(1);
  return *PC++;
}

int32_t TDoEvent::ReadI() {
  need(4);
  const int32_t v = PeekDWord(PC, 0);
  PC += 4;
  return v;
}

int32_t TDoEvent::ReadT() { return ReadI(); }

TOperand TDoEvent::ReadOperand() {
  need(6);
  // The operand stays unresolved so that a destination can still be turned into an address by
  // Target. As a value, kinds 2 and 3 with N = 5 and ScriptVars[5] = 40 read StoryVars[40].
  const TOperand o{PC[0], PC[1], PeekDWord(PC, 2)};
  PC += 6;
  return o;
}

int32_t TDoEvent::ReadX() {
  need(5);
  const uint8_t kind = PC[0];
  const int32_t n = PeekDWord(PC, 1);
  PC += 5;
  return Resolve(kind, n);
}

std::string TDoEvent::ReadS() {
  need(2);
  const int32_t length = ReadLE16(PC);
  PC += 2;
  // An invalid variable index arrives as -1, which StringAt answers with the out-of-range text.
  if (length == 0) return StringAt(ReadX());
  need(length);
  // The last byte is the terminator, not part of the text.
  std::string text(reinterpret_cast<const char*>(PC), static_cast<size_t>(length - 1));
  PC += length;
  if (scrambleMask_ != 0)
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ scrambleMask_);
  return text;
}

int32_t TDoEvent::Resolve(uint8_t kind, int32_t n) const { return readOr(kind, n, -1); }

// The -1 from an invalid inner index fails the outer range test as well, so the value becomes 0.
// Under a literal outer kind, the -1 itself is the value.
int32_t TDoEvent::readOr(uint8_t kind, int32_t n, int32_t invalid) const {
  switch (kind) {
    case vkLiteral:
      return n;
    case vkStory:
      return Info->StoryVars && inRange(n, kStoryVarCount) ? Info->StoryVars[n] : invalid;
    case vkScript:
      return Info->ScriptVars && inRange(n, kScriptVarCount) ? Info->ScriptVars[n] : invalid;
    case vkSystem:
      return inRange(n, kSysValueCount) ? Info->SysValues[static_cast<size_t>(n)] : invalid;
    case vkLocal:
      // The bound is 3, not the size of Regs, which keeps the handlers' scratch registers out of a
      // script's reach.
      return inRange(n, kFirstScratchReg) ? Regs[static_cast<size_t>(n)] : invalid;
    case vkArray:
      return inRange(n, static_cast<int64_t>(IntArray.size())) ? IntArray[static_cast<size_t>(n)] : invalid;
    default:
      return invalid;
  }
}

int32_t* TDoEvent::Target(const TOperand& d, int32_t k) {
  // An invalid inner index counts as -1, so with k = 1 it names element 0.
  const int64_t i = int64_t{Resolve(d.InnerKind, d.N)} + k;
  switch (d.OuterKind) {
    case vkStory:
      return Info->StoryVars && inRange(i, kStoryVarCount) ? &Info->StoryVars[i] : nullptr;
    case vkScript:
      return Info->ScriptVars && inRange(i, kScriptVarCount) ? &Info->ScriptVars[i] : nullptr;
    case vkSystem:
      return i >= kFirstWritableSysValue && i < kSysValueCount ? &Info->SysValues[static_cast<size_t>(i)] : nullptr;
    case vkLocal:
      return inRange(i, kFirstScratchReg) ? &Regs[static_cast<size_t>(i)] : nullptr;
    case vkArray:
      // This pointer holds only until IntArray is next resized.
      return inRange(i, static_cast<int64_t>(IntArray.size())) ? &IntArray[static_cast<size_t>(i)] : nullptr;
    default:  // literals, kind 1 and unknown kinds store nothing
      return nullptr;
  }
}

const std::string& TDoEvent::StringAt(int32_t index) const {
  if (Info->StringVars && inRange(index, kStringVarCount)) return Info->StringVars[index];
  return kStringOutOfRange;
}

void TDoEvent::SetString(int32_t index, std::string value) {
  if (Info->StringVars && inRange(index, kStringVarCount)) Info->StringVars[index] = std::move(value);
}

}  // namespace kiro
