// A battle on an open map whose move costs come from its attribute words, as the stage loader
// makes them, with a shortest-path search of the tests' own to check the movement search.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <queue>
#include <utility>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "battle_fixture.h"

namespace kiro::battletest {

// A map whose move costs come from its attribute words as the stage loader makes them.
class Movement : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    for (TBattleUnit& u : battle->Units) {
      u.UnitId = -1;
      u.Present = 0;
    }
    resize(kMapW, kMapH);
  }
  void resize(int32_t w, int32_t h) {
    battle->MapWidth = w;
    battle->MapHeight = h;
    battle->AttrGrid.Resize(w + 2, h + 2);
    battle->UnitGrid.Resize(w + 2, h + 2, kNoUnit);
    battle->ObjectGrid.Resize(w + 2, h + 2, kNoObject);
    battle->CostGrid.Resize(w + 2, h + 2, kBlocked);
    for (int32_t x = 1; x <= w; ++x)
      for (int32_t y = 1; y <= h; ++y) setWord(x, y, 0);
  }
  // The word and the cost the stage loader gives it.
  void setWord(int32_t x, int32_t y, uint16_t word) {
    battle->AttrGrid.Set(x, y, word);
    const bool blocked = (word >> 8) >= 0x40 || (word & 0x0F) == 15;
    battle->CostGrid.Set(x, y, blocked ? kBlocked : static_cast<int16_t>(TerrainMoveCost[TKirobanto::TerrainClass(word)]));
  }
  TBattleUnit& mover(int32_t slot, int32_t x, int32_t y, int32_t mp) {
    TBattleUnit& u = place(slot, slot < kFirstEnemy ? slot : 8, x, y, TStatRow{1, 100, 10, 10, 10, mp, 10, 0});
    u.MP = mp;
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }
  int16_t move(int32_t x, int32_t y) const { return battle->MoveGrid.Get(x, y, -2); }

  // The answer worked out independently: Dijkstra over the cells a unit may enter (not the
  // border, terrain below $40, no present unit but the mover), entering a cell costing its
  // CostGrid value; MP minus the least cost, -1 beyond the MP, 9999 where blocked.
  std::vector<std::vector<int32_t>> expected(int32_t sx, int32_t sy, int32_t mp) const {
    const TKirobanto& b = *battle;
    const int32_t w = b.MapWidth + 2, h = b.MapHeight + 2;
    const auto blockedCell = [&](int32_t x, int32_t y) {
      if (x < 1 || y < 1 || x > b.MapWidth || y > b.MapHeight) return true;
      if ((b.AttrGrid.Get(x, y) >> 8) >= 0x40) return true;
      const int32_t o = b.UnitGrid.Get(x, y, kNoUnit);
      return o != kNoUnit && b.Units[static_cast<size_t>(o)].Present && !(x == sx && y == sy);
    };
    std::vector<std::vector<int64_t>> dist(static_cast<size_t>(w), std::vector<int64_t>(static_cast<size_t>(h), INT64_MAX));
    using Item = std::pair<int64_t, std::pair<int32_t, int32_t>>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[static_cast<size_t>(sx)][static_cast<size_t>(sy)] = 0;
    q.push({0, {sx, sy}});
    while (!q.empty()) {
      const auto [d, c] = q.top();
      q.pop();
      if (d != dist[static_cast<size_t>(c.first)][static_cast<size_t>(c.second)]) continue;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int32_t nx = c.first + dx, ny = c.second + dy;
        if (blockedCell(nx, ny) || b.CostGrid.Get(nx, ny) == kBlocked) continue;
        const int64_t nd = d + b.CostGrid.Get(nx, ny);
        if (nd < dist[static_cast<size_t>(nx)][static_cast<size_t>(ny)]) {
          dist[static_cast<size_t>(nx)][static_cast<size_t>(ny)] = nd;
          q.push({nd, {nx, ny}});
        }
      }
    }
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(w), std::vector<int32_t>(static_cast<size_t>(h)));
    for (int32_t x = 0; x < w; ++x) {
      for (int32_t y = 0; y < h; ++y) {
        int32_t v = -1;
        if (x == sx && y == sy)
          v = mp;
        else if (blockedCell(x, y))
          v = kBlocked;
        else if (dist[static_cast<size_t>(x)][static_cast<size_t>(y)] <= mp)
          v = mp - static_cast<int32_t>(dist[static_cast<size_t>(x)][static_cast<size_t>(y)]);
        out[static_cast<size_t>(x)][static_cast<size_t>(y)] = v;
      }
    }
    return out;
  }
};

}  // namespace kiro::battletest
