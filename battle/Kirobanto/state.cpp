// The battle object: creation, destruction, the end of a battle, the unit reset, terrain
// classes and cell distance.
#include <bit>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"

namespace kiro {

namespace {

std::unique_ptr<TBitmapX> loadNamed(const std::string& name) {
  return TBitmapX::CreateFromArchive(FindArchive(name), name);
}

}  // namespace

int32_t CellDistance(const TPoint& a, const TPoint& b) { return ManhattanDistance(a, b); }

TKirobanto::TKirobanto(int32_t battleNo) : BattleNo(battleNo) {
  MapParts = loadNamed("MapParts");
  Shadow = loadNamed("SHADOW");
  for (size_t i = 0; i < FocusPictures.size(); ++i) FocusPictures[i] = loadNamed(FocusPictureNames[i]);
  for (size_t i = 0; i < PanelPictures.size(); ++i) PanelPictures[i] = loadNamed("PT" + std::to_string(i));
  PLifeBar = loadNamed("PLifeBar");
  TrigBar = loadNamed("TrigBar");
  TrigMark = loadNamed("TrigMark");
  Num911Alpha = loadNamed("Num911Alpha");
  AN911Alpha = loadNamed("AN911Alpha");
  CLifeBar = loadNamed("CLifeBar");
  CLifeBar2 = loadNamed("CLifeBar");
  CLifeBoss = loadNamed("CLifeBoss");
  CLifeBoss2 = loadNamed("CLifeBoss");
  Num35 = TBitmapX::CreateFromResource("NUM35", "ZQBMP");
  PoisonMark = loadNamed("PoisonMark");
  ParalyseMark = loadNamed("ParalyseMark");
  SLGCursor = loadNamed("SLGCursor");
  AN12x16 = loadNamed("AN12x16");
  // $FFFFFF leaves new pixels as they come: the surfaces are drawn over before they are shown.
  MapView = TBitmapX::CreateSize(kMapViewWidth, kMapViewHeight, 0xFFFFFF);
  Work13 = TBitmapX::CreateSize(13, 13, 0xFFFFFF);
  CursorWork = TBitmapX::CreateSize(48, 96, 0xFFFFFF);
}

TKirobanto::~TKirobanto() {
  // The skill panel's hover state must not outlive the battle it draws.
  if (AreaRange.Battle == this) AreaRange = TAreaRangeState{};
  EndBattle();
}

void TKirobanto::EndBattle() {
  // Only a battle that was started holds the heroes' rows; one freed before its start (a
  // refused resume, a number outside the battles) must not overwrite the party with zeros.
  if (View) {
    for (int32_t i = 0; i < kHeroCount; ++i) WritePartyRow(kPartyEndRows, i, Units[static_cast<size_t>(i)].Stats());
  }
  MiniMap.reset();
  for (TSpriteCacheEntry& e : SpriteCache) {
    e.Sheet.reset();
    e.Class = -1;
  }
  View.reset();
  CostGrid.Free();
  ObjectGrid.Free();
  UnitGrid.Free();
  EffectiveCost.Free();
  MoveGrid.Free();
  ScoreGrid.Free();
  AttrGrid.Free();
  AttackReach.Map.Free();
  HealReach.Map.Free();
  DetoxReach.Map.Free();
  MapPicture.reset();
  ClearUnits();
}

void TKirobanto::ClearUnits() {
  // LastUnit comes from stage and save data.
  const int32_t last = LastUnit < kUnitSlots ? LastUnit : kUnitSlots - 1;
  for (int32_t i = 0; i <= last; ++i) {
    TBattleUnit& u = Units[static_cast<size_t>(i)];
    u.UnitId = -1;
    u.Tag2 = 0;
    u.SpriteSlot = -1;
    u.ClassId = -1;
    u.Uses.fill(kNoUses);
    u.HealUses = kNoUses;
    u.DetoxUses = kNoUses;
    u.Portrait.reset();
  }
  for (TSpriteCacheEntry& e : SpriteCache) {
    e.Class = -1;
    e.Sheet.reset();
  }
}

uint8_t TKirobanto::TerrainClass(uint16_t attr) {
  const unsigned terrain = attr >> 8;
  return std::has_single_bit(terrain) ? static_cast<uint8_t>(std::countr_zero(terrain) + 1) : 0;
}

TBattleUnit* TKirobanto::Unit(int32_t slot) {
  return slot >= 0 && slot < kUnitSlots ? &Units[static_cast<size_t>(slot)] : nullptr;
}

const TBattleUnit* TKirobanto::Unit(int32_t slot) const {
  return slot >= 0 && slot < kUnitSlots ? &Units[static_cast<size_t>(slot)] : nullptr;
}

}  // namespace kiro
