// A battle on a small open map with the attack engine in place, as a started battle has it,
// and the party block saved and put back around each test.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/battle/RecordingHost.h"

namespace kiro::battletest {

class BattleTest : public ::testing::Test {
 protected:
  static constexpr int32_t kMapW = 10;
  static constexpr int32_t kMapH = 8;

  void SetUp() override {
    std::memcpy(savedParty_.data(), PartyStatus, savedParty_.size());
    std::filesystem::create_directories(dir.file("DATA"));
    dir.write("DATA/SE.QDA", "x");
    AppDir = dir.path() + "/";
    RandomSeed(1);
    battle = std::make_unique<TKirobanto>(1);
    battle->Host = &host;
    battle->View = std::make_unique<TBattleView>(*battle);
    battle->MapWidth = kMapW;
    battle->MapHeight = kMapH;
    battle->AttrGrid.Resize(kMapW + 2, kMapH + 2);
    battle->UnitGrid.Resize(kMapW + 2, kMapH + 2, kNoUnit);
  }
  void TearDown() override {
    battle.reset();
    AppDir.clear();
    std::memcpy(PartyStatus, savedParty_.data(), savedParty_.size());
  }

  TBattleView& view() { return *battle->View; }
  TBattleUnit& unit(int32_t slot) { return battle->Units[static_cast<size_t>(slot)]; }

  // A unit on the map with a stat row; HP full, MP 9, nothing else.
  TBattleUnit& place(int32_t slot, int32_t classId, int32_t x, int32_t y, const TStatRow& row) {
    TBattleUnit& u = unit(slot);
    u.UnitId = slot;
    u.ClassId = classId;
    u.X = x;
    u.Y = y;
    u.Present = 1;
    u.SetStats(row);
    u.HP = row.MaxHP;
    u.MP = 9;
    u.Kind = slot < kFirstAlly ? kKindHero : slot < kFirstEnemy ? kKindAlly : kKindEnemy;
    if (slot > battle->LastUnit) battle->LastUnit = slot;
    return u;
  }
  void setTerrain(int32_t x, int32_t y, uint8_t terrainByte) {
    battle->AttrGrid.Set(x, y, static_cast<uint16_t>(terrainByte << 8));
  }

  testkit::HeadlessApp h;
  // The window the battle draws into and what it asks of it; its back buffer is the host's.
  testkit::RecordingHost host;
  testkit::TempDir dir{"battle"};
  std::unique_ptr<TKirobanto> battle;

 private:
  std::array<uint8_t, kPartyStatusSize> savedParty_{};
};

// The 149 bytes of a unit, for "nothing changed" checks.
inline std::array<uint8_t, TBattleUnit::kPackedSize> Bytes(const TBattleUnit& u) {
  std::array<uint8_t, TBattleUnit::kPackedSize> b{};
  PackUnit(u, b.data());
  return b;
}

}  // namespace kiro::battletest
