/*
 * Follows a battle's stage from raw text to units ready to fight. The first tests hand bytes
 * straight to the line reader and the composition parser, with no archive involved. The later ones
 * fill a Stage, install it as the map archive, load a new battle from it and read back the grids,
 * unit slots and sprite cache; the install has to come before the load, and InitUnits after it.
 * Composition text counts cells from zero, while the grids count from one inside a one-cell
 * border. Player lines name their own slot, and enemy lines fill the slots from 8 up in the order
 * they are written.
 */
#include <climits>
#include <string>
#include <vector>

#include "demo/DemoData.h"
#include "stage_fixture.h"

namespace kiro::battletest {
namespace {

using testkit::CompositionWriter;
using testkit::EnemyValue;
using testkit::PlayerValue;

// Reads a single line and returns its fields in order. The expectation sits in here, so the text
// passed in must hold a line, even an empty one; a text of no bytes would fail the calling test.
std::vector<std::string> Fields(const std::string& text) {
  TStageText t(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  TStageLine line;
  std::vector<std::string> out;
  EXPECT_TRUE(ReadStageLine(t, line));
  for (const std::string& f : line.f) out.push_back(f);
  return out;
}

// Blanks and tabs around a field are trimmed, and missing fields come back as empty strings, so
// every result has three entries. Inside quotes a comma is plain text and a doubled quote stands
// for one quote character.
TEST(StageLine, SplitsCommaTextIntoThreeFields) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"1,2,3\r\n", {"1", "2", "3"}},
      {"END\r\n", {"END", "", ""}},
      {"\r\n", {"", "", ""}},
      {" 4 , 5 ,\t6 \r\n", {"4", "5", "6"}},
      {"\"7\",\"a,b\",\"say \"\"x\"\"\"\r\n", {"7", "a,b", "say \"x\""}},
      {"1,2,3,4,5\r\n", {"1", "2", "3"}},  // only three are kept
      {"1,,3\r\n", {"1", "", "3"}},
      {"9,8", {"9", "8", ""}},            // the end of the data ends the line
      {"\"open,1", {"open,1", "", ""}},   // an unclosed quote runs to the line's end
  };
  // The text is printed on failure because the cases have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(Fields(c.text), c.fields) << c.text;
}

// The CR alone ends a line, and the byte behind it is consumed without being looked at. A reader
// that insisted on an LF there would return Xc as the third line instead of c.
TEST(StageLine, DropsOneByteAfterTheCrAndStopsAtTheEnd) {
  const std::string text = "a\r\nb\rXc\r\n";
  TStageText t(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  TStageLine line;
  ASSERT_TRUE(ReadStageLine(t, line));
  EXPECT_EQ(line.f[0], "a");
  ASSERT_TRUE(ReadStageLine(t, line));
  EXPECT_EQ(line.f[0], "b");
  ASSERT_TRUE(ReadStageLine(t, line));
  EXPECT_EQ(line.f[0], "c");  // the X after the lone CR went with it
  EXPECT_TRUE(t.AtEnd());
  // Plants an old value so that the failing read below can be seen to clear the fields; without it
  // an untouched line would pass as well.
  line.f[1] = "stale";
  EXPECT_FALSE(ReadStageLine(t, line));
  EXPECT_EQ(line.f[1], "");
  // A CR as the very last byte leaves nothing to drop and nothing to read past.
  const std::string cr = "x\r";
  // The first read returns the text before the CR. The second must report the end, which fails if
  // the reader skips a byte that is not there and moves beyond the size.
  TStageText t2(reinterpret_cast<const uint8_t*>(cr.data()), cr.size());
  EXPECT_TRUE(ReadStageLine(t2, line));
  EXPECT_FALSE(ReadStageLine(t2, line));
}

// Each section keeps its rows in the order written, and the parser hands over the 32-bit values
// whole; splitting them into class, slot and flags is left to the loading step.
TEST(StageComposition, ParsesTheThreeSections) {
  CompositionWriter c;
  c.raw(CompositionWriter::Objects, "STATIC");  // repeated keyword lines are skipped
  c.object(2, 3, 17).object(1, 1, 0x1FF);
  c.player(4, 5, PlayerValue(2, 2));
  c.raw(CompositionWriter::Players, "KIROBANTO");
  c.enemy(6, 1, EnemyValue(40, 9, 1, 3, true));
  // Cells gain one on reading, so the -1 here becomes X 0, a border cell. The parser accepts it,
  // since it knows nothing of the map's size; a unit there is refused only when the stage is
  // loaded.
  c.raw(CompositionWriter::Enemies, "-1,-1,-1");
  // The same 32 bits as the -1 above, written unsigned. Both spellings have to give 0xFFFFFFFF, so
  // the value field takes signed and unsigned numbers alike.
  c.raw(CompositionWriter::Enemies, "0,0,4294967295");
  const std::vector<uint8_t> bytes = c.bytes();
  TComposition out;
  ASSERT_TRUE(ParseComposition(bytes.data(), bytes.size(), out));
  ASSERT_EQ(out.Objects.size(), 2u);
  EXPECT_EQ(out.Objects[0].X, 2);
  EXPECT_EQ(out.Objects[0].Y, 3);
  EXPECT_EQ(out.Objects[0].Value, 17u);
  ASSERT_EQ(out.Players.size(), 1u);
  EXPECT_EQ(out.Players[0].Value, PlayerValue(2, 2));
  ASSERT_EQ(out.Enemies.size(), 3u);
  EXPECT_EQ(out.Enemies[0].Value, EnemyValue(40, 9, 1, 3, true));
  EXPECT_EQ(out.Enemies[1].X, 0);
  EXPECT_EQ(out.Enemies[1].Value, 0xFFFFFFFFu);
  EXPECT_EQ(out.Enemies[2].Value, 0xFFFFFFFFu);
}

// One malformed row is enough to refuse the whole text, and so is a missing END in any of the
// three sections. The helper returns only the verdict, so nothing is promised here about what a
// refused parse leaves in its output.
TEST(StageComposition, RefusesWhatTheFormatDoesNotAdmit) {
  const auto parse = [](const std::string& t) {
    TComposition out;
    return ParseComposition(reinterpret_cast<const uint8_t*>(t.data()), t.size(), out);
  };
  // The smallest useful text: a title line, then the three sections in their fixed order, each
  // closed by END. The bad texts below mostly differ from this pattern in a single place.
  const std::string good = "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,2,0\r\nEND\r\nDYNAMIC\r\n3,4,8\r\nEND\r\n";
  EXPECT_TRUE(parse(good));
  EXPECT_TRUE(parse(good.substr(0, good.size() - 2)));  // the last END without its line end
  struct Case {
    const char* why;
    std::string text;
  };
  // The number cases sit just outside the limits: 4294967296 is one more than 32 bits hold, and
  // -2147483649 is one below the smallest int32. The cell 2147483647 does fit an int32, but adding
  // one for the border would overflow it, so it is refused too.
  const Case bad[] = {
      {"empty", ""},
      {"title only", "t\r\n"},
      {"no END at all", "t\r\nSTATIC\r\n1,1,1\r\n"},
      {"ends after two sections", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\nEND\r\nDYNAMIC\r\n3,4,8\r\n"},
      {"keyword case", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\nEND\r\nDYNAMIC\r\nend\r\n"},
      {"letters", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,x,0\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"two fields", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,2\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"empty line", "t\r\nSTATIC\r\n\r\nEND\r\nKIROBANTO\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"hex", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,2,$10\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"value past 32 bits", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,2,4294967296\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"value below int32", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n1,2,-2147483649\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"cell past int32", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n2147483647,2,0\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"sign only", "t\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n-,2,0\r\nEND\r\nDYNAMIC\r\nEND\r\n"},
      {"LF only line ends", "t\nSTATIC\nEND\nKIROBANTO\nEND\nDYNAMIC\nEND\n"},
  };
  for (const Case& c : bad) EXPECT_FALSE(parse(c.text)) << c.why;
}

// One stage with every kind of unit line, checked in all the places that loading fills. The five
// enemy lines take slots 8 to 12, so the slot numbers below depend on the order of the enemy
// calls.
TEST_F(StageTest, LoadsUnitsObjectsAndGrids) {
  CompositionWriter c;
  c.object(2, 3, 17).object(7, 5, 0x105);  // the low 8 bits are the object
  c.player(6, 2, PlayerValue(0, 0, 3)).player(6, 4, PlayerValue(1, 1, 0, true));
  c.player(5, 5, PlayerValue(4, 4));  // the fifth hero: absent before battle 9
  c.player(7, 1, PlayerValue(5, 5));  // the guest
  c.player(1, 1, PlayerValue(9, 9));  // slot 9: no player-side slot, skipped
  c.enemy(1, 2, EnemyValue(8, 8, 0, 2));
  c.enemy(1, 4, EnemyValue(8, 9, 5, 1));           // tagged
  c.enemy(2, 1, EnemyValue(20, 10, 0, 0, true));   // elite: below class 40
  c.enemy(3, 3, EnemyValue(40, 11, 0, 15, true));  // boss
  c.enemy(4, 5, EnemyValue(36, 12, 0, 0, false, true));  // absent, still in the unit grid
  install(c);
  ASSERT_TRUE(load());

  // The size in cells comes from the map picture's pixels divided by the cell size. The mini map
  // is 2 pixels per cell plus 3, here 29 x 19.
  EXPECT_EQ(battle->MapWidth, kW);
  EXPECT_EQ(battle->MapHeight, kH);
  EXPECT_EQ(battle->MapPicture->W(), kW * kCellSize);
  EXPECT_EQ(battle->MiniMap->W(), 2 * kW + 3);
  EXPECT_EQ(battle->MiniMap->H(), 2 * kH + 3);
  // The border adds one cell on each side, so a 13 x 8 map has 15 x 10 grids and the map's own
  // cells run from 1 to 13 and 1 to 8.
  for (const auto* g : {&battle->UnitGrid, &battle->ObjectGrid, &battle->ScoreGrid}) {
    EXPECT_EQ(g->Width(), kW + 2);
    EXPECT_EQ(g->Height(), kH + 2);
  }
  EXPECT_EQ(battle->AttackReach.Map.Width(), kW + 2);
  EXPECT_EQ(battle->DetoxReach.Map.Height(), kH + 2);
  EXPECT_EQ(battle->MoveGrid.Width(), kW + 2);
  EXPECT_EQ(battle->EffectiveCost.Height(), kH + 2);
  for (int32_t x = 0; x <= kW + 1; ++x)
    for (int32_t y = 0; y <= kH + 1; ++y) {
      // A border cell holds attribute 0 and is blocked all the same, although a 0 word inside the
      // map costs 1. The border's cost is therefore not derived from its attribute. Inside, cell
      // (2, 3) for example holds 0x0122, and cost 2 follows from its terrain class.
      const bool border = x == 0 || y == 0 || x == kW + 1 || y == kH + 1;
      EXPECT_EQ(battle->AttrGrid.Get(x, y), border ? 0 : DistinctWord(x, y)) << x << "," << y;
      EXPECT_EQ(battle->CostGrid.Get(x, y), border ? kBlocked : 2) << x << "," << y;
    }

  EXPECT_EQ(battle->ObjectGrid.Get(2, 3), 17);
  EXPECT_EQ(battle->ObjectGrid.Get(7, 5), 5);
  EXPECT_EQ(battle->ObjectGrid.Get(3, 3), kNoObject);

  const TBattleUnit& h0 = unit(0);
  EXPECT_EQ(h0.UnitId, 0);
  EXPECT_EQ(h0.Tag2, 3);
  EXPECT_EQ(h0.ClassId, 0);
  EXPECT_EQ(h0.X, 6);
  EXPECT_EQ(h0.Y, 2);
  EXPECT_EQ(h0.Present, 1);
  EXPECT_EQ(h0.Kind, kKindHero);
  EXPECT_FALSE(h0.Portrait->Empty());
  // Slots 1 and 4 are absent for different reasons: slot 1 carries the absent bit in its line,
  // while slot 4 has no such bit and is held back because this is battle 1.
  EXPECT_EQ(unit(1).Present, 0);
  EXPECT_EQ(unit(4).Present, 0);
  EXPECT_EQ(unit(4).Kind, kKindHero);
  EXPECT_EQ(unit(5).Kind, kKindAlly);
  EXPECT_EQ(unit(5).Present, 1);
  EXPECT_TRUE(unit(5).Portrait->Empty());  // no "NT05" in the archive
  // Slots that no line names keep -1 as unit and class, which is how an empty slot is told from an
  // absent unit.
  for (int32_t s : {2, 3, 6, 7}) {
    EXPECT_EQ(unit(s).UnitId, -1) << s;
    EXPECT_EQ(unit(s).ClassId, -1) << s;
  }

  EXPECT_EQ(unit(8).ClassId, 8);
  EXPECT_EQ(unit(8).AIType, 2);
  EXPECT_EQ(unit(8).Kind, kKindEnemy);
  // With the elite bit clear, a nonzero tag makes the tagged kind. With it set, the class decides:
  // 20 gives an elite, 40 the boss.
  EXPECT_EQ(unit(9).Kind, kKindTaggedEnemy);
  EXPECT_EQ(unit(9).Tag2, 5);
  EXPECT_EQ(unit(10).Kind, kKindEliteEnemy);
  EXPECT_EQ(unit(11).Kind, kKindBoss);
  EXPECT_EQ(unit(11).AIType, 15);
  EXPECT_EQ(unit(12).Present, 0);
  EXPECT_EQ(unit(12).Kind, kKindEnemy);
  // LastUnit is the highest enemy slot in use. EnemyCount is one less than the number of enemy
  // lines: five lines, counting the absent one and the boss, give 4.
  EXPECT_EQ(battle->LastUnit, 12);
  EXPECT_EQ(battle->EnemyCount, 4);
  EXPECT_EQ(unit(13).UnitId, -1);

  // Every unit line stands in the unit grid, present or not; slot 9's line does not.
  EXPECT_EQ(battle->UnitGrid.Get(6, 2), 0);
  EXPECT_EQ(battle->UnitGrid.Get(6, 4), 1);
  EXPECT_EQ(battle->UnitGrid.Get(5, 5), 4);
  EXPECT_EQ(battle->UnitGrid.Get(7, 1), 5);
  EXPECT_EQ(battle->UnitGrid.Get(1, 1), kNoUnit);
  EXPECT_EQ(battle->UnitGrid.Get(3, 3), 11);
  EXPECT_EQ(battle->UnitGrid.Get(4, 5), 12);

  // Two units of one class share one sheet; a class without a sheet in the archive gets an
  // empty one.
  EXPECT_EQ(unit(8).SpriteSlot, unit(9).SpriteSlot);
  EXPECT_NE(unit(8).SpriteSlot, unit(10).SpriteSlot);
  const TSpriteCacheEntry& me = battle->SpriteCache[static_cast<size_t>(unit(8).SpriteSlot)];
  EXPECT_EQ(me.Class, 8);
  EXPECT_EQ(me.Sheet->W(), 4);
  EXPECT_TRUE(battle->SpriteCache[static_cast<size_t>(unit(10).SpriteSlot)].Sheet->Empty());
  // A free cache entry has class -1, so the sum counts the classes that took an entry. Absent
  // units take one too, as classes 1, 4 and 36 show.
  int32_t used = 0;
  for (const TSpriteCacheEntry& e : battle->SpriteCache) used += e.Class != -1;
  EXPECT_EQ(used, 8);  // classes 0, 1, 4, 5, 8, 20, 40 and 36
}

// A unit still waiting may share its cell with one already on the field, and the grid has to show
// the one on the field whichever line came first. Overwriting in file order would break cell (2,
// 2), and keeping the first writer would break (4, 4).
TEST_F(StageTest, AnAbsentUnitNeverHidesAPresentOneInTheGrid) {
  // Battle 1's waiting hero 1 on the guest's cell, written before or after it; an absent enemy
  // on a present enemy's cell.
  CompositionWriter c;
  c.player(2, 2, PlayerValue(5, 5)).player(2, 2, PlayerValue(1, 1, 0, true));
  c.player(4, 4, PlayerValue(3, 3, 0, true)).player(4, 4, PlayerValue(0, 0));
  c.enemy(6, 1, EnemyValue(8, 8)).enemy(6, 1, EnemyValue(8, 9, 0, 0, false, true));
  // The boss is here only because a stage without one does not load; he stands in the far corner,
  // away from the cells under test.
  c.enemy(kW, kH, EnemyValue(40, 10, 0, 0, true));
  install(c);
  ASSERT_TRUE(load());
  EXPECT_EQ(battle->UnitGrid.Get(2, 2), 5);
  EXPECT_EQ(battle->UnitGrid.Get(4, 4), 0);
  EXPECT_EQ(battle->UnitGrid.Get(6, 1), 8);
}

// Terrain classes are whole numbers, not separate cost bits: 0x0100 costs 2 and 0x0200 costs 3,
// yet 0x0300 costs 1. Either of the two top bits blocks the cell whatever the class, and so does a
// low digit of F, while E in the same place does not.
TEST_F(StageTest, CostsFollowTheAttributeWord) {
  struct Cell {
    int32_t x, y;
    uint16_t word;
    int16_t cost;
  };
  const Cell cells[] = {
      {1, 1, 0x0000, 1},         {2, 1, 0x0100, 2},    {3, 1, 0x0200, 3},    {4, 1, 0x0800, 5},
      {5, 1, 0x2000, 4},         {6, 1, 0x0300, 1},    {7, 1, 0x010F, kBlocked},
      {1, 2, 0x4000, kBlocked},  {2, 2, 0x8000, kBlocked}, {3, 2, 0xC100, kBlocked}, {4, 2, 0x010E, 2},
      {5, 2, 0x00F0, 1},
  };
  Stage s;
  s.attributes = testkit::AttributeFile(kW, kH, [&](int32_t x, int32_t y) -> uint16_t {
    for (const Cell& c : cells)
      if (c.x == x && c.y == y) return c.word;
    // Cells outside the table get plain class 1 ground.
    return 0x0100;
  });
  s.composition = CompositionWriter().enemy(kW, kH, EnemyValue(40, 8, 0, 0, true)).bytes();
  install(s);
  ASSERT_TRUE(load());
  for (const Cell& c : cells) EXPECT_EQ(battle->CostGrid.Get(c.x, c.y), c.cost) << std::hex << c.word;
  // The single enemy line is the boss, so the last unit is the first enemy slot and the count of
  // enemies is 0.
  EXPECT_EQ(battle->LastUnit, kFirstEnemy);
  EXPECT_EQ(battle->EnemyCount, 0);
}

// Hero 4 ignores the absent bit and follows the battle number and the route alone, while hero 3,
// placed beside him, follows the bit alone. Trying both bit values in every combination keeps the
// two rules apart.
TEST_F(StageTest, TheFifthHeroJoinsOnlyOnTheSecondRouteOfTheLastBattles) {
  for (int32_t battleNo = 1; battleNo <= kBattles; ++battleNo)
    for (int32_t route : {0, 1, 2}) {
      for (bool absentBit : {false, true}) {
        CompositionWriter c;
        c.player(2, 2, PlayerValue(4, 4, 0, absentBit)).player(3, 3, PlayerValue(3, 3, 0, absentBit));
        c.enemy(kW, kH, EnemyValue(40, 8, 0, 0, true));
        install(c, battleNo);
        // The route is read while loading, so it has to be set before load. The fixture puts the
        // story variables back after the test.
        StoryVars[1] = route;
        ASSERT_TRUE(load(battleNo)) << battleNo;
        EXPECT_EQ(unit(4).Present, battleNo >= 9 && route == 2) << battleNo << " route " << route;
        EXPECT_EQ(unit(3).Present, !absentBit);
        // He keeps his cell in the unit grid even when he is absent, as nobody else stands there.
        EXPECT_EQ(battle->UnitGrid.Get(2, 2), 4);
      }
    }
}

// The sprite cache holds 32 classes, handed out in the order they first appear. When it is full, a
// new class gets slot -1 and the stage still loads, so code that uses SpriteSlot as an index has
// to check for -1 first.
TEST_F(StageTest, AThirtyThirdClassGetsNoSprite) {
  CompositionWriter c;
  c.player(1, 1, PlayerValue(0, 0));
  // Classes 8..39: 32 enemy classes, so with the hero class 0 the 33rd is class 39.
  for (int32_t cls = 8; cls <= 39; ++cls) c.enemy(1 + (cls % kW), 1 + (cls / kW) % kH, EnemyValue(cls, cls));
  c.enemy(2, 2, EnemyValue(8, 50));  // an old class still finds its entry
  c.enemy(kW, kH, EnemyValue(40, 51, 0, 0, true));
  install(c);
  ASSERT_TRUE(load());
  EXPECT_EQ(unit(0).SpriteSlot, 0);
  EXPECT_EQ(unit(8).SpriteSlot, 1);
  // Class 0 has entry 0 and class 8 entry 1, so class 38 takes entry 31, the last one. Its unit is
  // the 31st enemy line, hence slot 8 + 30.
  EXPECT_EQ(unit(8 + 30).SpriteSlot, 31);  // class 38
  EXPECT_EQ(unit(8 + 31).SpriteSlot, -1);  // class 39
  EXPECT_EQ(unit(8 + 31).ClassId, 39);
  EXPECT_EQ(unit(8 + 32).SpriteSlot, 1);
}

// Damaged stages: each either loads quietly with the noted effect or is refused.
TEST_F(StageTest, DamagedStagesLoadQuietlyOrAreRefused) {
  // A hero, the case's lines and, unless the case leaves it out, the boss after them.
  const auto comp = [](const std::function<void(CompositionWriter&)>& f, int32_t ends = 3, bool boss = true) {
    CompositionWriter c;
    c.player(1, 1, PlayerValue(0, 0));
    // The case's own lines go in before the boss, so its first enemy gets slot 8 and the boss ends
    // up in the last slot used.
    f(c);
    if (boss) c.enemy(kW, kH, EnemyValue(40, 99, 0, 0, true));
    return c.bytes(ends);
  };
  // The make function starts from a stage that would load and spoils one thing in it. An empty
  // check means that the result of the load is all that matters.
  struct Case {
    const char* why;
    std::function<void(Stage&)> make;
    bool loads;
    std::function<void(TKirobanto&)> check = nullptr;
  };
  const auto none = [](CompositionWriter&) {};
  std::vector<Case> cases = {
      {"no composition entry", [](Stage& s) { s.composition.reset(); }, false},
      {"no attribute entry", [&](Stage& s) { s.attributes.reset(); s.composition = comp(none); }, false},
      {"attribute entry one byte short",
       [&](Stage& s) {
         // The entry must hold a word for every cell, so one missing byte refuses the stage. Extra
         // bytes behind the last word, as in the next case, are ignored.
         s.attributes->pop_back();
         s.composition = comp(none);
       },
       false},
      {"attribute entry longer than needed",
       [&](Stage& s) {
         s.attributes->resize(s.attributes->size() + 9, 0xFF);
         s.composition = comp(none);
       },
       true},
      {"no map picture", [&](Stage& s) { s.map.reset(); s.composition = comp(none); }, false},
      {"map picture narrower than a cell",
       [&](Stage& s) {
         // 47 pixels are less than one cell, which leaves no columns at all.
         s.map = MapBmp(47, 480);
         s.composition = comp(none);
       },
       false},
      {"map picture that is not a picture",
       [&](Stage& s) {
         s.map = std::vector<uint8_t>(100, 7);
         s.composition = comp(none);
       },
       false},
      {"composition stops before its last END", [&](Stage& s) { s.composition = comp(none, 2); }, false},
      {"composition stops after its first section", [&](Stage& s) { s.composition = comp(none, 0); }, false},
      {"unknown enemy class 52",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(2, 2, EnemyValue(52, 8)); }); },
       false},
      {"enemy value -1 (class 255)",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.raw(c.Enemies, "1,1,-1"); }); },
       false},
      {"player value -1 (slot 255) is skipped",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.raw(c.Players, "-9,-9,-1"); }); },
       true,
       [](TKirobanto& b) { EXPECT_EQ(b.UnitGrid.Get(0, 0), kNoUnit); }},
      {"player value -251: its low byte is slot 5",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.raw(c.Players, "2,2,-251"); }); },
       true,
       [](TKirobanto& b) {
         // As 32 bits, -251 is 0xFFFFFF05: the slot is the low byte, 5, and every higher bit is
         // set. The file's cell 2,2 becomes 3,3 in the grid.
         EXPECT_EQ(b.Units[5].ClassId, 5);
         EXPECT_EQ(b.UnitGrid.Get(3, 3), 5);
       }},
      {"enemy right of the map",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(kW + 1, 1, EnemyValue(8, 8)); }); },
       false},
      {"enemy on the top border",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(1, 0, EnemyValue(8, 8)); }); },
       false},
      {"enemy far outside",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.raw(c.Enemies, "-2147483648,5,8"); }); },
       false},
      {"hero below the map",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.player(2, kH + 1, PlayerValue(1, 1)); }); },
       false},
      {"skipped player line outside the map",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.player(99, 99, PlayerValue(8, 8)); }); },
       true},
      {"object outside the map and on the border",
       [&](Stage& s) {
         // Objects outside the map are dropped and the stage goes on loading, unlike units, whose
         // bad cells refuse it. Cell (0, 0) lies within the grid but on the border, and counts as
         // outside too.
         s.composition = comp([](CompositionWriter& c) { c.object(kW + 1, 1, 3).object(0, 0, 3).object(50, -7, 3); });
       },
       true,
       [](TKirobanto& b) {
         EXPECT_EQ(b.ObjectGrid.Get(kW + 1, 1), kNoObject);
         EXPECT_EQ(b.ObjectGrid.Get(0, 0), kNoObject);
       }},
      {"120 enemies fill slots 8..127",
       [&](Stage& s) {
         s.composition = comp([](CompositionWriter& c) {
           // Together with the boss that comp adds, this makes 120 enemies, the last of them in
           // slot 127. They all stand on one cell, which loading allows.
           for (int32_t i = 0; i < 119; ++i) c.enemy(2, 2, EnemyValue(8, 8));
         });
       },
       true,
       [](TKirobanto& b) {
         EXPECT_EQ(b.LastUnit, 127);
         EXPECT_EQ(b.EnemyCount, 119);
       }},
      {"121 enemies",
       [&](Stage& s) {
         s.composition = comp([](CompositionWriter& c) {
           // One enemy more than the slots can take, again counting the boss. The stage is refused
           // as a whole rather than cut off at slot 127.
           for (int32_t i = 0; i < 120; ++i) c.enemy(2, 2, EnemyValue(8, 8));
         });
       },
       false},
      // The battle is won by the boss's fall: a stage without one is refused, whether it has
      // no elite line at all, only elites below class 40, or a class-40 enemy without the bit.
      {"no boss", [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(2, 2, EnemyValue(8, 8)); }, 3, false); },
       false},
      {"elites below class 40 only",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(2, 2, EnemyValue(39, 8, 0, 0, true)); }, 3, false); },
       false},
      {"class 40 without the boss bit",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.enemy(2, 2, EnemyValue(40, 8)); }, 3, false); },
       false},
      {"an absent boss, who joins later",
       [&](Stage& s) {
         // The boss is recognised by class and elite bit, whether or not he is present, so an
         // absent one satisfies the rule.
         s.composition =
             comp([](CompositionWriter& c) { c.enemy(2, 2, EnemyValue(41, 8, 0, 0, true, true)); }, 3, false);
       },
       true, [](TKirobanto& b) { EXPECT_EQ(b.Units[8].Kind, kKindBoss); }},
      // The view shows 13 x 8 cells: a map with fewer columns or rows is refused.
      {"map one column narrower than the view",
       [&](Stage& s) {
         s.map = MapBmp((kViewColumns - 1) * kCellSize, kH * kCellSize);
         s.composition = comp(none);
       },
       false},
      {"map one row shorter than the view",
       [&](Stage& s) {
         // One pixel short of seven full rows, so only six whole rows fit where the view needs
         // eight.
         s.map = MapBmp(kW * kCellSize, (kViewRows - 1) * kCellSize - 1);
         s.composition = comp(none);
       },
       false},
      {"map of the view's size with a few spare pixels",
       [&](Stage& s) {
         // Pixels that do not fill a cell are dropped, so the size stays 13 x 8 and the attribute
         // file for that size still fits.
         s.map = MapBmp(kViewColumns * kCellSize + 47, kViewRows * kCellSize + 47);
         s.attributes = testkit::AttributeFile(kViewColumns, kViewRows, DistinctWord);
         s.composition = comp(none);
       },
       true,
       [](TKirobanto& b) {
         EXPECT_EQ(b.MapWidth, kViewColumns);
         EXPECT_EQ(b.MapHeight, kViewRows);
       }},
      {"a fourth field and a quoted field",
       [&](Stage& s) { s.composition = comp([](CompositionWriter& c) { c.raw(c.Enemies, "\"2\",3,8,junk,more"); }); },
       true,
       [](TKirobanto& b) { EXPECT_EQ(b.UnitGrid.Get(3, 4), 8); }},
  };
  for (const Case& c : cases) {
    Stage s;
    s.composition = comp(none);
    // Every case begins with a fresh Stage and a good composition, so no damage carries over from
    // the case before.
    c.make(s);
    install(s);
    EXPECT_EQ(load(), c.loads) << c.why;
    if (c.loads && c.check) c.check(*battle);
  }
}

// The archive holds battle 1's stage while the number is wrong, so the refusal has to come from
// the number. A failed build leaves the picture pointer null.
TEST_F(StageTest, ABattleNumberOutsideTheBattlesBuildsNoMap) {
  install(CompositionWriter());
  for (int32_t n : {0, 11, 32, -1, INT_MAX}) {
    battle = std::make_unique<TKirobanto>(n);
    EXPECT_FALSE(battle->BuildMap()) << n;
    EXPECT_FALSE(battle->LoadStage()) << n;
    EXPECT_EQ(battle->MapPicture, nullptr);
  }
}

// Loading places the units, and InitUnits then fills in their numbers from the slots and classes
// that loading set. The enemies here are class 8 in slot 8, class 36 in slot 9, an absent class 8
// in slot 10 and the boss in slot 11.
TEST_F(StageTest, NewBattleUnitsTakeStatsUsesAndBarrier) {
  CompositionWriter c;
  for (int32_t s = 0; s < 4; ++s) c.player(1 + s, 1, PlayerValue(s, s));
  c.player(5, 1, PlayerValue(5, 5));
  c.enemy(1, 3, EnemyValue(8, 8)).enemy(2, 3, EnemyValue(36, 9)).enemy(3, 3, EnemyValue(8, 10, 0, 0, false, true));
  c.enemy(4, 3, EnemyValue(40, 11, 0, 0, true));
  install(c);
  ASSERT_TRUE(load());
  battle->InitUnits();

  // Battle 1 starts the heroes at their fixed rows and notes them as the rows it began with.
  const TStatRow h0{1, 100, 22, 23, 25, 12, 10, 80};
  EXPECT_EQ(unit(0).Stats(), h0);
  // The starting row is stored in the party data as well as in the unit, so both copies must
  // agree.
  EXPECT_EQ(ReadPartyRow(kPartyStartRows, 0), h0);
  EXPECT_EQ(unit(4).Stats(), (TStatRow{28, 196, 39, 35, 24, 17, 30, 2240}));
  EXPECT_EQ(unit(0).HP, 100);
  EXPECT_EQ(unit(0).MP, 12);
  EXPECT_EQ(unit(4).HP, 0);  // the fifth hero has no line: its row is set, nothing else
  // Battle 1 weapons of class 0: 0 1 3 6, then empty slots.
  EXPECT_EQ(unit(0).Uses[0], 40);
  EXPECT_EQ(unit(0).Uses[1], 200);
  EXPECT_EQ(unit(0).Uses[2], 50);
  EXPECT_EQ(unit(0).Uses[3], 10);
  for (size_t s = 4; s < 10; ++s) EXPECT_EQ(unit(0).Uses[s], kNoUses);
  EXPECT_EQ(unit(0).HealUses, 5);
  // A hero without detox uses in this battle reads 0, whereas the enemy checked below reads
  // kNoUses; code that compares these fields has to expect both.
  for (int32_t hero : {0, 2, 3}) EXPECT_EQ(unit(hero).DetoxUses, 0) << hero;
  EXPECT_EQ(unit(1).DetoxUses, WeaponOf(CharaTable[1].DetoxItem)->UsesPerBattle);
  // The enemies take their class rows; the absent one as well.
  EXPECT_EQ(unit(8).Stats(), CharaTable[8].Stats);
  EXPECT_EQ(unit(8).HP, 50);
  EXPECT_EQ(unit(8).DetoxUses, kNoUses);
  EXPECT_EQ(unit(10).HP, 50);
  EXPECT_EQ(unit(9).Reserved52, 3);
  EXPECT_EQ(unit(8).Reserved52, 0);
  // 50 barrier points for every other enemy line, the absent one included.
  EXPECT_EQ(unit(11).Barrier, 150);
  EXPECT_EQ(unit(11).BarrierMax, 150);
  EXPECT_EQ(unit(8).BarrierMax, 0);
  EXPECT_EQ(battle->Boss, 11);
  EXPECT_EQ(battle->Tick, 0);
  EXPECT_EQ(battle->BossExposed, 0);
  // Samples every 997th entry instead of walking the whole time lines. The same index serves both,
  // so the enemy line must be at least as long as the player line.
  for (size_t t = 0; t < battle->PlayerTimeLine.size(); t += 997) {
    EXPECT_EQ(battle->PlayerTimeLine[t], kNoUnit);
    EXPECT_EQ(battle->EnemyTimeLine[t], kNoUnit);
  }
}

TEST_F(StageTest, LaterBattlesStartTheHeroesFromTheRowsTheLastOneEndedWith) {
  // Gives each hero a row of his own, level 10 + i and 150 + i hit points, so a row taken from the
  // wrong hero shows. It must be written before InitUnits, which reads it.
  for (int32_t i = 0; i < kHeroCount; ++i) WritePartyRow(kPartyEndRows, i, {10 + i, 150 + i, 30, 30, 30, 14, 20, 800});
  CompositionWriter c;
  c.player(1, 1, PlayerValue(0, 0)).player(2, 1, PlayerValue(3, 3));
  c.enemy(kW, kH, EnemyValue(40, 8, 0, 0, true));
  install(c, 5);
  ASSERT_TRUE(load(5));
  battle->InitUnits();
  EXPECT_EQ(unit(3).Lv, 13);
  EXPECT_EQ(unit(3).HP, 153);
  // Hero 4 has no line in this stage, yet his end row is still carried over as his start row.
  EXPECT_EQ(ReadPartyRow(kPartyStartRows, 4).Lv, 14);
  // Battle 5 gives hero 0 eight weapons and keeps its detox item.
  EXPECT_EQ(unit(0).Uses[7], WeaponOf(7)->UsesPerBattle);
  EXPECT_EQ(unit(0).Uses[8], kNoUses);
  EXPECT_EQ(unit(0).DetoxUses, WeaponOf(11)->UsesPerBattle);
}

// Runs the demo's generated stage through the same loader as the hand-made ones, so that its
// attribute words, composition and map size are shown to fit together.
TEST_F(StageTest, TheDemoStageLoads) {
  Stage s;
  // The default picture is sized for the 13 x 8 test map, so it is replaced by one of the demo
  // stage's own size.
  s.map = MapBmp(demo::kStageWidth * kCellSize, demo::kStageHeight * kCellSize);
  s.attributes = demo::BuildStage("aMap1");
  s.composition = demo::BuildStage("cMap1");
  install(s);
  ASSERT_TRUE(load());
  battle->InitUnits();
  EXPECT_EQ(battle->MapWidth, demo::kStageWidth);
  for (int32_t x = 1; x <= demo::kStageWidth; ++x)
    for (int32_t y = 1; y <= demo::kStageHeight; ++y)
      EXPECT_EQ(battle->AttrGrid.Get(x, y), demo::StageAttribute(x, y)) << x << "," << y;
  EXPECT_EQ(battle->CostGrid.Get(9, 3), kBlocked);  // the river
  EXPECT_EQ(battle->CostGrid.Get(9, 4), 3);         // a crossing
  EXPECT_EQ(battle->LastUnit, 12);
  EXPECT_EQ(unit(0).Present, 1);
  // Blue waits on the guest's cell until the stage events bring him in.
  EXPECT_EQ(unit(1).Present, 0);
  EXPECT_EQ(unit(5).Present, 1);
  EXPECT_EQ(unit(12).Kind, kKindBoss);
  // Slots 8 to 11 hold the other four enemies, and 4 x 50 makes 200.
  EXPECT_EQ(unit(12).Barrier, 200);
  EXPECT_EQ(unit(8).SpriteSlot, unit(9).SpriteSlot);
  // Slot 1 is left out because he shares the guest's cell, where the grid shows slot 5.
  for (int32_t slot : {0, 2, 3, 5, 8, 9, 10, 11, 12})
    EXPECT_EQ(battle->UnitGrid.Get(unit(slot).X, unit(slot).Y), slot) << slot;
  // Slot 1 is included this time: he is absent for now, but the cell he waits on must be passable
  // too.
  for (int32_t slot : {0, 1, 2, 3, 5, 8, 9, 10, 11, 12})
    EXPECT_EQ(battle->CostGrid.Get(unit(slot).X, unit(slot).Y) < kBlocked, true) << slot;
}

}  // namespace
}  // namespace kiro::battletest
