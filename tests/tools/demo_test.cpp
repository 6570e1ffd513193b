// kirotool demo: the demo data set built once into a folder the tests share and again into a
// scratch folder; every file and entry of its table read back with the game's own readers, the
// lookups the shell makes by name, the ten battles started from their stages, every picture,
// sound and cut-in the battle asks for, the stage events and the story's scripts run to their
// ends in the script engine, and a second build that writes the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "core/QDArc.h"
#include "demo/DemoData.h"
#include "platform/Text.h"
#include "presentation/FontEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "sound/ddsd/WaveImage.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

using demo::Item;
using demo::Kind;
using testkit::ShellQuote;

bool HasFfmpeg() {
  int status = -1;
  testkit::CommandOutput("command -v ffmpeg >/dev/null", &status);
  return status == 0;
}

int32_t Chars(const std::string& cp932) {
  int32_t n = 0;
  for (size_t i = 0; i < cp932.size(); ++i, ++n)
    if (IsLeadByte(cp932[i]) && i + 1 < cp932.size()) ++i;
  return n;
}

// The labels the ten battles' stage events run and the scripts the 29 story steps run, as the
// rules and the step table name them.
const std::vector<std::string> kStageLabels = {"bt100", "bt105", "bt106", "bt107", "bt109", "bt200", "bt207",
                                               "bt208", "bt300", "bt400", "bt401", "bt402", "bt403", "bt408",
                                               "bt414", "bt415", "bt416", "bt500", "bt501", "bt512", "bt600",
                                               "bt601", "bt602", "bt603", "bt700", "bt701", "bt800"};
const std::vector<std::string> kStepScripts = {"Ev101", "EV117", "EV200", "EV217", "EV300", "EV317", "EV400",
                                               "EV401", "EV416", "EV417", "EV500", "EV518", "EV600", "EV621",
                                               "EV700", "EV708", "EV726", "EV800", "EV801", "EV815"};

class DemoData : public ::testing::Test {
 protected:
  // Builds the set into DIR; the exit status of kirotool.
  static int Build(const std::string& dir) {
    int status = -1;
    std::filesystem::create_directories(dir);
    testkit::CommandOutput(ShellQuote(KIRO_TEST_BIN_DIR "/kirotool") + " demo " + ShellQuote(dir) + " 2>" +
                               ShellQuote(dir + "/stderr"),
                           &status);
    std::filesystem::remove(dir + "/stderr");
    return status;
  }
  // The set as the present kirotool builds it, made once and shared by the test processes
  // (the test runner starts one a test): a folder named for the tool's build, made under a lock
  // and kept; the folders of earlier builds of the tool go.
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    const std::string tool = KIRO_TEST_BIN_DIR "/kirotool";
    const std::string base = KIRO_TEST_BIN_DIR "/tests";
    struct stat st {};
    if (stat(tool.c_str(), &st) != 0) return;
    const std::string name = "demo-data-" + std::to_string(st.st_mtim.tv_sec) + "." +
                             std::to_string(st.st_mtim.tv_nsec) + "-" + std::to_string(st.st_size);
    dir_ = base + "/" + name;
    const int lock = open((base + "/demo-data.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return;
    std::error_code ec;
    if (fs::exists(dir_ + ".done", ec)) {
      status_ = 0;
    } else {
      for (const auto& e : fs::directory_iterator(base, ec))
        if (e.path().filename().string().rfind("demo-data-", 0) == 0) fs::remove_all(e.path(), ec);
      status_ = Build(dir_);
      if (status_ == 0) testkit::WriteFileBytes(dir_ + ".done", std::vector<uint8_t>{'1'});
    }
    flock(lock, LOCK_UN);
    close(lock);
  }
  void SetUp() override {
    ASSERT_EQ(status_, 0);
    std::memcpy(savedParty_.data(), PartyStatus, savedParty_.size());
    std::memcpy(savedStory_.data(), StoryVars, sizeof StoryVars);
    std::memcpy(savedScript_.data(), ScriptVars, sizeof ScriptVars);
  }
  void TearDown() override {
    AuxArchive = DotArchive = BasicCGArchive = BattlePartsArchive = nullptr;
    StandCGArchive = ScenarioArchive = CGArchive = MapArchive = nullptr;
    AppDir.clear();
    std::memcpy(PartyStatus, savedParty_.data(), savedParty_.size());
    std::memcpy(StoryVars, savedStory_.data(), sizeof StoryVars);
    std::memcpy(ScriptVars, savedScript_.data(), sizeof ScriptVars);
  }

  static std::string file(const std::string& rel) { return dir_ + "/" + rel; }

  // The archive file of the set, opened once.
  TNAF& archive(const std::string& rel) {
    auto& a = archives_[rel];
    if (!a) a = std::make_unique<TNAF>(file(rel));
    return *a;
  }
  // The eight archives as the game's globals, and the program's folder, as the game has them
  // when a battle starts.
  void useGameArchives() {
    AppDir = dir_ + "/";
    AuxArchive = &archive("DATA/AUXFile.NAF");
    DotArchive = &archive("DATA/DOT.NAF");
    BasicCGArchive = &archive("DATA/BasicCG.NAF");
    BattlePartsArchive = &archive("DATA/BattleParts.NAF");
    StandCGArchive = &archive("DATA/StandCG.NAF");
    ScenarioArchive = &archive("DATA/Scenario.NAF");
    CGArchive = &archive("DATA/CG.NAF");
    MapArchive = &archive("DATA/MAP.NAF");
  }
  // A picture by name as the battle finds it, or an empty one.
  std::unique_ptr<TBitmapX> picture(const std::string& name, TNAF* from = nullptr) {
    TNAF* a = from ? from : FindArchive(name);
    return TBitmapX::CreateFromArchive(a, name);
  }

  static std::string dir_;
  static int status_;
  std::map<std::string, std::unique_ptr<TNAF>> archives_;

 private:
  std::array<uint8_t, kPartyStatusSize> savedParty_{};
  std::array<int32_t, kStoryVarCount> savedStory_{};
  std::array<int32_t, kScriptVarCount> savedScript_{};
};

std::string DemoData::dir_;
int DemoData::status_ = -1;

TEST_F(DemoData, EveryItemReadsBackWithTheGamesReaders) {
  const bool movies = HasFfmpeg();
  for (const Item& item : demo::Manifest()) {
    SCOPED_TRACE(item.file + " " + Cp932ToUtf8Lossy(item.entry));
    switch (item.kind) {
      case Kind::Archive:
        EXPECT_TRUE(archive(item.file).Opened());
        break;
      case Kind::Picture: {
        TNAF& a = archive(item.file);
        std::string tag;
        int32_t offset = 0, size = 0;
        ASSERT_GE(a.GetEntryInfo(item.entry, tag, offset, size), 0);
        EXPECT_EQ(tag, item.type);
        auto b = TBitmapX::CreateFromArchive(&a, item.entry);
        EXPECT_EQ(b->W(), item.width);
        EXPECT_EQ(b->H(), item.height);
        EXPECT_EQ(b->HasAlpha(), item.type == "ZQA");
        break;
      }
      case Kind::Font: {
        TFONT24 font(item.entry, &archive(item.file), "", "");
        ASSERT_TRUE(font.FontData);
        EXPECT_EQ(font.FontData->Size(), TFONT24::kFileSize);
        break;
      }
      case Kind::Script: {
        int32_t size = 0;
        auto s = archive(item.file).ExtractEntry(item.entry, size);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Bytes(), demo::BuildScript(item.entry));
        // The header points at code inside the script.
        ASSERT_GE(size, 19);
        int32_t first = 0;
        std::memcpy(&first, s->Memory() + 8, 4);
        EXPECT_GE(first, 17);
        EXPECT_LT(first, size - 1);
        break;
      }
      case Kind::Effects: {
        TQDAHeader h{};
        ReadQDAHeader(file(item.file), h);
        EXPECT_TRUE(IsQDAHeader(h));
        break;
      }
      case Kind::Effect: {
        std::unique_ptr<TMemoryStream> s;
        ASSERT_NO_THROW(s = LoadQDAEntry(file(item.file), item.entry));
        EXPECT_EQ(s->Bytes(), demo::BuildEffect(item.entry));
        MemoryWaveSource src(s->Bytes());
        TWaveFormatEx fmt;
        int64_t at = 0;
        uint32_t bytes = 0;
        ASSERT_EQ(ParseWave(src, fmt, at, bytes), WaveParse::Ok);
        EXPECT_EQ(fmt.wFormatTag, 1);
        EXPECT_GT(bytes, 0u);
        // The cut-ins play effects by their place in the directory.
        TQDAEntry e;
        ReadQDAEntryInfo(file(item.file), demo::EffectIndex(item.entry), e);
        EXPECT_EQ(e.IdText(), item.entry);
        break;
      }
      case Kind::Music: {
        // The stream plays from offset 44 in the stream buffer's format, whatever the header says,
        // so the header must tell the truth: 44.1 kHz, 16 bits, stereo, the size at 40.
        FileWaveSource src(file(item.file));
        TWaveFormatEx fmt;
        int64_t at = 0;
        uint32_t bytes = 0;
        ASSERT_EQ(ParseWave(src, fmt, at, bytes), WaveParse::Ok);
        EXPECT_EQ(fmt.nSamplesPerSec, 44100u);
        EXPECT_EQ(fmt.nChannels, 2);
        EXPECT_EQ(fmt.wBitsPerSample, 16);
        EXPECT_EQ(at, 44);
        const std::vector<uint8_t> all = testkit::ReadFileBytes(file(item.file));
        ASSERT_GE(all.size(), 44u);
        uint32_t sizeAt40 = 0;
        std::memcpy(&sizeAt40, all.data() + 40, 4);
        EXPECT_EQ(sizeAt40, all.size() - 44);
        EXPECT_EQ(sizeAt40, bytes);
        EXPECT_GT(bytes, 44100u * 4);
        break;
      }
      case Kind::Movie: {
        const std::vector<uint8_t> m = testkit::ReadFileBytes(file(item.file));
        if (!movies) {
          EXPECT_TRUE(m.empty());
          break;
        }
        // An MPEG system stream: a pack header first.
        ASSERT_GE(m.size(), 4096u);
        EXPECT_EQ(m[0], 0x00);
        EXPECT_EQ(m[1], 0x00);
        EXPECT_EQ(m[2], 0x01);
        EXPECT_EQ(m[3], 0xBA);
        break;
      }
      case Kind::Stage:
      case Kind::CutIn: {
        int32_t size = 0;
        auto s = archive(item.file).ExtractEntry(item.entry, size);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Bytes(), item.kind == Kind::Stage ? demo::BuildStage(item.entry) : demo::BuildCutIn(item.entry));
        break;
      }
      case Kind::Document:
        EXPECT_FALSE(testkit::ReadFileText(file(item.file)).empty());
        break;
    }
  }
}

// Each name is held once in the whole set, so no lookup in the archives' search order finds
// another entry of the same name first.
TEST_F(DemoData, NoNameIsHeldTwice) {
  std::map<std::string, std::string> seen;
  for (const Item& item : demo::Manifest()) {
    if (item.kind != Kind::Picture && item.kind != Kind::Font && item.kind != Kind::Script && item.kind != Kind::Stage &&
        item.kind != Kind::CutIn)
      continue;
    const auto [it, fresh] = seen.emplace(AsciiUpperCase(item.entry), item.file);
    EXPECT_TRUE(fresh) << Cp932ToUtf8Lossy(item.entry) << " in " << item.file << " and " << it->second;
  }
}

// What the game opens and looks up, spelled as the game spells it, through its own resolver
// (case-insensitive: "Data\BGM\..." lies in the folder DATA) and its own archive search.
TEST_F(DemoData, TheGamesLookupsFindTheirData) {
  const std::string dir = dir_ + "/";
  for (const char* rel : {"DATA\\AUXFile.NAF", "DATA\\CG.NAF", "DATA\\BasicCG.NAF", "DATA\\Scenario.NAF",
                          "DATA\\StandCG.NAF", "DATA\\DOT.NAF", "DATA\\MAP.NAF", "DATA\\BattleParts.NAF",
                          "DATA\\SE.QDA"})
    EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  for (const std::string& rel : BGMTable) EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  if (HasFfmpeg()) {
    for (const char* rel : {"DATA\\Opening.mpg", "DATA\\Ending.mpg"}) EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  }
  EXPECT_TRUE(FileExistsNotDir(dir + ToCp932("マニュアル\\Index.htm")));

  useGameArchives();
  TNAF& basic = archive("DATA/BasicCG.NAF");
  TNAF& aux = archive("DATA/AUXFile.NAF");
  TNAF& scenario = archive("DATA/Scenario.NAF");

  // Names the shell and the script engine ask for, with the archive they must come from where
  // the caller names one (the menu records and the font); nullptr: any archive.
  const struct {
    const char* name;
    TNAF* from;
  } wanted[] = {
      {"FONT", &basic},       {"MainVisual", &basic},  {"AN911Alpha", &basic},   {"ConfigMenu", &basic},
      {"CFButton", &basic},   {"TextSysMenu", &basic}, {"TextSysButton", &basic}, {"MVMenu2", &aux},
      {"MVButton2", &aux},    {"H14", &scenario},      {"RAVTTL", nullptr},      {"STARTTTL", nullptr},
      {"Zorida", nullptr},    {"StaffRoll", nullptr},  {"Staff2", nullptr},      {"YOKOKUTTL", nullptr},
      {"GameOver", nullptr},  {"LOADMENU", nullptr},   {"SAVEMENU", nullptr},    {"SCENEMODE", nullptr},
      {"TextFrame", nullptr}, {"SELECTOR", nullptr},   {"FrameBtn", nullptr},    {"Ev101", nullptr},
  };
  for (const auto& w : wanted) {
    TNAF* found = FindArchive(w.name);
    EXPECT_NE(found, nullptr) << w.name;
    if (w.from) {
      EXPECT_EQ(found, w.from) << w.name;
    }
  }
  for (int32_t n = 2; n <= 8; ++n) EXPECT_NE(FindArchive("YOKOKU" + std::to_string(n)), nullptr) << n;
  for (int32_t p = 1; p <= 9; ++p) EXPECT_NE(FindArchive("CGMODE0" + std::to_string(p)), nullptr) << p;
  for (const TCGMode& e : CGTable) {
    EXPECT_NE(FindArchive(e.Picture), nullptr) << e.Picture;
    EXPECT_NE(FindArchive("mini" + e.Picture), nullptr) << e.Picture;
  }
  for (int32_t k = 0; k < 14; ++k) {
    EXPECT_NE(FindArchive("mini" + SceneTable[static_cast<size_t>(k)].Picture), nullptr) << k;
    EXPECT_NE(FindArchive(SceneTable[static_cast<size_t>(k)].Script), nullptr) << k;
  }
  for (const char* ending : {"V-ed00", "V-ed01", "V-ed02", "V-ed03", "V-ed04"}) {
    EXPECT_NE(FindArchive(ending), nullptr) << ending;
    EXPECT_NE(FindArchive(std::string(ending) + "x"), nullptr) << ending;
  }
  // The pictures the demo story names.
  for (const char* name : {"BK-08a", "BK-08b", "ST_Demo"}) EXPECT_NE(FindArchive(name), nullptr) << name;
  // The interface sounds, the effects the shell, the battle and the demo story play by name.
  for (const char* id : {"Click.wav", "Cancel.wav", "zorida", "Chime", "Bom05", "Decide1", "STATUS1"})
    EXPECT_NO_THROW(LoadQDAEntry(dir + "DATA\\SE.QDA", id)) << id;
}

// Every stage as the battle reads it: the map's size in cells from its picture, one attribute
// word per cell behind a 16-byte header, and the composition's three sections in CR LF lines
// (read here on their own, not with the battle's reader).
TEST_F(DemoData, EveryStageIsWrittenAsTheBattleReadsIt) {
  TNAF& maps = archive("DATA/MAP.NAF");
  auto parts = TBitmapX::CreateFromArchive(&maps, "MapParts");
  for (int32_t b = 1; b <= kBattles; ++b) {
    SCOPED_TRACE("battle " + std::to_string(b));
    const TBattleMap& names = BattleMaps[static_cast<size_t>(b - 1)];
    auto map = TBitmapX::CreateFromArchive(&maps, names.Map);
    ASSERT_EQ(map->W() % 48, 0);
    ASSERT_EQ(map->H() % 48, 0);
    const int32_t w = map->W() / 48, h = map->H() / 48;
    // Small enough for a short battle, never smaller than the 13 x 8 view.
    EXPECT_GE(w, 13);
    EXPECT_LE(w, 20);
    EXPECT_GE(h, 8);
    EXPECT_LE(h, 14);
    int32_t size = 0;
    auto attr = maps.ExtractEntry(names.Attributes, size);
    ASSERT_TRUE(attr);
    EXPECT_EQ(size, 16 + 2 * w * h);
    const auto word = [&](int32_t col, int32_t row) {
      uint16_t v = 0;
      std::memcpy(&v, attr->Memory() + 16 + 2 * (col * h + row), 2);
      return v;
    };

    auto comp = maps.ExtractEntry(names.Composition, size);
    ASSERT_TRUE(comp);
    const std::string text(comp->Bytes().begin(), comp->Bytes().end());
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t cr = text.find('\r', at);
      ASSERT_NE(cr, std::string::npos) << "a line without its CR";
      ASSERT_LT(cr + 1, text.size());
      EXPECT_EQ(text[cr + 1], '\n');
      lines.push_back(text.substr(at, cr - at));
      at = cr + 2;
    }
    // Keywords in order; objects whose cell of the map parts is drawn, units on cells of the
    // map that can be entered, no two on one cell but the absent hero who joins on the guest's.
    const std::vector<std::string> keywords = {"STATIC", "END", "KIROBANTO", "END", "DYNAMIC", "END"};
    size_t next = 0, objects = 0, heroes = 0, enemies = 0;
    std::map<std::pair<int32_t, int32_t>, int32_t> taken;
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string f0 = lines[i].substr(0, lines[i].find(','));
      if (next < keywords.size() && f0 == keywords[next]) {
        ++next;
        continue;
      }
      int32_t col = -1, row = -1;
      unsigned long value = 0;
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d,%d,%lu", &col, &row, &value), 3) << lines[i];
      ASSERT_GE(col, 0);
      ASSERT_LT(col, w);
      ASSERT_GE(row, 0);
      ASSERT_LT(row, h);
      if (next == 1) {
        ++objects;
        ASSERT_LT(value, 100u) << lines[i];
        bool drawn = false;
        for (int32_t y = 0; y < 48 && !drawn; ++y)
          for (int32_t x = 0; x < 48 && !drawn; ++x)
            drawn = parts->GetPixelColor(static_cast<int32_t>(value) * 48 + x, y) != 0xFF00FF;
        EXPECT_TRUE(drawn) << "object " << value;
        continue;
      }
      EXPECT_TRUE(next == 3 || next == 5) << lines[i];
      EXPECT_NE(word(col, row) & 0x0F, 0x0F) << lines[i];
      EXPECT_LT(word(col, row) >> 8, 0x40) << lines[i];
      const bool absent = (value >> 29) & 1;
      if (!absent) {
        EXPECT_EQ(taken[std::make_pair(col, row)]++, 0) << lines[i];
      }
      (next == 3 ? heroes : enemies) += 1;
    }
    EXPECT_EQ(next, keywords.size());
    EXPECT_GT(objects, 0u);
    EXPECT_GT(heroes, 0u);
    EXPECT_GT(enemies, 0u);
  }
}

// The cells a unit can walk to from a cell, by the battle's costs (units aside).
std::set<std::pair<int32_t, int32_t>> Reachable(const TKirobanto& b, TPoint from) {
  std::set<std::pair<int32_t, int32_t>> seen{{from.X, from.Y}};
  std::deque<TPoint> queue{from};
  while (!queue.empty()) {
    const TPoint c = queue.front();
    queue.pop_front();
    for (const TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
      const TPoint n{c.X + d.X, c.Y + d.Y};
      if (b.CostGrid.Get(n.X, n.Y, kBlocked) >= kBlocked || !seen.insert({n.X, n.Y}).second) continue;
      queue.push_back(n);
    }
  }
  return seen;
}

int32_t FirstOfClass(const TKirobanto& b, int32_t cls) {
  for (int32_t s = kFirstEnemy; s <= b.LastUnit; ++s)
    if (b.Units[static_cast<size_t>(s)].ClassId == cls) return s;
  return -1;
}

int32_t PresentEnemies(const TKirobanto& b) {
  int32_t n = 0;
  for (int32_t s = kFirstEnemy; s <= b.LastUnit; ++s) n += b.Units[static_cast<size_t>(s)].Present != 0;
  return n;
}

// Each battle starts from the demo's stage as the story starts it: the party its rules need,
// alive; the enemies its stage events look for; a boss with its barrier; every unit on a cell
// it can stand on and every enemy within the heroes' reach; every unit's sheet and portrait.
TEST_F(DemoData, EveryBattleStartsWithTheUnitsItsRulesNeed) {
  useGameArchives();
  for (int32_t b = 1; b <= kBattles; ++b) {
    SCOPED_TRACE("battle " + std::to_string(b));
    StoryVars[demo::sv::kRoute] = 1;
    TKirobanto battle(b);
    int32_t step = 0;
    ASSERT_TRUE(battle.StartBattle(step));
    const auto unit = [&battle](int32_t s) -> const TBattleUnit& { return battle.Units[static_cast<size_t>(s)]; };

    // The party: battle 1 without Blue, whose line waits on the guest's cell; battle 4 with
    // Red and Yellow; battle 7 without Pink, who waits on the turned Pink's cell; the rest all
    // four.
    std::vector<int32_t> present = {0, 1, 2, 3};
    if (b == 1) present = {0, 2, 3};
    if (b == 4) present = {0, 2};
    if (b == 7) present = {0, 1, 2};
    for (int32_t h = 0; h <= 3; ++h) {
      const bool in = std::find(present.begin(), present.end(), h) != present.end();
      EXPECT_EQ(unit(h).Present, in ? 1 : 0) << "hero " << h;
      if (b != 4) {
        EXPECT_GT(unit(h).HP, 0) << "hero " << h;
      }
    }
    int32_t fallen = -1;
    EXPECT_FALSE(battle.CheckDefeat(fallen)) << fallen;
    if (b == 1) {
      EXPECT_EQ(unit(5).Present, 1);
      EXPECT_EQ(unit(1).UnitId, 1);
      EXPECT_EQ(unit(1).Cell(), unit(5).Cell());
      EXPECT_EQ(battle.UnitGrid.Get(unit(5).X, unit(5).Y), 5);
      EXPECT_GE(FirstOfClass(battle, 37), kFirstEnemy);
    }
    if (b == 4) {
      EXPECT_EQ(unit(1).UnitId, -1);
      EXPECT_EQ(unit(3).UnitId, -1);
      EXPECT_GE(PresentEnemies(battle), 5);  // the enemy turns back below five
    }
    if (b == 7) {
      const int32_t pink = FirstOfClass(battle, 36);
      ASSERT_GE(pink, kFirstEnemy);
      EXPECT_EQ(unit(3).UnitId, 3);
      EXPECT_EQ(unit(3).Cell(), unit(pink).Cell());
      EXPECT_EQ(battle.UnitGrid.Get(unit(pink).X, unit(pink).Y), pink);
    }
    if (b == 2) {
      EXPECT_GE(FirstOfClass(battle, 46), kFirstEnemy);
      // Harlene stays until the enemies are fewer than six.
      EXPECT_GE(PresentEnemies(battle), 6);
    }
    if (b == 5) {
      EXPECT_EQ(FirstOfClass(battle, 46), battle.Boss);
    }
    if (b == 6) {
      EXPECT_GE(FirstOfClass(battle, 38), kFirstEnemy);
    }
    if (b == 8) {
      EXPECT_GE(PresentEnemies(battle), 9);  // the crowd scatters below nine
    }
    EXPECT_EQ(unit(4).Present, 0);  // the first route

    // The boss: the last enemy of kind $40, a class from 40 on, its barrier 50 a further enemy.
    ASSERT_GE(battle.Boss, kFirstEnemy);
    const TBattleUnit& boss = unit(battle.Boss);
    EXPECT_EQ(boss.Kind, kKindBoss);
    EXPECT_GE(boss.ClassId, 40);
    EXPECT_GT(boss.Barrier, 0);
    EXPECT_EQ(boss.Barrier, battle.EnemyCount * 50);

    const std::set<std::pair<int32_t, int32_t>> reach = Reachable(battle, unit(0).Cell());
    for (int32_t s = 0; s <= battle.LastUnit; ++s) {
      const TBattleUnit& u = unit(s);
      if (u.UnitId == -1) continue;
      SCOPED_TRACE("slot " + std::to_string(s));
      EXPECT_LT(battle.CostGrid.Get(u.X, u.Y, kBlocked), kBlocked);
      if (u.Present) {
        EXPECT_EQ(battle.UnitGrid.Get(u.X, u.Y), s);
      }
      if (s >= kFirstEnemy) {
        EXPECT_TRUE(reach.count({u.X, u.Y})) << "out of the heroes' reach";
      }
      ASSERT_GE(u.SpriteSlot, 0);
      ASSERT_LT(u.SpriteSlot, kSpriteCacheSize);
      const TBitmapX* sheet = battle.SpriteCache[static_cast<size_t>(u.SpriteSlot)].Sheet.get();
      ASSERT_NE(sheet, nullptr);
      // The faces, the four walking rows and the recoil column.
      EXPECT_GE(sheet->W(), 288);
      EXPECT_GE(sheet->H(), 256);
      ASSERT_NE(u.Portrait, nullptr);
      EXPECT_FALSE(u.Portrait->Empty());
    }
  }
}

TEST_F(DemoData, TheFifthHeroStandsInTheLastBattlesOnlyOnTheSecondRoute) {
  useGameArchives();
  for (int32_t route = 1; route <= 4; ++route)
    for (int32_t b : {8, 9, 10}) {
      StoryVars[demo::sv::kRoute] = route;
      TKirobanto battle(b);
      ASSERT_TRUE(battle.LoadStage()) << b;
      EXPECT_EQ(battle.Units[4].Present, b >= 9 && route == 2 ? 1 : 0) << "battle " << b << ", route " << route;
    }
}

// Every picture the battle, its panels, its menus and its cut-ins load by name is there, not
// empty, and laid out as its reader reads it.
TEST_F(DemoData, EveryPictureTheBattleLoadsIsThere) {
  useGameArchives();
  TNAF* dot = DotArchive;
  TNAF* parts = BattlePartsArchive;
  TNAF* basic = BasicCGArchive;
  const auto present = [&](const std::string& name, TNAF* from = nullptr) {
    SCOPED_TRACE(Cp932ToUtf8Lossy(name));
    std::unique_ptr<TBitmapX> p = picture(name, from);
    EXPECT_FALSE(p->Empty());
    return p;
  };
  std::vector<std::string> named = {"MapParts", "SHADOW", "PLifeBar", "TrigBar", "TrigMark", "CLifeBar", "CLifeBoss",
                                    "ParalyseMark", "BOMB", "TagInParaDisp", "TagGotPara", "TagGotPoison",
                                    "TagHealDisp", "TagDetoxDisp", "LvUp", "CharaInfo"};
  for (const char* f : FocusPictureNames) named.push_back(f);
  for (int32_t t = 0; t <= 8; ++t) named.push_back("PT" + std::to_string(t));
  for (const std::string& p : PrestagePictures) named.push_back(p);
  for (const std::string& n : named) present(n);
  for (const char* n : {"NearBase", "FarBase", "NearBase2", "FarBase2"}) EXPECT_TRUE(present(n, parts)->HasAlpha()) << n;
  EXPECT_TRUE(present("MiniBomb", dot)->HasAlpha());

  // Number and letter strips: 14 and 95 cells, their shapes in the alpha map.
  const auto num = present("Num911Alpha");
  EXPECT_TRUE(num->HasAlpha());
  EXPECT_EQ(num->W() % TKirobanto::kPanelGlyphs, 0);
  EXPECT_GE(num->W() / TKirobanto::kPanelGlyphs, 3);
  for (const char* strip : {"AN911Alpha", "AN12x16"}) {
    const auto s = present(strip);
    EXPECT_TRUE(s->HasAlpha()) << strip;
    EXPECT_EQ(s->W() % 95, 0) << strip;
  }
  const auto poison = present("PoisonMark");
  EXPECT_GE(poison->W(), 13 * 50);  // cell p shows level p, up to 49
  EXPECT_GE(present("TrigMark")->W(), 99);
  // The cursor: digit cells, the own cell, the blocked cell and the marker frames below.
  const auto cursor = present("SLGCursor");
  EXPECT_GE(cursor->W(), 480);
  EXPECT_GE(cursor->H(), 576);
  for (TPoint at : {TPoint{48 + 24, 144 + 24}, TPoint{24, 192 + 24}}) {
    bool drawn = false;
    for (int32_t d = -20; d <= 20 && !drawn; ++d) drawn = cursor->GetPixelColor(at.X + d, at.Y) != 0xFF00FF;
    EXPECT_TRUE(drawn) << at.X << "," << at.Y;
  }

  // The bomb's 25 frames of 64 x 64.
  const auto bomb = present("BOMB");
  EXPECT_EQ(bomb->W(), 320);
  EXPECT_EQ(bomb->H(), 320);
  EXPECT_TRUE(bomb->HasAlpha());

  // Per class on a stage: its sheet, its portrait, the weapon names of its status window as
  // every battle's list reads them.
  for (int32_t cls : demo::StageClasses()) {
    SCOPED_TRACE("class " + std::to_string(cls));
    const TCharaTable& row = CharaTable[static_cast<size_t>(cls)];
    char portrait[8];
    std::snprintf(portrait, sizeof portrait, "NT%2.2d", cls);
    present(portrait, basic);
    if (row.SpriteSheet[0]) present(row.SpriteSheet, dot);
    if (!row.StatusPicture[0]) continue;
    const auto strip = present(row.StatusPicture);
    EXPECT_EQ(strip->H() % 16, 0);
    TBattleUnit u;
    // Every line of every battle's list finds a cell of its own in the strip.
    const int32_t unitNo = cls < kFirstEnemy ? cls : kFirstEnemy;
    for (int32_t b = 1; b <= kBattles; ++b) {
      std::set<int32_t> cells;
      for (const TWeaponLine& line : WeaponLines(u, unitNo, row, b, true, strip->H())) {
        EXPECT_GE(line.CellTop, 0) << "battle " << b;
        EXPECT_LE(line.CellTop + 16, strip->H()) << "battle " << b;
        EXPECT_TRUE(cells.insert(line.CellTop).second) << "battle " << b << ": two lines on cell " << line.CellTop;
      }
    }
  }

  // The heroes' skill panels: rows from the class's first weapon, the items in the last two.
  static const char* const stems[kHeroCount] = {"00REDMenu", "01BLUEMenu", "02YELLOWMenu", "03PINKMenu", "04HARENMenu"};
  for (int32_t hero = 0; hero < kHeroCount; ++hero) {
    SCOPED_TRACE(stems[hero]);
    const auto stem = present(stems[hero], parts);
    EXPECT_EQ(stem->W(), 784);
    const TCharaTable& row = CharaTable[static_cast<size_t>(hero)];
    int32_t rows = stem->H() / 16;
    for (const auto& weapons : row.Weapons)
      for (uint8_t w : weapons)
        if (w != kNoWeapon) {
          EXPECT_LE(w - weapons[0], rows - 3) << int32_t{w};
        }
    for (int32_t f = 0; f < 7; ++f) {
      char name[24];
      std::snprintf(name, sizeof name, "%s%2.2d", stems[hero], f);
      const auto frame = present(name, parts);
      EXPECT_GE(frame->W(), 112);
      EXPECT_EQ(frame->H(), stem->H());
    }
  }

  // The menus around a unit: panel, button sheet and animation with alpha maps, the mask the
  // panel's size.
  for (const char* stem : {"SLGMENU", "SLGSYSMENU"}) {
    SCOPED_TRACE(stem);
    const auto panel = present(stem, parts);
    const auto sheet = present(std::string(stem) + "BTN", parts);
    const auto anim = present(std::string(stem) + "ANIM", parts);
    const auto mask = present(std::string(stem) + "SPOT", parts);
    EXPECT_TRUE(panel->HasAlpha() && sheet->HasAlpha() && anim->HasAlpha());
    EXPECT_EQ(panel->W(), 144);
    EXPECT_EQ(panel->H(), 144);
    EXPECT_EQ(sheet->W(), 4 * 48);
    EXPECT_EQ(sheet->H(), 4 * 48);
    EXPECT_EQ(anim->W() / 8, 48);
    EXPECT_EQ(anim->H() / 4, 48);
    EXPECT_EQ(mask->W(), 144);
    EXPECT_EQ(mask->H(), 144);
  }

  // The title glyphs of every weapon a unit of a stage can use: a square cell a character.
  for (int32_t w : demo::StageWeapons()) {
    const TWeapon& weapon = WeaponTable[static_cast<size_t>(w)];
    const int32_t n = Chars(weapon.Name->str());
    const std::pair<const char*, int32_t> titles[] = {{"", 60}, {"a", 90}, {"b", 120}, {"c", 240}};
    for (const auto& [suffix, cell] : titles) {
      const auto t = present(std::string(weapon.TitleTag) + suffix, parts);
      EXPECT_EQ(t->W(), n * cell) << weapon.TitleTag << suffix;
      EXPECT_EQ(t->H(), cell) << weapon.TitleTag << suffix;
    }
  }
}

// A button that can be pressed never looks like a disabled one: below its label, every item's
// face in the normal look has a colour of its own, where the disabled look is grey.
TEST_F(DemoData, TheMenusEnabledButtonsAreToldFromDisabledOnes) {
  TNAF& parts = archive("DATA/BattleParts.NAF");
  const auto grey = [](TColor c) {
    const int32_t r = static_cast<int32_t>(c & 0xFF), g = static_cast<int32_t>((c >> 8) & 0xFF),
                  b = static_cast<int32_t>((c >> 16) & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) < 40;
  };
  for (const char* name : {"SLGMENUBTN", "SLGSYSMENUBTN"}) {
    SCOPED_TRACE(name);
    auto sheet = TBitmapX::CreateFromArchive(&parts, name);
    ASSERT_EQ(sheet->W(), 4 * 48);
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_FALSE(grey(sheet->GetPixelColor(24, 48 * i + 41))) << "item " << i << " normal";
      EXPECT_TRUE(grey(sheet->GetPixelColor(48 + 24, 48 * i + 41))) << "item " << i << " disabled";
    }
  }
}

// A pixel of item n's colour in the mask lies in item n's rectangle, and every item's middle
// has its colour, so the pointer over a button picks that button and nothing else.
TEST_F(DemoData, TheMenusHitMasksMatchTheirItems) {
  TNAF& parts = archive("DATA/BattleParts.NAF");
  const std::pair<const char*, const TBtnMenu*> menus[] = {{"SLGMENUSPOT", &CommandMenu},
                                                          {"SLGSYSMENUSPOT", &BattleSystemMenu}};
  for (const auto& [name, menu] : menus) {
    SCOPED_TRACE(name);
    auto mask = TBitmapX::CreateFromArchive(&parts, name);
    ASSERT_EQ(mask->W(), 144);
    for (int32_t i = 0; i <= menu->LastItem; ++i) {
      const TRect& r = menu->ItemRect[static_cast<size_t>(i)];
      EXPECT_EQ(mask->GetPixelColor((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), MaskColorTable[static_cast<size_t>(i)])
          << "item " << i;
    }
    for (int32_t y = 0; y < mask->H(); ++y)
      for (int32_t x = 0; x < mask->W(); ++x) {
        const TColor c = mask->GetPixelColor(x, y);
        for (int32_t n = 0; n < 15; ++n) {
          if (MaskColorTable[static_cast<size_t>(n)] != c) continue;
          ASSERT_LE(n, menu->LastItem) << x << "," << y;
          const TRect& r = menu->ItemRect[static_cast<size_t>(n)];
          ASSERT_TRUE(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) << x << "," << y << " item " << n;
        }
      }
    // The unit's own cell in the middle is no item.
    const TColor middle = mask->GetPixelColor(72, 72);
    for (int32_t n = 0; n < 15; ++n) EXPECT_NE(middle, MaskColorTable[static_cast<size_t>(n)]);
  }
}

// Every cut-in the stages' weapons can play loads through the attack engine's own reader:
// the hit and the miss (and, for the heroes' weapons, the miss against a flying defender), the
// finisher's critical look; each names a sheet of the dot archive, stays inside its sheets,
// plays effects the effect archive holds and ends with its marker.
TEST_F(DemoData, EveryCutInScriptParsesAndUsesWhatTheSetHolds) {
  useGameArchives();
  testkit::HeadlessApp h;
  TQDAHeader header{};
  ReadQDAHeader(file("DATA/SE.QDA"), header);
  const auto miniBomb = TBitmapX::CreateFromArchive(DotArchive, "MiniBomb");
  TKirobanto battle(2);
  TBattleUnit& a = battle.Units[0];
  TBattleUnit& d = battle.Units[kFirstEnemy];
  a.ClassId = 0;
  d.ClassId = 42;  // a flying class
  TBattleView view(battle);
  const auto inside = [](const TRect& r, const TBitmapX& pic) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= pic.W() && r.Bottom <= pic.H() && r.Left < r.Right && r.Top < r.Bottom;
  };
  for (int32_t w : demo::StageWeapons()) {
    bool hero = w == kBossFinisher;
    for (int32_t cls = 0; cls < kHeroCount; ++cls)
      for (const auto& weapons : CharaTable[static_cast<size_t>(cls)].Weapons)
        for (uint8_t held : weapons) hero = hero || held == w;
    struct Case {
      bool hit, critical;
      int32_t defenderClass;
    };
    std::vector<Case> cases = {{true, false, 8}, {false, false, 8}};
    if (hero && w != kBossFinisher) cases.push_back({false, false, 42});
    if (w == kBossFinisher) cases = {{true, false, 41}, {true, true, 41}};
    for (const Case& c : cases) {
      SCOPED_TRACE("weapon " + std::to_string(w) + (c.hit ? " hit" : " miss") + (c.critical ? " critical" : "") +
                   " on class " + std::to_string(c.defenderClass));
      d.ClassId = c.defenderClass;
      view.Weapon = w;
      view.Hit = c.hit;
      view.Critical = c.critical;
      view.Attacker = 0;
      view.Defender = kFirstEnemy;
      ASSERT_TRUE(view.LoadAttackScript());
      ASSERT_NE(view.Sheet, nullptr);
      ASSERT_FALSE(view.Sheet->Empty());
      EXPECT_NE(view.FrameDelay[0], kCutInNone);
      int32_t frames = 0;
      while (frames < kCutInFrames && view.FrameDelay[static_cast<size_t>(frames)] != kCutInNone) ++frames;
      EXPECT_GT(frames, 3);
      EXPECT_LT(frames, kCutInFrames);  // ended by its marker
      for (int32_t f = 0; f < frames; ++f) {
        const auto fi = static_cast<size_t>(f);
        for (size_t l = 0; l < kCutInLayers; ++l)
          if (view.LayerPos[l][fi].X != kCutInNone) {
            EXPECT_TRUE(inside(view.LayerSrc[l][fi], *view.Sheet)) << f;
          }
        for (size_t e = 0; e < kCutInEffects; ++e)
          if (view.EffectPos[e][fi].X != kCutInNone) {
            EXPECT_TRUE(inside(view.EffectSrc[e][fi], *miniBomb)) << f;
          }
        const int32_t cell = view.UnitFrame[fi];
        EXPECT_TRUE(cell == kCutInNone || (cell >= 0 && cell < kCutInUnitCells)) << f;
        for (size_t s = 0; s < kCutInSounds; ++s) {
          const int32_t v = view.FrameSound[s][fi];
          EXPECT_TRUE(v == 0 || (v >= 2 && v - 1 < header.Count)) << "frame " << f << " sound " << v;
        }
      }
      view.FreeSheet();
    }
  }
}

// The script engine on the headless backend, as the main window sets it up, over the demo's
// archives: a script runs with a click every 120 ms at one place, which picks the same item
// in every choice and, anywhere else, finishes the text and ends the click wait.
class ScriptRun {
 public:
  ScriptRun()
      : back_(TBitmapX::CreateSize(640, 480, 0)),
        winBack_(TBitmapX::CreateSize(640, 136, 0)),
        winMask_(TBitmapX::CreateSize(640, 136, 0xFFFF00)),
        strings_(kStringVarCount),
        cgFlags_(2048, 0),
        sceneFlags_(2048, 0) {
    font_ = std::make_unique<TFONT24>("FONT", BasicCGArchive, "", "");
    info_.ScreenWidth = 640;
    info_.ScreenHeight = 480;
    info_.AuxArchive = AuxArchive;
    info_.BasicCGArchive = BasicCGArchive;
    info_.ScenarioArchive = ScenarioArchive;
    info_.CGArchive = CGArchive;
    info_.StandCGArchive = StandCGArchive;
    info_.Font = font_.get();
    info_.ScriptVars = ScriptVars;
    info_.StoryVars = StoryVars;
    info_.StringVars = strings_.data();
    info_.CGFlags = cgFlags_.data();
    info_.SceneFlags = sceneFlags_.data();
    info_.BackBuffer = back_.get();
    info_.WinBack = winBack_.get();
    info_.WinMask = winMask_.get();
    info_.Form = &h_.app();
    ev_ = std::make_unique<TDoEvent>(&info_);
  }
  // The script's result; a run that has not ended after five virtual minutes is stopped.
  uint8_t run(const std::string& name, uint8_t mode, bool saveScreen, TPoint click) {
    const uint64_t t0 = h_.now();
    for (int32_t k = 0; k < 2600; ++k) h_.backend().clickAt(t0 + 100 + 120 * static_cast<uint64_t>(k), MouseButton::Left, click.X, click.Y);
    h_.backend().taskAt(t0 + 300000, [this] {
      ev_->RequestStop(5);
      GameFlags->SetOn(gf::Quit);
    });
    const uint8_t r = ev_->RunEvent(name, saveScreen, 0, 0, mode);
    elapsed = h_.now() - t0;
    return r;
  }
  uint64_t elapsed = 0;
  std::vector<uint8_t> cgFlags() const { return cgFlags_; }

 private:
  testkit::HeadlessApp h_;
  std::unique_ptr<TBitmapX> back_, winBack_, winMask_;
  std::vector<std::string> strings_;
  std::vector<uint8_t> cgFlags_, sceneFlags_;
  std::unique_ptr<TFONT24> font_;
  TDoEventInfo info_;
  std::unique_ptr<TDoEvent> ev_;
};

// Item k (from 0) of a script's choice, as the choice window lays it out at y 200.
TPoint ChoiceItem(int32_t k) { return {320, 244 + 24 * k}; }

// Every label the ten battles' rules run is a script of the set that plays to its normal end,
// as the battle runs them; those the rules test set their story values, and those the rules
// may run at every tick speak only the first time.
TEST_F(DemoData, EveryStageEventRunsToItsEndAndSetsWhatTheRulesTest) {
  useGameArchives();
  EXPECT_EQ(demo::BattleLabels(), kStageLabels);
  const std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> sets = {
      {"bt200", {{24 / 4, 1}}},  {"bt207", {{276 / 4, 1}}},
      {"bt402", {{28 / 4, 1}}},  {"bt403", {{84 / 4, 1}, {demo::sv::kHarleneTalk, 1}}},
      {"bt601", {{464 / 4, 1}}}, {"bt602", {{468 / 4, 1}}},
      {"bt603", {{472 / 4, 1}}}};
  const std::set<std::string> repeated = {"bt408", "bt414", "bt415", "bt416", "bt501", "bt700"};
  for (const std::string& label : kStageLabels) {
    SCOPED_TRACE(label);
    EXPECT_EQ(FindArchive(label), ScenarioArchive);
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    {
      ScriptRun run;
      ASSERT_EQ(run.run(label, 2, true, {300, 200}), erEnded);
      // A message waits for the reader's click.
      EXPECT_GE(run.elapsed, 100u);
    }
    auto it = sets.find(label);
    if (it != sets.end()) {
      for (const auto& [entry, value] : it->second) EXPECT_EQ(StoryVars[entry], value) << "entry " << entry;
    }
    if (repeated.count(label)) {
      ScriptRun again;
      ASSERT_EQ(again.run(label, 2, true, {300, 200}), erEnded);
      EXPECT_LT(again.elapsed, 100u) << "spoke again";
    }
  }
}

// The ending the story reaches from the story values, as the last step picks it.
std::string EndingOf() {
  switch (StoryVars[1]) {
    case 1: return StoryVars[22] ? "V-ed00" : "V-ed04";
    case 2: return "V-ed03";
    case 3: return StoryVars[17] ? "V-ed02" : "V-ed04";
    case 4: return StoryVars[13] ? "V-ed01" : "V-ed04";
    default: return "V-ed04";
  }
}

// Every script a story step runs ends normally (result 4, on which the steps go on to the
// next) whichever item its choices get; the route chosen in episode 7 and the last choice reach
// all five endings; the gallery pictures the scenes show are unlocked.
TEST_F(DemoData, EveryStoryScriptEndsNormallyAndTheChoicesReachEveryEnding) {
  useGameArchives();
  EXPECT_EQ(demo::StoryScripts(), kStepScripts);
  const std::map<std::string, int32_t> items = {{"Ev101", 2}, {"EV708", 4}, {"EV815", 2}};
  for (const std::string& name : kStepScripts) {
    const int32_t choices = items.count(name) ? items.at(name) : 1;
    for (int32_t k = 0; k < choices; ++k) {
      SCOPED_TRACE(name + " item " + std::to_string(k));
      std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
      ScriptRun run;
      ASSERT_EQ(run.run(name, 0, false, ChoiceItem(k)), erEnded);
      if (name == "EV708") {
        EXPECT_EQ(StoryVars[demo::sv::kRoute], k + 1);
      }
      bool unlocked = false;
      for (uint8_t f : run.cgFlags()) unlocked = unlocked || f == 0xFF;
      EXPECT_TRUE(unlocked);
    }
  }
  std::set<std::string> endings;
  for (int32_t route = 1; route <= 4; ++route)
    for (int32_t k = 0; k < 2; ++k) {
      std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
      StoryVars[demo::sv::kRoute] = route;
      ScriptRun run;
      ASSERT_EQ(run.run("EV815", 0, false, ChoiceItem(k)), erEnded);
      endings.insert(EndingOf());
    }
  EXPECT_EQ(endings, (std::set<std::string>{"V-ed00", "V-ed01", "V-ed02", "V-ed03", "V-ed04"}));
}

TEST_F(DemoData, ASecondBuildWritesTheSameBytes) {
  testkit::TempDir second("demo-again");
  ASSERT_EQ(Build(second.path()), 0);
  const testkit::TempDir* second_ = &second;
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), dir_).string();
    SCOPED_TRACE(rel);
    const std::vector<uint8_t> a = testkit::ReadFileBytes(e.path().string());
    const std::vector<uint8_t> b = testkit::ReadFileBytes(second_->file(rel));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    ++files;
  }
  size_t others = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(second_->path()))
    if (e.is_regular_file()) ++others;
  EXPECT_EQ(files, others);
  // The archives, the effect archive, the 24 music files and the manual at least.
  EXPECT_GE(files, 8u + 1u + 24u + 1u);
}

}  // namespace
}  // namespace kiro
