// The battle block of a save slot: put behind the common header of a battle save, and read
// back with that header for a resume.
//
// A slot is read whole before anything is taken from it, and checked first: a slot that is
// short, of another kind, or holds values the battle would index with (battle number, tick,
// last unit) outside their ranges changes nothing and refuses the resume; so does a slot whose
// stage is missing or does not fit its units.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"

namespace kiro {

using namespace battleslot;

void TKirobanto::PutSaveBlock(std::vector<uint8_t>& image) const {
  if (image.size() < static_cast<size_t>(kEnd)) image.resize(kEnd, 0);
  PutSlotInt(image, kBattleNo, BattleNo);
  std::memcpy(image.data() + kPlayerTimeLine, PlayerTimeLine.data(), PlayerTimeLine.size());
  std::memcpy(image.data() + kEnemyTimeLine, EnemyTimeLine.data(), EnemyTimeLine.size());
  PutSlotInt(image, kTick, Tick);
  PutSlotInt(image, kLastUnit, LastUnit);
  for (size_t i = 0; i < Units.size(); ++i) PackUnit(Units[i], image.data() + kUnits + i * TBattleUnit::kPackedSize);
  PutSlotInt(image, kScrollX, ScrollX);
  PutSlotInt(image, kBossExposed, BossExposed);
  PutSlotInt(image, kEnemyCount, EnemyCount);
  PutSlotInt(image, kMusicNo, MusicNo);
}

namespace {

// The slot's values that the battle indexes with are in range: a battle slot of a battle
// 1..10, a tick 0..65535 and a last unit -1..127.
bool BlockUsable(const SlotImage& b) {
  if (!b.Holds(kEnd)) return false;
  const int32_t tick = b.Int(kTick);
  const int32_t lastUnit = b.Int(kLastUnit);
  return b.Int(slotheader::Kind) == skBattle && BattleMapOf(b.Int(kBattleNo)) && tick >= 0 && tick <= 65535 &&
         lastUnit >= -1 && lastUnit < kUnitSlots;
}

void UnpackUnits(const SlotImage& b, std::array<TBattleUnit, kUnitSlots>& units) {
  for (size_t i = 0; i < units.size(); ++i) UnpackUnit(b.At(kUnits) + i * TBattleUnit::kPackedSize, units[i]);
}

}  // namespace

void TKirobanto::TakeSaveBlock(const SlotImage& b) {
  BattleNo = b.Int(kBattleNo);
  std::memcpy(PlayerTimeLine.data(), b.At(kPlayerTimeLine), PlayerTimeLine.size());
  std::memcpy(EnemyTimeLine.data(), b.At(kEnemyTimeLine), EnemyTimeLine.size());
  Tick = b.Int(kTick);
  LastUnit = b.Int(kLastUnit);
  UnpackUnits(b, Units);
  ScrollX = b.Int(kScrollX);
  // Not saved: a resumed battle starts at the top until the first scroll.
  ScrollY = 0;
  BossExposed = b.Int(kBossExposed);
  EnemyCount = b.Int(kEnemyCount);
  MusicNo = b.Int(kMusicNo);
}

bool TKirobanto::ReadBattleSlot(int32_t slot, int32_t& step) {
  if (!ValidSaveSlot(slot)) return false;
  const SlotImage b(slot, kEnd);
  if (!BlockUsable(b)) return false;
  step = TakeSlotHeader(b);
  TakeSaveBlock(b);
  return true;
}

bool TKirobanto::ResumeFromSlot(int32_t& step) {
  if (BattleNo < kResumeBase || BattleNo >= kResumeBase + kSaveSlotCount) return false;
  const SlotImage b(BattleNo - kResumeBase, kEnd);
  if (!BlockUsable(b)) return false;
  // The stage is read and checked against the saved units before the slot is taken over: a
  // slot whose stage is gone or does not fit leaves the story and the party as they were.
  const int32_t battleNo = b.Int(kBattleNo);
  TStageMap map;
  TComposition c;
  if (!ReadStageMap(battleNo, map) || !ReadStageComposition(battleNo, c)) return false;
  {
    const auto saved = std::make_unique<std::array<TBattleUnit, kUnitSlots>>();
    UnpackUnits(b, *saved);
    if (!CompositionFits(c, map.Width, map.Height, saved.get())) return false;
  }
  step = TakeSlotHeader(b);
  TakeSaveBlock(b);
  // Checked above; the stage entries are the ones read there.
  if (!ReloadStageFrom(std::move(map), c)) return false;
  Boss = FindBoss(Units, LastUnit);
  return true;
}

}  // namespace kiro
