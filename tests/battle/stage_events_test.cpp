// The ten battles' stage events through the recording host: the scripts run, the results, the
// units that join and leave, and the grids after every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle_fixture.h"
#include "testkit/battle/BattleRunner.h"

namespace kiro::battletest {
namespace {

using Labels = std::vector<std::string>;

// Checks what TKirobanto::StageEvent does in a given battle by putting the shared battle object
// into a known state, calling it with an attacker and a defender, and comparing its result, the
// script labels the recording host collected and the units left on the map. Most checks are rows
// of a table that run() works through: reset, setup, event, comparison, then a check that unit
// data and grids agree. Calls that need two events, a hero the reset does not place or the Attack
// entry are written out by hand after the table. Story variables are global, so the fixture saves
// them before a test and puts them back after it.
class StageEvents : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The copy has to be taken before the first fresh(), which zeroes the same global array;
    // TearDown could otherwise only restore zeros, and later tests would see them.
    std::memcpy(savedStory_.data(), StoryVars, sizeof StoryVars);
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    fresh(1);
  }
  void TearDown() override {
    std::memcpy(StoryVars, savedStory_.data(), sizeof StoryVars);
    BattleTest::TearDown();
  }
  // A battle of that number past its first tick: heroes 0, 2 and 3 on the left, nothing else.
  void fresh(int32_t battleNo) {
    // Slots a case does not fill keep UnitId -1. The battle 1 stage without hero 1 relies on this:
    // there is nobody in slot 1 to join.
    for (TBattleUnit& u : battle->Units) {
      u = TBattleUnit{};
      u.UnitId = -1;
    }
    battle->UnitGrid.Fill(kNoUnit);
    battle->AttrGrid.Fill(0);
    // Map cells count from 1, so the grid is two larger each way: the loop below opens 1..kMapW by
    // 1..kMapH at cost 1 and the rim stays kBlocked.
    battle->CostGrid.Resize(kMapW + 2, kMapH + 2, kBlocked);
    for (int32_t x = 1; x <= kMapW; ++x)
      for (int32_t y = 1; y <= kMapH; ++y) battle->CostGrid.Set(x, y, 1);
    battle->PlayerTimeLine.fill(kNoUnit);
    battle->EnemyTimeLine.fill(kNoUnit);
    battle->LastUnit = 0;
    battle->BattleNo = battleNo;
    // Past the intro at tick 0 and well short of ticks 1000 and 2000, which battle 6 reacts to. A
    // case that needs another tick sets it in its setup, after this reset.
    battle->Tick = 50;
    battle->BossExposed = 0;
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    host.labels.clear();
    // Battle 2 has a case where bt207 sets +276 and, right after it, one where the same script
    // must leave +276 at 0, so nothing attached to a label may carry over.
    host.effects.clear();
    // Hero h takes slot h at (1, 1 + 2h): hero 0 at (1, 1), hero 2 at (1, 5), hero 3 at (1, 7).
    // The distances in the cases are measured from these cells, so moving a hero here changes
    // which events fire.
    for (const int32_t h : {0, 2, 3}) put(h, h, 1, 1 + 2 * h);
  }
  TBattleUnit& put(int32_t slot, int32_t classId, int32_t x, int32_t y, bool present = true) {
    TBattleUnit& u = place(slot, classId, x, y, TStatRow{1, 100, 10, 10, 10, 9, 10, 0});
    u.Present = present;
    // An absent unit marks its cell only if nobody holds it. A waiting hero 1 is thus entered at
    // the free cell (8, 2), but on the guest's cell (5, 5) the guest's number stays. A present
    // unit takes the cell over regardless.
    if (present || battle->UnitGrid.Get(x, y) == kNoUnit) battle->UnitGrid.Set(x, y, slot);
    return u;
  }
  // Enemies of class 8 along the bottom row, up to `count` of them from slot 20.
  void enemies(int32_t count) {
    // Fills the bottom row from x = 1 and continues one row up once kMapW enemies stand in it.
    // Slots start at 20, clear of the heroes and of slots 8 to 10, which the cases fill
    // themselves.
    for (int32_t i = 0; i < count; ++i) put(20 + i, 8, 1 + i % kMapW, kMapH - i / kMapW);
  }
  // Takes the byte offset that the case names write as "+24" and turns it into an index of 4-byte
  // values: 24 becomes element 6, 276 element 69.
  static void story(int32_t byteOffset, int32_t value) { StoryVars[byteOffset / 4] = value; }
  std::vector<int32_t> line(int32_t slot, bool player) const {
    std::vector<int32_t> ticks;
    const auto& l = player ? battle->PlayerTimeLine : battle->EnemyTimeLine;
    // Collects each tick whose place holds the slot, so an empty result means the unit has no turn
    // coming on that line.
    for (int32_t t = 0; t < kTimeLineSize; ++t)
      if (l[static_cast<size_t>(t)] == slot) ticks.push_back(t);
    return ticks;
  }
  void expectGridsHold(const char* name) {
    const std::vector<std::string> v = testkit::GridViolations(*battle);
    EXPECT_TRUE(v.empty()) << name << ": " << (v.empty() ? "" : v.front());
  }

  // Attacker and defender both at -1 stand for the check made at a tick; slot numbers stand for an
  // attack about to happen. A true result means the battle is won or, at an attack, that the
  // attack is cancelled. Cases that expect more than labels add a check.
  struct Case {
    const char* name;
    std::function<void()> setup;
    int32_t attacker = -1, defender = -1;
    bool result = false;
    Labels labels;
    std::function<void()> check = [] {};
  };
  void run(int32_t battleNo, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // The reset must come before the setup, which is why setups are stored as functions: units
      // placed while the table is being built would be wiped here.
      fresh(battleNo);
      c.setup();
      EXPECT_EQ(battle->StageEvent(c.attacker, c.defender), c.result) << c.name;
      EXPECT_EQ(host.labels, c.labels) << c.name;
      c.check();
      // Comes after the case's own check and looks at the whole battle, so a unit that left but
      // still holds a cell is caught even where the case names only its labels.
      expectGridsHold(c.name);
    }
  }

 private:
  std::array<int32_t, kStoryVarCount> savedStory_{};
};

TEST_F(StageEvents, EachBattleOpensWithItsIntroAtTickZero) {
  const std::array<const char*, 10> intros = {"bt100", "bt200", "bt300", "bt400", "bt402",
                                              "bt500", "bt600", nullptr, "bt701", "bt800"};
  for (int32_t n = 1; n <= 10; ++n) {
    fresh(n);
    // Twelve enemies keep the head-count events quiet, since battle 4 is won below five and battle
    // 8 below nine. Without them the silent call at tick 1 would fail for those battles.
    enemies(12);
    battle->Tick = 0;
    EXPECT_FALSE(battle->StageEvent(-1, -1)) << n;
    EXPECT_EQ(host.labels, intros[static_cast<size_t>(n - 1)] ? Labels{intros[static_cast<size_t>(n - 1)]} : Labels{})
        << n;
    host.labels.clear();
    battle->Tick = 1;
    EXPECT_FALSE(battle->StageEvent(-1, -1)) << n;
    EXPECT_TRUE(host.labels.empty()) << n << ": " << (host.labels.empty() ? "" : host.labels.front());
  }
  // Numbers outside 1 to 10 have no events: even at tick 0 with no enemies on the map nothing runs
  // and the result is false.
  for (int32_t n : {0, 11, 40}) {
    fresh(n);
    battle->Tick = 0;
    EXPECT_FALSE(battle->StageEvent(-1, -1));
    EXPECT_TRUE(host.labels.empty());
  }
}

TEST_F(StageEvents, Battle1) {
  // Hero 1 waits away on its own cell; the guest stands at (5, 5).
  const auto withGuest = [this](TPoint heroOne) {
    put(5, 5, 5, 5);
    put(1, 1, heroOne.X, heroOne.Y, false);
    // Gives the guest a turn to lose; otherwise the check that its line is empty after the join
    // would pass without the event doing anything.
    battle->PlayerTimeLine[30] = 5;
  };
  const auto joinedOn = [this](TPoint cell) {
    // The cell is captured by value because the returned function runs after joinedOn has ended.
    // It wants hero 1 on the map, in the grid and on the time line, and the guest off the map and
    // the time line.
    return [this, cell] {
      EXPECT_EQ(unit(1).Present, 1);
      EXPECT_EQ(unit(1).X, cell.X);
      EXPECT_EQ(unit(1).Y, cell.Y);
      EXPECT_EQ(battle->UnitGrid.Get(cell.X, cell.Y), 1);
      EXPECT_FALSE(line(1, true).empty());
      EXPECT_EQ(unit(5).Present, 0);
      EXPECT_TRUE(line(5, true).empty());
    };
  };
  // The class-37 enemy at (4, 1) is 3 cells from hero 0 and leaves; at (7, 1) it is 6 away, beyond
  // the limit of 5, and stays.
  run(1, {
             {"the class-37 enemy near a hero leaves",
              [&] { put(8, 37, 4, 1); },
              -1, -1, false, {"bt109"},
              [&] {
                EXPECT_EQ(unit(8).Present, 0);
                EXPECT_EQ(battle->UnitGrid.Get(4, 1), kNoUnit);
              }},
             {"... only at the tick check", [&] { put(8, 37, 4, 1); }, 0, 8, false, {}},
             {"... and only within 5", [&] { put(8, 37, 7, 1); }, -1, -1, false, {}},
             {"the barrier gone: hero 1 joins in the guest's place",
              [&] {
                withGuest({8, 2});
                battle->BossExposed = -1;
              },
              -1, -1, false, {"bt105"}, joinedOn({8, 2})},
             {"hero 0 poisoned: hero 1 joins", [&] {
                withGuest({8, 2});
                unit(0).Poison = 3;
              }, -1, -1, false, {"bt105"}, joinedOn({8, 2})},
             {"hero 2 poisoned", [&] {
                // This row passes an attack, hero 2 on slot 20, where the other poison rows use
                // the tick check: the join happens at either. The poisoned hero picks the script,
                // bt105 for hero 0, bt106 for hero 2 and bt107 for hero 3.
                withGuest({8, 2});
                unit(2).Poison = 3;
              }, 2, 20, false, {"bt106"}, joinedOn({8, 2})},
             {"hero 3 poisoned", [&] {
                withGuest({8, 2});
                unit(3).Poison = 3;
              }, -1, -1, false, {"bt107"}, joinedOn({8, 2})},
             {"nobody poisoned", [&] { withGuest({8, 2}); }, -1, -1, false, {}},
             {"hero 1 already here: nothing", [&] {
                withGuest({8, 2});
                unit(1).Present = 1;
                battle->UnitGrid.Set(8, 2, 1);
                unit(0).Poison = 3;
              }, -1, -1, false, {}},
             // The guest and the waiting hero 1 on one cell: the guest leaves it to the hero.
             {"hero 1 waits on the guest's cell", [&] {
                withGuest({5, 5});
                unit(0).Poison = 3;
              }, -1, -1, false, {"bt105"}, joinedOn({5, 5})},
             // Somebody stands on hero 1's cell: hero 1 takes the cell the guest left, and the
             // one standing there stays on the grid.
             {"an enemy on hero 1's cell", [&] {
                // The order matters: withGuest enters the waiting hero 1 at (8, 2), then enemy 9
                // takes the cell over in the grid. Hero 1's own coordinates still say (8, 2), so
                // the event has to consult the grid before placing him.
                withGuest({8, 2});
                put(9, 8, 8, 2);
                unit(0).Poison = 3;
              }, -1, -1, false, {"bt105"}, [&] {
                joinedOn({5, 5})();
                EXPECT_EQ(battle->UnitGrid.Get(8, 2), 9);
              }},
         });
  // The guest left long ago and both cells are held: hero 1 takes the nearest free cell a unit
  // may stand on.
  fresh(1);
  // Placed as present and then switched off, the guest is still entered at (5, 5) until slot 10
  // takes that cell below.
  put(5, 5, 5, 5).Present = 0;
  put(1, 1, 8, 2, false);
  put(9, 8, 8, 2);
  put(10, 8, 5, 5);
  // (8, 3) is as close to the held cell as (7, 2), but this ground rules it out. (7, 2) is also
  // expected ahead of the equally near and free (9, 2) and (8, 1), so the search order is part of
  // the test.
  battle->AttrGrid.Set(8, 3, 0x4000);
  unit(0).Poison = 3;
  battle->StageEvent(-1, -1);
  EXPECT_EQ(unit(1).Present, 1);
  EXPECT_EQ(unit(1).X, 7);
  EXPECT_EQ(unit(1).Y, 2);
  EXPECT_EQ(battle->UnitGrid.Get(8, 2), 9);
  EXPECT_EQ(battle->UnitGrid.Get(5, 5), 10);
  expectGridsHold("the nearest free cell");
  // A stage without hero 1 has nobody to join, and the guest stays.
  fresh(1);
  put(5, 5, 5, 5);
  unit(0).Poison = 3;
  battle->StageEvent(-1, -1);
  EXPECT_EQ(unit(5).Present, 1);
  EXPECT_EQ(unit(1).Present, 0);

  // A second poisoning after the join runs nothing.
  fresh(1);
  put(5, 5, 5, 5);
  put(1, 1, 8, 2, false);
  unit(0).Poison = 3;
  battle->StageEvent(-1, -1);
  // Drops the label of the join, so that only the second call is judged. Hero 0 is still poisoned
  // as well; hero 1's presence is what keeps the event from running again.
  host.labels.clear();
  unit(2).Poison = 4;
  battle->StageEvent(-1, -1);
  EXPECT_TRUE(host.labels.empty());
  expectGridsHold("after the join");
}

TEST_F(StageEvents, Battle2) {
  const auto b = [this](int32_t x, int32_t y, bool present = true) { return &put(8, 46, x, y, present); };
  // b counts as an enemy itself: four others make five and it leaves, five others make six and it
  // stays. Near means within 7 of a hero, so (6, 1) is near and (10, 8) is not.
  run(2, {
             {"b near a hero while +24 is not 1: leaves", [&] { b(6, 1); }, -1, -1, false, {"bt208"},
              [&] { EXPECT_EQ(unit(8).Present, 0); }},
             {"... not at an attack", [&] { b(6, 1); }, 0, 8, false, {}},
             {"b near, +24 is 1, not next to hero 0", [&] {
                b(6, 1);
                story(24, 1);
              }, -1, -1, false, {}},
             {"b next to hero 0 with +24 at 1: bt207, which sets +276, then bt208", [&] {
                b(2, 1);
                story(24, 1);
                // The host writes the value while bt207 runs, and the event reads it afterwards in
                // the same call; that is how one call yields both labels. The next case leaves the
                // write out and stops after bt207.
                host.setsStoryValue("bt207", 276, 1);
              }, -1, -1, false, {"bt207", "bt208"}, [&] { EXPECT_EQ(unit(8).Present, 0); }},
             {"bt207 leaving +276 at 0: b stays", [&] {
                b(2, 1);
                story(24, 1);
              }, -1, -1, false, {"bt207"}, [&] { EXPECT_EQ(unit(8).Present, 1); }},
             {"b far and fewer than six enemies: leaves", [&] {
                b(10, 8);
                enemies(4);
              }, -1, -1, false, {"bt208"}, [&] { EXPECT_EQ(unit(8).Present, 0); }},
             {"b far with six enemies: nothing", [&] {
                b(10, 8);
                enemies(5);
              }, -1, -1, false, {}},
             // Once b has left it is "not within 7" too; that must not run bt208 every tick.
             {"b gone and few enemies: nothing", [&] {
                b(10, 8, false);
                enemies(2);
              }, -1, -1, false, {}},
             {"no b at all: nothing", [&] { enemies(2); }, -1, -1, false, {}},
         });
}

TEST_F(StageEvents, Battles3And4) {
  run(3, {{"nothing after the intro", [&] { enemies(1); }, -1, -1, false, {}}});
  // The win needs the count to be below five at a tick check. The same four enemies during an
  // attack give false, unlike battle 8, where an attack counts too.
  run(4, {
             {"fewer than five enemies: won", [&] { enemies(4); }, -1, -1, true, {"bt401"}},
             {"five: not yet", [&] { enemies(5); }, -1, -1, false, {}},
             {"only at the tick check", [&] { enemies(4); }, 0, 20, false, {}},
         });
}

TEST_F(StageEvents, Battle5) {
  // +28 at 1 is the precondition for the scripts of this battle, so every row that expects silence
  // for another reason still has it set.
  const auto ready = [this](int32_t x, int32_t y, bool present = true) {
    put(8, 46, x, y, present);
    story(28, 1);
  };
  // From hero 0 at (1, 1), b at (2, 2) is within reach and at (4, 1), 3 cells off, it is not.
  // Nearness and attack are separate triggers: with b at (1, 2), hero 2's attack runs bt403 and
  // then bt415, while at (6, 6) an attack runs its own script alone.
  run(5, {
             {"b within 2 of hero 0", [&] { ready(2, 2); }, -1, -1, false, {"bt403"}},
             {"... whether or not either is on the map", [&] {
                // Both units are off the map, yet bt403 runs: the distance comes from their stored
                // coordinates, not from Present.
                ready(2, 2, false);
                unit(0).Present = 0;
              }, -1, -1, false, {"bt403"}},
             {"b farther", [&] { ready(4, 1); }, -1, -1, false, {}},
             {"hero 0 attacks b", [&] { ready(6, 6); }, 0, 8, false, {"bt408"}},
             {"hero 2 attacks b next to hero 0", [&] { ready(1, 2); }, 2, 8, false, {"bt403", "bt415"}},
             {"hero 3 attacks b", [&] { ready(6, 6); }, 3, 8, false, {"bt416"}},
             {"hero 3 attacks another enemy", [&] {
                ready(6, 6);
                put(9, 8, 7, 7);
              }, 3, 9, false, {}},
             {"the barrier gone", [&] {
                // Position and attack would each run a script here, so the empty list shows that
                // the missing barrier silences both.
                ready(2, 2);
                battle->BossExposed = -1;
              }, 0, 8, false, {}},
             {"+28 still 0", [&] {
                ready(2, 2);
                story(28, 0);
              }, -1, -1, false, {}},
             {"+348 set", [&] {
                ready(2, 2);
                story(348, 1);
              }, -1, -1, false, {}},
             {"+84 set", [&] {
                ready(2, 2);
                story(84, 1);
              }, 1, 8, false, {}},
             {"no b", [&] { story(28, 1); }, -1, -1, false, {}},
         });
  // Hero 1's attack on b has its own script.
  fresh(5);
  // fresh() does not place hero 1, so he is added by hand next to b and far from hero 0, which
  // keeps bt403 out of the labels.
  ready(6, 6);
  put(1, 1, 5, 6);
  EXPECT_FALSE(battle->StageEvent(1, 8));
  EXPECT_EQ(host.labels, Labels{"bt414"});
}

TEST_F(StageEvents, Battle6) {
  // Returns a pointer so that a setup can go on to change b's HP. With the 100 that put() gives,
  // 49 is just below half.
  const auto b = [this](int32_t x, int32_t y) { return &put(8, 38, x, y); };
  run(6, {
             {"tick 1000", [&] {
                b(9, 8);
                battle->Tick = 1000;
              }, -1, -1, false, {"bt501"}},
             {"b near a hero", [&] { b(3, 1); }, -1, -1, false, {"bt501"}, [&] { EXPECT_EQ(unit(8).Present, 1); }},
             {"b below half its HP: leaves", [&] { b(9, 8)->HP = 49; }, -1, -1, false, {"bt512"},
              [&] { EXPECT_EQ(unit(8).Present, 0); }},
             {"tick 2000: leaves", [&] {
                b(9, 8);
                battle->Tick = 2000;
              }, -1, -1, false, {"bt512"}},
             {"near and hurt: the nearness wins", [&] { b(3, 1)->HP = 10; }, -1, -1, false, {"bt501"}},
             {"far and well", [&] { b(9, 8); }, -1, -1, false, {}},
             {"not at an attack", [&] { b(3, 1); }, 0, 8, false, {}},
         });
  // "bt501" runs at every tick b is near.
  fresh(6);
  b(3, 1);
  battle->StageEvent(-1, -1);
  battle->StageEvent(-1, -1);
  EXPECT_EQ(host.labels, (Labels{"bt501", "bt501"}));
}

TEST_F(StageEvents, Battle7) {
  // Hero 3 waits away on its own cell; b is the class-36 enemy at (6, 4).
  const auto setup = [this](int32_t sv) {
    // fresh() put hero 3 on the map at (1, 7). Only his flag is cleared; the cell stays marked
    // with his number, as for any waiting hero. An sv of 0 means no story variable is set.
    unit(3).Present = 0;
    battle->UnitGrid.Set(1, 7, 3);
    put(8, 36, 6, 4);
    if (sv) story(sv, 1);
  };
  const auto replaced = [this] {
    EXPECT_EQ(unit(8).Present, 0);
    EXPECT_EQ(unit(3).Present, 1);
    EXPECT_EQ(unit(3).X, 6);
    EXPECT_EQ(unit(3).Y, 4);
    EXPECT_EQ(battle->UnitGrid.Get(6, 4), 3);
    EXPECT_EQ(battle->UnitGrid.Get(1, 7), kNoUnit);
    EXPECT_FALSE(line(3, true).empty());
  };
  // Each attacker has a variable that stops its script: +464 for hero 1, +468 for hero 2, +472 for
  // hero 0. Only hero 0's attack returns true, because its target is gone once hero 3 stands in
  // b's place.
  run(7, {
             {"hero 1 attacks b", [&] { setup(0); }, 1, 8, false, {"bt601"}},
             {"... after +464", [&] { setup(464); }, 1, 8, false, {}},
             {"hero 2 attacks b", [&] { setup(0); }, 2, 8, false, {"bt602"}},
             {"... after +468", [&] { setup(468); }, 2, 8, false, {}},
             {"hero 0 attacks b: hero 3 takes its place, the attack is cancelled", [&] { setup(0); }, 0, 8, true,
              {"bt603"}, replaced},
             {"... after +472", [&] { setup(472); }, 0, 8, false, {}},
             {"hero 3 already here", [&] {
                // Leaves setup() out on purpose: hero 3 is still present from fresh(), so there is
                // nobody waiting to take b's place.
                put(8, 36, 6, 4);
              }, 0, 8, false, {}},
             {"an attack on another enemy", [&] {
                setup(0);
                put(9, 8, 8, 8);
              }, 0, 9, false, {}},
             {"the tick check", [&] { setup(0); }, -1, -1, false, {}},
             // Hero 3's old cell now holds somebody else, who stays on the grid.
             {"another unit on hero 3's old cell", [&] {
                setup(0);
                // Hero 2 is moved by hand, so his coordinates, his old cell and his new one change
                // together. The event may then clear (1, 7) only if it still holds hero 3's
                // number, which it no longer does.
                unit(2).X = 1;
                unit(2).Y = 7;
                battle->UnitGrid.Set(1, 5, kNoUnit);
                battle->UnitGrid.Set(1, 7, 2);
              }, 0, 8, true, {"bt603"}, [&] {
                EXPECT_EQ(battle->UnitGrid.Get(1, 7), 2);
                EXPECT_EQ(battle->UnitGrid.Get(6, 4), 3);
              }},
         });
  // Through the attack entry: no cut-in, no outcome.
  fresh(7);
  setup(0);
  // Any value other than -1 would do; it makes the reset by the cancelled attack visible.
  view().LastDamage = 12;
  EXPECT_EQ(battle->Attack(0, 8, 0), 0);
  EXPECT_EQ(view().LastDamage, -1);
  replaced();
}

TEST_F(StageEvents, Battle8AndTheLastTwo) {
  // Eight enemies are below the limit of nine and win at a tick check and at an attack alike. As
  // this battle has no intro, tick 0 goes straight to the count.
  run(8, {
             {"fewer than nine enemies: won at the tick check", [&] { enemies(8); }, -1, -1, true, {"bt700"}},
             {"... and an attack is cancelled", [&] { enemies(8); }, 0, 20, true, {"bt700"}},
             {"nine: nothing", [&] { enemies(9); }, -1, -1, false, {}},
             {"no intro: tick 0 counts too", [&] {
                enemies(3);
                battle->Tick = 0;
              }, -1, -1, true, {"bt700"}},
         });
  // A single enemy would meet the head-count rules of battles 4 and 8, so silence here shows that
  // battles 9 and 10 have none.
  run(9, {{"nothing after the intro", [&] { enemies(1); }, 0, 20, false, {}}});
  run(10, {{"nothing after the intro", [&] { enemies(1); }, -1, -1, false, {}}});
}

}  // namespace
}  // namespace kiro::battletest
