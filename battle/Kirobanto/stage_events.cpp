// The ten battles' stage events: each battle's rules run story scripts during the battle, let
// units join or leave, win the battle or cancel an attack. The rules keep no state: the unit
// changes they make, the story values the scripts set and the tick-0 intros keep them from
// running twice.
#include <cstdlib>
#include <limits>

#include "battle/Kirobanto.h"
#include "core/PrjUtils.h"

namespace kiro {

namespace {

constexpr int32_t kLastEnemySlot = 99;
constexpr int32_t kGuest = 5;
constexpr int32_t kLastCountedHero = 3;
constexpr int32_t kTickCheck = -1;

// The intros by battle (none in battle 8).
constexpr std::array<const char*, kBattles> kIntros = {"bt100", "bt200", "bt300", "bt400", "bt402",
                                                       "bt500", "bt600", nullptr, "bt701", "bt800"};

int64_t Distance(TPoint a, TPoint b) { return std::abs(int64_t{a.X} - b.X) + std::abs(int64_t{a.Y} - b.Y); }

}  // namespace

int32_t TKirobanto::StoryValue(int32_t byteOffset) {
  if (byteOffset < 0 || byteOffset % 4 != 0 || byteOffset / 4 >= kStoryVarCount) return 0;
  return StoryVars[byteOffset / 4];
}

int32_t TKirobanto::FindEnemyByClass(int32_t classId) const {
  for (int32_t s = kFirstEnemy; s <= kLastEnemySlot; ++s)
    if (Units[static_cast<size_t>(s)].ClassId == classId) return s;
  return -1;
}

bool TKirobanto::IsNearHeroes(int32_t slot, int32_t distance) const {
  const TBattleUnit* u = slot >= 0 ? Unit(slot) : nullptr;
  if (!u || !u->Present) return false;
  for (int32_t h = 0; h <= kLastCountedHero; ++h) {
    const TBattleUnit& hero = Units[static_cast<size_t>(h)];
    if (hero.Present && Distance(u->Cell(), hero.Cell()) <= distance) return true;
  }
  return false;
}

int32_t TKirobanto::CountEnemies() const {
  int32_t n = 0;
  for (int32_t s = kFirstEnemy; s <= kLastEnemySlot; ++s) n += Units[static_cast<size_t>(s)].Present != 0;
  return n;
}

void TKirobanto::JoinHeroOne() {
  TBattleUnit& hero = Units[1];
  // A stage without hero 1 has nobody to join.
  if (hero.UnitId == -1) return;
  const TBattleUnit& guest = Units[static_cast<size_t>(kGuest)];
  // The guest leaves as any unit does: off the grid and out of its line.
  RemoveUnit(kGuest);
  const auto free = [&](TPoint c) {
    if (c.X < 1 || c.Y < 1 || c.X > MapWidth || c.Y > MapHeight) return false;
    const TBattleUnit* there = Unit(UnitGrid.Get(c.X, c.Y, kNoUnit));
    return !there || !there->Present || there == &hero;
  };
  TPoint cell = hero.Cell();
  if (!free(cell)) {
    cell = guest.Cell();
    // Both taken (the guest had left long before and its cell is held): the nearest free cell
    // a unit may stand on, so the hero never lands on somebody.
    if (!free(cell)) {
      int64_t best = std::numeric_limits<int64_t>::max();
      for (int32_t x = 1; x <= MapWidth; ++x) {
        for (int32_t y = 1; y <= MapHeight; ++y) {
          if (!free({x, y}) || CostGrid.Get(x, y, kBlocked) == kBlocked || (AttrGrid.Get(x, y) >> 8) >= 0x40)
            continue;
          const int64_t d = Distance({x, y}, hero.Cell());
          if (d < best) {
            best = d;
            cell = {x, y};
          }
        }
      }
      if (best == std::numeric_limits<int64_t>::max()) return;
    }
  }
  hero.X = cell.X;
  hero.Y = cell.Y;
  hero.Present = 1;
  ScheduleUnit(1);
  UnitGrid.Set(cell.X, cell.Y, 1);
}

void TKirobanto::JoinHeroThree(int32_t replaced) {
  TBattleUnit* b = Unit(replaced);
  if (!b) return;
  TBattleUnit& hero = Units[3];
  if (hero.UnitId == -1) return;
  RemoveUnit(replaced);
  // The old cell is cleared only while it still holds hero 3: another unit may stand there.
  if (UnitGrid.Get(hero.X, hero.Y, kNoUnit) == 3) UnitGrid.Set(hero.X, hero.Y, kNoUnit);
  hero.Present = 1;
  ScheduleUnit(3);
  hero.X = b->X;
  hero.Y = b->Y;
  UnitGrid.Set(hero.X, hero.Y, 3);
}

bool TKirobanto::StageEvent(int32_t attacker, int32_t defender) {
  if (BattleNo < 1 || BattleNo > kBattles) return false;
  if (const char* intro = kIntros[static_cast<size_t>(BattleNo - 1)]; intro && Tick == 0) {
    RunStageScript(intro);
    return false;
  }
  const bool tickCheck = attacker == kTickCheck;
  const auto present = [&](int32_t slot) {
    const TBattleUnit* u = Unit(slot);
    return u && u->Present;
  };
  const auto leave = [&](int32_t slot) {
    if (present(slot)) RemoveUnit(slot);
  };

  switch (BattleNo) {
    case 1: {
      if (tickCheck) {
        const int32_t b = FindEnemyByClass(37);
        if (present(b) && IsNearHeroes(b, 5)) {
          RunStageScript("bt109");
          leave(b);
          return false;
        }
      }
      if (BossExposed != 0 && !present(1)) {
        RunStageScript("bt105");
        JoinHeroOne();
      }
      if (present(1)) return false;
      if (Units[0].Poison > 0)
        RunStageScript("bt105");
      else if (Units[2].Poison > 0)
        RunStageScript("bt106");
      else if (Units[3].Poison > 0)
        RunStageScript("bt107");
      else
        return false;
      JoinHeroOne();
      return false;
    }
    case 2: {
      if (!tickCheck) return false;
      const int32_t b = FindEnemyByClass(46);
      // Once b has left it is no longer near anybody; only a b on the map can leave because
      // the enemies are few, or "bt208" would run at every tick after.
      const bool near7 = IsNearHeroes(b, 7);
      if ((near7 && StoryValue(24) != 1) || (present(b) && !near7 && CountEnemies() < 6)) {
        RunStageScript("bt208");
        leave(b);
        return false;
      }
      if (present(b)) {
        if (StoryValue(24) == 1 && Distance(Units[static_cast<size_t>(b)].Cell(), Units[0].Cell()) == 1)
          RunStageScript("bt207");
        if (StoryValue(276) != 0 || (StoryValue(24) != 1 && IsNearHeroes(b, 5))) {
          RunStageScript("bt208");
          leave(b);
        }
      }
      return false;
    }
    case 4:
      if (tickCheck && CountEnemies() < 5) {
        RunStageScript("bt401");
        return true;
      }
      return false;
    case 5: {
      const int32_t b = FindEnemyByClass(46);
      if (BossExposed != 0 || b < 0 || StoryValue(348) != 0 || StoryValue(84) != 0 || StoryValue(28) == 0)
        return false;
      // Neither b nor hero 0 needs to be on the map here.
      if (Distance(Units[static_cast<size_t>(b)].Cell(), Units[0].Cell()) <= 2) RunStageScript("bt403");
      if (defender == b && attacker >= 0 && attacker <= kLastCountedHero) {
        static constexpr std::array<const char*, 4> kByHero = {"bt408", "bt414", "bt415", "bt416"};
        RunStageScript(kByHero[static_cast<size_t>(attacker)]);
      }
      return false;
    }
    case 6: {
      if (!tickCheck) return false;
      const int32_t b = FindEnemyByClass(38);
      if (!present(b)) return false;
      const TBattleUnit& e = Units[static_cast<size_t>(b)];
      if (Tick == 1000 || IsNearHeroes(b, 5)) {
        RunStageScript("bt501");
      } else if (e.HP < e.MaxHP / 2 || Tick == 2000) {
        RunStageScript("bt512");
        leave(b);
      }
      return false;
    }
    case 7: {
      const int32_t b = FindEnemyByClass(36);
      if (present(3) || b < 0 || defender != b) return false;
      if (attacker == 1 && StoryValue(464) == 0) {
        RunStageScript("bt601");
      } else if (attacker == 2 && StoryValue(468) == 0) {
        RunStageScript("bt602");
      } else if (attacker == 0 && StoryValue(472) == 0) {
        RunStageScript("bt603");
        JoinHeroThree(b);
        return true;
      }
      return false;
    }
    case 8:
      if (CountEnemies() < 9) {
        RunStageScript("bt700");
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace kiro
