// The seeds of the fuzz targets of the save slots, the cut-in scripts, the font, the music and
// the movies, made by the test kit's writers: the corpus on disk is what they make now
// (KIRO_WRITE_SEEDS=1 rewrites it), and each seed is one its reader takes. The movie seeds are
// made by the ffmpeg program, so they are only checked to open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "platform/movie/Decoder.h"
#include "presentation/FontEx.h"
#include "testkit/CutInWriter.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/WavWriter.h"
#include "tests/fuzz/battle_slot_input.h"
#include "tests/fuzz/story_slot_input.h"
#include "tests/script/script_seeds.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kCorpus = std::string(KIRO_TEST_SRC_DIR) + "/tests/fuzz/corpus/";

struct Seed {
  std::string target, name;
  Bytes bytes;
};

void Put32(Bytes& b, size_t at, int32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

void PutName(Bytes& b, size_t at, const std::string& name) {
  b[at] = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size() && i < 19; ++i) b[at + 1 + i] = static_cast<uint8_t>(name[i]);
}

Bytes WithByte(uint8_t first, Bytes rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

// A battle as a resume finds it on the fuzz target's stage (7 x 5 cells): two heroes, an enemy
// and the boss, some turns on the time lines.
Bytes BattleSlot(int32_t battleNo, int32_t tick, bool bossExposed) {
  TKirobanto b(1);
  b.BattleNo = battleNo;
  b.Tick = tick;
  b.LastUnit = 9;
  b.PlayerTimeLine.fill(255);
  b.EnemyTimeLine.fill(255);
  for (int32_t t = 0; t < 8; ++t) {
    b.PlayerTimeLine[static_cast<size_t>(tick + 3 * t)] = static_cast<uint8_t>(t % 2);
    b.EnemyTimeLine[static_cast<size_t>(tick + 3 * t + 1)] = static_cast<uint8_t>(8 + t % 2);
  }
  const int32_t cells[][2] = {{6, 2}, {6, 4}, {1, 2}, {2, 3}};
  const int32_t slots[] = {0, 1, 8, 9};
  for (int32_t i = 0; i < 4; ++i) {
    TBattleUnit& u = b.Units[static_cast<size_t>(slots[i])];
    u.UnitId = slots[i];
    u.X = cells[i][0];
    u.Y = cells[i][1];
    u.HP = 40 + i;
    u.MaxHP = 50;
    u.Present = 1;
    u.Kind = static_cast<uint8_t>(slots[i] < 5 ? 2 : slots[i] == 9 ? 0x40 : 8);
    u.Barrier = slots[i] == 9 ? 100 : 0;
  }
  b.ScrollX = 0;
  b.BossExposed = bossExposed ? -1 : 0;
  b.EnemyCount = 2;
  b.MusicNo = 2;
  Bytes slot(kSlotHeaderSize, 0);
  Put32(slot, 0, skBattle);
  Put32(slot, 28, 4);
  b.PutSaveBlock(slot);
  return battleslotfuzz::Input(slot, 200);
}

// A story slot naming one of the fuzz target's scripts (EV0101 is the first script seed).
Bytes StorySlot(const std::string& event, int32_t resume, bool scene) {
  Bytes slot(storyslotfuzz::kEnd, 0);
  Put32(slot, 0, skStory);
  Put32(slot, 28, 3);
  Put32(slot, 21032, scene ? 2 : 0);
  for (int32_t i = 0; i < 8; ++i) Put32(slot, 21036 + 4 * static_cast<size_t>(i), scene && i < 2 ? i : -1);
  PutName(slot, 21068, event);
  Put32(slot, 21088, resume);
  if (scene) {
    PutName(slot, 21092, "BG01");
    PutName(slot, 21112, "S0");
    PutName(slot, 21132, "S1");
    Put32(slot, 21272, 100);
    Put32(slot, 21276, 300);
    Put32(slot, 21304, 2);
    Put32(slot, 21308, -1);
    Put32(slot, 21312, -1);
  }
  return storyslotfuzz::Input(slot, 64);
}

std::vector<Seed> Seeds() {
  std::vector<Seed> s;
  // Battle slots: two battles, a tick near the end of the line, and a slot cut short.
  s.push_back({"battle_slot", "battle1", BattleSlot(1, 12, false)});
  s.push_back({"battle_slot", "battle10_boss", BattleSlot(10, 65000, true)});
  Bytes cut = BattleSlot(3, 0, false);
  cut.resize(5000);
  s.push_back({"battle_slot", "cut", cut});
  // Story slots: a fresh start, a resume with a scene, a script of no name.
  int32_t resume = 0;
  for (const scriptfuzz::Seed& seed : scriptfuzz::Seeds())
    if (seed.name == "resume_window_two_stands") resume = seed.resume;
  s.push_back({"story_slot", "start", StorySlot("EV0101", 0, false)});
  s.push_back({"story_slot", "resume_scene", StorySlot("EV0107", resume, true)});
  s.push_back({"story_slot", "unknown_script", StorySlot("NOWHERE", 5, true)});
  // Cut-in scripts: layers, effects, the unit and sounds; one cut off inside its second frame.
  testkit::CutInFrame a;
  a.delay = 60;
  a.sounds = {1, 0x7FFFFFFF, 2};
  a.layers[0] = {{10, 20}, {0, 0, 16, 16}};
  a.layers[15] = {{-8, 100}, {16, 0, 64, 32}};
  a.effects[2] = {{200, 50}, {0, 0, 32, 32}};
  a.unitX = 100;
  a.unitY = 80;
  a.unitCell = 3;
  testkit::CutInFrame b;
  b.delay = 0;
  b.layers[7] = {{300, 150}, {32, 16, 48, 32}};
  const Bytes script = testkit::CutInScript("SHEET", {a, b, a});
  s.push_back({"cutin", "small", WithByte(0, script)});
  s.push_back({"cutin", "large_critical", WithByte(3, script)});
  s.push_back({"cutin", "miss", WithByte(4, testkit::CutInScript("NOSHEET", {b}))});
  Bytes cutScript = testkit::CutInScript("SHEET", {a, b}, false);
  cutScript.resize(cutScript.size() - 30);
  s.push_back({"cutin", "cut", WithByte(0, cutScript)});
  // Fonts: the head of each test font, cut inside the narrow glyphs and inside the wide ones.
  Bytes dot = testkit::DotFont(), index = testkit::IndexFont();
  dot.resize(5000);
  index.resize(12000);
  s.push_back({"font", "dot_narrow", WithByte(0, dot)});
  s.push_back({"font", "index_wide_halo", WithByte(1 | 2 << 3, index)});
  s.push_back({"font", "index_bold", WithByte(2 | 1 << 3, index)});
  // Music: a canonical file looping and not, one shorter than half the ring, an extensible one.
  s.push_back({"music", "loop", WithByte(1, testkit::MusicFile(testkit::RampPattern(3000)))});
  s.push_back({"music", "once_short", WithByte(0, testkit::MusicFile(testkit::RampPattern(40)))});
  testkit::WavShape ext;
  ext.formatTag = 0xFFFE;
  ext.fmtSize = 40;
  s.push_back({"music", "extensible", WithByte(1, testkit::MakeWav(ext, testkit::RampPattern(500)))});
  return s;
}

TEST(FuzzSeeds, TheCorpusIsWhatTheWritersMake) {
  const bool rewrite = std::getenv("KIRO_WRITE_SEEDS") != nullptr;
  for (const Seed& s : Seeds()) {
    const std::string path = kCorpus + s.target + "/" + s.name;
    if (rewrite) {
      fs::create_directories(kCorpus + s.target);
      ASSERT_TRUE(testkit::WriteFileBytes(path, s.bytes)) << path;
    }
    EXPECT_TRUE(testkit::ReadFileBytes(path) == s.bytes)
        << path << ": the corpus is behind the seeds; run with KIRO_WRITE_SEEDS=1";
  }
}

TEST(FuzzSeeds, EachSeedIsOneItsReaderTakes) {
  testkit::TempDir dir("seeds");
  for (const Seed& s : Seeds()) {
    SCOPED_TRACE(s.name);
    if (s.target == "font" && s.bytes.size() > 1) {
      const std::string file = dir.write("FONT", Bytes(s.bytes.begin() + 1, s.bytes.end()));
      EXPECT_NO_THROW(TFONT24(file, nullptr, "", ""));
    }
    if (s.target == "story_slot") {
      const Bytes slot = storyslotfuzz::SlotImage(s.bytes.data(), s.bytes.size());
      EXPECT_EQ(slot.size(), storyslotfuzz::kEnd);
      EXPECT_EQ(slot[0], skStory);
    }
    if (s.target == "battle_slot" && s.name != "cut") {
      const Bytes slot = battleslotfuzz::SlotImage(s.bytes.data(), s.bytes.size());
      ASSERT_EQ(slot.size(), battleslotfuzz::kEnd);
      AppDir = dir.path() + "/";
      ASSERT_TRUE(testkit::WriteFileBytes(dir.file("SEQUENCE.DAR"), slot));
      TKirobanto b(TKirobanto::kResumeBase);
      int32_t step = 0;
      EXPECT_TRUE(b.ReadBattleSlot(0, step));
      EXPECT_EQ(step, 4);
      AppDir.clear();
    }
  }
}

// Three pictures and a little sound as the game's movies are made, in an MPEG program stream.
TEST(FuzzSeeds, TheMovieSeedsOpen) {
  const std::string folder = kCorpus + "movie/";
  const std::string seed = folder + "tiny.mpg";
  if (std::getenv("KIRO_WRITE_SEEDS") && !testkit::CommandOutput("command -v ffmpeg").empty()) {
    fs::create_directories(folder);
    int status = -1;
    testkit::CommandOutput("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i "
                           "sine=f=440:sample_rate=22050 -t 0.3 -c:v mpeg1video -c:a mp2 -ac 1 -f mpeg " +
                               testkit::ShellQuote(seed),
                           &status);
    ASSERT_EQ(status, 0);
  }
  ASSERT_TRUE(fs::exists(seed)) << "run with KIRO_WRITE_SEEDS=1 where ffmpeg is found";
  MovieDecoder d;
  ASSERT_TRUE(d.open(seed));
  EXPECT_TRUE(d.hasVideo());
  EXPECT_TRUE(d.hasAudio());
  int64_t ms = 0;
  EXPECT_TRUE(d.decodeVideo(ms));
}

}  // namespace
}  // namespace kiro
