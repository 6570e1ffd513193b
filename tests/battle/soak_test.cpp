// Whole battles played by the AI on both sides on generated stages, started as the window
// starts them and ticked as it ticks them: the grids hold after every tick, and one seed plays
// the same battle twice.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "stage_fixture.h"
#include "testkit/StageWriter.h"
#include "testkit/battle/BattleRunner.h"
#include "testkit/battle/RecordingHost.h"

namespace kiro::battletest {
namespace {

struct Generated {
  int32_t battleNo;
  int32_t w, h;
  std::vector<uint8_t> attributes;
  testkit::CompositionWriter composition;
};

// A stage of its own per seed: varied ground with a few walls, heroes 0..3 on the left (hero
// 1 waiting away in battle 1, beside the guest), a dozen enemies of varied classes and AI types
// on the right, one of them the boss; the classes the battle's stage events look for among them.
Generated Generate(uint32_t seed, int32_t battleNo) {
  std::mt19937 gen(seed);
  Generated g{battleNo, 16 + static_cast<int32_t>(gen() % 8), 12 + static_cast<int32_t>(gen() % 6), {}, {}};
  const std::array<uint16_t, 8> words = {0x0000, 0x0000, 0x0000, 0x0100, 0x0200, 0x0400, 0x0800, 0x4000};
  std::vector<uint16_t> cells(static_cast<size_t>(g.w * g.h));
  for (uint16_t& c : cells) c = words[gen() % words.size()];
  std::vector<bool> taken(cells.size(), false);
  const auto free = [&](int32_t x0, int32_t x1) {
    for (;;) {
      const int32_t x = x0 + static_cast<int32_t>(gen() % static_cast<uint32_t>(x1 - x0 + 1));
      const int32_t y = 1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(g.h));
      const size_t i = static_cast<size_t>((x - 1) * g.h + (y - 1));
      if (taken[i]) continue;
      taken[i] = true;
      cells[i] = 0;  // units stand on open ground
      return TPoint{x, y};
    }
  };
  for (int32_t s = 0; s < 4; ++s) {
    const TPoint p = free(1, 4);
    g.composition.player(p.X, p.Y, testkit::PlayerValue(s, s, 0, battleNo == 1 && s == 1));
  }
  if (battleNo == 1) {
    const TPoint p = free(1, 4);
    g.composition.player(p.X, p.Y, testkit::PlayerValue(5, 5));
  }
  const std::array<int32_t, 6> special = {37, 46, 38, 36, 46, 46};
  for (int32_t i = 0; i < 12; ++i) {
    const TPoint p = free(g.w - 6, g.w);
    int32_t cls = 8 + static_cast<int32_t>(gen() % 6);
    if (i == 0) cls = special[static_cast<size_t>((battleNo - 1) % 6)];
    const bool boss = i == 11;
    if (boss) cls = 40 + static_cast<int32_t>(gen() % 3);
    g.composition.enemy(p.X, p.Y, testkit::EnemyValue(cls, 8 + i, 0, static_cast<int32_t>(gen() % 16), boss));
  }
  g.attributes = testkit::AttributeFile(g.w, g.h, [&](int32_t x, int32_t y) {
    return cells[static_cast<size_t>((x - 1) * g.h + (y - 1))];
  });
  return g;
}

class Soak : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The party as an earlier battle would have left it, for the battles after the first.
    for (int32_t i = 0; i < kHeroCount; ++i)
      WritePartyRow(kPartyEndRows, i, HeroLevelTable[static_cast<size_t>(i)][24]);
    std::memcpy(party_.data(), PartyStatus, party_.size());
    std::filesystem::create_directories(dir.file("DATA/BGM"));
    for (int32_t n = 1; n <= 14; ++n)
      dir.write("DATA/BGM/EM" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".dat", "x");
    dir.write("DATA/SE.QDA", "x");
  }
  // One battle from the title of its stage to its end or the tick limit.
  testkit::BattleRun play(const Generated& g, uint64_t seed, int32_t ticks) {
    std::memcpy(PartyStatus, party_.data(), party_.size());
    Stage s;
    s.battleNo = g.battleNo;
    s.map = MapBmp(g.w * kCellSize, g.h * kCellSize);
    s.attributes = g.attributes;
    s.composition = g.composition.bytes();
    install(s);
    RandomSeed(seed);
    testkit::RecordingHost host;
    battle = std::make_unique<TKirobanto>(g.battleNo);
    battle->Host = &host;
    battle->PlayerTurn = testkit::AiPlayerTurn;
    h.backend().clickAt(h.now() + 1000, MouseButton::Left, 300, 300);  // leaves the briefing
    int32_t step = 0;
    EXPECT_TRUE(battle->StartBattle(step));
    testkit::BattleRunner runner(*battle);
    testkit::BattleRun r = runner.run(ticks, false);
    for (const std::string& l : host.labels) r.log.push_back("script " + l);
    battle.reset();
    return r;
  }
  std::array<uint8_t, kPartyStatusSize> party_{};
};

TEST_F(Soak, TheAIPlaysBothSidesAndTheGridsHoldAfterEveryTick) {
  struct Case {
    uint32_t seed;
    int32_t battleNo;
  } const cases[] = {{11, 3}, {12, 1}, {13, 6}, {14, 2}};
  for (const Case& c : cases) {
    const Generated g = Generate(c.seed, c.battleNo);
    const testkit::BattleRun first = play(g, c.seed, 400);
    EXPECT_GT(first.ticks, 0) << c.seed;
    EXPECT_TRUE(first.violations.empty()) << "seed " << c.seed << ": " << first.violations.front();
    // Something happened: units moved or fell (the tick lines differ from the first one).
    bool changed = false;
    std::string firstTick;
    for (const std::string& l : first.log) {
      if (l.rfind("tick ", 0) != 0) continue;
      const std::string units = l.substr(l.find(' ', 5));
      if (firstTick.empty()) firstTick = units;
      changed = changed || units != firstTick;
    }
    EXPECT_TRUE(changed) << c.seed;
    const testkit::BattleRun second = play(g, c.seed, 400);
    EXPECT_EQ(first.log, second.log) << "seed " << c.seed;
    EXPECT_EQ(first.endMessage, second.endMessage);
  }
}

}  // namespace
}  // namespace kiro::battletest
