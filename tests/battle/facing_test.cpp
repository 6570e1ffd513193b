// Facing: toward a unit in an attack, toward a cell by the sides' search orders, the choice
// after a placement or a move with the neighbours it turns; and the attack entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "battle_fixture.h"
#include "testkit/RandomTap.h"
#include "testkit/battle/BattleRunner.h"

namespace kiro::battletest {
namespace {

class Facing : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    for (TBattleUnit& u : battle->Units) u.UnitId = -1;
  }
  TBattleUnit& at(int32_t slot, int32_t x, int32_t y, bool present = true) {
    TBattleUnit& u = place(slot, slot < kFirstEnemy ? slot : 8, x, y, TStatRow{1, 100, 10, 10, 10, 9, 10, 0});
    u.Present = present;
    u.Facing = 9;  // not a facing: shows which units were turned
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }
};

TEST_F(Facing, TowardAUnitTakesTheLongerAxisAndTheVerticalOnADiagonal) {
  struct Case {
    int32_t dx, dy;  // B's cell from A's
    uint8_t want;
  } const cases[] = {{0, 0, 0}, {0, -2, 3}, {0, 2, 0}, {-3, 0, 1}, {3, 0, 2},  {2, 1, 2},
                     {-2, 1, 1}, {1, 2, 0}, {1, -2, 3}, {1, 1, 0},  {-1, -1, 3}, {1, -1, 3}};
  TBattleUnit a, b;
  a.X = 5;
  a.Y = 5;
  for (const Case& c : cases) {
    b.X = a.X + c.dx;
    b.Y = a.Y + c.dy;
    EXPECT_EQ(TKirobanto::FacingToward(a, b), c.want) << c.dx << ", " << c.dy;
  }
}

TEST_F(Facing, TowardACellFollowsTheSidesSearchOrder) {
  // The battles' default facings give hero rows 1 (battle 1), 2 (battle 8) and 3 (battle 2),
  // enemy rows 2 (battle 1) and 0 (battle 2). Same row or column, and the same cell, come
  // before any order.
  struct Case {
    int32_t battleNo;
    bool hero;
    int32_t dx, dy;
    uint8_t want;
  } const cases[] = {
      {1, true, 0, 0, 2},   {1, true, -3, 0, 1},  {1, true, 0, 2, 0},   {1, true, 0, -2, 3},
      {1, true, 1, 1, 0},   {1, true, -1, 1, 1},  {1, true, 1, -1, 3},  {1, true, -1, -1, 1},
      {1, true, 2, 1, 2},   {1, true, 1, 2, 0},   {8, true, 1, 1, 2},   {8, true, -1, 1, 0},
      {8, true, 1, -1, 2},  {8, true, -1, -1, 3}, {2, true, 1, 1, 2},   {2, true, -1, 1, 1},
      {2, true, 1, -1, 3},  {2, true, -1, -1, 3}, {2, false, 1, 1, 0},  {2, false, -1, 1, 0},
      {2, false, 1, -1, 2}, {2, false, -1, -1, 1}, {1, false, 1, 1, 2}, {1, false, -1, 1, 0},
      {1, false, 1, -1, 2}, {1, false, -1, -1, 3}, {1, false, 3, 1, 2}, {1, false, -1, -3, 3},
  };
  TBattleUnit me;
  me.X = 5;
  me.Y = 5;
  for (const Case& c : cases) {
    battle->BattleNo = c.battleNo;
    me.UnitId = c.hero ? 2 : 20;
    EXPECT_EQ(battle->FaceToward(me, {me.X + c.dx, me.Y + c.dy}), c.want)
        << "battle " << c.battleNo << (c.hero ? " hero" : " enemy") << " toward " << c.dx << ", " << c.dy;
  }
}

TEST_F(Facing, AHeroFacesTheFirstAdjacentEnemyAndTurnsThemAll) {
  // Battle 1: the heroes look left, down, up, right.
  TBattleUnit& hero = at(0, 5, 5);
  TBattleUnit& right = at(8, 6, 5);
  TBattleUnit& below = at(9, 5, 6);
  TBattleUnit& away = at(10, 4, 5, false);  // not on the map: neither seen nor turned
  EXPECT_EQ(battle->ChooseFacing(hero), 0);
  EXPECT_EQ(below.Facing, 3);
  EXPECT_EQ(right.Facing, 1);
  EXPECT_EQ(away.Facing, 9);
  // An enemy with heroes on two sides turns only the first of its order (right, up, down,
  // left in battle 1).
  SetUp();
  TBattleUnit& enemy = at(8, 5, 5);
  TBattleUnit& up = at(1, 5, 4);
  TBattleUnit& left = at(2, 4, 5);
  EXPECT_EQ(battle->ChooseFacing(enemy), 3);
  EXPECT_EQ(up.Facing, 0);  // turned down, toward the enemy
  EXPECT_EQ(left.Facing, 9);
  // The fifth hero looks at the leader, whoever stands next to it.
  SetUp();
  at(0, 2, 2);
  TBattleUnit& fifth = at(4, 6, 2);
  at(8, 7, 2);
  EXPECT_EQ(battle->ChooseFacing(fifth), 1);
  EXPECT_EQ(unit(8).Facing, 9);
  // A free record faces down.
  TBattleUnit none;
  none.UnitId = -1;
  EXPECT_EQ(battle->ChooseFacing(none), 0);
}

TEST_F(Facing, ANearestOpponentIsDrawnAmongEquals) {
  TBattleUnit& hero = at(0, 5, 5);
  at(8, 8, 5);   // distance 3
  at(9, 5, 2);   // distance 3
  at(10, 6, 6, false);  // distance 2 but away
  at(11, 5, 11);  // distance 6
  for (const auto& [drawn, want] : {std::pair{0, 2}, {1, 3}}) {
    testkit::RandomRecorder r;
    r.script(2, {drawn});
    EXPECT_EQ(battle->ChooseFacing(hero), want);
    EXPECT_EQ(r.ranges, std::vector<int32_t>{2}) << "one draw among the two nearest";
  }
  // An enemy looks at the nearest hero the same way; once that one has left, at the next.
  TBattleUnit& enemy = at(12, 6, 8);
  TBattleUnit& near = at(2, 8, 8);
  EXPECT_EQ(battle->ChooseFacing(enemy), 2);
  near.Present = 0;
  EXPECT_EQ(battle->ChooseFacing(enemy), 3);  // hero 0, four cells away
}

TEST_F(Facing, WithNoEnemyNearAHeroLooksAtTheBossThenASpecialEnemyThenItsDefault) {
  TBattleUnit& hero = at(2, 1, 1);
  at(8, 10, 8);  // distance 16
  TBattleUnit& special = at(9, 10, 1, false);
  special.Kind = kKindEliteEnemy;
  TBattleUnit& boss = at(10, 1, 8, false);  // neither needs to be on the map
  boss.Kind = kKindBoss;
  EXPECT_EQ(battle->ChooseFacing(hero), 0);
  boss.Kind = kKindEnemy;
  EXPECT_EQ(battle->ChooseFacing(hero), 2);
  special.Kind = kKindEnemy;
  EXPECT_EQ(battle->ChooseFacing(hero), 1);  // battle 1's hero facing
  battle->BattleNo = 2;
  EXPECT_EQ(battle->ChooseFacing(hero), 3);
}

TEST_F(Facing, TheSideIsTheUnitIdsAndAbsentUnitsStillTurnTheirNeighbours) {
  // An ally in slot 7, and an enemy slot carrying a UnitId below 8, count to the heroes.
  for (int32_t slot : {7, 30}) {
    SetUp();
    TBattleUnit& u = at(slot, 5, 5, false);
    u.UnitId = 7;
    TBattleUnit& e = at(8, 5, 6);
    EXPECT_EQ(battle->ChooseFacing(u), 0) << slot;
    EXPECT_EQ(e.Facing, 3) << slot;
  }
}

TEST_F(Facing, AnAttackTurnsBothSidesAndACancelledOneLeavesNoOutcome) {
  battle->BattleNo = 8;
  TBattleUnit& a = at(0, 3, 3);
  TBattleUnit& d = at(8, 5, 4);
  d.HP = 77;
  // Battle 8 with fewer than 9 enemies: "bt700" runs and the attack is cancelled.
  view().LastDamage = 37;
  view().PoisonedNow = view().ParalysedNow = true;
  EXPECT_EQ(battle->Attack(0, 8, 0), 0);
  EXPECT_EQ(host.labels, std::vector<std::string>{"bt700"});
  EXPECT_EQ(a.Facing, 2);
  EXPECT_EQ(d.Facing, 1);
  EXPECT_EQ(view().LastDamage, -1);
  EXPECT_FALSE(view().PoisonedNow);
  EXPECT_FALSE(view().ParalysedNow);
  EXPECT_EQ(d.HP, 77);
  EXPECT_EQ(a.MP, 9);
  // Enough enemies: the attack engine settles it.
  for (int32_t s = 9; s < 17; ++s) at(s, 1 + s % 8, 8);
  host.labels.clear();
  battle->Attack(0, 8, 0);
  EXPECT_TRUE(host.labels.empty());
  EXPECT_GE(view().LastDamage, 0);
  EXPECT_EQ(a.MP, 9 - WeaponTable[0].MPCost);
  EXPECT_TRUE(testkit::GridViolations(*battle).empty());
}

}  // namespace
}  // namespace kiro::battletest
