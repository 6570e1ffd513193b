// A whole battle played through the real player's turn on the headless backend: a timed
// player looks at the screen and the battle every 20 ms and clicks as a person would (the
// command menu's items through their masks, the skill panel's first row, the target, the
// destination nearest the boss), from the first player turn to the boss's fall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "platform/Keys.h"
#include "presentation/MenuUtility.h"
#include "stage_fixture.h"
#include "testkit/StageWriter.h"
#include "testkit/battle/BattleParts.h"
#include "testkit/battle/BattleRunner.h"
#include "testkit/battle/RecordingHost.h"

namespace kiro::battletest {
namespace {

namespace parts = testkit::parts;

// The player: what it sees decides where it clicks next.
class TimedPlayer {
 public:
  TimedPlayer(testkit::HeadlessApp& h, TKirobanto& b, testkit::RecordingHost& host) : h_(h), b_(b), host_(host) {}

  void start() { schedule(); }
  void stop() { stopped_ = true; }

  std::vector<std::string> log;

 private:
  void schedule() {
    h_.backend().taskAt(h_.now() + 20, [this] {
      if (stopped_) return;
      look();
      schedule();
    });
  }
  void clickAt(TPoint p, const char* what) {
    log.push_back(std::string(what) + " " + std::to_string(p.X) + "," + std::to_string(p.Y));
    h_.backend().clickAt(h_.now() + 60, MouseButton::Left, p.X, p.Y);
    // A chosen item blinks for a while before its menu goes.
    quietUntil_ = h_.now() + 800;
  }
  // A command menu item: clicked where the window shows it, else by keys (the menu of a unit
  // in the view's first column or row lies partly off the window): the first arrow enters key
  // mode on the first enabled item, each next one steps to the next enabled item.
  void choose(size_t item, TPoint p, const char* what) {
    if (p.X >= 0 && p.Y >= 0) {
      clickAt(p, what);
      return;
    }
    log.push_back(std::string(what) + " by keys");
    uint64_t t = h_.now() + 60;
    for (size_t i = 0; i <= item; ++i) {
      if (i == item || CommandMenu.Enabled[i]) {
        h_.backend().keyPressAt(t, vk::Down, 50);
        t += 300;
      }
    }
    h_.backend().keyPressAt(t, vk::Return, 50);
    quietUntil_ = t + 800;
  }
  TBattleUnit* acting() {
    const int32_t t = b_.Tick;
    return t >= 0 && t < kTimeLineSize ? b_.Unit(b_.PlayerTimeLine[static_cast<size_t>(t)]) : nullptr;
  }
  TPoint view(TPoint cell) const { return {cell.X - b_.ScrollX, cell.Y - b_.ScrollY}; }
  TPoint centre(TPoint cell) const {
    const TPoint v = view(cell);
    return {(v.X - 1) * kCellSize + 24, (v.Y - 1) * kCellSize + 24};
  }
  bool attackable() const {
    for (uint8_t s : b_.AttackReach.SlotUsable)
      if (s) return true;
    return false;
  }

  void look() {
    if (h_.now() < quietUntil_ || b_.PlayerActing == 0) return;
    TBattleUnit* u = acting();
    if (!u) return;
    const TPoint v = view(u->Cell());
    const TPoint panel{(v.X - 2) * kCellSize, (v.Y - 2) * kCellSize};
    TBitmapX* screen = host_.screen;

    if (host_.mode == 6) {
      if (phase_ == 's') {
        // The first target of the first usable weapon slot (the skill panel's first row).
        for (int32_t s = 0; s < kWeaponSlots; ++s) {
          if (!b_.AttackReach.SlotUsable[static_cast<size_t>(s)]) continue;
          const TBattleUnit* t = b_.Unit(b_.AttackReach.Targets[static_cast<size_t>(s)][0]);
          if (t) clickAt(centre(t->Cell()), "target");
          return;
        }
      }
      if (phase_ == 'm') clickAt(centre(destination(*u)), "destination");
      return;
    }
    if (SkillMenu.Panel) {
      clickAt({AreaRange.PanelPos.X + 50, AreaRange.PanelPos.Y + 8}, "skill row");
      phase_ = 's';
      return;
    }
    if (screen && screen->GetPixelColor(panel.X + 72, panel.Y + 72) == parts::MenuPanel(false)) {
      if (CommandMenu.Enabled[0] && attackable()) {
        choose(0, {panel.X + 24, panel.Y + 24}, "skill");
      } else if (CommandMenu.Enabled[1]) {
        choose(1, {panel.X + 24, panel.Y + 120}, "move");
        phase_ = 'm';
      } else {
        choose(2, {panel.X + 120, panel.Y + 24}, "end");
      }
    }
  }

  // The cell in view that the search reached nearest to the boss (of equals, the one with the
  // most MP left); the unit's own cell when there is none.
  TPoint destination(const TBattleUnit& u) const {
    const TBattleUnit* boss = b_.Unit(b_.Boss);
    TPoint best = u.Cell();
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    int32_t bestLeft = -1;
    for (int32_t x = b_.ScrollX + 1; x <= b_.ScrollX + kViewColumns; ++x) {
      for (int32_t y = b_.ScrollY + 1; y <= b_.ScrollY + kViewRows; ++y) {
        const int16_t left = b_.MoveGrid.Get(x, y, -1);
        if (left < 0 || left > TKirobanto::kMaxMoveMP || (x == u.X && y == u.Y)) continue;
        const int64_t d = boss ? std::abs(int64_t{x} - boss->X) + std::abs(int64_t{y} - boss->Y) : 0;
        if (d < bestDistance || (d == bestDistance && left > bestLeft)) {
          best = {x, y};
          bestDistance = d;
          bestLeft = left;
        }
      }
    }
    return best;
  }

  testkit::HeadlessApp& h_;
  TKirobanto& b_;
  testkit::RecordingHost& host_;
  uint64_t quietUntil_ = 0;
  char phase_ = 0;
  bool stopped_ = false;
};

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

  TimedPlayer player(h, *battle, host);
  int32_t turns = 0;
  battle->PlayerTurn = [&](TKirobanto& b, int32_t) {
    ++turns;
    return b.RunPlayerTurn();
  };
  player.start();
  testkit::BattleRunner runner(*battle);
  const testkit::BattleRun r = runner.run(20000, false);
  player.stop();

  EXPECT_EQ(r.endMessage, UM_ADVANCE_STORY) << "after " << r.ticks << " ticks";
  EXPECT_TRUE(r.violations.empty()) << r.violations.front();
  EXPECT_GT(turns, 1);
  EXPECT_EQ(battle->Units[10].Present, 0);
  // Every kind of click was needed on the way.
  for (const char* what : {"move ", "destination ", "skill ", "skill row ", "target ", " by keys"}) {
    bool found = false;
    for (const std::string& l : player.log) found = found || l.find(what) != std::string::npos;
    EXPECT_TRUE(found) << what;
  }
}

}  // namespace
}  // namespace kiro::battletest
