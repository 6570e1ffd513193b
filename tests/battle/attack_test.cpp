/*
 * Runs single attacks through the view's RunAttack on the fixture's small map and checks the
 * damage, the units' fields and the returned level bits. The set-up order matters: place() writes
 * a stat row and refills HP and MP, the test then overwrites single fields, and only then does the
 * attack run. Its outcome is read from the units and from view fields such as LastDamage and Hit,
 * which the next attack overwrites. Units and view last for one test, so loops restore what a blow
 * uses up. Where chance decides, tests walk through fixed seeds and demand that the expected
 * outcomes really turned up.
 */
#include <climits>
#include <string>

#include "battle_fixture.h"

namespace kiro::battletest {
namespace {

// Weapons whose rolls are certain: Chance(99) always holds and they carry no poison; weapon 0's
// 2 % paralysis does not touch the damage.
constexpr int32_t kKick = 1;     // AP 100, MP cost 1, hit 99
constexpr int32_t kPunch = 0;    // AP 160, MP cost 2, hit 99
constexpr int32_t kBreaker = 6;  // AP 140, MP cost 2, hit 88: misses now and then
constexpr int32_t kBread = 5;    // AP 110, hit 90, paralysis 50

// Only 160 selects the punch; any other value falls to the kick with AP 100. A table row with,
// say, AP 140 would therefore run as AP 100 without a warning.
int32_t weaponOfAP(int32_t ap) { return ap == 160 ? kPunch : kKick; }

// Damage of the hero side. Attacker in slot 0 at (2, 2); the defender stands beside it (near) or
// two cells away (ranged).
struct HeroCase {
  const char* name;
  // Close stands before ranged here, while a stat row takes ranged first. The test swaps the two
  // when it builds the row.
  int32_t aLv, aClose, aRanged;
  int32_t dLv, dMaxHP, dDefence, dMP, dClass;
  int32_t ap;
  bool near;
  // One terrain byte per cell; setTerrain shifts it into the high byte of the 16-bit grid entry,
  // so 0x10 is stored as 0x1000.
  uint8_t attackerTerrain, defenderTerrain;
  int32_t battleNo;
  // The blow as computed, not the HP lost: the third row expects 113 against a defender with 100
  // HP.
  int32_t damage;
};

// Some rows are meant to be read in pairs. The second differs from the first only in the
// defender's MP, which lifts 28 to 34, and the two "ignores levels" rows swap levels 1 and 30 yet
// both expect 61. The last two rows pin the ends of the damage range, 1 and 999.
constexpr HeroCase kHeroCases[] = {
    {"near, even levels, open ground", 5, 23, 22, 5, 50, 16, 9, 8, 100, true, 0x0, 0x0, 1, 28},
    {"near, defender MP 0", 5, 23, 22, 5, 50, 16, 0, 8, 100, true, 0x0, 0x0, 1, 34},
    {"near, attacker 10 levels up", 15, 23, 22, 5, 100, 16, 9, 9, 100, true, 0x0, 0x0, 1, 113},
    {"near, attacker far below: floor 1", 1, 23, 22, 25, 150, 35, 9, 17, 100, true, 0x0, 0x0, 1, 1},
    {"near, attacker 5 below", 5, 23, 22, 10, 70, 20, 9, 9, 160, true, 0x0, 0x0, 1, 47},
    {"near, close below defence", 5, 23, 22, 5, 200, 50, 9, 32, 100, true, 0x0, 0x0, 1, 43},
    {"ranged ignores levels (1 vs 30)", 1, 23, 22, 30, 100, 20, 9, 8, 100, false, 0x0, 0x0, 1, 61},
    {"ranged ignores levels (30 vs 1)", 30, 23, 22, 1, 100, 20, 9, 8, 100, false, 0x0, 0x0, 1, 61},
    {"attacker forest, defender hill", 5, 23, 22, 5, 100, 16, 9, 8, 100, true, 0x10, 0x8, 1, 26},
    {"ranged from 0x20 onto 0x02", 5, 23, 22, 5, 100, 16, 9, 8, 100, false, 0x20, 0x2, 1, 60},
    {"two-bit terrain counts as 8", 5, 23, 22, 5, 100, 16, 9, 8, 100, true, 0x3, 0x3, 1, 42},
    {"terrain 0x40 and 0x80 count as 8", 5, 23, 22, 5, 100, 16, 9, 8, 100, true, 0x40, 0x80, 1, 42},
    {"strong enemy class", 10, 30, 25, 20, 350, 50, 11, 33, 160, true, 0x0, 0x0, 2, 78},
    {"boss class, battle 3", 10, 30, 25, 7, 200, 50, 12, 42, 160, true, 0x0, 0x0, 3, 124},
    {"boss class, battle 10", 10, 30, 25, 30, 700, 70, 9, 49, 160, true, 0x0, 0x0, 10, 8},
    {"damage floor 1", 1, 23, 22, 30, 1, 99, 9, 8, 100, true, 0x10, 0x8, 1, 1},
    {"damage cap 999", 31, 43, 30, 1, 100000, 1, 0, 8, 160, true, 0x20, 0x40, 1, 999},
};

TEST_F(BattleTest, HeroSideDamage) {
  for (const HeroCase& c : kHeroCases) {
    SCOPED_TRACE(c.name);
    battle->BattleNo = c.battleNo;
    // The whole row is written again for each case, because a blow that kills can also change the
    // attacker's level and stats. The order is level, max HP, ranged, close, defence, two values
    // the cases keep fixed, and EXP.
    TBattleUnit& a = place(0, 0, 2, 2, {c.aLv, 100, c.aRanged, c.aClose, 20, 12, 10, 0});
    // The attacker is at x = 2, so x = 3 is the neighbouring cell and x = 4 lies two cells away.
    // This distance alone must produce the Near value checked below.
    const int32_t dx = c.near ? 3 : 4;
    TBattleUnit& d = place(8, c.dClass, dx, 2, {c.dLv, c.dMaxHP, 10, 10, c.dDefence, 9, 10, 0});
    // Must follow place(), which sets MP to 9 and would hide the rows with MP 0.
    d.MP = c.dMP;
    // A barrier would take the blow in place of HP, and the HP check below would fail for the boss
    // classes.
    d.Barrier = 0;
    d.HP = c.dMaxHP;
    // Both cells are written even for terrain 0, since the map is shared by all rows and would
    // otherwise keep the terrain of an earlier one.
    setTerrain(2, 2, c.attackerTerrain);
    setTerrain(dx, 2, c.defenderTerrain);

    view().RunAttack(0, 8, weaponOfAP(c.ap), false, false);
    EXPECT_EQ(view().Near, c.near);
    EXPECT_TRUE(view().Hit);
    EXPECT_EQ(view().LastDamage, c.damage);
    // HP stops at 0: 100 - 113 gives 0, while 200 - 124 leaves 76.
    EXPECT_EQ(d.HP, std::max(0, c.dMaxHP - c.damage));
    EXPECT_EQ(a.HP, 100);
  }
}

// Damage of the enemy side: attacker in slot 8, hero 0 as the defender.
struct EnemyCase {
  const char* name;
  // As in HeroCase, close precedes ranged. The class belongs to the attacker here, because the
  // hero in slot 0 always has class 0.
  int32_t aLv, aClose, aRanged, aClass;
  int32_t dLv, dMaxHP, dDefence, dMP;
  int32_t ap;
  bool near;
  uint8_t attackerTerrain, defenderTerrain;
  bool easy;
  int32_t damage;
};

// The "easy battles" row repeats the first with only the flag changed, 12 to 9, and the "defender
// MP 0" row changes only MP, 12 to 14. No row brings the hero to 0 HP; that edge has its own test
// below.
constexpr EnemyCase kEnemyCases[] = {
    {"ordinary enemy, even", 5, 12, 12, 8, 5, 100, 25, 12, 100, true, 0x0, 0x0, false, 12},
    {"ordinary enemy, 15 levels up", 20, 25, 25, 11, 5, 100, 25, 12, 100, true, 0x0, 0x0, false, 21},
    {"ordinary enemy far below: floor 1", 1, 12, 12, 8, 20, 150, 40, 12, 100, true, 0x0, 0x0, false, 1},
    {"level difference -5 times 2 div 3", 5, 12, 12, 8, 10, 100, 25, 12, 160, true, 0x0, 0x0, false, 13},
    {"defender MP 0", 5, 12, 12, 8, 5, 100, 25, 0, 100, true, 0x0, 0x0, false, 14},
    {"close below defence", 5, 12, 12, 8, 5, 100, 30, 12, 100, true, 0x0, 0x0, false, 12},
    {"easy battles", 5, 12, 12, 8, 5, 100, 25, 12, 100, true, 0x0, 0x0, true, 9},
    {"boss attacker k 15", 20, 30, 30, 41, 10, 150, 25, 12, 160, true, 0x0, 0x0, false, 64},
    {"strong attacker k 15, ranged", 20, 30, 30, 33, 10, 150, 25, 12, 160, false, 0x0, 0x0, false, 67},
    {"ranged onto a hill", 20, 30, 20, 15, 10, 150, 25, 12, 160, false, 0x4, 0x8, false, 16},
    {"cap 999", 31, 99, 99, 49, 0, 100000, 1, 0, 160, true, 0x20, 0x40, false, 999},
};

TEST_F(BattleTest, EnemySideDamage) {
  for (const EnemyCase& c : kEnemyCases) {
    SCOPED_TRACE(c.name);
    // Set for every row, because the flag stays on the view and would carry over from the easy row
    // into the next ones.
    view().EasyBattles = c.easy;
    // EXP starts at 50 here and at 80 for the hero, so a gain on either side would show against a
    // value other than 0.
    TBattleUnit& a = place(8, c.aClass, 2, 2, {c.aLv, 100, c.aRanged, c.aClose, 20, 12, 10, 50});
    const int32_t dx = c.near ? 3 : 4;
    TBattleUnit& d = place(0, 0, dx, 2, {c.dLv, c.dMaxHP, 20, 20, c.dDefence, 12, 10, 80});
    d.MP = c.dMP;
    setTerrain(2, 2, c.attackerTerrain);
    setTerrain(dx, 2, c.defenderTerrain);

    // The result is a bit mask of heroes whose level changed, so an enemy's attack must give 0.
    EXPECT_EQ(view().RunAttack(8, 0, weaponOfAP(c.ap), false, false), 0);
    EXPECT_EQ(view().LastDamage, c.damage);
    EXPECT_EQ(d.HP, std::max(0, c.dMaxHP - c.damage));
    EXPECT_EQ(a.EXP, 50);  // enemies gain nothing
    EXPECT_EQ(d.EXP, 80);
  }
}

TEST_F(BattleTest, EnemyBlowTakesHeroDownToZeroNotBelow) {
  place(8, 49, 2, 2, {30, 700, 45, 45, 70, 9, 35, 2});
  TBattleUnit& hero = place(0, 0, 3, 2, {1, 100, 22, 23, 25, 12, 10, 80});
  // Set after place(), which has just filled HP to 100.
  hero.HP = 3;
  view().RunAttack(8, 0, kPunch, false, false);
  // LastDamage keeps the full blow even though only 3 HP were there to lose; without this check
  // the 0 below could come from a blow of exactly 3.
  EXPECT_GT(view().LastDamage, 3);
  EXPECT_EQ(hero.HP, 0);
}

TEST_F(BattleTest, BarrierTakesTheWholeBlow) {
  // Battle number, stats and MP repeat the "boss class, battle 3" row, and the 124 expected below
  // holds only while they agree with it.
  battle->BattleNo = 3;
  place(0, 0, 2, 2, {10, 100, 25, 30, 20, 12, 10, 0});
  TBattleUnit& boss = place(8, 42, 3, 2, {7, 200, 20, 25, 50, 12, 19, 100});
  boss.MP = 12;
  boss.Barrier = 30;
  // With a single HP left, any damage leaking past the barrier would fell the boss and also show
  // up as experience.
  boss.HP = 1;
  // The damage of this attack is 124 ("boss class, battle 3"), far more than the barrier.
  EXPECT_EQ(view().RunAttack(0, 8, kPunch, false, false), 0);
  EXPECT_EQ(view().LastDamage, 124);
  // 124 against a barrier of 30 leaves 94 over, and that rest is lost instead of passing on to HP.
  EXPECT_EQ(boss.Barrier, 0);
  EXPECT_EQ(boss.HP, 1);
  EXPECT_EQ(unit(0).EXP, 0);

  boss.Barrier = 200;
  // An attack also lowers the defender's MP by one, so it is put back to keep the blow at 124.
  boss.MP = 12;
  view().RunAttack(0, 8, kPunch, false, false);
  // 200 - 124 = 76: a barrier larger than the blow loses just the damage.
  EXPECT_EQ(boss.Barrier, 76);
  EXPECT_EQ(boss.HP, 1);

  // Once the barrier is gone the blow reaches HP and fells the boss.
  boss.Barrier = 0;
  boss.MP = 12;
  view().RunAttack(0, 8, kPunch, false, false);
  EXPECT_EQ(boss.HP, 0);
  // The hero started at 0 and receives the 100 EXP given in the boss's stat row.
  EXPECT_EQ(unit(0).EXP, 100);
}

TEST_F(BattleTest, KillGivesExperienceAndLevels) {
  // Hero 0 at level 1 with 150 EXP fells an enemy worth 20: 170 EXP is level 2.
  TBattleUnit& hero = place(0, 0, 2, 2, HeroLevelTable[0][1]);
  hero.EXP = 150;
  hero.HP = 77;
  hero.MP = 12;
  TBattleUnit& foe = place(8, 8, 3, 2, CharaTable[8].Stats);
  foe.HP = 1;
  // Bit n stands for the hero in slot n, so 1 means that hero 0 changed level.
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 1);
  EXPECT_EQ(foe.HP, 0);
  EXPECT_EQ(hero.EXP, 170);
  TStatRow expected = HeroLevelTable[0][2];
  expected.EXP = 170;  // the row's EXP column is not taken
  EXPECT_EQ(hero.Stats(), expected);
  EXPECT_EQ(hero.HP, 77);  // HP and MP stay; the MP cost is paid as usual
  EXPECT_EQ(hero.MP, 11);

  // A kill that does not cross a level sets no bit.
  foe.HP = 1;
  // The foe's own EXP field is the reward. 170 + 5 = 175, and 175 div 80 is still 2, so no level
  // changes.
  foe.EXP = 5;
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 0);
  EXPECT_EQ(hero.EXP, 175);
  EXPECT_EQ(hero.Lv, 2);

  // No kill, no experience.
  foe.HP = 500;
  // 500 HP outlasts the kick, so neither the reward nor the level check comes into play.
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 0);
  EXPECT_EQ(hero.EXP, 175);
}

TEST_F(BattleTest, LevelFollowsExperienceEvenDownward) {
  // A hero whose EXP div 80 is below its level takes the lower row.
  TBattleUnit& hero = place(3, 3, 2, 2, HeroLevelTable[3][5]);
  hero.EXP = 100;
  TBattleUnit& foe = place(8, 8, 3, 2, CharaTable[8].Stats);
  foe.HP = 1;
  // With a reward of 0 the kill still triggers the level check: 100 div 80 = 1 replaces level 5.
  foe.EXP = 0;
  // The bit reports any change of level, a drop as well as a rise; slot 3 gives 1 << 3 = 8.
  EXPECT_EQ(view().RunAttack(3, 8, kKick, false, false), 1 << 3);
  EXPECT_EQ(hero.Lv, 1);
  EXPECT_EQ(hero.MaxHP, HeroLevelTable[3][1].MaxHP);
  EXPECT_EQ(hero.EXP, 100);
}

TEST_F(BattleTest, LevelCapAndExperienceOverflow) {
  // Level 31 never changes, whatever the experience says.
  TBattleUnit& hero = place(0, 0, 2, 2, HeroLevelTable[0][31]);
  hero.EXP = 0;
  TBattleUnit& foe = place(8, 8, 3, 2, CharaTable[8].Stats);
  foe.HP = 1;
  // 0 + 20 EXP would mean level 0, but a hero at 31 is left alone and no bit is set. The
  // experience itself is still added.
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 0);
  EXPECT_EQ(hero.Lv, 31);
  EXPECT_EQ(hero.EXP, 20);

  // Experience saturates; the level it gives is capped at 31.
  hero.SetStats(HeroLevelTable[0][30]);
  // Only 5 below the limit, so adding the foe's INT_MAX would overflow a 32-bit sum. The level
  // starts at 30 so that reaching the cap counts as a change.
  hero.EXP = INT_MAX - 5;
  // The foe fell to the previous blow and needs HP again for this one to count as a kill.
  foe.HP = 1;
  foe.EXP = INT_MAX;
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 1);
  EXPECT_EQ(hero.EXP, INT_MAX);
  EXPECT_EQ(hero.Lv, 31);

  // Negative experience (a save can hold anything) counts as level 0.
  hero.SetStats(HeroLevelTable[0][4]);
  hero.EXP = -1000;
  foe.HP = 1;
  foe.EXP = 0;
  EXPECT_EQ(view().RunAttack(0, 8, kKick, false, false), 1);
  EXPECT_EQ(hero.Lv, 0);
}

TEST_F(BattleTest, BossKillRewardsTheAttackerAndEveryPresentHero) {
  battle->BattleNo = 1;
  place(0, 0, 1, 1, HeroLevelTable[0][1]);  // 80 EXP, present
  place(1, 1, 1, 2, HeroLevelTable[1][0]);  // 0 EXP, present
  TBattleUnit& attacker = place(2, 2, 2, 2, HeroLevelTable[2][2]);
  // Cleared after place(), which marks each unit it places as present.
  attacker.Present = 0;  // the attacker counts whether present or not
  place(3, 3, 1, 3, HeroLevelTable[3][1]).Present = 0;
  place(4, 4, 1, 4, HeroLevelTable[4][28]).Present = 0;
  TBattleUnit& boss = place(8, 41, 3, 2, CharaTable[41].Stats);
  boss.HP = 1;
  // A barrier would swallow the blow and the boss would survive with its 1 HP.
  boss.Barrier = 0;

  // Slots 0, 1 and 2 gain 100 each: 180, 100 and 260 EXP, which div 80 gives levels 2, 1 and 3.
  // All three changed, hence three bits. Slots 3 and 4 are absent and did not strike, so they keep
  // their EXP and level.
  EXPECT_EQ(view().RunAttack(2, 8, kKick, false, false), 0b111);
  EXPECT_EQ(boss.HP, 0);
  EXPECT_EQ(unit(0).EXP, 180);
  EXPECT_EQ(unit(0).Lv, 2);
  EXPECT_EQ(unit(1).EXP, 100);
  EXPECT_EQ(unit(1).Lv, 1);
  EXPECT_EQ(unit(2).EXP, 260);
  EXPECT_EQ(unit(2).Lv, 3);
  EXPECT_EQ(unit(3).EXP, 80);
  EXPECT_EQ(unit(3).Lv, 1);
  EXPECT_EQ(unit(4).EXP, 2240);
  EXPECT_EQ(unit(4).Lv, 28);
}

TEST_F(BattleTest, AllyKillGainsExperienceButNoLevel) {
  TBattleUnit& ally = place(6, 6, 2, 2, {5, 100, 22, 23, 25, 12, 10, 0});
  TBattleUnit& foe = place(8, 8, 3, 2, CharaTable[8].Stats);
  foe.HP = 1;
  EXPECT_EQ(view().RunAttack(6, 8, kKick, false, false), 0);
  EXPECT_EQ(ally.EXP, 20);
  // By the hero rule 20 EXP would mean level 0; an ally keeps the level it was placed with.
  EXPECT_EQ(ally.Lv, 5);
  EXPECT_FALSE(view().CheckLevelUp(6));
  EXPECT_FALSE(view().CheckLevelUp(-1));
  // Together with -1 this covers indexes with no hero behind them: they must answer false.
  EXPECT_FALSE(view().CheckLevelUp(127));
}

TEST_F(BattleTest, MissCostsMPAndDoesNothingElse) {
  TBattleUnit& a = place(0, 0, 2, 2, {5, 100, 22, 23, 25, 12, 10, 0});
  TBattleUnit& d = place(8, 8, 3, 2, CharaTable[8].Stats);
  bool missed = false;
  // Chance(0) holds once in a hundred and Chance(99) always, so hit 88 misses about 11 times in a
  // hundred. 500 seeds are ample, and the loop stops at the first miss.
  for (uint64_t seed = 0; seed < 500 && !missed; ++seed) {
    RandomSeed(seed);
    // Restored for each seed, because the hits before the first miss have already cost MP and HP.
    a.MP = 12;
    d.MP = 9;
    d.HP = 50;
    view().RunAttack(0, 8, kBreaker, false, false);
    if (view().Hit) continue;
    missed = true;
    EXPECT_EQ(view().LastDamage, 0);
    EXPECT_EQ(d.HP, 50);
    EXPECT_EQ(d.Poison, 0);
    EXPECT_EQ(d.Paralysed, 0);
    EXPECT_FALSE(view().PoisonedNow);
    EXPECT_FALSE(view().ParalysedNow);
    EXPECT_EQ(a.MP, 12 - WeaponTable[kBreaker].MPCost);
    // The defender pays its one MP on a miss too, 9 to 8.
    EXPECT_EQ(d.MP, 8);
  }
  // Without this the test would pass with none of its checks run if no seed gave a miss.
  EXPECT_TRUE(missed);
}

TEST_F(BattleTest, ZeroHitPercentStillHitsNowAndThen) {
  // No test that the percentage is above 0: the roll of Chance(0) holds one time in a hundred.
  place(0, 0, 2, 2, {5, 100, 22, 23, 25, 12, 10, 0});
  TBattleUnit& d = place(8, 8, 3, 2, CharaTable[8].Stats);
  constexpr int32_t kRecharge = 10;  // hit 0
  // Stops the test if the weapon table changes, since the counts below mean something only for a
  // hit value of 0.
  ASSERT_EQ(WeaponTable[kRecharge].HitPercent, 0);
  int hits = 0;
  for (uint64_t seed = 0; seed < 1000; ++seed) {
    RandomSeed(seed);
    d.HP = 50;
    view().RunAttack(0, 8, kRecharge, false, false);
    if (view().Hit) {
      ++hits;
      EXPECT_GE(view().LastDamage, 1);  // AP 0 still deals the minimum
    }
  }
  // About 10 hits in 1000 are expected; the bounds are wide enough to accept normal scatter but
  // not a roll that never or often holds.
  EXPECT_GT(hits, 0);
  EXPECT_LT(hits, 50);
}

TEST_F(BattleTest, MPStaysWithinRange) {
  TBattleUnit& a = place(0, 0, 2, 2, {5, 100, 22, 23, 25, 12, 10, 0});
  TBattleUnit& d = place(8, 8, 3, 2, CharaTable[8].Stats);
  // Five punches of at most 999 take 4995, so the defender survives them all and no kill disturbs
  // the hero's row.
  d.HP = 5000;
  d.MaxHP = 5000;
  struct Case {
    // The attacker pays 2 and the defender 1, then both are held within 0..99: 1 - 2 gives 0 and
    // 150 - 2 = 148 gives 99. INT_MIN - 2 does not fit in 32 bits, so the last case also covers
    // overflow.
    int32_t attackerMP, defenderMP, attackerAfter, defenderAfter;
  };
  // Weapon 0 costs 2.
  for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 1, 0, 0}, Case{150, 500, 99, 99}, Case{-7, -3, 0, 0},
                        Case{INT_MIN, INT_MAX, 0, 99}}) {
    a.MP = c.attackerMP;
    d.MP = c.defenderMP;
    view().RunAttack(0, 8, kPunch, false, false);
    EXPECT_EQ(a.MP, c.attackerAfter) << c.attackerMP;
    EXPECT_EQ(d.MP, c.defenderAfter) << c.defenderMP;
  }
}

TEST_F(BattleTest, PoisonRaisesByAttackerLevelUpToTheCap) {
  constexpr int32_t kPoisonWeapon = 137;
  const TWeapon& w = WeaponTable[kPoisonWeapon];
  // The chance must lie strictly between never and always, or one of the two outcomes sought below
  // could not appear.
  ASSERT_GT(w.PoisonPercent, 0);
  ASSERT_LT(w.PoisonPercent, 99);
  place(8, 32, 2, 2, CharaTable[32].Stats).Lv = 9;  // + 9 div 3 + 5 = 8
  TBattleUnit& hero = place(0, 0, 3, 2, HeroLevelTable[0][1]);
  hero.MaxHP = hero.HP = 100000;
  struct Case {
    // Poison raised by 8 stops at 49: 0 gives 8, while 45 would give 53 and ends at 49. At 49
    // nothing is added, so newly is 0 there; it is compared with a bool flag.
    int32_t before, poisoned, newly;
  };
  for (const Case& c : {Case{0, 8, true}, Case{45, 49, true}, Case{49, 49, false}}) {
    SCOPED_TRACE(c.before);
    bool sawPoison = false, sawClean = false;
    for (uint64_t seed = 0; seed < 300; ++seed) {
      RandomSeed(seed);
      hero.Poison = c.before;
      view().RunAttack(8, 0, kPoisonWeapon, false, false);
      // Either sign is enough to enter the branch, so a flag without a change of value, or a
      // change without the flag, fails the checks inside.
      if (hero.Poison != c.before || view().PoisonedNow) {
        EXPECT_TRUE(view().Hit);
        EXPECT_EQ(hero.Poison, c.poisoned);
        EXPECT_EQ(view().PoisonedNow, c.newly);
        sawPoison = true;
      } else {
        sawClean = true;
      }
    }
    // From 49 on the branch above must never be taken, whatever the seed.
    EXPECT_EQ(sawPoison, c.before < 49);
    EXPECT_TRUE(sawClean);
  }
}

TEST_F(BattleTest, ParalysisOnlyOnAHit) {
  place(0, 0, 2, 2, {5, 100, 22, 23, 25, 12, 10, 0});
  // x = 4 is two cells from the attacker, so these are ranged attacks.
  TBattleUnit& d = place(8, 8, 4, 2, CharaTable[8].Stats);
  d.MaxHP = 100000;
  bool sawPara = false, sawHitWithout = false, sawMiss = false;
  for (uint64_t seed = 0; seed < 300; ++seed) {
    RandomSeed(seed);
    // Cleared for each seed; paralysis left from an earlier hit would break the comparison with
    // ParalysedNow.
    d.Paralysed = 0;
    d.HP = 100000;
    view().RunAttack(0, 8, kBread, false, false);
    EXPECT_EQ(view().ParalysedNow, d.Paralysed != 0);
    if (!view().Hit) {
      sawMiss = true;
      EXPECT_EQ(d.Paralysed, 0);
    } else if (view().ParalysedNow) {
      sawPara = true;
    } else {
      sawHitWithout = true;
    }
  }
  // All three outcomes must occur among the 300 seeds, otherwise one of the branches above was
  // never checked.
  EXPECT_TRUE(sawPara);
  EXPECT_TRUE(sawHitWithout);
  EXPECT_TRUE(sawMiss);
}

TEST_F(BattleTest, BossFinisherChangesNothing) {
  place(0, 0, 2, 2, HeroLevelTable[0][1]);
  TBattleUnit& boss = place(8, 41, 5, 5, CharaTable[41].Stats);
  boss.HP = 0;
  // Packed copies let the loop compare whole units, so a change in any packed field is noticed,
  // not just in HP or EXP.
  const auto heroBefore = Bytes(unit(0));
  const auto bossBefore = Bytes(boss);
  for (uint64_t seed = 0; seed < 20; ++seed) {
    RandomSeed(seed);
    EXPECT_EQ(view().RunAttack(0, 8, kBossFinisher, false, true), 0);
    EXPECT_TRUE(view().Hit);
    // -1 marks an attack that settled no damage, as distinct from the 0 of a miss. The hit itself
    // still counts, since the last argument forces it.
    EXPECT_EQ(view().LastDamage, -1);
    EXPECT_FALSE(view().PoisonedNow);
    EXPECT_FALSE(view().ParalysedNow);
    EXPECT_EQ(Bytes(unit(0)), heroBefore);
    EXPECT_EQ(Bytes(boss), bossBefore);
  }
}

TEST_F(BattleTest, ForcedHitRollsCriticalAndTheHeroSideAddsItsBonus) {
  // A forced hit may be critical (8 %); the hero side then adds 10 + the battle number.
  battle->BattleNo = 1;
  TBattleUnit& a = place(0, 0, 2, 2, {5, 100, 22, 23, 20, 12, 10, 0});
  TBattleUnit& d = place(8, 8, 3, 2, {5, 50, 10, 10, 16, 9, 10, 0});
  bool sawCritical = false, sawPlain = false;
  for (uint64_t seed = 0; seed < 300; ++seed) {
    RandomSeed(seed);
    // Cleared first, so that a critical seen after the attack comes from this seed and not from an
    // earlier one.
    view().Critical = false;
    a.MP = 12;
    d.MP = 9;
    // Even a critical blow of 39 leaves the defender alive at 50 HP, so the hero's stats stay the
    // same for all seeds.
    d.HP = 50;
    view().RunAttack(0, 8, kKick, false, true);
    EXPECT_TRUE(view().Hit);
    // The stats that matter are those of the first hero case, hence 28. In battle 1 the bonus is
    // 10 + 1 = 11, which makes 39.
    EXPECT_EQ(view().LastDamage, view().Critical ? 28 + 11 : 28);
    (view().Critical ? sawCritical : sawPlain) = true;
  }
  EXPECT_TRUE(sawCritical);
  EXPECT_TRUE(sawPlain);
}

// HeroSideDamage and EnemySideDamage never set this flag, so their plain damage numbers count on a
// new view starting without it.
TEST_F(BattleTest, CriticalStartsFalse) { EXPECT_FALSE(view().Critical); }

TEST_F(BattleTest, IndexesOutsideTheTablesSettleNothing) {
  place(0, 0, 2, 2, HeroLevelTable[0][1]);
  place(8, 8, 3, 2, CharaTable[8].Stats);
  const auto heroBefore = Bytes(unit(0));
  const auto foeBefore = Bytes(unit(8));
  struct Case {
    // One index is wrong at a time while the other two stay valid, so each case shows that its own
    // index is checked before anything is written.
    int32_t attacker, defender, weapon;
  };
  for (const Case& c : {Case{-1, 8, kKick}, Case{0, 128, kKick}, Case{255, 8, kKick}, Case{0, INT_MIN, kKick},
                        Case{0, 8, -1}, Case{0, 8, 227}, Case{0, 8, 255}, Case{0, 8, INT_MAX}}) {
    SCOPED_TRACE(std::to_string(c.attacker) + " " + std::to_string(c.defender) + " " + std::to_string(c.weapon));
    EXPECT_EQ(view().RunAttack(c.attacker, c.defender, c.weapon, false, false), 0);
    EXPECT_EQ(view().LastDamage, -1);
    EXPECT_EQ(Bytes(unit(0)), heroBefore);
    EXPECT_EQ(Bytes(unit(8)), foeBefore);
  }
}

TEST_F(BattleTest, UnitsOffTheGridAndOddClasses) {
  // Cells outside the grid read as open ground: the first hero case again.
  place(0, 0, -5, 1000, {5, 100, 22, 23, 20, 12, 10, 0});
  TBattleUnit& d = place(8, 8, -4, 1000, {5, 50, 10, 10, 16, 9, 10, 0});
  view().RunAttack(0, 8, kKick, false, false);
  // Nearness comes from the difference of the positions, -5 against -4 in the same row, and needs
  // no valid cell.
  EXPECT_TRUE(view().Near);
  EXPECT_EQ(view().LastDamage, 28);

  // A defender without a class (a free slot from a save) takes the boss rules: barrier first.
  d.ClassId = -1;
  // The barrier is smaller than the blow: it drops to 0, the rest is lost and HP stays at 50.
  d.Barrier = 5;
  d.HP = 50;
  view().RunAttack(0, 8, kKick, false, false);
  EXPECT_EQ(d.Barrier, 0);
  EXPECT_EQ(d.HP, 50);

  // A defender already at 0 HP stays at 0.
  d.ClassId = 8;
  d.HP = 0;
  view().RunAttack(0, 8, kKick, false, false);
  EXPECT_EQ(d.HP, 0);
  // The damage is computed and reported as usual even when there is no HP left to take.
  EXPECT_GE(view().LastDamage, 1);
}

TEST_F(BattleTest, ExtremeStatsStayInRange) {
  // Values a save file can hold: every product runs in 64 bits and saturates, damage stays
  // 1..999 and HP at 0 or more (the sanitizer build checks that nothing overflows).
  struct Side {
    int32_t lv, hp, ranged, close, defence, mp;
  };
  // Every entry meets every other and itself: 25 pairs, times 2 attacking sides, 2 distances and 4
  // classes, make 400 attacks.
  const Side sides[] = {
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
      {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {0, 0, 0, 0, 0, 0},
      {INT_MAX, INT_MAX, 0, INT_MAX, 0, INT_MAX},
      {-1, 1, -1, -1, -1, 0},
  };
  for (int32_t attacker : {0, 8}) {
    // Both directions are run, because heroes and enemies use different damage rules.
    const int32_t defender = attacker == 0 ? 8 : 0;
    for (const Side& s : sides) {
      for (const Side& t : sides) {
        for (int32_t dist : {1, 3}) {
          for (int32_t cls : {8, 33, 45, -1}) {
            // The varying class goes to the enemy, whether it attacks or defends; the hero keeps
            // class 0.
            TBattleUnit& a = place(attacker, attacker == 0 ? 0 : cls, 2, 2,
                                   {s.lv, s.hp, s.ranged, s.close, s.defence, 12, 10, INT_MAX});
            a.MP = s.mp;
            TBattleUnit& d = place(defender, attacker == 0 ? cls : 0, 2 + dist, 2,
                                   {t.lv, t.hp, t.ranged, t.close, t.defence, 12, 10, INT_MAX});
            d.MP = t.mp;
            d.HP = t.hp;
            // Keeps the blow on HP for the boss classes and for class -1, so that the HP check
            // below sees it.
            d.Barrier = 0;
            d.Poison = 40;
            // Ties the critical flag to the distance: near attacks run without it, ranged ones
            // with it.
            view().Critical = (dist == 3);
            view().RunAttack(attacker, defender, kPunch, false, false);
            EXPECT_GE(view().LastDamage, 1);
            EXPECT_LE(view().LastDamage, 999);
            // Holds even where the defender starts at INT_MIN HP, so the result is raised to 0 and
            // not merely reduced with care.
            EXPECT_GE(d.HP, 0);
            EXPECT_GE(d.MP, 0);
            EXPECT_LE(d.MP, 99);
            EXPECT_LE(d.Poison, 49);
          }
        }
      }
    }
  }
  view().Critical = false;
}

}  // namespace
}  // namespace kiro::battletest
