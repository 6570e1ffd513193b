// A stage on disk for the loading tests: the map archive with a battle's map picture, attribute
// words and composition, the dot archive with a few sprite sheets and the basic picture archive
// with a few portraits, each put in place as the game's archive globals. The game-state blocks
// that a stage or a resume touches are saved and put back around each test.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "battle_fixture.h"
#include "core/ArciveFileEx.h"
#include "core/PrjUtils.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/StageWriter.h"

namespace kiro::battletest {

// A map picture of w x h pixels (8 bits, one palette entry).
inline std::vector<uint8_t> MapBmp(int32_t w, int32_t h) {
  return testkit::WriteBmp(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h), 0),
                           {testkit::BgrEntry{0x30, 0x60, 0x30}}, {.bits = 8, .colorsUsed = 1});
}

// A distinct word per cell, so that the column-by-column order shows: terrain class 1 (cost 2)
// with X and Y in the low bits.
inline uint16_t DistinctWord(int32_t x, int32_t y) { return static_cast<uint16_t>(0x0100 | (x << 4) | (y & 0x0E)); }

class StageTest : public ::testing::Test {
 protected:
  // The smallest map a battle accepts: the view's 13 x 8 cells.
  static constexpr int32_t kW = 13;
  static constexpr int32_t kH = 8;

  // What goes into the map archive; a field left empty leaves its entry out.
  struct Stage {
    int32_t battleNo = 1;
    std::optional<std::vector<uint8_t>> map = MapBmp(kW * kCellSize, kH * kCellSize);
    std::optional<std::vector<uint8_t>> attributes = testkit::AttributeFile(kW, kH, DistinctWord);
    std::optional<std::vector<uint8_t>> composition;
  };

  void SetUp() override {
    std::memcpy(savedParty_.data(), PartyStatus, savedParty_.size());
    std::memcpy(savedStory_.data(), StoryVars, sizeof StoryVars);
    std::memcpy(savedScript_.data(), ScriptVars, sizeof ScriptVars);
    std::filesystem::create_directories(dir.file("DATA"));
    AppDir = dir.path() + "/";
    const std::vector<uint8_t> sheet = testkit::WriteBmp(4, 2, std::vector<uint8_t>(24, 0x80), {});
    testkit::NafWriter dot;
    for (const char* name : {"R_BASIC", "B_BASIC", "Me_Basic", "Chin_Basic"}) dot.add(name, "BMP", sheet);
    dot_ = open("DATA/DOT.NAF", dot);
    DotArchive = dot_.get();
    testkit::NafWriter basic;
    for (const char* name : {"NT00", "NT08", "NT40"}) basic.add(name, "BMP", sheet);
    basic_ = open("DATA/BasicCG.NAF", basic);
    BasicCGArchive = basic_.get();
  }
  void TearDown() override {
    battle.reset();
    MapArchive = DotArchive = BasicCGArchive = nullptr;
    AppDir.clear();
    std::memcpy(PartyStatus, savedParty_.data(), savedParty_.size());
    std::memcpy(StoryVars, savedStory_.data(), sizeof StoryVars);
    std::memcpy(ScriptVars, savedScript_.data(), sizeof ScriptVars);
  }

  // Writes the map archive of the stage and makes it the game's map archive.
  void install(const Stage& s) {
    const TBattleMap* names = BattleMapOf(s.battleNo);
    ASSERT_NE(names, nullptr);
    testkit::NafWriter w;
    if (s.map) w.add(names->Map, "BMP", *s.map);
    if (s.attributes) w.add(names->Attributes, "DAT", *s.attributes);
    if (s.composition) w.add(names->Composition, "TXT", *s.composition);
    // Something behind the stage entries, so that a reader running past an entry's end would
    // find bytes rather than the end of the file.
    w.add("Trailer", "DAT", std::string(64, ','));
    map_.reset();
    map_ = open("DATA/MAP.NAF", w);
    MapArchive = map_.get();
  }
  void install(const testkit::CompositionWriter& c, int32_t battleNo = 1) {
    Stage s;
    s.battleNo = battleNo;
    s.composition = c.bytes();
    install(s);
  }
  // A new battle of that number over the installed stage; the result of LoadStage.
  bool load(int32_t battleNo = 1) {
    battle = std::make_unique<TKirobanto>(battleNo);
    return battle->LoadStage();
  }

  TBattleUnit& unit(int32_t slot) { return battle->Units[static_cast<size_t>(slot)]; }

  testkit::HeadlessApp h;
  testkit::TempDir dir{"stage"};
  std::unique_ptr<TKirobanto> battle;

 private:
  std::unique_ptr<TNAF> open(const std::string& name, const testkit::NafWriter& w) {
    const std::string file = dir.write(name, w.bytes());
    auto a = std::make_unique<TNAF>(file);
    EXPECT_TRUE(a->Opened()) << name;
    return a;
  }
  std::unique_ptr<TNAF> map_, dot_, basic_;
  std::array<uint8_t, kPartyStatusSize> savedParty_{};
  std::array<int32_t, kStoryVarCount> savedStory_{};
  std::array<int32_t, kScriptVarCount> savedScript_{};
};

}  // namespace kiro::battletest
