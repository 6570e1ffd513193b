// The movement search: the MP left on arrival at every cell, the enemy AI's score of every
// cell, and the path traced back from a chosen cell to the unit.
#include <algorithm>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Random.h"

namespace kiro {

namespace {

// A terrain byte from $40 on blocks the cell.
constexpr uint16_t kBlockingTerrain = 0xC000;
constexpr int32_t kOccupiedScore = -100;
constexpr int32_t kNoScore = 9999;
// The heroes whose distance scores a cell.
constexpr int32_t kScoredHeroes = 4;
constexpr int32_t kScoreReach = 7;

// Neighbours in the search's order: left, right, up, down.
constexpr std::array<TPoint, 4> kNeighbours = {TPoint{-1, 0}, TPoint{1, 0}, TPoint{0, -1}, TPoint{0, 1}};

}  // namespace

void TKirobanto::InitMoveGrids() {
  const int32_t w = MapWidth + 2;
  const int32_t h = MapHeight + 2;
  if (EffectiveCost.Width() != w || EffectiveCost.Height() != h) EffectiveCost.Resize(w, h);
  if (MoveGrid.Width() != w || MoveGrid.Height() != h) MoveGrid.Resize(w, h);
  if (ScoreGrid.Width() != w || ScoreGrid.Height() != h) ScoreGrid.Resize(w, h);
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      const int16_t cost = CostGrid.Get(x, y, kBlocked);
      EffectiveCost.Set(x, y, cost);
      MoveGrid.Set(x, y, cost);
      ScoreGrid.Set(x, y, kNoScore);
    }
  }
  for (int32_t x = 1; x <= MapWidth; ++x) {
    for (int32_t y = 1; y <= MapHeight; ++y) {
      MoveGrid.Set(x, y, -1);
      const TBattleUnit* standing = Unit(UnitGrid.Get(x, y, kNoUnit));
      if ((standing && standing->Present) || (AttrGrid.Get(x, y) & kBlockingTerrain) != 0) {
        ScoreGrid.Set(x, y, kOccupiedScore);
        EffectiveCost.Set(x, y, kBlocked);
        MoveGrid.Set(x, y, kBlocked);
      }
    }
  }
}

void TKirobanto::ComputeMoveRange(int32_t x, int32_t y) {
  InitMoveGrids();
  const TBattleUnit* mover = Unit(UnitGrid.Get(x, y, kNoUnit));
  // MP beyond the record's range comes only from a damaged save; it is searched as 99.
  const int32_t mp = mover ? std::clamp(mover->MP, 0, kMaxMoveMP) : 0;
  const bool inside = x >= 1 && y >= 1 && x <= MapWidth && y <= MapHeight;
  if (inside) {
    MoveGrid.Set(x, y, static_cast<int16_t>(mp));
    EffectiveCost.Set(x, y, CostGrid.Get(x, y, kBlocked));
  }

  // The relaxation's fixpoint: a cell keeps the most MP left after entering it along any path
  // of side steps from the start, each entered cell paying its cost, and -1 where that falls
  // below 0. Costs are positive and MP at most 99, so a queue bucketed by the MP spent reaches
  // the same values in one sweep instead of pass after pass.
  if (inside && EffectiveCost.Get(x, y, kBlocked) != kBlocked) {
    std::vector<std::vector<TPoint>> spent(static_cast<size_t>(mp) + 1);
    spent[0].push_back({x, y});
    for (int32_t d = 0; d <= mp; ++d) {
      // An entry whose cell has since been reached more cheaply is stale. A cell of cost 0
      // (none the stage files give) lands in the bucket being read, which is read to its end.
      for (size_t i = 0; i < spent[static_cast<size_t>(d)].size(); ++i) {
        const TPoint c = spent[static_cast<size_t>(d)][i];
        if (MoveGrid.Get(c.X, c.Y, -1) != mp - d) continue;
        for (const TPoint& step : kNeighbours) {
          const int32_t nx = c.X + step.X;
          const int32_t ny = c.Y + step.Y;
          if (nx < 1 || ny < 1 || nx > MapWidth || ny > MapHeight) continue;
          const int16_t current = MoveGrid.Get(nx, ny, kBlocked);
          if (current == kBlocked) continue;
          const int32_t cost = EffectiveCost.Get(nx, ny, kBlocked);
          if (cost == kBlocked || cost < 0) continue;
          const int32_t left = mp - d - cost;
          if (left < 0 || current >= left) continue;
          MoveGrid.Set(nx, ny, static_cast<int16_t>(left));
          spent[static_cast<size_t>(mp - left)].push_back({nx, ny});
        }
      }
    }
  }

  // Scores: one draw per inner cell, whatever the cell holds.
  std::array<const TBattleUnit*, kScoredHeroes> heroes{};
  for (int32_t i = 0; i < kScoredHeroes; ++i) {
    const TBattleUnit& hero = Units[static_cast<size_t>(i)];
    heroes[static_cast<size_t>(i)] = hero.Present ? &hero : nullptr;
  }
  for (int32_t cx = 1; cx <= MapWidth; ++cx) {
    for (int32_t cy = 1; cy <= MapHeight; ++cy) {
      const int32_t r = Random(3) + 1;
      const int16_t left = MoveGrid.Get(cx, cy, -1);
      if (left < r || left > kMaxMoveMP) continue;
      int64_t score = 0;
      for (const TBattleUnit* hero : heroes) {
        if (hero) score += kScoreReach - (std::abs(int64_t{hero->X} - cx) + std::abs(int64_t{hero->Y} - cy));
      }
      ScoreGrid.Set(cx, cy, static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX)));
    }
  }
}

bool TKirobanto::HasOtherFreeTile(int32_t x, int32_t y) const {
  for (int32_t cx = 1; cx <= MapWidth; ++cx) {
    for (int32_t cy = 1; cy <= MapHeight; ++cy) {
      if (cx == x && cy == y) continue;
      const int16_t left = MoveGrid.Get(cx, cy, -1);
      if (left >= 0 && left <= kMaxMoveMP) return true;
    }
  }
  return false;
}

bool TKirobanto::TracePath(TPoint start, TPoint current, int32_t depth) {
  // The entry after this one ends the path; each step back asks for more MP left, so a path
  // of a search fits (at most 100 cells), but a grid changed by hand might not.
  if (depth < 0 || depth + 1 >= kPathSize) return false;
  if (current.X == start.X && current.Y == start.Y) {
    Path[static_cast<size_t>(depth)] = current;
    Path[static_cast<size_t>(depth) + 1] = TPoint{-1, -1};
    return true;
  }
  const int32_t here = MoveGrid.Get(current.X, current.Y, -1);
  const int32_t want = here + CostGrid.Get(current.X, current.Y, kBlocked);
  // Costs are at least 1, so every step back asks for more MP left and the chain cannot turn
  // in a circle; a cost below that (no stage gives one) traces nothing.
  if (want <= here) return false;
  for (const TPoint& step : kNeighbours) {
    const TPoint n{current.X + step.X, current.Y + step.Y};
    if (!MoveGrid.Contains(n.X, n.Y) || MoveGrid.Get(n.X, n.Y, -1) != want) continue;
    if (TracePath(start, n, depth + 1)) {
      Path[static_cast<size_t>(depth)] = current;
      return true;
    }
  }
  return false;
}

}  // namespace kiro
