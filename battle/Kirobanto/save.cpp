// The battle block of a save slot: written behind the shell's slot header, and read back with
// that header for a resume.
//
// A slot is read whole before anything is taken from it, and checked first: a slot that is
// short, of another kind, or holds values the battle would index with (battle number, tick,
// last unit) outside their ranges changes nothing and refuses the resume.
#include <cstring>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"

namespace kiro {

namespace {

using namespace battleslot;

void put32(std::vector<uint8_t>& b, int32_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int32_t i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t get32(const std::vector<uint8_t>& b, int32_t at) {
  uint32_t u = 0;
  for (int32_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[static_cast<size_t>(at + i)]) << (8 * i);
  return static_cast<int32_t>(u);
}

bool validSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

}  // namespace


void TKirobanto::WriteBattleSaveBlock(const std::string& fileName, int32_t slot) const {
  if (!validSlot(slot)) return;
  // The block from its first field to the end of MusicNo, offsets relative to the slot.
  std::vector<uint8_t> b(static_cast<size_t>(kEnd));
  put32(b, kBattleNo, BattleNo);
  std::memcpy(b.data() + kPlayerTimeLine, PlayerTimeLine.data(), PlayerTimeLine.size());
  std::memcpy(b.data() + kEnemyTimeLine, EnemyTimeLine.data(), EnemyTimeLine.size());
  put32(b, kTick, Tick);
  put32(b, kLastUnit, LastUnit);
  for (size_t i = 0; i < Units.size(); ++i) PackUnit(Units[i], b.data() + kUnits + i * TBattleUnit::kPackedSize);
  put32(b, kScrollX, ScrollX);
  put32(b, kBossExposed, BossExposed);
  put32(b, kEnemyCount, EnemyCount);
  put32(b, kMusicNo, MusicNo);
  WriteFileAt(fileName, b.data() + kBattleNo, kEnd - kBattleNo, slot * kSlotSize + kBattleNo);
}

void WriteBattleSaveBlock(const TKirobanto& battle, int32_t slot) {
  battle.WriteBattleSaveBlock(SequenceFileName(), slot);
}

bool TKirobanto::ReadBattleSlot(const std::string& fileName, int32_t slot, int32_t& step) {
  if (!validSlot(slot)) return false;
  std::vector<uint8_t> b(static_cast<size_t>(kEnd));
  // A file that exists but cannot be opened counts as a slot that cannot be read.
  try {
    if (ReadFileAt(fileName, b.data(), kEnd, slot * kSlotSize) != kEnd) return false;
  } catch (const EFOpenError&) {
    return false;
  }
  const int32_t battleNo = get32(b, kBattleNo);
  const int32_t tick = get32(b, kTick);
  const int32_t lastUnit = get32(b, kLastUnit);
  if (get32(b, kKind) != kBattleKind || !BattleMapOf(battleNo) || tick < 0 || tick > 65535 || lastUnit < -1 ||
      lastUnit >= kUnitSlots)
    return false;

  step = get32(b, kStep);
  std::memcpy(ScriptVars, b.data() + kScriptVars, sizeof ScriptVars);
  std::memcpy(StoryVars, b.data() + kStoryVars, sizeof StoryVars);
  std::memcpy(PartyStatus, b.data() + kPartyStatus, sizeof PartyStatus);
  BattleNo = battleNo;
  std::memcpy(PlayerTimeLine.data(), b.data() + kPlayerTimeLine, PlayerTimeLine.size());
  std::memcpy(EnemyTimeLine.data(), b.data() + kEnemyTimeLine, EnemyTimeLine.size());
  Tick = tick;
  LastUnit = lastUnit;
  for (size_t i = 0; i < Units.size(); ++i) UnpackUnit(b.data() + kUnits + i * TBattleUnit::kPackedSize, Units[i]);
  ScrollX = get32(b, kScrollX);
  // Not saved: a resumed battle starts at the top until the first scroll.
  ScrollY = 0;
  BossExposed = get32(b, kBossExposed);
  EnemyCount = get32(b, kEnemyCount);
  MusicNo = get32(b, kMusicNo);
  return true;
}

bool TKirobanto::ResumeFromSlot(int32_t& step) {
  if (BattleNo < kResumeBase || BattleNo >= kResumeBase + kSlotCount) return false;
  if (!ReadBattleSlot(SequenceFileName(), BattleNo - kResumeBase, step)) return false;
  if (!ReloadStage()) return false;
  for (int32_t i = 0; i <= LastUnit; ++i) {
    const TBattleUnit& u = Units[static_cast<size_t>(i)];
    if (u.UnitId != -1 && u.Kind == kKindBoss) Boss = i;
  }
  return true;
}

}  // namespace kiro
