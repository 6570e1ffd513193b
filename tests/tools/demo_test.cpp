// kirotool demo: the demo data set built twice into scratch folders; every file and entry of
// its table read back with the game's own readers, the lookups the shell makes by name, and a
// second build that writes the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "core/QDArc.h"
#include "demo/DemoData.h"
#include "platform/Text.h"
#include "presentation/FontEx.h"
#include "presentation/ZQGraphicBM.h"
#include "sound/ddsd/WaveImage.h"
#include "testkit/Files.h"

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

class DemoData : public ::testing::Test {
 protected:
  // Builds the set into DIR; the exit status of kirotool.
  static int Build(testkit::TempDir& dir) {
    int status = -1;
    testkit::CommandOutput(ShellQuote(KIRO_TEST_BIN_DIR "/kirotool") + " demo " + ShellQuote(dir.path()) + " 2>" +
                               ShellQuote(dir.file("stderr")),
                           &status);
    std::filesystem::remove(dir.file("stderr"));
    return status;
  }
  static void SetUpTestSuite() {
    first_ = new testkit::TempDir("demo");
    status_ = Build(*first_);
  }
  static void TearDownTestSuite() {
    delete first_;
    first_ = nullptr;
  }

  void SetUp() override { ASSERT_EQ(status_, 0); }

  static std::string file(const std::string& rel) { return first_->file(rel); }

  // The archive file of the set, opened once.
  TNAF& archive(const std::string& rel) {
    auto& a = archives_[rel];
    if (!a) a = std::make_unique<TNAF>(file(rel));
    return *a;
  }

  static testkit::TempDir* first_;
  static int status_;
  std::map<std::string, std::unique_ptr<TNAF>> archives_;
};

testkit::TempDir* DemoData::first_ = nullptr;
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
      case Kind::Stage: {
        int32_t size = 0;
        auto s = archive(item.file).ExtractEntry(item.entry, size);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Bytes(), demo::BuildStage(item.entry));
        break;
      }
      case Kind::Document:
        EXPECT_FALSE(testkit::ReadFileText(file(item.file)).empty());
        break;
    }
  }
}

// Each picture name is held once in the whole set, so no lookup in the archives' search order
// finds another picture of the same name first.
TEST_F(DemoData, NoNameIsHeldTwice) {
  std::map<std::string, std::string> seen;
  for (const Item& item : demo::Manifest()) {
    if (item.kind != Kind::Picture && item.kind != Kind::Font && item.kind != Kind::Script && item.kind != Kind::Stage)
      continue;
    const auto [it, fresh] = seen.emplace(AsciiUpperCase(item.entry), item.file);
    EXPECT_TRUE(fresh) << Cp932ToUtf8Lossy(item.entry) << " in " << item.file << " and " << it->second;
  }
}

// What the game opens and looks up, spelled as the game spells it, through its own resolver
// (case-insensitive: "Data\BGM\..." lies in the folder DATA) and its own archive search.
TEST_F(DemoData, TheGamesLookupsFindTheirData) {
  const std::string dir = first_->path() + "/";
  for (const char* rel : {"DATA\\AUXFile.NAF", "DATA\\CG.NAF", "DATA\\BasicCG.NAF", "DATA\\Scenario.NAF",
                          "DATA\\StandCG.NAF", "DATA\\DOT.NAF", "DATA\\MAP.NAF", "DATA\\BattleParts.NAF",
                          "DATA\\SE.QDA"})
    EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  for (const std::string& rel : BGMTable) EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  if (HasFfmpeg()) {
    for (const char* rel : {"DATA\\Opening.mpg", "DATA\\Ending.mpg"}) EXPECT_TRUE(FileExistsNotDir(dir + rel)) << rel;
  }

  TNAF aux(dir + "DATA\\AUXFile.NAF"), dot(dir + "DATA\\DOT.NAF"), basic(dir + "DATA\\BasicCG.NAF"),
      parts(dir + "DATA\\BattleParts.NAF"), stand(dir + "DATA\\StandCG.NAF"), scenario(dir + "DATA\\Scenario.NAF"),
      cg(dir + "DATA\\CG.NAF"), map(dir + "DATA\\MAP.NAF");
  AuxArchive = &aux, DotArchive = &dot, BasicCGArchive = &basic, BattlePartsArchive = &parts;
  StandCGArchive = &stand, ScenarioArchive = &scenario, CGArchive = &cg, MapArchive = &map;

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
  for (const char* ending : {"V-ed00", "V-ed01", "V-ed02", "V-ed03", "V-ed04"})
    EXPECT_NE(FindArchive(std::string(ending) + "x"), nullptr) << ending;
  // The pictures the demo story names.
  for (const char* name : {"BK-08a", "BK-08b", "ST_Demo"}) EXPECT_NE(FindArchive(name), nullptr) << name;
  // The interface sounds and the effects the shell and the demo story play.
  for (const char* id : {"Click.wav", "Cancel.wav", "zorida", "Chime"})
    EXPECT_NO_THROW(LoadQDAEntry(dir + "DATA\\SE.QDA", id)) << id;

  AuxArchive = DotArchive = BasicCGArchive = BattlePartsArchive = nullptr;
  StandCGArchive = ScenarioArchive = CGArchive = MapArchive = nullptr;
}

// Battle 1's stage as the battle reads it: the map's size in cells from its picture, one
// attribute word per cell behind a 16-byte header, and the composition's three sections.
TEST_F(DemoData, TheFirstStageFitsItsMap) {
  TNAF& maps = archive("DATA/MAP.NAF");
  auto map = TBitmapX::CreateFromArchive(&maps, "Map1");
  ASSERT_EQ(map->W() % 48, 0);
  ASSERT_EQ(map->H() % 48, 0);
  const int32_t w = map->W() / 48, h = map->H() / 48;
  int32_t size = 0;
  auto attr = maps.ExtractEntry("aMap1", size);
  ASSERT_TRUE(attr);
  EXPECT_EQ(size, 16 + 2 * w * h);

  auto comp = maps.ExtractEntry("cMap1", size);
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
  // Keywords in order, and units on cells of the map that can be entered.
  const std::vector<std::string> keywords = {"STATIC", "END", "KIROBANTO", "END", "DYNAMIC", "END"};
  size_t next = 0, heroes = 0, enemies = 0;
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
    uint16_t word = 0;
    std::memcpy(&word, attr->Memory() + 16 + 2 * (col * h + row), 2);
    EXPECT_NE(word & 0x0F, 0x0F) << lines[i];
    EXPECT_LT(word >> 8, 0x40) << lines[i];
    (next == 3 ? heroes : enemies) += 1;
    EXPECT_TRUE(next == 3 || next == 5) << lines[i];
  }
  EXPECT_EQ(next, keywords.size());
  EXPECT_GT(heroes, 0u);
  EXPECT_GT(enemies, 0u);
}

TEST_F(DemoData, ASecondBuildWritesTheSameBytes) {
  testkit::TempDir second("demo-again");
  ASSERT_EQ(Build(second), 0);
  const testkit::TempDir* second_ = &second;
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(first_->path())) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), first_->path()).string();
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
