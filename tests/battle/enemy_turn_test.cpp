// The enemy AI: the destination by score, the drawn attack, and whole turns: self-heal, attack
// before or after the move, the AI types that hold their place, the victim's explosion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "movement_fixture.h"
#include "presentation/N2rGraphicUtil.h"
#include "testkit/RandomTap.h"
#include "testkit/ZqcWriter.h"
#include "testkit/battle/BattleRunner.h"

namespace kiro::battletest {
namespace {

// Plays enemy turns on a small battle with scripted random draws, and checks both the outcome and
// the draws made. The fixture paints the sprite sheet and digit strip so that a pixel tells what
// was drawn there. Tests place units with stand, script a RandomRecorder, then call
// PickAIDestination, PickRandomAttack or a whole RunEnemyTurn. Draws are told apart by their
// range: 100 for a chance, 9 for a weapon slot, 6 for a target, 3 for the search of the map. The
// tables of whole turns call SetUp again per case, because a turn changes units, uses and grids.
constexpr TColor kKey = 0xFF00FF;
// Red grows with the column and green with the row, so no two cells of the sheet match: column 3,
// row 1 gives red 0xB0, green 0x58 and blue 0xC0, that is 0xC058B0.
TColor SheetColour(int32_t c, int32_t r) { return static_cast<TColor>((0x20 + 0x30 * c) | (0x28 + 0x30 * r) << 8 | 0xC0 << 16); }

// A digit strip of 14 glyphs of 5 x 7, each one opaque pixel in a place of its own.
std::unique_ptr<TBitmapX> DigitStrip() {
  testkit::ZqcImage im;
  im.width = 14 * 5;
  im.height = 7;
  for (int32_t y = 0; y < im.height; ++y) {
    for (int32_t x = 0; x < im.width; ++x) {
      const int32_t k = x / 5;
      im.bgr.insert(im.bgr.end(), {0xFF, 0xFF, 0xFF});
      // Glyph k has its pixel at column k % 5, row k / 5, so glyph 7 has it at (2, 1); a wrong or
      // shifted digit changes the picture.
      im.alpha.push_back(x % 5 == k % 5 && y == k / 5 ? 255 : 0);
    }
  }
  const std::vector<uint8_t> bytes = testkit::WriteZqc(im);
  auto b = TBitmapX::Create();
  b->LoadZqcFromMemory(bytes.data(), bytes.size());
  return b;
}

class EnemyTurn : public Movement {
 protected:
  void SetUp() override {
    Movement::SetUp();
    battle->BattleNo = 3;  // only an intro among its stage events
    battle->Tick = 5;
    battle->MapView = TBitmapX::CreateSize(TKirobanto::kMapViewWidth, TKirobanto::kMapViewHeight, 0);
    battle->MapPicture = TBitmapX::CreateSize(kMapW * kCellSize, kMapH * kCellSize, 0x203020);
    battle->Shadow.reset();
    battle->Num911Alpha = DigitStrip();
    auto sheet = TBitmapX::CreateSize(4 * 48, 4 * 64, kKey);
    // The four leftmost columns of each sheet cell keep the key colour, so a sample for the
    // sprite's colour has to lie at column 4 or beyond.
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t r = 0; r < 4; ++r) sheet->FillRect(RectLTWH(c * 48 + 4, r * 64, 44, 64), SheetColour(c, r));
    battle->SpriteCache[0].Class = 0;
    battle->SpriteCache[0].Sheet = std::move(sheet);
    host.screen->FillRect(host.screen->BoundsRect(), 0);
    // The backend hook stays in place for the whole test and forwards to onPresent, which a test
    // can set and clear freely.
    h.backend().onPresent = [this](const PixelView&) {
      if (onPresent) onPresent();
    };
  }
  void TearDown() override {
    // The hook captures the fixture, so it is removed before the rest is torn down.
    h.backend().onPresent = nullptr;
    Movement::TearDown();
  }
  // A unit of a class with its stats, weapons of battle 3 and heal item, on a cell.
  TBattleUnit& stand(int32_t slot, int32_t classId, int32_t x, int32_t y) {
    const TCharaTable& c = CharaTable[static_cast<size_t>(classId)];
    // Heroes share one fixed row with 100 HP, so damage is easy to state; enemies take their
    // class's own stats.
    TBattleUnit& u = place(slot, classId, x, y, slot < kHeroCount ? TStatRow{5, 100, 20, 20, 20, 9, 10, 0} : c.Stats);
    u.MP = u.MaxMP;
    u.SpriteSlot = 0;
    for (size_t s = 0; s < kWeaponSlots; ++s) {
      // Index 2 is battle 3, whatever BattleNo a test sets later.
      const uint8_t w = c.Weapons[2][s];
      u.Uses[s] = w == kNoWeapon ? kNoUses : WeaponTable[w].UsesPerBattle;
    }
    u.HealUses = c.HealItem == kNoWeapon ? kNoUses : WeaponTable[c.HealItem].UsesPerBattle;
    // The grid must agree with the unit's own X and Y; GridViolations checks this after the turns.
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }
  std::function<void()> onPresent;
};

TEST_F(EnemyTurn, TheDestinationIsTheFirstCellOfTheHighestScoreFromEitherSide) {
  stand(8, 8, 5, 5);
  battle->ScoreGrid.Resize(kMapW + 2, kMapH + 2, 9999);
  battle->ScoreGrid.Set(1, 1, 27);  // above the scale: never a destination
  battle->ScoreGrid.Set(2, 3, 26);
  battle->ScoreGrid.Set(7, 3, 26);
  // Placed further right but one row lower than (7, 3). A search from the right still has to give
  // (7, 3), so rows go from the top and only the direction along a row is drawn.
  battle->ScoreGrid.Set(9, 4, 26);
  battle->ScoreGrid.Set(4, 2, 25);
  struct Case {
    int32_t drawn;  // the Chance(50) draw: 0..50 from the left
    TPoint want;
  } const cases[] = {{0, {2, 3}}, {50, {2, 3}}, {51, {7, 3}}, {99, {7, 3}}};
  for (const Case& c : cases) {
    testkit::RandomRecorder r;
    r.script(100, {c.drawn});
    int32_t x = 0, y = 0;
    EXPECT_TRUE(battle->PickAIDestination(8, x, y));
    EXPECT_EQ((TPoint{x, y}.X), c.want.X) << c.drawn;
    EXPECT_EQ(y, c.want.Y) << c.drawn;
    EXPECT_EQ(r.ranges, std::vector<int32_t>{100});
  }
  // Nothing on the scale: the unit's own cell.
  battle->ScoreGrid.Fill(-100);
  // A score of 0 is not on the scale either: the result is false and the unit's own cell.
  battle->ScoreGrid.Set(3, 3, 0);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(battle->PickAIDestination(8, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

TEST_F(EnemyTurn, AnAttackIsDrawnFromTheUsableSlotsAndTheFirstSixTargets) {
  TReachBlock& r = battle->AttackReach;
  TKirobanto::ClearTargetLists(r.SlotUsable, r.Targets);
  int32_t t = 0;
  {
    // No usable slot: 1001 draws, then no attack.
    testkit::RandomRecorder draws;
    EXPECT_EQ(battle->PickRandomAttack(t), -1);
    EXPECT_EQ(draws.count(9), 1001);
    EXPECT_EQ(draws.total(), 1001);
  }
  r.SlotUsable[4] = 1;
  r.Targets[4][6] = 3;  // beyond the six that can be drawn
  {
    testkit::RandomRecorder draws;
    // Slots 0 and 8 are not usable and are drawn again; 4 is accepted. From then on only the
    // target is redrawn, which is why 9 is counted 3 times and 6 runs to the limit of 1001.
    draws.script(9, {0, 8, 4});
    EXPECT_EQ(battle->PickRandomAttack(t), -1);
    EXPECT_EQ(draws.count(9), 3);
    EXPECT_EQ(draws.count(6), 1001);
  }
  r.Targets[4][2] = 1;
  {
    testkit::RandomRecorder draws;
    draws.script(9, {4});
    // Entries 5 and 0 are empty, entry 2 holds unit 1. The result is the unit stored there, not
    // the index, and gaps in the list are allowed.
    draws.script(6, {5, 0, 2});
    EXPECT_EQ(battle->PickRandomAttack(t), 4);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(draws.ranges, (std::vector<int32_t>{9, 6, 6, 6}));
  }
}

struct HealCase {
  const char* name;
  bool boss, easy;
  int32_t hp;         // of MaxHP 90
  int32_t healUses;
  int32_t drawn;      // the Chance draw, -1 when none is made
  int32_t hpAfter;
};

// The limits are strict and the chances inclusive: with MaxHP 90 a plain enemy tries at 29 but not
// at 30, and a draw of 30 passes a chance of 30. The heal stops at MaxHP, so the boss goes from 44
// + 80 to 90.
TEST_F(EnemyTurn, SelfHealTakesItsChanceBelowItsShareOfHP) {
  const HealCase cases[] = {
      {"an enemy below a third heals at 30", false, false, 29, 5, 30, 79},
      {"an enemy misses at 31", false, false, 29, 5, 31, 29},
      {"an enemy at a third does not try", false, false, 30, 5, -1, 30},
      {"easy battles heal at 25", false, true, 29, 5, 25, 79},
      {"easy battles miss at 26", false, true, 29, 5, 26, 29},
      {"the boss below half heals 80 at 40", true, false, 44, 5, 40, 90},
      {"the boss misses at 41", true, false, 44, 5, 41, 44},
      {"the boss at half does not try", true, false, 45, 5, -1, 45},
      {"no uses left", false, false, 10, 0, -1, 10},
      {"no heal item: uses without end", false, false, 10, kNoUses, 0, 60},
  };
  for (const HealCase& c : cases) {
    SetUp();
    battle->EasyBattles = c.easy;
    stand(0, 0, 1, 1);
    TBattleUnit& e = stand(8, 8, 8, 7);
    e.MaxHP = 90;
    e.HP = c.hp;
    e.HealUses = c.healUses;
    e.AIType = 11;  // holds its place: the turn is the heal alone
    if (c.boss) battle->Boss = 8;
    // Two digits of 5 x 7, starting 14 rows above the top of cell (8, 7) with the view unscrolled:
    // (354, 274).
    const TRect number = RectLTWH((8 - 1) * 48 + 18, (7 - 1) * 48 - 14, 10, 7);
    std::unique_ptr<TBitmapX> shown;
    onPresent = [&] {
      // Keeps the first presented frame; later ones may no longer show the number.
      if (!shown) shown = host.screen->CopyRegion(number);
    };
    testkit::RandomRecorder draws;
    if (c.drawn >= 0) draws.script(100, {c.drawn});
    const uint64_t start = h.now();
    battle->RunEnemyTurn(8);
    EXPECT_EQ(e.HP, c.hpAfter) << c.name;
    const bool healed = c.hpAfter != c.hp;
    EXPECT_EQ(e.HealUses, healed ? std::max(0, c.healUses - 1) : c.healUses) << c.name;
    // A destination would cost a Chance(50) from the same range, so this also shows that an enemy
    // holding its place draws none.
    EXPECT_EQ(draws.count(100), c.drawn >= 0 ? 1 : 0) << c.name;
    if (healed) {
      // "50" whatever was healed, held a second.
      auto want = TBitmapX::CreateSize(640, 480, 0);
      DrawFontNumber(*want, *battle->Num911Alpha, number.Left, number.Top, 2, 50, false, false, 6, false, 0, 0, 14);
      ASSERT_NE(shown, nullptr) << c.name;
      for (int32_t y = 0; y < number.Bottom - number.Top; ++y)
        for (int32_t x = 0; x < number.Right - number.Left; ++x)
          ASSERT_EQ(shown->GetPixelColor(x, y), want->GetPixelColor(number.Left + x, number.Top + y)) << c.name;
      EXPECT_GE(h.now() - start, 1000u) << c.name;
    }
    // The callback refers to locals of this pass of the loop and must not outlive them.
    onPresent = nullptr;
  }
}

TEST_F(EnemyTurn, AttacksBeforeOrAfterTheMoveButNeverBoth) {
  struct Case {
    const char* name;
    TPoint enemy, hero;
    int32_t heroHP;
    bool hit;
    int32_t attacks;      // drawn attacks (Random(9) draws)
    bool moved;           // the search ran (its W x H draws)
    int32_t usesSpent;
    bool heroGone;
  } const cases[] = {
      {"adjacent: attacks, then moves, no second attack", {5, 5}, {5, 6}, 100, true, 1, true, 1, false},
      {"a miss still spends the use", {5, 5}, {5, 6}, 100, false, 1, true, 1, false},
      {"a kill before moving ends the turn, the use kept", {5, 5}, {5, 6}, 1, true, 1, false, 0, true},
      {"out of reach: moves next to the hero, then attacks", {2, 2}, {5, 5}, 100, true, 1, true, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    TBattleUnit& hero = stand(0, 0, c.hero.X, c.hero.Y);
    hero.HP = c.heroHP;
    TBattleUnit& e = stand(8, 8, c.enemy.X, c.enemy.Y);
    testkit::RandomRecorder draws;
    // When the enemy attacks at once this is its hit roll: 0 hits, 99 misses. In the out of reach
    // case the destination's chance takes it first.
    draws.script(100, {c.hit ? 0 : 99});
    // Slot 0 and the first target are accepted at the first try, so the number of Random(9) draws
    // equals the number of attacks.
    draws.always(9, 0);
    draws.always(6, 0);
    battle->RunEnemyTurn(8);
    EXPECT_EQ(draws.count(9), c.attacks) << c.name;
    // The search draws once per map cell, so no draw at all means that the turn ended before it.
    EXPECT_EQ(draws.count(3), c.moved ? kMapW * kMapH : 0) << c.name;
    EXPECT_EQ(e.Uses[0], WeaponTable[64].UsesPerBattle - c.usesSpent) << c.name;
    EXPECT_EQ(hero.Present == 0, c.heroGone) << c.name;
    if (c.hit) {
      EXPECT_LT(hero.HP, c.heroHP) << c.name;
    }
    if (c.enemy.X == 2) {
      EXPECT_EQ(CellDistance(e.Cell(), hero.Cell()), 1) << c.name;
    }
    EXPECT_TRUE(testkit::GridViolations(*battle).empty()) << c.name;
  }
}

TEST_F(EnemyTurn, AnAttackCancelledByTheStageStillSpendsItsUse) {
  battle->BattleNo = 8;  // fewer than nine enemies: every attack is cancelled
  TBattleUnit& hero = stand(0, 0, 5, 6);
  TBattleUnit& e = stand(8, 8, 5, 5);
  testkit::RandomRecorder draws;
  draws.always(9, 0);
  draws.always(6, 0);
  battle->RunEnemyTurn(8);
  EXPECT_EQ(host.labels, std::vector<std::string>{"bt700"});
  // The use is counted on slot 0 as stand filled it, from battle 3's weapons, although the battle
  // is now 8.
  EXPECT_EQ(e.Uses[0], WeaponTable[64].UsesPerBattle - 1);
  EXPECT_EQ(hero.HP, hero.MaxHP);
  EXPECT_EQ(draws.count(9), 1) << "no second attack after the move";
}

// Types 11 and 12 hold any enemy in the table, while 13 holds the boss but lets a plain enemy go.
// A BossExposed of -1 releases the holders, plain enemies included.
TEST_F(EnemyTurn, SomeAITypesHoldTheirPlaceWhileTheBarrierLasts) {
  struct Case {
    int32_t aiType;
    bool boss;
    int32_t exposed;
    bool moves;
  } const cases[] = {{0, false, 0, true},   {10, false, 0, true}, {11, false, 0, false}, {12, false, 0, false},
                     {11, false, -1, true}, {13, false, 0, true}, {13, true, 0, false},  {15, true, 0, false},
                     {14, true, -1, true},  {12, true, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    stand(0, 0, 9, 7);
    TBattleUnit& e = stand(8, 8, 2, 2);
    e.AIType = c.aiType;
    if (c.boss) battle->Boss = 8;
    battle->BossExposed = c.exposed;
    testkit::RandomRecorder draws;
    battle->RunEnemyTurn(8);
    EXPECT_EQ(draws.count(3), kMapW * kMapH) << "the search runs either way";
    EXPECT_EQ(e.X != 2 || e.Y != 2, c.moves) << "AI type " << c.aiType << (c.boss ? " boss" : "") << " exposed "
                                             << c.exposed;
  }
  // A paralysed enemy only recovers.
  SetUp();
  TBattleUnit& e = stand(8, 8, 2, 2);
  e.Paralysed = 1;
  testkit::RandomRecorder draws;
  battle->RunEnemyTurn(8);
  EXPECT_EQ(e.Paralysed, 0);
  // No draw of any range: neither heal, search nor attack was tried.
  EXPECT_EQ(draws.total(), 0);
}

TEST_F(EnemyTurn, AVictimFallenAfterTheMoveExplodesWithTheAttackersNewCellLit) {
  TBattleUnit& hero = stand(0, 0, 6, 5);
  hero.HP = 1;
  TBattleUnit& e = stand(8, 8, 2, 5);
  // The map drawn as the explosion starts, the victim just gone: every unit dimmed but the
  // one on the lit cell.
  std::unique_ptr<TBitmapX> during;
  onPresent = [&] {
    // Present is cleared before the explosion is drawn, so the first frame without the hero is the
    // one wanted.
    if (!during && !hero.Present) during = host.screen->CopyRegion(host.screen->BoundsRect());
  };
  testkit::RandomRecorder draws;
  draws.script(100, {0, 0});  // from the left, then the hit
  draws.always(9, 0);
  draws.always(6, 0);
  battle->RunEnemyTurn(8);
  ASSERT_EQ(hero.Present, 0);
  // Had the attacker stayed, its old and new cells would be the same and the lit cell would prove
  // nothing.
  ASSERT_NE(e.X, 2);
  ASSERT_NE(during, nullptr);
  const TColor sprite = SheetColour(3, e.Facing);
  // Column 24, row 16 of the attacker's cell lies well inside its sprite. Undimmed, facing 2 gives
  // 0xC088B0; at half brightness it would be 0x604458.
  const TColor got = during->GetPixelColor((e.X - battle->ScrollX - 1) * 48 + 24, (e.Y - battle->ScrollY - 1) * 48 + 16);
  EXPECT_EQ(got, sprite) << std::hex << got << " at " << std::dec << e.X << "," << e.Y << " facing " << int(e.Facing);
}

}  // namespace
}  // namespace kiro::battletest
