// The battle block of a save slot: put behind the common header of a battle save, and read
// back with that header for a resume.
//
// A slot is read whole before anything is taken from it, and checked first: a slot that is
// short, of another kind, or holds values the battle would index with (battle number, tick,
// last unit) outside their ranges changes nothing and refuses the resume.
#include <cstring>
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

bool TKirobanto::ReadBattleSlot(int32_t slot, int32_t& step) {
  if (!ValidSaveSlot(slot)) return false;
  const SlotImage b(slot, kEnd);
  if (!b.Holds(kEnd)) return false;
  const int32_t battleNo = b.Int(kBattleNo);
  const int32_t tick = b.Int(kTick);
  const int32_t lastUnit = b.Int(kLastUnit);
  if (b.Int(slotheader::Kind) != skBattle || !BattleMapOf(battleNo) || tick < 0 || tick > 65535 || lastUnit < -1 ||
      lastUnit >= kUnitSlots)
    return false;

  step = TakeSlotHeader(b);
  BattleNo = battleNo;
  std::memcpy(PlayerTimeLine.data(), b.At(kPlayerTimeLine), PlayerTimeLine.size());
  std::memcpy(EnemyTimeLine.data(), b.At(kEnemyTimeLine), EnemyTimeLine.size());
  Tick = tick;
  LastUnit = lastUnit;
  for (size_t i = 0; i < Units.size(); ++i) UnpackUnit(b.At(kUnits) + i * TBattleUnit::kPackedSize, Units[i]);
  ScrollX = b.Int(kScrollX);
  // Not saved: a resumed battle starts at the top until the first scroll.
  ScrollY = 0;
  BossExposed = b.Int(kBossExposed);
  EnemyCount = b.Int(kEnemyCount);
  MusicNo = b.Int(kMusicNo);
  return true;
}

bool TKirobanto::ResumeFromSlot(int32_t& step) {
  if (BattleNo < kResumeBase || BattleNo >= kResumeBase + kSaveSlotCount) return false;
  if (!ReadBattleSlot(BattleNo - kResumeBase, step)) return false;
  if (!ReloadStage()) return false;
  for (int32_t i = 0; i <= LastUnit; ++i) {
    const TBattleUnit& u = Units[static_cast<size_t>(i)];
    if (u.UnitId != -1 && u.Kind == kKindBoss) Boss = i;
  }
  return true;
}

}  // namespace kiro
