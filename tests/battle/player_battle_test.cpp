// A whole battle played through the real player's turn on the headless backend by the test
// kit's timed player (testkit/battle/TimedPlayer.h), which looks at the screen and the battle
// every 20 ms and clicks as a person would, from the first player turn to the boss's fall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "stage_fixture.h"
#include "testkit/StageWriter.h"
#include "testkit/battle/BattleParts.h"
#include "testkit/battle/BattleRunner.h"
#include "testkit/battle/RecordingHost.h"
#include "testkit/battle/TimedPlayer.h"

namespace kiro::battletest {
namespace {


class PlayerBattle : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    parts_ = std::make_unique<testkit::BattlePartsArchive>(dir.file("DATA/BattleParts.NAF"));
    for (int32_t i = 0; i < kHeroCount; ++i)
      WritePartyRow(kPartyEndRows, i, HeroLevelTable[static_cast<size_t>(i)][24]);
    std::filesystem::create_directories(dir.file("DATA/BGM"));
    for (int32_t n = 1; n <= 14; ++n)
      dir.write("DATA/BGM/EM" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".dat", "x");
    dir.write("DATA/SE.QDA", "x");
  }
  void TearDown() override {
    StageTest::TearDown();
    parts_.reset();
  }
  std::unique_ptr<testkit::BattlePartsArchive> parts_;
};

TEST_F(PlayerBattle, ABattleIsWonThroughTheRealMenusAndLoopsByTimedInput) {
  // Battle 3 (no stage event but its opening), 16 x 10 open ground: the heroes on the left, two
  // enemies and the boss on the right.
  constexpr int32_t kW = 16, kH = 10;
  testkit::CompositionWriter c;
  // Hero 2 in the first column: its menu lies partly off the window and is used by keys.
  for (int32_t s = 0; s < 4; ++s) c.player(s == 2 ? 1 : 2 + s % 2, 3 + 2 * s, testkit::PlayerValue(s, s));
  c.enemy(13, 3, testkit::EnemyValue(8, 8));
  c.enemy(13, 8, testkit::EnemyValue(9, 9));
  c.enemy(14, 5, testkit::EnemyValue(40, 10, 0, 0, true));
  Stage s;
  s.battleNo = 3;
  s.map = MapBmp(kW * kCellSize, kH * kCellSize);
  s.attributes = testkit::AttributeFile(kW, kH, [](int32_t, int32_t) { return uint16_t{0}; });
  s.composition = c.bytes();
  install(s);
  RandomSeed(7);

  testkit::RecordingHost host;
  battle = std::make_unique<TKirobanto>(3);
  battle->Host = &host;
  h.backend().clickAt(h.now() + 1000, MouseButton::Left, 300, 300);  // leaves the briefing
  int32_t step = 0;
  ASSERT_TRUE(battle->StartBattle(step));
  // A battle that the heroes survive: the enemies weak, the boss without its barrier.
  for (int32_t i = 0; i < 4; ++i) battle->Units[static_cast<size_t>(i)].HP = battle->Units[static_cast<size_t>(i)].MaxHP = 9999;
  for (int32_t e = 8; e <= 9; ++e) battle->Units[static_cast<size_t>(e)].HP = 30;
  battle->Units[10].Barrier = 0;
  ASSERT_EQ(battle->Boss, 10);

  testkit::TimedPlayer::Setup setup;
  setup.battle = [&] { return battle.get(); };
  setup.mapInput = [&] { return host.mode == 6; };
  testkit::TimedPlayer player(h.backend(), setup);
  player.start();
  testkit::BattleRunner runner(*battle);
  const testkit::BattleRun r = runner.run(20000, false);
  player.stop();

  EXPECT_EQ(r.endMessage, UM_ADVANCE_STORY) << "after " << r.ticks << " ticks";
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_GT(player.turns, 1);
  EXPECT_EQ(battle->Units[10].Present, 0);
  // Every kind of click was needed on the way.
  for (const char* what : {"move ", "destination ", "skill ", "skill row ", "target ", " by keys", "look around ",
                           "leave look-around ", "system ", "cancel system menu "}) {
    bool found = false;
    for (const std::string& l : player.log) found = found || l.find(what) != std::string::npos;
    EXPECT_TRUE(found) << what;
  }
}

}  // namespace
}  // namespace kiro::battletest
