// The battle's map view and target search: a full redraw of each view of a 13 x 8 cell window
// onto a 20 x 15 map with units, objects and the mini-map (the copy to the back buffer
// included), and the attack, heal and detox search of a unit on a 64 x 64 map (the largest
// square map whose distances fit the reach map's high byte as they are).
//
// The battle's moves: the movement search at its worst (a 60 x 60 map walled into a snake
// corridor, MP 99), a whole enemy turn on a 60 x 60 map with 100 units (the search, the pick,
// the path, the attack resolution; no picture is drawn and every wait passes on the virtual
// clock), and idle ticks on the headless backend with the whole map view drawn, as the game
// draws it.
//
// The player's turn: a pass of the destination loop that moves the cursor one cell (the erase,
// the draw, the two copies to the window and the pump), as the mean of a loop whose every pass
// moves; and the skill panel's three pictures built for ten entries from pictures of the game's
// sizes, without and with their loading from an archive.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "testkit/Files.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "testkit/battle/BattleParts.h"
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

// A 60 x 60 map whose costs are set as the stage loader sets them (the border blocked).
void OpenMap(TKirobanto& b, int32_t w, int32_t h) {
  b.MapWidth = w;
  b.MapHeight = h;
  b.AttrGrid.Resize(w + 2, h + 2);
  b.UnitGrid.Resize(w + 2, h + 2, kiro::kNoUnit);
  b.ObjectGrid.Resize(w + 2, h + 2, kiro::kNoObject);
  b.CostGrid.Resize(w + 2, h + 2, kiro::kBlocked);
  for (int32_t x = 1; x <= w; ++x)
    for (int32_t y = 1; y <= h; ++y) b.CostGrid.Set(x, y, 1);
  for (kiro::TBattleUnit& u : b.Units) u.UnitId = -1;
}

kiro::TBattleUnit& Put(TKirobanto& b, int32_t slot, int32_t classId, int32_t x, int32_t y) {
  kiro::TBattleUnit& u = b.Units[static_cast<size_t>(slot)];
  u.UnitId = slot;
  u.ClassId = classId;
  u.X = x;
  u.Y = y;
  u.Present = 1;
  if (slot < kiro::kHeroCount) {
    u.SetStats(kiro::HeroLevelTable[static_cast<size_t>(slot)][20]);
    u.Kind = kiro::kKindHero;
  } else {
    u.SetStats(kiro::CharaTable[static_cast<size_t>(classId)].Stats);
    u.Kind = kiro::kKindEnemy;
  }
  u.HP = u.MaxHP;
  u.MP = u.MaxMP;
  const kiro::TCharaTable& c = kiro::CharaTable[static_cast<size_t>(classId)];
  for (size_t s = 0; s < kiro::kWeaponSlots; ++s) {
    const uint8_t w = c.Weapons[2][s];
    u.Uses[s] = w == kiro::kNoWeapon ? kiro::kNoUses : kiro::WeaponTable[w].UsesPerBattle;
  }
  u.HealUses = c.HealItem == kiro::kNoWeapon ? kiro::kNoUses : kiro::WeaponTable[c.HealItem].UsesPerBattle;
  b.UnitGrid.Set(x, y, slot);
  if (slot > b.LastUnit) b.LastUnit = slot;
  return u;
}

// Walls in every other column, open at the bottom and the top by turns: the search must
// follow one corridor of 99 cells and more.
void ComputeMoveRangeSnake60(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  TKirobanto b(3);
  OpenMap(b, 60, 60);
  for (int32_t x = 2; x <= 60; x += 2) {
    for (int32_t y = 1; y <= 60; ++y) {
      const bool gap = (x / 2) % 2 == 1 ? y == 60 : y == 1;
      if (!gap) {
        b.AttrGrid.Set(x, y, 0x4000);
        b.CostGrid.Set(x, y, kiro::kBlocked);
      }
    }
  }
  kiro::TBattleUnit& u = Put(b, 8, 8, 1, 1);
  u.MP = 99;
  for (auto _ : state) {
    b.ComputeMoveRange(1, 1);
    benchmark::DoNotOptimize(b.MoveGrid.Get(1, 60));
  }
}
BENCHMARK(ComputeMoveRangeSnake60)->Unit(benchmark::kMillisecond);

// Four heroes and 96 enemies; the acting enemy stands four cells from a hero, so it moves next
// to it and attacks. Each turn starts from the same places.
void EnemyTurn60x60(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  kiro::testkit::TempDir dir("bench");
  std::filesystem::create_directories(dir.file("DATA"));
  dir.write("DATA/SE.QDA", "x");
  kiro::AppDir = dir.path() + "/";
  kiro::testkit::RecordingHost host;
  host.screen = nullptr;
  TKirobanto b(3);
  b.Host = &host;
  b.MapView.reset();
  b.ShortAnimations = true;
  b.View = std::make_unique<kiro::TBattleView>(b);
  b.Tick = 5;
  OpenMap(b, 60, 60);
  for (int32_t i = 0; i < 4; ++i) Put(b, i, i, 30 + i, 30);
  int32_t slot = kiro::kFirstEnemy;
  for (int32_t y = 2; y <= 59 && slot < kiro::kFirstEnemy + 96; y += 6)
    for (int32_t x = 2; x <= 59 && slot < kiro::kFirstEnemy + 96; x += 6)
      if (std::abs(x - 31) + std::abs(y - 30) > 8) {
        Put(b, slot, 8 + slot % 6, x, y);
        ++slot;
      }
  kiro::TBattleUnit& e = Put(b, slot, 8, 30, 34);
  std::array<int32_t, 4> heroHP{};
  for (int32_t i = 0; i < 4; ++i) heroHP[static_cast<size_t>(i)] = b.Units[static_cast<size_t>(i)].HP;
  int64_t turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.UnitGrid.Set(e.X, e.Y, kiro::kNoUnit);
    e.X = 30;
    e.Y = 34;
    e.MP = e.MaxMP;
    e.HP = e.MaxHP;
    e.Uses[0] = 50;
    b.UnitGrid.Set(e.X, e.Y, slot);
    for (int32_t i = 0; i < 4; ++i) {
      kiro::TBattleUnit& h = b.Units[static_cast<size_t>(i)];
      h.HP = heroHP[static_cast<size_t>(i)];
      h.MP = h.MaxMP;
    }
    state.ResumeTiming();
    b.RunEnemyTurn(slot);
    ++turns;
  }
  kiro::AppDir.clear();
  state.SetItemsProcessed(turns);
}
BENCHMARK(EnemyTurn60x60)->Unit(benchmark::kMillisecond);

// Ticks at which nobody acts, on the 20 x 15 map of the redraws above: the whole view, the
// panel and the turn strip drawn, the stage check, the music request, the idle step.
void IdleTicksHeadless(benchmark::State& state) {
  Env env(20, 15);
  kiro::testkit::TempDir dir("bench");
  std::filesystem::create_directories(dir.file("DATA/BGM"));
  for (const char* n : {"EM03", "EM05"}) dir.write(std::string("DATA/BGM/") + n + ".dat", "x");
  kiro::AppDir = dir.path() + "/";
  TKirobanto& b = env.battle;
  b.BattleNo = 3;
  b.Tick = 1;
  b.Boss = 20;
  b.Units[20].Barrier = 100;
  b.PlayerTimeLine.fill(kiro::kNoUnit);
  b.EnemyTimeLine.fill(kiro::kNoUnit);
  for (int32_t i = 0; i < 4; ++i) b.Units[static_cast<size_t>(i)].HP = 100;
  int64_t ticks = 0;
  for (auto _ : state) {
    b.BattleStep();
    env.app.app().processMessages();  // the next tick's message, dropped
    if (b.Tick == 0) b.Tick = 1;
    ++ticks;
  }
  kiro::AppDir.clear();
  state.SetItemsProcessed(ticks);
}
BENCHMARK(IdleTicksHeadless);

// The destination loop of hero 0 (at (1, 1) on the 20 x 15 map), the pointer moving between two
// cells a millisecond apart for a thousand passes; the time of one pass.
void CursorPassHeadless(benchmark::State& state) {
  Env env(20, 15);
  kiro::testkit::TempDir dir("bench");
  kiro::testkit::BattlePartsArchive parts(dir.file("BattleParts.NAF"));
  TKirobanto& b = env.battle;
  b.SLGCursor = TBitmapX::CreateFromArchive(parts.archive(), "SLGCursor");
  b.DrawMapMoveRange(1, 1, -1, -1, 0, 2, false);
  constexpr int32_t kPasses = 1000;
  kiro::HeadlessBackend& input = env.app.backend();
  for (auto _ : state) {
    const uint64_t t0 = env.app.now();
    for (int32_t i = 0; i < kPasses; ++i) input.moveAt(t0 + 1 + i, i % 2 ? 3 * 48 + 24 : 4 * 48 + 24, 3 * 48 + 24);
    input.clickAt(t0 + kPasses + 1, kiro::MouseButton::Left, 3 * 48 + 24, 3 * 48 + 24);
    kiro::TPoint target{};
    const auto w0 = std::chrono::steady_clock::now();
    b.ChooseMoveTarget(1, 1, target);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - w0;
    state.SetIterationTime(took.count() / kPasses);
    benchmark::DoNotOptimize(target);
  }
}
// Each iteration is a whole loop of a thousand passes, timed as one pass.
BENCHMARK(CursorPassHeadless)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Ten entries (eight weapons and the two items) of the largest panel.
std::vector<kiro::TSkillEntry> TenEntries() {
  std::vector<kiro::TSkillEntry> e;
  for (int32_t i = 0; i < 10; ++i) e.push_back({i < 8 ? i : 1000 + i, i < 8 ? 0 : i - 7, i, 10, 40, 1, 2});
  return e;
}

// Hero 0's skill pictures from the archive: the stem rows and the seven animation frames.
struct SkillPictures {
  explicit SkillPictures(kiro::testkit::BattlePartsArchive& parts)
      : stem(TBitmapX::CreateFromArchive(parts.archive(), "00REDMenu")) {
    for (size_t k = 0; k < frames.size(); ++k) {
      frames[k] = TBitmapX::CreateFromArchive(parts.archive(), "00REDMenu0" + std::to_string(k));
      anims[k] = frames[k].get();
    }
  }
  std::unique_ptr<TBitmapX> stem;
  std::array<std::unique_ptr<TBitmapX>, 7> frames;
  std::array<const TBitmapX*, 7> anims{};
};

void SkillPanelBuild(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  kiro::testkit::TempDir dir("bench");
  kiro::testkit::BattlePartsArchive parts(dir.file("BattleParts.NAF"));
  const SkillPictures pictures(parts);
  const auto font = TBitmapX::CreateFromArchive(parts.archive(), "AN12x16");
  const std::vector<kiro::TSkillEntry> entries = TenEntries();
  for (auto _ : state) {
    const kiro::TSkillPanel p = TKirobanto::BuildSkillPanel(entries, *pictures.stem, pictures.anims, font.get(), 5, 5);
    benchmark::DoNotOptimize(p.Anim->GetRow(0));
  }
}
BENCHMARK(SkillPanelBuild)->Unit(benchmark::kMillisecond);

void SkillPanelLoadAndBuild(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  kiro::testkit::TempDir dir("bench");
  kiro::testkit::BattlePartsArchive parts(dir.file("BattleParts.NAF"));
  const auto font = TBitmapX::CreateFromArchive(parts.archive(), "AN12x16");
  const std::vector<kiro::TSkillEntry> entries = TenEntries();
  for (auto _ : state) {
    const SkillPictures pictures(parts);
    const kiro::TSkillPanel p = TKirobanto::BuildSkillPanel(entries, *pictures.stem, pictures.anims, font.get(), 5, 5);
    benchmark::DoNotOptimize(p.Anim->GetRow(0));
  }
}
BENCHMARK(SkillPanelLoadAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
