// The time lines, the steps of a tick, a whole tick's message, and the start of a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle_fixture.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "demo/DemoData.h"
#include "testkit/battle/RecordingHost.h"
#include "stage_fixture.h"
#include "testkit/RandomTap.h"
#include "testkit/StageWriter.h"

namespace kiro::battletest {
namespace {

struct Posted {
  uint32_t msg;
  intptr_t wParam, lParam;
};

// Keeps the input going to the flags and notes every message the window receives.
class Recorder : public testkit::InputHandler {
 public:
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    got.push_back({msg, w, l});
    return 0;
  }
  std::vector<Posted> got;
};

std::vector<int32_t> Entries(const std::array<uint8_t, kTimeLineSize>& line, int32_t unit) {
  std::vector<int32_t> ticks;
  for (int32_t t = 0; t < kTimeLineSize; ++t)
    if (line[static_cast<size_t>(t)] == unit) ticks.push_back(t);
  return ticks;
}

class Timeline : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    h.setHandler(&recorder);
    battle->PlayerTimeLine.fill(kNoUnit);
    battle->EnemyTimeLine.fill(kNoUnit);
    for (TBattleUnit& u : battle->Units) u.UnitId = -1;
    // Heroes 0..3 standing, so that no tick ends in a defeat unless a test fells one.
    for (int32_t s = 0; s < 4; ++s) unit(s).HP = 1;
    music();
  }
  TBattleUnit& placeSpeed(int32_t slot, int32_t speed, int32_t classId = 0) {
    TStatRow row{1, 100, 10, 10, 10, 5, speed, 0};
    return place(slot, classId, 1 + slot % kMapW, 1 + slot / kMapW % kMapH, row);
  }
  // Runs a tick and delivers what it posted.
  std::vector<Posted> step() {
    recorder.got.clear();
    battle->BattleStep();
    h.app().processMessages();
    return recorder.got;
  }
  // The battle's music files, so that asking for one is not a missing file.
  void music() {
    std::filesystem::create_directories(dir.file("DATA/BGM"));
    for (int32_t n = 1; n <= 14; ++n) dir.write("DATA/BGM/EM" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".dat", "x");
  }
  Recorder recorder;
};

TEST_F(Timeline, TheSchedulerSpacesEntriesByTheIntervalAndPushesCollisionsOn) {
  placeSpeed(0, 20);  // battle 1: 512 div 20 = 25
  battle->ScheduleUnit(0);
  std::vector<int32_t> e = Entries(battle->PlayerTimeLine, 0);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0], 1);
  EXPECT_EQ(e[1], 26);
  for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i] - e[i - 1], 25);
  EXPECT_LT(e.back() + 25, TKirobanto::kScheduleEnd);
  EXPECT_GE(e.back() + 50, TKirobanto::kScheduleEnd);
  EXPECT_EQ(battle->PlayerTimeLine[0], kNoUnit);

  // A second unit aiming at the same ticks lands right behind.
  battle->PlayerTimeLine.fill(kNoUnit);
  battle->ScheduleUnit(0);
  placeSpeed(1, 20);
  std::replace(battle->PlayerTimeLine.begin(), battle->PlayerTimeLine.end(), uint8_t{0}, uint8_t{3});
  battle->ScheduleUnit(0);
  e = Entries(battle->PlayerTimeLine, 0);
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(e[1], 27);

  // An entry pushed out of its window skips the next one.
  battle->PlayerTimeLine.fill(kNoUnit);
  std::fill(battle->PlayerTimeLine.begin() + 1, battle->PlayerTimeLine.begin() + 26, uint8_t{3});
  battle->ScheduleUnit(0);
  e = Entries(battle->PlayerTimeLine, 0);
  EXPECT_EQ(e[0], 26);
  EXPECT_EQ(e[1], 51);
  EXPECT_EQ(e[2], 76);
}

TEST_F(Timeline, UnitsTakeTheirLineAndARandomPhaseAndUnusableOnesNone) {
  struct Case {
    int32_t slot, speed, classId;
    bool player;
    size_t entries;  // 0: none
  };
  const Case cases[] = {
      {6, 64, 0, true, 1},    // 6 acts on the player line
      {7, 64, 0, false, 1},   // 7 on the enemy line
      {8, 64, 8, false, 1},
      {9, 0, 8, false, 0},    // no speed, no interval
      {10, 600, 8, false, 0}, // an interval of 0
      {11, 64, 52, false, 0}, // a class outside the table
      {12, 64, -1, false, 0},
  };
  for (const Case& c : cases) {
    battle->PlayerTimeLine.fill(kNoUnit);
    battle->EnemyTimeLine.fill(kNoUnit);
    placeSpeed(c.slot, c.speed, c.classId);
    battle->ScheduleUnit(c.slot);
    const std::vector<int32_t> mine = Entries(c.player ? battle->PlayerTimeLine : battle->EnemyTimeLine, c.slot);
    const std::vector<int32_t> other = Entries(c.player ? battle->EnemyTimeLine : battle->PlayerTimeLine, c.slot);
    EXPECT_TRUE(other.empty()) << c.slot;
    if (c.entries == 0) {
      EXPECT_TRUE(mine.empty()) << c.slot;
      continue;
    }
    ASSERT_FALSE(mine.empty()) << c.slot;
    EXPECT_GE(mine[0], 2) << c.slot;   // 512 div 64 = 8: phase 2..17
    EXPECT_LE(mine[0], 17) << c.slot;
  }
  battle->ScheduleUnit(-1);
  battle->ScheduleUnit(128);
}

TEST_F(Timeline, ACrowdedLineStaysInsideItsEntries) {
  std::fill(battle->EnemyTimeLine.begin() + 1, battle->EnemyTimeLine.end(), uint8_t{9});
  placeSpeed(8, 512, 8);  // interval 1
  battle->ScheduleUnit(8);
  EXPECT_TRUE(Entries(battle->EnemyTimeLine, 8).empty());
}

TEST_F(Timeline, RemovedUnitsLeaveTheMapAndSomeTheirLine) {
  for (int32_t s : {4, 5, 8}) {
    placeSpeed(s, 64, s == 8 ? 8 : 0);
    battle->UnitGrid.Set(unit(s).X, unit(s).Y, s);
    battle->ScheduleUnit(s);
  }
  for (int32_t s : {4, 5, 8}) battle->RemoveUnit(s);
  for (int32_t s : {4, 5, 8}) {
    EXPECT_EQ(unit(s).Present, 0) << s;
    EXPECT_EQ(battle->UnitGrid.Get(unit(s).X, unit(s).Y), kNoUnit) << s;
  }
  EXPECT_FALSE(Entries(battle->PlayerTimeLine, 4).empty());  // a hero keeps its ticks
  EXPECT_TRUE(Entries(battle->PlayerTimeLine, 5).empty());
  EXPECT_TRUE(Entries(battle->EnemyTimeLine, 8).empty());
  battle->RemoveUnit(200);
  // A unit whose cell holds somebody else by now leaves that one on the grid.
  placeSpeed(9, 64, 8);
  battle->UnitGrid.Set(unit(9).X, unit(9).Y, 3);
  battle->RemoveUnit(9);
  EXPECT_EQ(battle->UnitGrid.Get(unit(9).X, unit(9).Y), 3);
}

TEST_F(Timeline, PoisonWearsOffAndTakesHPDownToZero) {
  TBattleUnit& a = placeSpeed(0, 20);
  TBattleUnit& b = placeSpeed(1, 20);
  TBattleUnit& c = placeSpeed(2, 20);
  a.Poison = 5;
  b.Poison = 5;
  b.HP = 3;
  c.Poison = 5;
  c.Present = 0;
  for (battle->Tick = 0; battle->Tick < 100; ++battle->Tick) battle->TickPoison();
  // Battle 1: b = 32; a poison point at ticks 0, 32, 64, 96; an HP point every 10 ticks.
  EXPECT_EQ(a.Poison, 1);
  EXPECT_EQ(a.HP, 90);
  EXPECT_EQ(b.HP, 0);
  EXPECT_EQ(c.Poison, 5);
  EXPECT_EQ(c.HP, 100);
}

TEST_F(Timeline, DefeatBarrierAndMusicFollowTheirTables) {
  struct Defeat {
    int32_t battleNo, fallen;
    bool lost;
    int32_t hero;
  };
  for (const Defeat& d : {Defeat{1, 3, true, 3}, Defeat{1, 4, false, 0}, Defeat{4, 1, false, 0},
                          Defeat{4, 2, true, 2}, Defeat{7, 0, true, 0}}) {
    battle->BattleNo = d.battleNo;
    for (int32_t s = 0; s < kHeroCount; ++s) unit(s).HP = s == d.fallen ? 0 : 10;
    int32_t hero = -1;
    EXPECT_EQ(battle->CheckDefeat(hero), d.lost) << d.battleNo << " " << d.fallen;
    if (d.lost) {
      EXPECT_EQ(hero, d.hero);
    }
  }

  const int32_t music[] = {3, 3, 3, 2, 3, 3, 3, 4, 4, 4};
  for (int32_t n = 1; n <= kBattles; ++n) {
    battle->BattleNo = n;
    battle->BossExposed = 0;
    EXPECT_TRUE(battle->SelectBattleMusic());
    EXPECT_EQ(battle->MusicNo, music[n - 1]) << n;
    battle->BossExposed = -1;
    battle->SelectBattleMusic();
    EXPECT_EQ(battle->MusicNo, 5) << n;
  }

  battle->BattleNo = 1;
  TBattleUnit& boss = placeSpeed(10, 20, 40);
  battle->Boss = 10;
  boss.Barrier = 100;
  placeSpeed(9, 20, 8);
  battle->BossExposed = 0;
  battle->UpdateBossBarrier();
  EXPECT_EQ(battle->BossExposed, 0);  // another enemy still stands
  unit(9).Present = 0;
  battle->UpdateBossBarrier();
  EXPECT_EQ(battle->BossExposed, -1);
  EXPECT_EQ(boss.Barrier, 0);
  boss.Barrier = 30;
  battle->UpdateBossBarrier();
  EXPECT_EQ(boss.Barrier, 30);  // once exposed, it stays so
  battle->BossExposed = 0;
  boss.Barrier = 0;
  unit(9).Present = 1;
  battle->UpdateBossBarrier();
  EXPECT_EQ(battle->BossExposed, -1);
  battle->Boss = 500;  // from a save: no boss slot
  battle->BossExposed = 0;
  battle->UpdateBossBarrier();
}

TEST_F(Timeline, EachTickPostsExactlyOneMessage) {
  placeSpeed(0, 20);
  placeSpeed(1, 20);
  TBattleUnit& boss = placeSpeed(10, 20, 40);
  battle->Boss = 10;

  // Idle: the tick advances and wraps.
  battle->Tick = 65535;
  std::vector<Posted> got = step();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, UM_BATTLE_STEP);
  EXPECT_EQ(battle->Tick, 0);

  // A hero down: game over with the battle number, the hero gone.
  unit(1).HP = 0;
  battle->Tick = 40;
  got = step();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, UM_GAME_OVER);
  EXPECT_EQ(got[0].wParam, 1);
  EXPECT_EQ(unit(1).Present, 0);
  EXPECT_EQ(battle->Tick, 40);
  unit(1).HP = 10;
  unit(1).Present = 1;

  // The boss down, checked at the end of a tick that is not idle: victory (battle 6: no
  // finisher, so no cut-in plays).
  battle->BattleNo = 6;
  battle->PlayerTimeLine[40] = 0;
  battle->PlayerTurn = [](TKirobanto&, int32_t) { return 0; };
  boss.HP = 0;
  got = step();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, UM_ADVANCE_STORY);
  EXPECT_EQ(got[0].wParam, 1);
  EXPECT_EQ(got[0].lParam, 256);
  EXPECT_EQ(boss.Present, 0);
}

TEST_F(Timeline, TheTurnGoesToTheUnitDueOnEachLine) {
  // A battle whose stage events only open it: battle 1 would let hero 1 join when it is away.
  battle->BattleNo = 3;
  placeSpeed(0, 20);
  TBattleUnit& hero = placeSpeed(1, 20);
  TBattleUnit& enemy = placeSpeed(8, 20, 8);
  hero.MP = 0;
  enemy.MP = 0;
  // A paralysed enemy's turn only takes its paralysis away, so what the tick did shows.
  enemy.Paralysed = 1;
  std::vector<std::string> turns;
  battle->PlayerTurn = [&](TKirobanto& b, int32_t u) {
    EXPECT_EQ(&b, battle.get());
    turns.push_back("player " + std::to_string(u) + (enemy.Paralysed ? " before" : " after") + " the enemy");
    return 0;
  };
  battle->Tick = 7;
  battle->PlayerTimeLine[7] = 1;
  battle->EnemyTimeLine[7] = 8;
  std::vector<Posted> got = step();
  EXPECT_EQ(turns, std::vector<std::string>{"player 1 after the enemy"});
  EXPECT_EQ(enemy.Paralysed, 0);
  EXPECT_EQ(hero.MP, hero.MaxMP);
  EXPECT_EQ(enemy.MP, enemy.MaxMP);
  EXPECT_EQ(battle->PlayerActing, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, UM_BATTLE_STEP);
  EXPECT_EQ(battle->Tick, 8);

  // A resumed tick skips the enemy line once; an absent unit does not act.
  battle->Tick = 7;
  battle->Resumed = 1;
  enemy.MP = 0;
  enemy.Paralysed = 1;
  hero.Present = 0;
  turns.clear();
  got = step();
  EXPECT_TRUE(turns.empty());
  EXPECT_EQ(enemy.Paralysed, 1);
  EXPECT_EQ(enemy.MP, 0);
  EXPECT_EQ(battle->Resumed, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, UM_BATTLE_STEP);

  // The player's turn answers load (1) and quit (2): the music stops and the tick ends the
  // battle with the window's last slot, or with the quit.
  hero.Present = 1;
  host.lastSlot = 17;
  for (const auto& [answer, msg] : {std::pair<int32_t, uint32_t>{1, UM_BATTLE_RELOAD}, {2, UM_BATTLE_QUIT}}) {
    battle->Tick = 7;
    battle->PlayerTurn = [answer = answer](TKirobanto&, int32_t) { return answer; };
    got = step();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, msg);
    EXPECT_EQ(got[0].wParam, msg == UM_BATTLE_RELOAD ? 17 : 0);
    EXPECT_EQ(battle->Tick, 7);
  }
  battle->PlayerTurn = nullptr;

  // Without a replacement the player's own turn runs: its command menu waits for the player,
  // and the window's close ends the battle as a quit.
  battle->Tick = 7;
  const uint64_t t0 = h.now();
  h.backend().taskAt(t0 + 3000, [] { GameFlags->SetOn(gf::Quit); });
  got = step();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().msg, UM_BATTLE_QUIT);  // after the menu's cancel sound
  EXPECT_GE(h.now(), t0 + 3000);
  GameFlags->SetOff(gf::Quit);

  // Values from a save outside their ranges do not crash the tick.
  battle->Tick = 70000;
  battle->Boss = -3;
  battle->PlayerTimeLine[0] = 200;
  got = step();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(battle->Tick, 1);
}

class StartTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    h.setHandler(&recorder);
    std::filesystem::create_directories(dir.file("DATA/BGM"));
    dir.write("DATA/BGM/EM01.dat", "x");
    dir.write("DATA/SE.QDA", "x");
  }
  // A battle of that number with the host in place.
  void make(int32_t n) {
    battle = std::make_unique<TKirobanto>(n);
    battle->Host = &host;
  }
  testkit::RecordingHost host;
  Recorder recorder;
};

TEST_F(StartTest, TheDemoBattleStartsAndItsFirstTickIsPosted) {
  Stage s;
  s.map = MapBmp(demo::kStageWidth * kCellSize, demo::kStageHeight * kCellSize);
  s.attributes = demo::BuildStage("aMap1");
  s.composition = demo::BuildStage("cMap1");
  install(s);
  make(1);
  battle->EasyBattles = true;
  h.backend().clickAt(h.now() + 1500, MouseButton::Left, 200, 200);  // leaves the briefing
  int32_t step = 7;
  ASSERT_TRUE(battle->StartBattle(step));
  EXPECT_EQ(step, 7);
  ASSERT_NE(battle->View, nullptr);
  EXPECT_TRUE(battle->View->EasyBattles);
  EXPECT_EQ(battle->View->Form, &h.app());
  EXPECT_EQ(battle->Resumed, 0);
  EXPECT_EQ(battle->PlayerTimeLine[1], 0);  // hero 0 acts first, at tick 1
  for (int32_t slot : {2, 3, 8, 9, 10, 11, 12}) {
    const bool player = slot < kFirstEnemy;
    EXPECT_FALSE(Entries(player ? battle->PlayerTimeLine : battle->EnemyTimeLine, slot).empty()) << slot;
  }
  recorder.got.clear();
  h.app().processMessages();
  ASSERT_EQ(recorder.got.size(), 1u);
  EXPECT_EQ(recorder.got[0].msg, UM_BATTLE_STEP);
}

TEST_F(StartTest, TheGuestIsNeverScheduled) {
  testkit::CompositionWriter c;
  c.player(1, 1, testkit::PlayerValue(0, 0)).player(2, 1, testkit::PlayerValue(5, 5));
  c.enemy(5, 5, testkit::EnemyValue(40, 8, 0, 0, true));
  install(c);
  make(1);
  h.backend().clickAt(h.now() + 1500, MouseButton::Left, 200, 200);
  int32_t step = 0;
  ASSERT_TRUE(battle->StartBattle(step));
  EXPECT_EQ(battle->Units[5].Present, 1);
  EXPECT_TRUE(Entries(battle->PlayerTimeLine, 5).empty());
}

TEST_F(StartTest, FacingsAreChosenInSlotOrderBeforeTheScheduler) {
  testkit::CompositionWriter c;
  c.player(1, 1, testkit::PlayerValue(0, 0));
  c.enemy(4, 1, testkit::EnemyValue(8, 8)).enemy(1, 4, testkit::EnemyValue(8, 9)).enemy(2, 5, testkit::EnemyValue(8, 10, 0, 0, false, true));
  c.enemy(13, 8, testkit::EnemyValue(40, 11, 0, 0, true));
  install(c);
  make(1);
  h.backend().clickAt(h.now() + 1500, MouseButton::Left, 200, 200);
  testkit::RandomRecorder draws;
  draws.script(2, {1});
  int32_t step = 0;
  ASSERT_TRUE(battle->StartBattle(step));
  // Hero 0 draws between its two nearest enemies (the second: down), each enemy "among" its
  // one nearest hero, the absent enemy as well, but not the boss in the far corner (no hero
  // within 5 cells); then the scheduler gives the present enemies their phases (class 8 in
  // battle 1: 512 div 9 = 56 ticks; the boss's class 40: 512 div 19 = 26).
  EXPECT_EQ(draws.ranges, (std::vector<int32_t>{2, 1, 1, 1, 112, 112, 52}));
  EXPECT_EQ(unit(0).Facing, 0);
  EXPECT_EQ(unit(8).Facing, 1);
  EXPECT_EQ(unit(9).Facing, 3);
}

TEST_F(StartTest, AMissingStageOrSlotIsRefusedWithoutATick) {
  for (int32_t n : {1, 40, 0, 11, 31, 66}) {
    make(n);
    int32_t step = 3;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(battle->StartBattle(step)) << n;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(step, 3) << n;
    EXPECT_EQ(battle->View, nullptr) << n;
  }
  recorder.got.clear();
  h.app().processMessages();
  EXPECT_TRUE(recorder.got.empty());
}

}  // namespace
}  // namespace kiro::battletest
