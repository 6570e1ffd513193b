// The movement search against a shortest-path search of its own, its AI scores and draws, and
// the path traced back from a destination.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "movement_fixture.h"
#include "testkit/RandomTap.h"

namespace kiro::battletest {
namespace {

TEST_F(Movement, MatchesAShortestPathSearchOnRandomGrids) {
  std::mt19937 gen(20240517);
  const std::array<uint8_t, 11> terrains = {0, 0, 0, 1, 2, 4, 8, 16, 32, 3, 0x40};
  for (int32_t round = 0; round < 120; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(gen() % 24);
    const int32_t h = 1 + static_cast<int32_t>(gen() % 18);
    resize(w, h);
    for (TBattleUnit& u : battle->Units) {
      u = TBattleUnit{};
      u.UnitId = -1;
    }
    for (int32_t x = 1; x <= w; ++x) {
      for (int32_t y = 1; y <= h; ++y) {
        const uint8_t terrain = terrains[gen() % terrains.size()];
        const uint16_t low = gen() % 40 == 0 ? 15 : static_cast<uint16_t>(gen() % 15);
        setWord(x, y, static_cast<uint16_t>(terrain << 8 | (gen() % 8 == 0 ? 0x80 : 0) << 8 | low));
      }
    }
    // Units of both sides, some away (an absent one does not block).
    const int32_t sx = 1 + static_cast<int32_t>(gen() % w), sy = 1 + static_cast<int32_t>(gen() % h);
    setWord(sx, sy, 0);
    const int32_t mp = static_cast<int32_t>(gen() % 100);
    mover(8, sx, sy, mp);
    for (int32_t slot : {0, 1, 2, 9, 10, 11}) {
      const int32_t x = 1 + static_cast<int32_t>(gen() % w), y = 1 + static_cast<int32_t>(gen() % h);
      if (battle->UnitGrid.Get(x, y) != kNoUnit) continue;
      TBattleUnit& u = place(slot, slot < kFirstEnemy ? slot : 8, x, y, TStatRow{});
      u.Present = gen() % 4 != 0;
      battle->UnitGrid.Set(x, y, slot);
    }
    testkit::RandomRecorder draws;
    battle->ComputeMoveRange(sx, sy);
    EXPECT_EQ(draws.count(3), int64_t{w} * h) << "round " << round;
    EXPECT_EQ(draws.total(), int64_t{w} * h) << "round " << round;
    const auto want = expected(sx, sy, mp);
    for (int32_t x = 0; x < w + 2; ++x)
      for (int32_t y = 0; y < h + 2; ++y)
        ASSERT_EQ(move(x, y), want[static_cast<size_t>(x)][static_cast<size_t>(y)])
            << "round " << round << " cell (" << x << ", " << y << ") of " << w << " x " << h << " from (" << sx << ", "
            << sy << ") MP " << mp;
  }
}

TEST_F(Movement, CostsBlocksAndTheStartCell) {
  struct Case {
    const char* name;
    int32_t mp;
    int32_t x, y;     // a cell next to the start at (5, 4)
    uint16_t word;    // its attribute word
    int32_t unit;     // a unit standing there, -1 none
    bool present;
    int32_t want;     // its MoveGrid value
  };
  const Case cases[] = {
      {"MP 3 cannot enter a cell of cost 5", 3, 6, 4, 0x0800, -1, false, -1},
      {"MP 5 enters it with nothing left", 5, 6, 4, 0x0800, -1, false, 0},
      {"plain ground costs 1", 5, 6, 4, 0x0000, -1, false, 4},
      {"terrain from $40 is blocked", 9, 6, 4, 0x4000, -1, false, kBlocked},
      {"an impassable word is never reached", 9, 6, 4, 0x000F, -1, false, -1},
      {"a hero blocks", 9, 6, 4, 0x0000, 1, true, kBlocked},
      {"an enemy blocks", 9, 6, 4, 0x0000, 9, true, kBlocked},
      {"an absent unit does not", 9, 6, 4, 0x0000, 9, false, 8},
  };
  for (const Case& c : cases) {
    SetUp();
    setWord(c.x, c.y, c.word);
    mover(8, 5, 4, c.mp);
    if (c.unit >= 0) {
      TBattleUnit& u = place(c.unit, 8, c.x, c.y, TStatRow{});
      u.Present = c.present;
      battle->UnitGrid.Set(c.x, c.y, c.unit);
    }
    battle->ComputeMoveRange(5, 4);
    EXPECT_EQ(move(c.x, c.y), c.want) << c.name;
    EXPECT_EQ(move(5, 4), c.mp) << c.name << ": the start cell keeps the mover's MP";
    EXPECT_EQ(move(0, 4), kBlocked) << c.name << ": the border ring";
    EXPECT_EQ(battle->HasOtherFreeTile(5, 4), c.mp > 0) << c.name;
  }
  // MP from a damaged save is searched as 99; the start shows it so.
  SetUp();
  mover(8, 5, 4, 5000);
  battle->ComputeMoveRange(5, 4);
  EXPECT_EQ(move(5, 4), 99);
  EXPECT_EQ(move(1, 4), 95);
  // A unit walled in has nowhere to go.
  SetUp();
  mover(8, 1, 1, 9);
  setWord(2, 1, 0x4000);
  setWord(1, 2, 0x8000);
  battle->ComputeMoveRange(1, 1);
  EXPECT_FALSE(battle->HasOtherFreeTile(1, 1));
}

TEST_F(Movement, ScoresCountThePresentHeroesAndTheDrawPerCell) {
  TBattleUnit& e = mover(8, 5, 4, 4);
  place(0, 0, 2, 2, TStatRow{});
  place(1, 1, 9, 7, TStatRow{}).Present = 0;  // away: no part in the score
  place(3, 3, 5, 1, TStatRow{});
  place(4, 4, 6, 6, TStatRow{});  // hero 4 never counts
  for (int32_t s : {0, 1, 3, 4}) battle->UnitGrid.Set(unit(s).X, unit(s).Y, s);
  for (const int32_t drawn : {0, 2}) {
    testkit::RandomRecorder draws;
    draws.always(3, drawn);
    battle->ComputeMoveRange(e.X, e.Y);
    const int32_t r = drawn + 1;
    for (int32_t x = 1; x <= kMapW; ++x) {
      for (int32_t y = 1; y <= kMapH; ++y) {
        const int16_t left = move(x, y);
        int32_t want = 9999;
        if (left == kBlocked)
          want = -100;
        else if (left >= r && left <= 99)
          want = (7 - (std::abs(x - 2) + std::abs(y - 2))) + (7 - (std::abs(x - 5) + std::abs(y - 1)));
        EXPECT_EQ(battle->ScoreGrid.Get(x, y), want) << "r " << r << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// Paths on plain ground of cost 1: from where the unit stands to the destination, as
// TracePath leaves them (destination first, then the start and the end mark).
struct TraceCase {
  const char* name;
  TPoint start, target;
  std::vector<TPoint> path;
};

TEST_F(Movement, TracedPathsPreferLeftRightUpDownLookingBack) {
  const TraceCase cases[] = {
      {"down-right diagonal: back along the bottom row first", {1, 1}, {3, 3}, {{3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}}},
      {"up-left diagonal: back along the top row first", {3, 3}, {1, 1}, {{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}}},
      {"up-right: left before down", {1, 3}, {3, 1}, {{3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3}}},
      {"straight down", {4, 1}, {4, 4}, {{4, 4}, {4, 3}, {4, 2}, {4, 1}}},
      {"its own cell", {2, 2}, {2, 2}, {{2, 2}}},
  };
  for (const TraceCase& c : cases) {
    SetUp();
    mover(8, c.start.X, c.start.Y, 9);
    battle->ComputeMoveRange(c.start.X, c.start.Y);
    battle->Path.fill({-7, -7});
    ASSERT_TRUE(battle->TracePath(c.start, c.target, 0)) << c.name;
    for (size_t i = 0; i < c.path.size(); ++i) {
      EXPECT_EQ(battle->Path[i].X, c.path[i].X) << c.name << " entry " << i;
      EXPECT_EQ(battle->Path[i].Y, c.path[i].Y) << c.name << " entry " << i;
    }
    EXPECT_EQ(battle->Path[c.path.size()].X, -1) << c.name;
  }
  // A detour around a wall follows the cheaper side; a cell out of reach has no path.
  SetUp();
  mover(8, 1, 2, 9);
  setWord(2, 2, 0x4000);
  setWord(2, 1, 0x0400);  // cost 3 above the wall, plain ground below it
  battle->ComputeMoveRange(1, 2);
  ASSERT_TRUE(battle->TracePath({1, 2}, {3, 2}, 0));
  EXPECT_EQ(battle->Path[1].X, 3);
  EXPECT_EQ(battle->Path[1].Y, 3);
  EXPECT_FALSE(battle->TracePath({1, 2}, {2, 2}, 0));
  // A depth past the path's room traces nothing.
  EXPECT_FALSE(battle->TracePath({1, 2}, {1, 2}, kPathSize - 1));
}

}  // namespace
}  // namespace kiro::battletest
