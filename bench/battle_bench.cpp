// The battle's map view and target search: a full redraw of each view of a 13 x 8 cell window
// onto a 20 x 15 map with units, objects and the mini-map (the copy to the back buffer
// included), and the attack, heal and detox search of a unit on a 64 x 64 map (the largest
// square map whose distances fit the reach map's high byte as they are).
#include <benchmark/benchmark.h>

#include <memory>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "testkit/battle/RecordingHost.h"

namespace {

using kiro::TBitmapX;
using kiro::TKirobanto;

struct Env {
  explicit Env(int32_t w, int32_t h) : back(TBitmapX::CreateSize(640, 480, 0x203040)), battle(1) {
    host.screen = back.get();
    battle.Host = &host;
    TKirobanto& b = battle;
    b.MapWidth = w;
    b.MapHeight = h;
    b.AttrGrid.Resize(w + 2, h + 2);
    b.UnitGrid.Resize(w + 2, h + 2, kiro::kNoUnit);
    b.ObjectGrid.Resize(w + 2, h + 2, kiro::kNoObject);
    b.MoveGrid.Resize(w + 2, h + 2, -1);
    b.MapPicture = TBitmapX::CreateSize(w * 48, h * 48, 0x406080);
    b.MiniMap = TBitmapX::CreateSize(2 * w + 3, 2 * h + 3, 0);
    b.MapParts = TBitmapX::CreateSize(100 * 48, 48, 0xFF00FF);
    b.MapParts->FillRect(kiro::RectLTWH(0, 24, 100 * 48, 24), 0x30A030);
    b.Num911Alpha = TBitmapX::CreateSize(14 * 8, 11, 0xFFFFFF);
    b.CLifeBar = TBitmapX::CreateSize(8, 40, 0x3070A0);
    b.CLifeBar2 = TBitmapX::CreateSize(8, 40, 0);
    b.CLifeBoss = TBitmapX::CreateSize(8, 40, 0x3070A0);
    b.CLifeBoss2 = TBitmapX::CreateSize(8, 40, 0);
    b.SpriteCache[0].Class = 0;
    b.SpriteCache[0].Sheet = TBitmapX::CreateSize(4 * 48, 4 * 64, 0xA0A0A0);
    // Twenty units, half of them enemies with gauges, and an object on every third cell.
    for (int32_t i = 0; i < 20; ++i) {
      const int32_t slot = i < 5 ? i : kiro::kFirstEnemy + i;
      kiro::TBattleUnit& u = b.Units[static_cast<size_t>(slot)];
      u.UnitId = slot;
      u.ClassId = slot < kiro::kFirstEnemy ? slot : 8;
      u.X = 1 + (i * 7) % 13;
      u.Y = 1 + (i * 3) % 8;
      u.Present = 1;
      u.SpriteSlot = 0;
      u.HP = 50;
      u.MaxHP = 100;
      u.MP = 9;
      u.Kind = slot < kiro::kFirstEnemy ? kiro::kKindHero : kiro::kKindEnemy;
      u.Uses.fill(10);
      u.HealUses = 5;
      u.DetoxUses = 1;
      b.UnitGrid.Set(u.X, u.Y, slot);
      b.LastUnit = slot;
    }
    for (int32_t x = 1; x <= w; ++x) {
      for (int32_t y = 1; y <= h; ++y) {
        if ((x + y) % 3 == 0) b.ObjectGrid.Set(x, y, (x * y) % 40);
        if (x + y < 16) b.MoveGrid.Set(x, y, static_cast<int16_t>(16 - x - y));
      }
    }
  }
  kiro::testkit::HeadlessApp app;
  kiro::testkit::RecordingHost host;
  std::unique_ptr<TBitmapX> back;
  TKirobanto battle;
};

void MapViewRedraw(benchmark::State& state) {
  Env env(20, 15);
  for (auto _ : state) {
    env.battle.DrawMap(0, false, 0, 0, false, false);
    benchmark::DoNotOptimize(env.back->GetRow(0));
  }
}
BENCHMARK(MapViewRedraw);

void MoveRangeRedraw(benchmark::State& state) {
  Env env(20, 15);
  for (auto _ : state) {
    env.battle.DrawMapMoveRange(4, 4, 5, 5, 0, 1, false);
    benchmark::DoNotOptimize(env.back->GetRow(0));
  }
}
BENCHMARK(MoveRangeRedraw);

void FocusRedraw(benchmark::State& state) {
  Env env(20, 15);
  env.battle.FindAttackTargets(1, 1);
  for (auto _ : state) {
    env.battle.DrawMapFocus(2, 2);
    benchmark::DoNotOptimize(env.back->GetRow(0));
  }
}
BENCHMARK(FocusRedraw);

void ReachSearch64x64(benchmark::State& state) {
  Env env(64, 64);
  const kiro::TBattleUnit& u = env.battle.Units[0];
  for (auto _ : state) {
    benchmark::DoNotOptimize(env.battle.FindAttackTargets(u.X, u.Y));
    benchmark::DoNotOptimize(env.battle.FindHealTargets(u.X, u.Y));
    benchmark::DoNotOptimize(env.battle.FindDetoxTargets(u.X, u.Y));
  }
}
BENCHMARK(ReachSearch64x64);

}  // namespace

BENCHMARK_MAIN();
