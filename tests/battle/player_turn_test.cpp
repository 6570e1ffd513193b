// The player's turn through its decisions: what the command and system menus offer at each
// step, one move and one action in either order, the paralysed turn, the heal and the detox,
// the boss's fall in the first battle and in the later ones, the system menu's branches, and
// the tick's messages for a load and a quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "core/Messages.h"
#include "testkit/RandomTap.h"
#include "testkit/battle/BattleRunner.h"
#include "turn_fixture.h"

namespace kiro::battletest {
namespace {

namespace parts = testkit::parts;

// Base fixture of the tests below: a test places units, queues answers in script, runs the turn
// with play() and then compares the script's log and the units. Each list in script is a queue
// read from the front, so its order must match the order in which the turn asks.
class PlayerTurn : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    // Both timelines start empty, so a unit has a slot only where a test writes one, as the two
    // tests that use slot 5 do.
    battle->PlayerTimeLine.fill(kNoUnit);
    battle->EnemyTimeLine.fill(kNoUnit);
    // With -1 no unit index counts as the boss; BossFall names unit 8 itself.
    battle->Boss = -1;
    // Every chance holds: attacks hit, and weapon 0 paralyses.
    chances.always(100, 0);
  }
  // The first log line that starts with the word.
  std::string first(const std::string& word) const {
    // Position 0 makes rfind a prefix test. With no match the result is empty, so a comparison
    // with an expected line fails instead of reading past the log.
    for (const std::string& l : script.log)
      if (l.rfind(word, 0) == 0) return l;
    return "";
  }
  // Hero 0 at (5, 5) facing an enemy at (6, 5).
  void duel() {
    hero(0, 5, 5);
    enemy(8, 6, 5);
  }
  testkit::RandomRecorder chances;
};

// One order of decisions and the exact dialogue it must give. In commands 0 opens the skill panel,
// 1 the move, 16 ends the turn and 32 opens the system menu.
struct OrderCase {
  const char* name;
  TPoint start;
  std::vector<int32_t> commands;
  // A destination of -1, -1 cancels the move.
  std::vector<TPoint> moves;
  // Compared as a whole, so a menu too many or an option wrongly offered fails the case.
  std::vector<std::string> log;
  TPoint end;
};

class TurnOrders : public PlayerTurn, public ::testing::WithParamInterface<OrderCase> {};

// The enemy at (6, 5) is the target in each case, and the hero attacks from (5, 5) whether it
// arrives there by its move or leaves from there afterwards.
TEST_P(TurnOrders, OneMoveAndOneActionInEitherOrder) {
  const OrderCase& c = GetParam();
  hero(0, c.start.X, c.start.Y);
  enemy(8, 6, 5);
  script.commands.assign(c.commands.begin(), c.commands.end());
  script.moves.assign(c.moves.begin(), c.moves.end());
  script.skills = {{0, 0, 0}};
  script.targets = {{6, 5}};
  // 0 is the ordinary end of a turn; SystemBranches covers 1 for a load and 2 for a quit.
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(script.log, c.log);
  EXPECT_EQ(unit(0).Cell(), c.end);
  // The grid has to follow the unit: the cell it ends on must hold its index, 0.
  EXPECT_EQ(battle->UnitGrid.Get(c.end.X, c.end.Y), 0);
  EXPECT_EQ(unit(0).Uses[0], 9);  // the attack spent one use
}

// The first two cases queue no 16, because the turn ends by itself once both the move and the
// action are spent. In the third the cancelled move is not spent: the same menu comes back, still
// offering it, and 16 is needed to end.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnOrders,
    ::testing::Values(
        OrderCase{"MoveThenAct",
                  {3, 5},
                  {1, 0},
                  {{5, 5}},
                  {"command move end system", "move from 3,5", "command skill end system", "skill of 0",
                   "target attack list 0 mode 0"},
                  {5, 5}},
        OrderCase{"ActThenMove",
                  {5, 5},
                  {0, 1},
                  {{3, 5}},
                  {"command skill move end system", "skill of 0", "target attack list 0 mode 0",
                   "command move end system", "move from 5,5"},
                  {3, 5}},
        OrderCase{"ActThenCancelTheMoveThenEnd",
                  {5, 5},
                  {0, 1, 16},
                  {{-1, -1}},
                  {"command skill move end system", "skill of 0", "target attack list 0 mode 0",
                   "command move end system", "move from 5,5", "command move end system"},
                  {5, 5}}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// Cancelling steps back one level at a time. Two skills are queued but the panel opens three
// times: each cancelled target leads back to it, and the third time no answer is left, which
// counts as cancelling the panel and brings back the full command menu.
TEST_F(PlayerTurn, ACancelledTargetReturnsToThePanelAndACancelledPanelToTheMenu) {
  duel();
  script.commands = {0, 16};
  script.skills = {{0, 0, 0}, {3, 0, 2}};
  script.targets = {{-1, -1}, {-1, -1}};
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(script.log, (std::vector<std::string>{"command skill move end system", "skill of 0",
                                                  "target attack list 0 mode 0", "skill of 0",
                                                  "target attack list 3 mode 0", "skill of 0",
                                                  "command skill move end system"}));
  // A skill that was chosen but given no target costs nothing: the use count is still 10 and the
  // enemy is unhurt.
  EXPECT_EQ(unit(0).Uses[0], 10);
  EXPECT_EQ(unit(8).HP, unit(8).MaxHP);
}

TEST_F(PlayerTurn, AParalysedUnitCanOnlyEndOrUseTheSystemMenuWithoutSave) {
  TBattleUnit& me = hero(0, 5, 5);
  enemy(8, 6, 5);
  me.Paralysed = 1;
  // With saved data present the system menu can offer load, so the missing save comes from the
  // paralysis alone.
  host.hasData = true;
  bool noticed = false;
  // The mark is on screen for part of the turn, so the flag latches over all paints. The hero's
  // cell (5, 5) starts at x 4 * 48 = 192 and y 4 * 48 + 24 = 216, and the probe reads 10 pixels
  // inside it, at (202, 226).
  paints.onPaint = [&] { noticed = noticed || backAt(4 * 48 + 10, 4 * 48 + 24 + 10) == parts::TagInPara; };
  script.commands = {32, 16};
  const uint64_t t0 = h.now();
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(script.log,
            (std::vector<std::string>{"command end system", "system load settings quit", "command end system"}));
  EXPECT_TRUE(noticed);
  EXPECT_GE(h.now() - t0, 500u);
  // Ending the turn clears the paralysis, so it costs the unit this one turn.
  EXPECT_EQ(me.Paralysed, 0);
  EXPECT_EQ(me.Cell(), (TPoint{5, 5}));
}

// slots says whether saved data exists, which decides if load is offered; commands lead to the
// system menu, and system is the line it must log.
struct SaveCase {
  const char* name;
  bool slots;
  std::vector<int32_t> commands;
  const char* system;
};

class SaveOffer : public PlayerTurn, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOffer, SaveOnlyBeforeTheUnitHasMovedOrActed) {
  const SaveCase& c = GetParam();
  duel();
  host.hasData = c.slots;
  script.commands.assign(c.commands.begin(), c.commands.end());
  // Move, skill and target are queued for every case but are used only where the commands ask for
  // them, so one body serves all four.
  script.moves = {{4, 6}};
  script.skills = {{0, 0, 0}};
  script.targets = {{6, 5}};
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(first("system"), c.system);
}

// The last two cases differ from NothingDone by one command before the 32: a move or an attack
// alone is enough to remove save, while load stays.
INSTANTIATE_TEST_SUITE_P(Cases, SaveOffer,
                         ::testing::Values(SaveCase{"NothingDoneNoSlots", false, {32, 16}, "system save settings quit"},
                                           SaveCase{"NothingDone", true, {32, 16}, "system save load settings quit"},
                                           SaveCase{"AfterAMove", true, {1, 32, 16}, "system load settings quit"},
                                           SaveCase{"AfterAnAction", true, {0, 32, 16}, "system load settings quit"}),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.name); });

// A host whose menus draw over the screen, as the shell's do.
class DrawingHost : public testkit::RecordingHost {
 public:
  void SaveBattle() override {
    RecordingHost::SaveBattle();
    scribble();
  }
  int32_t RunLoadMenu() override {
    scribble();
    // The base call supplies the return value, so the drawing has to come before it; the screen is
    // covered either way when the turn goes on.
    return RecordingHost::RunLoadMenu();
  }
  void RunSettingsMenu() override {
    RecordingHost::RunSettingsMenu();
    scribble();
  }
  // Fills the whole screen with one colour, so whatever the turn fails to repaint afterwards shows
  // up in the pixel check.
  void scribble() { screen->FillRect(screen->BoundsRect(), 0x0000FF); }
};

// One choice in the system menu, the answers the host gives to what follows, and what the turn
// must then return and have called.
struct SystemCase {
  const char* name;
  // 0 saves, 1 loads, 2 opens the settings, 32 quits and -1 cancels the menu.
  int32_t choice;  // of the system menu
  // load holds the slot picked, or -1 for none; question holds 0 for yes and 1 for no.
  std::vector<int32_t> load, question;
  int32_t result;
  std::vector<std::string> calls;
};

class SystemBranches : public PlayerTurn, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemBranches, EachBranchAndWhatTheTurnReturns) {
  const SystemCase& c = GetParam();
  DrawingHost drawing;
  drawing.hasData = true;
  drawing.answers[testkit::RecordingHost::kLoad].assign(c.load.begin(), c.load.end());
  drawing.answers[testkit::RecordingHost::kChoice].assign(c.question.begin(), c.question.end());
  battle->Host = &drawing;
  duel();
  script.commands = {32, 16};
  script.systems = {c.choice};
  // What the screen shows when the menu is asked for, and when the next one is.
  std::vector<TColor> shown;
  // Runs before each command menu, so a turn that goes on after the system menu gives two samples,
  // and one ended by a load or a quit gives one.
  script.beforeCommand = [&](TKirobanto&) { shown.push_back(drawing.screen->GetPixelColor(300, 200)); };
  EXPECT_EQ(play(0), c.result);
  std::vector<std::string> calls;
  // Queries for saved data and mode changes are dropped, leaving the calls that belong to the
  // chosen branch.
  for (const std::string& call : drawing.calls)
    if (call != "has data -1" && call.rfind("mode", 0) != 0) calls.push_back(call);
  EXPECT_EQ(calls, c.calls);
  // The shell's menus leave no trace on the map.
  if (shown.size() == 2) {
    // The first sample is taken before the host draws and the second after it, so they match only
    // if the turn has restored the map in between.
    EXPECT_EQ(shown[1], shown[0]);
  }
}

// Asks whether to end the game. The host records a question as "choice " followed by its text, so
// the expected calls are built from this constant.
const JpText kQuitQuestion("ゲームを終了しますか？");

// Only a picked slot or a confirmed quit ends the turn, with 1 or 2. The other branches return to
// the command menu, where the queued 16 ends it with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemBranches,
    ::testing::Values(SystemCase{"Save", 0, {}, {}, 0, {"save"}}, SystemCase{"LoadPicked", 1, {4}, {}, 1, {"load"}},
                      SystemCase{"LoadCancelled", 1, {-1}, {}, 0, {"load"}},
                      SystemCase{"Settings", 2, {}, {}, 0, {"settings"}},
                      SystemCase{"QuitAnsweredYes", 32, {}, {0}, 2, {"choice " + kQuitQuestion.str()}},
                      SystemCase{"QuitAnsweredNo", 32, {}, {1}, 0, {"choice " + kQuitQuestion.str()}},
                      SystemCase{"Cancelled", -1, {}, {}, 0, {}}),
    [](const ::testing::TestParamInfo<SystemCase>& i) { return std::string(i.param.name); });

TEST_F(PlayerTurn, AHealGivesWhatIsMissingAtMostAndAlwaysShowsSixty) {
  TBattleUnit& me = hero(0, 5, 5);
  TBattleUnit& hurt = hero(2, 6, 5);
  // Only 10 points are missing, fewer than the 60 shown, so the test tells the number drawn from
  // the amount given.
  hurt.HP = hurt.MaxHP - 10;
  hurt.Paralysed = 1;
  bool mark = false, sixty = false;
  // The target's view cell is (6, 5): the number's two digits at x 252 and 261, y 178.
  paints.onPaint = [&] {
    mark = mark || backAt(5 * 48 + 10, 4 * 48 + 24 + 10) == parts::TagHeal;
    // Both digits must be seen in the same paint, so a 6 and a 0 from different numbers do not
    // count.
    sixty = sixty || (digitAt(252, 178, 6) && digitAt(261, 178, 0));
  };
  script.commands = {0, 16};
  script.skills = {{10, 1, 0}};
  script.targets = {{6, 5}};
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(first("target"), "target heal list 0 mode 1");
  EXPECT_EQ(hurt.HP, hurt.MaxHP);
  // The heal lifts paralysis as well as restoring HP.
  EXPECT_EQ(hurt.Paralysed, 0);
  EXPECT_EQ(me.HealUses, 4);
  // One MP of the hero's 9 goes on the heal.
  EXPECT_EQ(me.MP, 8);
  EXPECT_TRUE(mark);
  EXPECT_TRUE(sixty);
  // The heal was the first action: the menu came back with the skill gone.
  EXPECT_EQ(script.log.back(), "command move end system");
}

TEST_F(PlayerTurn, ADetoxCuresAndSpendsItsUseAndOneMP) {
  TBattleUnit& me = hero(0, 5, 5);
  TBattleUnit& poisoned = hero(2, 5, 6);
  poisoned.Poison = 7;
  bool mark = false;
  // The target stands one row below the hero, so the probe is 48 pixels lower, at y 5 * 48 + 24 +
  // 10 = 274.
  paints.onPaint = [&] { mark = mark || backAt(4 * 48 + 10, 5 * 48 + 24 + 10) == parts::TagDetox; };
  script.commands = {0, 16};
  script.skills = {{11, 2, 0}};
  script.targets = {{5, 6}};
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(first("target"), "target detox list 0 mode 1");
  // A single detox removes the whole poison value, not one step of it.
  EXPECT_EQ(poisoned.Poison, 0);
  EXPECT_EQ(me.DetoxUses, 0);
  EXPECT_EQ(me.MP, 8);
  EXPECT_TRUE(mark);
}

TEST_F(PlayerTurn, AnAttackShowsItsDamageAndTheParalysis) {
  duel();
  std::vector<TColor> marks;
  paints.onPaint = [&] { marks.push_back(backAt(5 * 48 + 10, 4 * 48 + 24 + 10)); };
  script.commands = {0, 16};
  script.skills = {{0, 0, 0}};
  script.targets = {{6, 5}};
  EXPECT_EQ(play(0), 0);
  // The tag need appear in just one of the sampled paints, since the mark comes and goes during
  // the attack.
  EXPECT_NE(std::find(marks.begin(), marks.end(), parts::TagGotPara), marks.end());
  EXPECT_EQ(unit(8).Paralysed, 1);
  // Stops the test here on zero damage, which would let the HP comparison below hold without any
  // hit.
  ASSERT_GT(battle->View->LastDamage, 0);
  EXPECT_EQ(unit(8).HP, unit(8).MaxHP - battle->View->LastDamage);
}

struct BossCase {
  const char* name;
  int32_t battleNo;
  bool explodes;
};

class BossFall : public PlayerTurn, public ::testing::WithParamInterface<BossCase> {};

// In battle 1 the fallen boss leaves both the unit list's present state and the grid, and the
// queued 16 is not reached. In battles 2 and 10 it stays on its cell with HP 0, and the hero goes
// on to a menu that still offers the move.
TEST_P(BossFall, TheFirstBattlesBossExplodesAtOnceTheOthersStayAtZero) {
  const BossCase& c = GetParam();
  battle->BattleNo = c.battleNo;
  TBattleUnit& me = hero(0, 5, 5);
  TBattleUnit& boss = enemy(8, 6, 5, 40);
  // One HP and no barrier let a single hit bring the boss down.
  boss.HP = 1;
  boss.Barrier = 0;
  battle->Boss = 8;
  script.commands = {0, 16};
  script.skills = {{0, 0, 0}};
  script.targets = {{6, 5}};
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(boss.HP, 0);
  if (c.explodes) {
    EXPECT_EQ(boss.Present, 0);
    EXPECT_EQ(battle->UnitGrid.Get(6, 5), kNoUnit);
    // The turn returned at once: no menu after the attack.
    EXPECT_EQ(script.log.back(), "target attack list 0 mode 0");
  } else {
    EXPECT_EQ(boss.Present, 1);
    EXPECT_EQ(battle->UnitGrid.Get(6, 5), 8);
    EXPECT_EQ(script.log.back(), "command move end system");
  }
  EXPECT_EQ(me.Uses[0], 9);
}

INSTANTIATE_TEST_SUITE_P(Cases, BossFall,
                         ::testing::Values(BossCase{"BattleOne", 1, true}, BossCase{"BattleTwo", 2, false},
                                           BossCase{"BattleTen", 10, false}),
                         [](const ::testing::TestParamInfo<BossCase>& i) { return std::string(i.param.name); });

TEST_F(PlayerTurn, TheTickTurnsALoadAndAQuitIntoTheirMessages) {
  std::filesystem::create_directories(dir.file("DATA/BGM"));
  dir.write("DATA/BGM/EM03.dat", "x");
  duel();
  battle->PlayerTimeLine[5] = 0;
  // The runner drives this test instead of play(), so the script is attached to the battle here.
  battle->Decisions = &script;
  host.hasData = true;
  // For a load wParam carries the picked slot, 4; for a quit it is 0.
  struct Case {
    int32_t system;
    std::deque<int32_t> load, question;
    uint32_t msg;
    intptr_t wParam;
  } const cases[] = {{1, {4}, {}, UM_BATTLE_RELOAD, 4}, {32, {}, {0}, UM_BATTLE_QUIT, 0}};
  for (const Case& c : cases) {
    battle->Tick = 5;
    // No 16 follows, because the load or the quit itself ends the turn.
    script.commands = {32};
    script.systems = {c.system};
    host.answers[testkit::RecordingHost::kLoad] = c.load;
    host.answers[testkit::RecordingHost::kChoice] = c.question;
    testkit::BattleRunner runner(*battle);
    const testkit::BattleRun r = runner.run(1);
    EXPECT_EQ(r.endMessage, c.msg);
    EXPECT_EQ(r.wParam, c.wParam);
    // The tick counter stays at 5: a turn that ends in a load or a quit does not advance the
    // battle.
    EXPECT_EQ(battle->Tick, 5);
  }
}

// The cell lies 12 columns and 4 rows away, 16 steps against 9 MP. The choice is dropped without
// spending MP or touching the grid, and the menu returns with the move still on it, so 16 has to
// end the turn.
TEST_F(PlayerTurn, ADestinationTheSearchDidNotReachMovesNothing) {
  hero(0, 3, 5);
  script.commands = {1, 16};
  script.moves = {{15, 1}};  // 16 cells away with MP 9
  EXPECT_EQ(play(0), 0);
  EXPECT_EQ(unit(0).Cell(), (TPoint{3, 5}));
  EXPECT_EQ(unit(0).MP, 9);
  EXPECT_EQ(battle->UnitGrid.Get(3, 5), 0);
  EXPECT_EQ(battle->UnitGrid.Get(15, 1), kNoUnit);
  // The move is still there to be made.
  EXPECT_EQ(script.log.back(), "command move end system");
}

// Even with no window to show anything in, the turn does its closing work: the paralysis is
// cleared and 0 is returned, without any commands being queued.
TEST_F(PlayerTurn, WithoutAWindowTheTurnEndsAtOnce) {
  TBattleUnit& me = hero(0, 5, 5);
  me.Paralysed = 1;
  host.window = nullptr;
  battle->PlayerTimeLine[5] = 0;
  EXPECT_EQ(battle->RunPlayerTurn(), 0);
  EXPECT_EQ(me.Paralysed, 0);
}

}  // namespace
}  // namespace kiro::battletest
