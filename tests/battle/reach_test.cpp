// Reach maps and target lists on small hand-made maps. The reach map is checked whole against
// a breadth-first flood from the acting unit's cell that walls and units do not stop (weapons
// reach over them), with the cells no unit can stand on left out.
#include <deque>
#include <string>
#include <vector>

#include "battle_fixture.h"

namespace kiro::battletest {
namespace {

constexpr int32_t kHero = 0;   // class 0, battle 1: weapons 0 (1-1), 1 (1-1), 3 (2-2), 6 (1-2)
constexpr int32_t kGuest = 5;
constexpr int32_t kAlly = 6;
constexpr int32_t kEnemy = 8;
const TStatRow kRow{5, 100, 20, 20, 20, 9, 10, 0};

class ReachTest : public BattleTest {
 protected:
  // Puts a unit on the map and in the unit grid, with uses in the weapon slots the class has.
  TBattleUnit& stand(int32_t slot, int32_t classId, int32_t x, int32_t y) {
    TBattleUnit& u = place(slot, classId, x, y, kRow);
    u.Uses.fill(kNoUses);
    const TCharaTable* c = CharaOf(classId);
    for (size_t s = 0; c && s < kWeaponSlots; ++s) {
      if (c->Weapons[0][s] != kNoWeapon) u.Uses[s] = 10;
    }
    u.HealUses = 5;
    u.DetoxUses = 1;
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }
  // A map from rows of text: '.' open ground, '#' terrain $40, '~' terrain $80 (both no cell
  // a unit can stand on), 'f' forest (terrain $08, slow), 'w' attribute nibble 15 (a wall for
  // walking), 'a'..'z' other letters nothing. Unit numbers are placed by the caller.
  void lay(const std::vector<std::string>& rows) {
    const int32_t w = static_cast<int32_t>(rows[0].size());
    const int32_t h = static_cast<int32_t>(rows.size());
    battle->MapWidth = w;
    battle->MapHeight = h;
    battle->AttrGrid.Resize(w + 2, h + 2);
    battle->UnitGrid.Resize(w + 2, h + 2, kNoUnit);
    for (int32_t y = 1; y <= h; ++y) {
      for (int32_t x = 1; x <= w; ++x) {
        const char c = rows[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)];
        const uint16_t attr = c == '#' ? 0x4000 : c == '~' ? 0x8000 : c == 'f' ? 0x0800 : c == 'w' ? 0x000F : 0;
        battle->AttrGrid.Set(x, y, attr);
      }
    }
  }

  // The reference: distances by a breadth-first flood over every inner cell.
  TGrid<int16_t> reference(int32_t fx, int32_t fy) {
    const int32_t w = battle->MapWidth, h = battle->MapHeight;
    TGrid<int32_t> dist;
    dist.Resize(w + 2, h + 2, -1);
    std::deque<TPoint> queue{{fx, fy}};
    dist.Set(fx, fy, 0);
    while (!queue.empty()) {
      const TPoint p = queue.front();
      queue.pop_front();
      const TPoint steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const TPoint s : steps) {
        const TPoint n{p.X + s.X, p.Y + s.Y};
        if (n.X < 1 || n.Y < 1 || n.X > w || n.Y > h || dist.Get(n.X, n.Y) >= 0) continue;
        dist.Set(n.X, n.Y, dist.Get(p.X, p.Y) + 1);
        queue.push_back(n);
      }
    }
    TGrid<int16_t> map;
    map.Resize(w + 2, h + 2, -1);
    for (int32_t x = 1; x <= w; ++x) {
      for (int32_t y = 1; y <= h; ++y) {
        const int32_t o = battle->UnitGrid.Get(x, y, kNoUnit);
        if ((battle->AttrGrid.Get(x, y) >> 8) >= 64) continue;
        if (battle->BattleNo == 1 && o == kGuest && unit(kGuest).Present) continue;
        map.Set(x, y, static_cast<int16_t>((std::min(dist.Get(x, y), 127) << 8) | (o & 0xFF)));
      }
    }
    return map;
  }

  void expectSame(const TTempMap& got, const TGrid<int16_t>& want) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    for (int32_t x = 0; x < want.Width(); ++x) {
      for (int32_t y = 0; y < want.Height(); ++y) {
        EXPECT_EQ(got.Get(x, y), want.Get(x, y)) << "cell " << x << "," << y;
      }
    }
  }

  std::vector<int32_t> targets(const TReachBlock& b, int32_t slot) {
    std::vector<int32_t> out;
    for (uint8_t t : b.Targets[static_cast<size_t>(slot)]) {
      if (t != kNoUnit) out.push_back(t);
    }
    return out;
  }
};

struct MapCase {
  const char* name;
  std::vector<std::string> rows;
  TPoint from;
  std::vector<std::pair<int32_t, TPoint>> units;  // slot and cell; the first one acts
  int32_t battleNo;
};

TEST_F(ReachTest, ReachMapsMatchTheFloodOnHandMadeMaps) {
  const std::vector<MapCase> cases = {
      {"open ground", {".....", ".....", "....."}, {3, 2}, {{kHero, {3, 2}}}, 1},
      {"walls leave their cells out but do not stop the reach",
       {"..#..", "..#..", "~~#.."}, {1, 1}, {{kHero, {1, 1}}, {kEnemy, {5, 1}}}, 1},
      {"other units stay in the map with their numbers", {"....", "....", "...."}, {2, 2},
       {{kHero, {2, 2}}, {kEnemy, {3, 2}}, {9, {4, 3}}, {kAlly, {1, 1}}}, 1},
      {"slow terrain and walking walls cost nothing in reach", {"ffff", "wwww", "...."}, {1, 3},
       {{kHero, {1, 3}}, {kEnemy, {4, 1}}}, 1},
      {"a unit at the corner", {"......", "......", "......", "......"}, {6, 4}, {{kHero, {6, 4}}}, 1},
      {"a unit at the top left corner", {"..", ".."}, {1, 1}, {{kHero, {1, 1}}}, 1},
      {"battle 1 leaves the guest's cell out", {"....", "...."}, {1, 1}, {{kHero, {1, 1}}, {kGuest, {3, 2}}}, 1},
      {"other battles keep it", {"....", "...."}, {1, 1}, {{kHero, {1, 1}}, {kGuest, {3, 2}}}, 2},
      {"one row", {"........"}, {8, 1}, {{kEnemy, {8, 1}}, {kHero, {1, 1}}}, 1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.rows);
    battle->BattleNo = c.battleNo;
    for (TBattleUnit& u : battle->Units) u.Present = 0;
    for (const auto& [slot, cell] : c.units) stand(slot, slot < kFirstEnemy ? slot : 8, cell.X, cell.Y);
    battle->FindAttackTargets(c.from.X, c.from.Y);
    expectSame(battle->AttackReach.Map, reference(c.from.X, c.from.Y));
    battle->FindHealTargets(c.from.X, c.from.Y);
    expectSame(battle->HealReach.Map, reference(c.from.X, c.from.Y));
    battle->FindDetoxTargets(c.from.X, c.from.Y);
    expectSame(battle->DetoxReach.Map, reference(c.from.X, c.from.Y));
  }
}

TEST_F(ReachTest, DistancesPastTheHighByteAreStoredAsFar) {
  lay({std::string(200, '.'), std::string(200, '.')});
  stand(kHero, 0, 1, 1);
  stand(kEnemy, 8, 200, 2);
  battle->FindAttackTargets(1, 1);
  const int16_t far = battle->AttackReach.Map.Get(200, 2);
  EXPECT_EQ(far, static_cast<int16_t>((127 << 8) | kEnemy));
  EXPECT_EQ(battle->AttackReach.Map.Get(128, 1), static_cast<int16_t>((127 << 8) | 0xFF));
  EXPECT_EQ(battle->AttackReach.Map.Get(127, 1), static_cast<int16_t>((126 << 8) | 0xFF));
  expectSame(battle->AttackReach.Map, reference(1, 1));
}

// Weapon slots of the first hero in battle 1: 0 punch (1-1, MP 2), 1 kick (1-1, MP 1),
// 2 rope (2-2, MP 1), 3 breaker (1-2, MP 2).
TEST_F(ReachTest, AttackTargetsBySlotRangeMpAndUses) {
  struct Case {
    const char* name;
    TPoint enemy;
    int32_t mp;
    std::array<int32_t, 4> uses;
    std::array<bool, 4> usable;
  };
  const Case cases[] = {
      {"adjacent", {4, 3}, 9, {10, 10, 10, 10}, {true, true, false, true}},
      {"two cells away", {5, 3}, 9, {10, 10, 10, 10}, {false, false, true, true}},
      {"two cells away round a corner", {4, 4}, 9, {10, 10, 10, 10}, {false, false, true, true}},
      {"three cells away", {6, 3}, 9, {10, 10, 10, 10}, {false, false, false, false}},
      {"1 MP: only the cheap weapons", {4, 3}, 1, {10, 10, 10, 10}, {false, true, false, false}},
      {"no uses left in slot 0", {4, 3}, 9, {0, 10, 10, 10}, {false, true, false, true}},
      {"an empty slot 1 ends the slots", {5, 3}, 9, {10, kNoUses, 10, 10}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle->UnitGrid.Fill(kNoUnit);
    TBattleUnit& hero = stand(kHero, 0, 3, 3);
    hero.MP = c.mp;
    for (size_t s = 0; s < 4; ++s) hero.Uses[s] = c.uses[s];
    stand(kEnemy, 8, c.enemy.X, c.enemy.Y);
    const bool any = c.usable[0] || c.usable[1] || c.usable[2] || c.usable[3];
    EXPECT_EQ(battle->FindAttackTargets(3, 3), any);
    for (int32_t s = 0; s < kWeaponSlots; ++s) {
      const bool want = s < 4 && c.usable[static_cast<size_t>(s)];
      EXPECT_EQ(battle->AttackReach.SlotUsable[static_cast<size_t>(s)], want ? 1 : 0) << "slot " << s;
      EXPECT_EQ(targets(battle->AttackReach, s), want ? std::vector<int32_t>{kEnemy} : std::vector<int32_t>{})
          << "slot " << s;
    }
  }
}

TEST_F(ReachTest, AttackTargetsAreOpponentsPresentInScanOrder) {
  stand(kHero, 0, 3, 3);
  stand(10, 8, 4, 3);   // column 4
  stand(9, 8, 2, 3);    // column 2: scanned first
  stand(11, 8, 3, 4);   // column 3, below
  stand(12, 8, 3, 2);   // column 3, above: before 11
  stand(kAlly, 6, 3, 1);     // allies are never attacked
  stand(13, 8, 1, 3).Present = 0;  // not on the map
  stand(100, 8, 5, 3);  // slots from 100 on are no opponents
  ASSERT_TRUE(battle->FindAttackTargets(3, 3));
  EXPECT_EQ(targets(battle->AttackReach, 1), (std::vector<int32_t>{9, 12, 11, 10}));
  EXPECT_EQ(targets(battle->AttackReach, 3), (std::vector<int32_t>{9, 12, 11, 10}));
  // Slot 2 reaches two cells: 13 is away, 100 no opponent, the ally no opponent.
  EXPECT_EQ(targets(battle->AttackReach, 2), std::vector<int32_t>{});

  // An enemy's opponents are the heroes 0..4: not the guest, not the allies.
  battle->UnitGrid.Fill(kNoUnit);
  TBattleUnit& e = stand(kEnemy, 8, 5, 5);
  const TWeapon* w = WeaponOf(CharaTable[8].Weapons[0][0]);
  ASSERT_NE(w, nullptr);
  e.MP = 9;
  stand(kGuest, 5, 5, 5 - w->RangeMin);
  stand(kAlly, 6, 5 + w->RangeMin, 5);
  stand(3, 3, 5 - w->RangeMin, 5);
  ASSERT_TRUE(battle->FindAttackTargets(5, 5));
  EXPECT_EQ(targets(battle->AttackReach, 0), std::vector<int32_t>{3});
}

TEST_F(ReachTest, NoMpNoTargetsOfAnyKind) {
  TBattleUnit& hero = stand(kHero, 0, 3, 3);
  TBattleUnit& hurt = stand(1, 1, 4, 3);
  hurt.HP = 10;
  hurt.Poison = 5;
  stand(kEnemy, 8, 3, 4);
  hero.MP = 0;
  EXPECT_FALSE(battle->FindAttackTargets(3, 3));
  EXPECT_FALSE(battle->FindHealTargets(3, 3));
  EXPECT_FALSE(battle->FindDetoxTargets(3, 3));
  for (const TReachBlock* b : {&battle->AttackReach, &battle->HealReach, &battle->DetoxReach}) {
    for (int32_t s = 0; s < kWeaponSlots; ++s) EXPECT_EQ(targets(*b, s), std::vector<int32_t>{});
  }
  // The map is built all the same.
  EXPECT_EQ(battle->AttackReach.Map.Get(4, 3), static_cast<int16_t>((1 << 8) | 1));
  hero.MP = 1;
  EXPECT_TRUE(battle->FindAttackTargets(3, 3));
  EXPECT_TRUE(battle->FindHealTargets(3, 3));
  EXPECT_TRUE(battle->FindDetoxTargets(3, 3));
}

TEST_F(ReachTest, HealTargets) {
  struct Case {
    const char* name;
    int32_t hp;
    uint8_t paralysed;
    int32_t healUses;
    TPoint at;
    std::vector<int32_t> want;
  };
  // Heal item 10 reaches 0-1: the healer itself, when hurt, and its neighbours.
  const Case cases[] = {
      {"a hurt neighbour", 50, 0, 5, {4, 3}, {1}},
      {"full HP and paralysed", 100, 1, 5, {4, 3}, {1}},
      {"full HP", 100, 0, 5, {4, 3}, {}},
      {"two cells away", 50, 0, 5, {5, 3}, {}},
      {"no uses", 50, 0, 0, {4, 3}, {}},
      {"no item (9999 uses)", 50, 0, kNoUses, {4, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle->UnitGrid.Fill(kNoUnit);
    TBattleUnit& healer = stand(kHero, 0, 3, 3);
    healer.HealUses = c.healUses;
    TBattleUnit& friendUnit = stand(1, 1, c.at.X, c.at.Y);
    friendUnit.HP = c.hp;
    friendUnit.Paralysed = c.paralysed;
    stand(kEnemy, 8, 3, 4).HP = 1;  // enemies are not healed by heroes
    EXPECT_EQ(battle->FindHealTargets(3, 3), !c.want.empty());
    EXPECT_EQ(targets(battle->HealReach, 0), c.want);
    EXPECT_EQ(battle->HealReach.SlotUsable[0], c.want.empty() ? 0 : 1);
  }
  // A range from 0 lets the healer take itself.
  battle->UnitGrid.Fill(kNoUnit);
  stand(kHero, 0, 3, 3).HP = 20;
  EXPECT_TRUE(battle->FindHealTargets(3, 3));
  EXPECT_EQ(targets(battle->HealReach, 0), std::vector<int32_t>{kHero});
  // Enemies heal enemies.
  battle->UnitGrid.Fill(kNoUnit);
  const TWeapon* h = WeaponOf(CharaTable[8].HealItem);
  ASSERT_NE(h, nullptr);
  stand(kEnemy, 8, 3, 3);
  stand(9, 8, 3, 3 + h->RangeMax).HP = 1;
  stand(2, 2, 3 + h->RangeMax, 3).HP = 1;
  EXPECT_TRUE(battle->FindHealTargets(3, 3));
  EXPECT_EQ(targets(battle->HealReach, 0), std::vector<int32_t>{9});
}

TEST_F(ReachTest, DetoxTargets) {
  TBattleUnit& hero = stand(kHero, 0, 3, 3);
  TBattleUnit& poisoned = stand(2, 2, 3, 4);
  poisoned.Poison = 3;
  stand(kAlly, 6, 2, 3).Poison = 3;  // allies are not cured
  EXPECT_TRUE(battle->FindDetoxTargets(3, 3));
  EXPECT_EQ(targets(battle->DetoxReach, 0), std::vector<int32_t>{2});
  hero.DetoxUses = 0;
  EXPECT_FALSE(battle->FindDetoxTargets(3, 3));
  EXPECT_EQ(targets(battle->DetoxReach, 0), std::vector<int32_t>{});
  hero.DetoxUses = 1;
  poisoned.Poison = 0;
  EXPECT_FALSE(battle->FindDetoxTargets(3, 3));
  // Enemies cure nobody.
  poisoned.Poison = 3;
  battle->UnitGrid.Fill(kNoUnit);
  stand(kEnemy, 8, 3, 3).DetoxUses = 5;
  battle->UnitGrid.Set(3, 4, 2);
  EXPECT_FALSE(battle->FindDetoxTargets(3, 3));
}

TEST_F(ReachTest, GuestIsNoTargetInBattleOne) {
  stand(kHero, 0, 3, 3);
  stand(kGuest, 5, 4, 3).HP = 1;
  EXPECT_EQ(battle->AttackReach.Map.Get(4, 3), 0);  // nothing built yet
  battle->FindHealTargets(3, 3);
  EXPECT_EQ(battle->HealReach.Map.Get(4, 3), -1);
  EXPECT_EQ(targets(battle->HealReach, 0), std::vector<int32_t>{});
  unit(kGuest).Present = 0;
  battle->FindHealTargets(3, 3);
  EXPECT_EQ(battle->HealReach.Map.Get(4, 3), static_cast<int16_t>((1 << 8) | kGuest));
}

// Cells, unit numbers, classes and battle numbers come from stage and save data.
TEST_F(ReachTest, DataOutOfRangeReadsNothingOutside) {
  TBattleUnit& hero = stand(kHero, 0, 3, 3);
  stand(kEnemy, 8, 4, 3);
  EXPECT_FALSE(battle->FindAttackTargets(-5, 1000));  // off the grid: no unit
  EXPECT_FALSE(battle->FindHealTargets(INT32_MIN, INT32_MAX));
  EXPECT_EQ(battle->AttackReach.Map.Get(4, 3), static_cast<int16_t>((127 << 8) | kEnemy));
  battle->UnitGrid.Set(5, 5, 300);  // no such unit: its low byte is stored, it never acts
  EXPECT_FALSE(battle->FindAttackTargets(5, 5));
  EXPECT_EQ(battle->AttackReach.Map.Get(5, 5), static_cast<int16_t>(300 & 0xFF));
  EXPECT_FALSE(battle->FindDetoxTargets(5, 5));
  hero.ClassId = 99;
  EXPECT_FALSE(battle->FindAttackTargets(3, 3));
  EXPECT_FALSE(battle->FindHealTargets(3, 3));
  hero.ClassId = 0;
  battle->BattleNo = 40;
  EXPECT_FALSE(battle->FindAttackTargets(3, 3));
  battle->BattleNo = 1;
  // A map size larger than the grids: the cells past them read as open and empty.
  battle->MapWidth = kMapW + 5;
  EXPECT_TRUE(battle->FindAttackTargets(3, 3));
  EXPECT_EQ(battle->AttackReach.Map.Get(kMapW + 4, 1), static_cast<int16_t>(((kMapW + 1 + 2) << 8) | 0xFF));
  battle->MapWidth = -3;
  EXPECT_FALSE(battle->FindAttackTargets(3, 3));
  EXPECT_TRUE(battle->AttackReach.Map.Empty());
}

}  // namespace
}  // namespace kiro::battletest
