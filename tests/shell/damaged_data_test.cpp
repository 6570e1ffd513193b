// The real program on the demo data set with one file damaged at a time (cut, zeroed, random
// bytes): it either shows what is wrong and ends by itself with a non-zero status, or plays on
// past the title, the opening movie and the sponsor card into the first story script. Each run
// is timed: a run that hangs fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/ArciveFileEx.h"
#include "testkit/Files.h"
#include "testkit/Png.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;
using testkit::ShellQuote;

// New game from the title, its question answered, then a look at the first script's scene.
const char* const kSession =
    "1500 shot title.png\n"
    "2000 click 320 90\n"
    "3500 move 190 184\n"
    "3600 click 190 184\n"
    "20000 shot story.png\n"
    "20500 quit\n";

enum class Outcome {
  Ends,        // names the file, ends at once with a non-zero status
  SameStory,   // the title and the story look as they do with sound data
  PlaysOn,     // reaches the end of the session (the damaged pictures or text look as they may)
};

enum class How { Cut, Zeroed, Random };

struct Damage {
  const char* name;  // the test's name
  const char* file;  // in the data folder
  const char* entry;  // an entry of that archive whose data is damaged, or null: the whole file
  How how;
  Outcome outcome;
  const char* shown;  // what the message names, for Ends
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::string Damaged(const std::string& bytes, How how) {
  switch (how) {
    case How::Cut: return bytes.substr(0, bytes.size() / 2);
    case How::Zeroed: return std::string(bytes.size(), '\0');
    case How::Random: {
      std::string out(bytes.size(), '\0');
      uint64_t x = 0x9E3779B97F4A7C15u;
      for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
      }
      return out;
    }
  }
  return bytes;
}

struct Session {
  int status = -1;
  std::string err;
};

// The session in a game folder; a run still going after two minutes is stopped and fails.
Session RunIn(const std::string& dir) {
  testkit::WriteFileBytes(dir + "/in.txt", std::string_view(kSession));
  Session r;
  testkit::CommandOutput("cd " + ShellQuote(dir) + " && XDG_RUNTIME_DIR=" + ShellQuote(dir) +
                             " KIROBANTO_BACKEND=headless KIROBANTO_INPUT=in.txt timeout 120 ./kirobanto 2>stderr.txt",
                         &r.status);
  r.err = testkit::ReadFileText(dir + "/stderr.txt");
  return r;
}

// The demo set with the program beside it, and the session's shots on it, made once for every
// test process of this build: each case runs in a process of its own, and making the set and
// its reference run takes most of a case's time under the sanitizers. The folder is named for
// the two programs it was made with and appears whole (built aside, then renamed).
std::string Pristine() {
  const auto stamp = [](const char* path) {
    std::error_code ec;
    return std::to_string(static_cast<uint64_t>(fs::last_write_time(path, ec).time_since_epoch().count()));
  };
  const std::string tool = KIRO_TEST_BIN_DIR "/kirotool", game = KIRO_TEST_BIN_DIR "/kirobanto";
  const std::string folder = KIRO_TEST_BIN_DIR "/damaged-data-" + stamp(tool.c_str()) + "-" + stamp(game.c_str());
  if (fs::exists(folder + "/story.png")) return folder;
  testkit::TempDir work("pristine");
  int status = -1;
  testkit::CommandOutput(ShellQuote(tool) + " demo " + ShellQuote(work.path()) + " >/dev/null 2>&1 && cp " +
                             ShellQuote(game) + " " + ShellQuote(work.path()),
                         &status);
  if (status != 0) return {};
  const Session r = RunIn(work.path());
  if (r.status != 0 || !fs::exists(work.file("story.png"))) return {};
  const std::string aside = folder + ".making." + std::to_string(::getpid());
  testkit::CommandOutput("cp -a " + ShellQuote(work.path()) + " " + ShellQuote(aside));
  std::error_code ec;
  fs::rename(aside, folder, ec);
  // Another process was first: its folder is the same.
  if (ec) fs::remove_all(aside, ec);
  // Sets made with earlier builds of the programs go.
  for (const auto& e : fs::directory_iterator(KIRO_TEST_BIN_DIR, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("damaged-data-", 0) == 0 && e.path().string() != folder && name.find(".making.") == std::string::npos)
      fs::remove_all(e.path(), ec);
  }
  return fs::exists(folder + "/story.png") ? folder : std::string();
}

class DamagedData : public ::testing::TestWithParam<Damage> {
 protected:
  static void SetUpTestSuite() { pristine_ = Pristine(); }
  // A copy of the set to damage.
  static void CopyTo(const testkit::TempDir& dir) {
    testkit::CommandOutput("cp -a " + ShellQuote(pristine_) + "/. " + ShellQuote(dir.path()));
    for (const char* made : {"title.png", "story.png", "stderr.txt", "BASIC.DAR", "in.txt"}) fs::remove(dir.file(made));
  }
  static bool SamePicture(const std::string& a, const std::string& b) {
    testkit::PngImage pa, pb;
    return testkit::ReadPng(a, pa) && testkit::ReadPng(b, pb) && pa.width == pb.width && pa.height == pb.height &&
           pa.data == pb.data;
  }

  static std::string pristine_;
};

std::string DamagedData::pristine_;

TEST_P(DamagedData, ShowsItsMessageAndEndsOrPlaysOn) {
  ASSERT_FALSE(pristine_.empty()) << "the demo data set could not be built and played";
  const Damage& d = GetParam();
  testkit::TempDir dir("damaged");
  CopyTo(dir);
  const std::string path = dir.file(d.file);
  // The movies are made only where ffmpeg is found.
  if (!fs::exists(path) && std::string(d.file).ends_with(".mpg")) GTEST_SKIP() << "no movie in this demo set";
  ASSERT_TRUE(fs::exists(path)) << d.file;
  std::string bytes = testkit::ReadFileText(path);
  if (d.entry) {
    // Only the entry's data: the archive's directory stays sound.
    TNAF archive(path);
    std::string type;
    int32_t offset = 0, size = 0;
    ASSERT_GE(archive.GetEntryInfo(d.entry, type, offset, size), 0) << d.entry;
    bytes.replace(static_cast<size_t>(offset), static_cast<size_t>(size),
                  Damaged(bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size)), d.how));
  } else {
    bytes = Damaged(bytes, d.how);
  }
  ASSERT_TRUE(testkit::WriteFileBytes(path, bytes));

  const Session r = RunIn(dir.path());
  ASSERT_NE(r.status, 124) << "the run did not end: " << r.err;
  switch (d.outcome) {
    case Outcome::Ends:
      EXPECT_NE(r.status, 0) << r.err;
      EXPECT_NE(r.err.find(d.shown), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(dir.file("title.png"))) << "the game ends before its title";
      break;
    case Outcome::SameStory:
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(SamePicture(dir.file("title.png"), pristine_ + "/title.png"));
      EXPECT_TRUE(SamePicture(dir.file("story.png"), pristine_ + "/story.png")) << r.err;
      break;
    case Outcome::PlaysOn:
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(fs::exists(dir.file("story.png"))) << r.err;
      break;
  }
}

// Each failure is said once: a damaged effect archive gives one message for all its effects.
TEST_F(DamagedData, ADamagedEffectArchiveIsSaidOnce) {
  ASSERT_FALSE(pristine_.empty());
  testkit::TempDir dir("damaged");
  CopyTo(dir);
  dir.write("DATA/SE.QDA", std::string(1000, '\0'));
  const Session r = RunIn(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  size_t count = 0;
  for (size_t at = r.err.find("SE.QDA"); at != std::string::npos; at = r.err.find("SE.QDA", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << r.err;
  EXPECT_NE(r.err.find(fs::canonical(dir.path()).string() + "/DATA/SE.QDA"), std::string::npos) << r.err;
}

const Damage kDamages[] = {
    {"EffectsCut", "DATA/SE.QDA", nullptr, How::Cut, Outcome::SameStory, nullptr},
    {"EffectsZeroed", "DATA/SE.QDA", nullptr, How::Zeroed, Outcome::SameStory, nullptr},
    {"EffectsRandom", "DATA/SE.QDA", nullptr, How::Random, Outcome::SameStory, nullptr},
    {"MovieCut", "DATA/Opening.mpg", nullptr, How::Cut, Outcome::SameStory, nullptr},
    {"MovieZeroed", "DATA/Opening.mpg", nullptr, How::Zeroed, Outcome::SameStory, nullptr},
    {"MovieRandom", "DATA/Opening.mpg", nullptr, How::Random, Outcome::SameStory, nullptr},
    {"TitleMusicCut", "DATA/BGM/EM01.dat", nullptr, How::Cut, Outcome::SameStory, nullptr},
    {"TitleMusicRandom", "DATA/BGM/EM01.dat", nullptr, How::Random, Outcome::SameStory, nullptr},
    {"PicturesCut", "DATA/CG.NAF", nullptr, How::Cut, Outcome::Ends, "\"DATA/CG.NAF\""},
    {"PicturesZeroed", "DATA/CG.NAF", nullptr, How::Zeroed, Outcome::Ends, "\"DATA/CG.NAF\""},
    {"PicturesRandom", "DATA/CG.NAF", nullptr, How::Random, Outcome::Ends, "\"DATA/CG.NAF\""},
    {"ScenarioCut", "DATA/Scenario.NAF", nullptr, How::Cut, Outcome::Ends, "\"DATA/Scenario.NAF\""},
    {"ScenarioZeroed", "DATA/Scenario.NAF", nullptr, How::Zeroed, Outcome::Ends, "\"DATA/Scenario.NAF\""},
    {"ScenarioRandom", "DATA/Scenario.NAF", nullptr, How::Random, Outcome::Ends, "\"DATA/Scenario.NAF\""},
    {"BasicCGCut", "DATA/BasicCG.NAF", nullptr, How::Cut, Outcome::Ends, "\"DATA/BasicCG.NAF\""},
    {"BasicCGZeroed", "DATA/BasicCG.NAF", nullptr, How::Zeroed, Outcome::Ends, "\"DATA/BasicCG.NAF\""},
    {"BasicCGRandom", "DATA/BasicCG.NAF", nullptr, How::Random, Outcome::Ends, "\"DATA/BasicCG.NAF\""},
    {"TitlePicturesCut", "DATA/AUXFile.NAF", nullptr, How::Cut, Outcome::Ends, "\"DATA/AUXFile.NAF\""},
    {"EmptyArchiveCut", "DATA/DOT.NAF", nullptr, How::Cut, Outcome::Ends, "\"DATA/DOT.NAF\""},
    {"FontEntryZeroed", "DATA/BasicCG.NAF", "FONT", How::Zeroed, Outcome::PlaysOn, nullptr},
    {"FontEntryRandom", "DATA/BasicCG.NAF", "FONT", How::Random, Outcome::PlaysOn, nullptr},
    {"SceneScriptRandom", "DATA/Scenario.NAF", "Ev101", How::Random, Outcome::PlaysOn, nullptr},
    {"ScenePictureRandom", "DATA/CG.NAF", "BK-08a", How::Random, Outcome::PlaysOn, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Demo, DamagedData, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kiro
