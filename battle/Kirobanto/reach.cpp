// Reach maps and target lists: whom a unit standing on a cell can attack with each weapon slot,
// heal with its heal item and cure with its detox item.
#include <algorithm>
#include <cstdlib>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"

namespace kiro {

namespace {

constexpr int32_t kGuest = 5;
// A terrain byte from $40 on makes a cell impassable and leaves it out of every reach map.
constexpr unsigned kImpassableTerrain = 64;
// Opponents and friends are counted up to this slot.
constexpr int32_t kLastTargetSlot = 99;

bool IsHeroSide(int32_t unit) { return unit < kFirstEnemy; }
bool IsEnemy(int32_t o) { return o >= kFirstEnemy && o <= kLastTargetSlot; }
bool IsHero(int32_t o) { return o >= 0 && o < kHeroCount; }

bool Opponents(int32_t u, int32_t o) { return IsHeroSide(u) ? IsEnemy(o) : IsHero(o); }
bool SameSide(int32_t u, int32_t o) { return IsHeroSide(u) ? IsHero(o) : IsEnemy(o); }

// Scans the inner cells (X outer, Y inner) of a reach map and appends the occupants that pass
// to the list; True when the list is not empty.
template <typename Pass>
bool ScanTargets(const TKirobanto& b, const TTempMap& map, int32_t lo, int32_t hi,
                 std::array<uint8_t, kReachTargets>& list, Pass pass) {
  size_t n = 0;
  for (int32_t x = 1; x <= b.MapWidth; ++x) {
    for (int32_t y = 1; y <= b.MapHeight; ++y) {
      const int16_t v = map.Get(x, y, -1);
      if (v < 0) continue;
      const int32_t o = v & 0xFF;
      const int32_t d = v >> 8;
      if (d < lo || d > hi) continue;
      const TBattleUnit* t = b.Unit(o);
      if (!t || !t->Present || !pass(o, *t)) continue;
      if (n < list.size()) list[n++] = static_cast<uint8_t>(o);
    }
  }
  return n > 0;
}

// The class row of a unit and the weapon table row of one of its weapon numbers.
const TCharaTable* ClassOf(const TBattleUnit& u) { return CharaOf(u.ClassId); }

}  // namespace

void TKirobanto::BuildRangeGrid(int32_t x, int32_t y, TTempMap& map) {
  map.Resize(MapWidth + 2, MapHeight + 2, -1);
  const TBattleUnit* guest = Unit(kGuest);
  const bool guestShielded = BattleNo == 1 && guest->Present;
  for (int32_t cx = 1; cx <= MapWidth; ++cx) {
    for (int32_t cy = 1; cy <= MapHeight; ++cy) {
      if ((AttrGrid.Get(cx, cy) >> 8) >= kImpassableTerrain) continue;
      const int32_t occupant = UnitGrid.Get(cx, cy, kNoUnit);
      if (guestShielded && occupant == kGuest) continue;
      // 64 bits: cells come from data; a distance past the cap stays readable as "far".
      const int64_t d = std::min<int64_t>(std::abs(int64_t{x} - cx) + std::abs(int64_t{y} - cy), kReachDistanceCap);
      map.Set(cx, cy, static_cast<int16_t>((d << 8) | (occupant & 0xFF)));
    }
  }
}

void TKirobanto::ClearTargetLists(std::array<uint8_t, kWeaponSlots>& slotUsable,
                                  std::array<std::array<uint8_t, kReachTargets>, kWeaponSlots>& targets) {
  slotUsable.fill(0);
  for (auto& list : targets) list.fill(kNoUnit);
}

bool TKirobanto::FindSlotTargets(int32_t unit, int32_t slot) {
  const TBattleUnit* u = Unit(unit);
  if (!u || slot < 0 || slot >= kWeaponSlots) return false;
  const TCharaTable* chara = ClassOf(*u);
  const TBattleMap* battle = BattleMapOf(BattleNo);
  if (!chara || !battle) return false;
  const TWeapon* w = WeaponOf(chara->Weapons[static_cast<size_t>(BattleNo - 1)][static_cast<size_t>(slot)]);
  const int32_t uses = u->Uses[static_cast<size_t>(slot)];
  if (!w || uses <= 0 || uses >= kNoUses || u->MP < w->MPCost) return false;
  const auto s = static_cast<size_t>(slot);
  const bool found = ScanTargets(*this, AttackReach.Map, w->RangeMin, w->RangeMax, AttackReach.Targets[s],
                                 [&](int32_t o, const TBattleUnit&) { return Opponents(unit, o); });
  if (found) AttackReach.SlotUsable[s] = 1;
  return found;
}

bool TKirobanto::FindAttackTargets(int32_t x, int32_t y) {
  const int32_t unit = UnitGrid.Get(x, y, kNoUnit);
  BuildRangeGrid(x, y, AttackReach.Map);
  ClearTargetLists(AttackReach.SlotUsable, AttackReach.Targets);
  const TBattleUnit* u = Unit(unit);
  if (!u || u->MP == 0) return false;
  bool any = false;
  for (int32_t s = 0; s < kWeaponSlots; ++s) {
    if (s > 0 && u->Uses[static_cast<size_t>(s)] == kNoUses) break;
    any = FindSlotTargets(unit, s) || any;
  }
  return any;
}

bool TKirobanto::FindHealTargetsInRange(int32_t unit) {
  const TBattleUnit* u = Unit(unit);
  if (!u) return false;
  const TCharaTable* chara = ClassOf(*u);
  const TWeapon* h = chara ? WeaponOf(chara->HealItem) : nullptr;
  if (!h || u->HealUses < 1 || u->HealUses > 255 || u->MP <= 0) return false;
  const bool found = ScanTargets(*this, HealReach.Map, h->RangeMin, h->RangeMax, HealReach.Targets[0],
                                 [&](int32_t o, const TBattleUnit& t) {
                                   return SameSide(unit, o) && (t.HP < t.MaxHP || t.Paralysed);
                                 });
  if (found) HealReach.SlotUsable[0] = 1;
  return found;
}

bool TKirobanto::FindHealTargets(int32_t x, int32_t y) {
  const int32_t unit = UnitGrid.Get(x, y, kNoUnit);
  BuildRangeGrid(x, y, HealReach.Map);
  ClearTargetLists(HealReach.SlotUsable, HealReach.Targets);
  const TBattleUnit* u = Unit(unit);
  if (!u || u->MP == 0) return false;
  return FindHealTargetsInRange(unit);
}

bool TKirobanto::FindDetoxTargetsInRange(int32_t unit) {
  const TBattleUnit* u = Unit(unit);
  if (!u) return false;
  const TCharaTable* chara = ClassOf(*u);
  const TWeapon* h = chara ? WeaponOf(chara->DetoxItem) : nullptr;
  if (!h || u->DetoxUses <= 0 || u->MP <= 0) return false;
  const bool found = ScanTargets(*this, DetoxReach.Map, h->RangeMin, h->RangeMax, DetoxReach.Targets[0],
                                 [&](int32_t o, const TBattleUnit& t) { return IsHero(o) && t.Poison > 0; });
  if (found) DetoxReach.SlotUsable[0] = 1;
  return found;
}

bool TKirobanto::FindDetoxTargets(int32_t x, int32_t y) {
  const int32_t unit = UnitGrid.Get(x, y, kNoUnit);
  BuildRangeGrid(x, y, DetoxReach.Map);
  ClearTargetLists(DetoxReach.SlotUsable, DetoxReach.Targets);
  const TBattleUnit* u = Unit(unit);
  if (!u || u->MP == 0 || unit >= kFirstEnemy) return false;
  return FindDetoxTargetsInRange(unit);
}

}  // namespace kiro
