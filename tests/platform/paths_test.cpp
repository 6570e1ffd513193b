#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "platform/SharedMemory.h"
#include "platform/Text.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;

// CP932 bytes of a UTF-8 text as the iconv program makes them (not our own conversion).
std::string iconvCp932(const std::string& utf8) {
  return testkit::CommandOutput("printf '%s' " + testkit::ShellQuote(utf8) + " | iconv -f UTF-8 -t CP932");
}

// Each test works in a fresh folder of its own, which is also the current folder.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPathListings(); }
  void touch(const std::string& p) {
    fs::create_directories(fs::path(dir_.file(p)).parent_path());
    dir_.write(p, "x");
  }
  testkit::TempDir dir_{"paths"};
  testkit::CurrentDirGuard cwd_{dir_.path()};
};

TEST_F(PathsTest, ComponentsMatchInAnyCase) {
  touch("Data/SE.QDA");
  touch("Data/BGM/em01.DAT");
  struct Case {
    const char* game;
    const char* host;
  } cases[] = {
      {"DATA\\se.qda", "Data/SE.QDA"},
      {"Data\\BGM\\EM01.dat", "Data/BGM/em01.DAT"},
      {"data/bgm\\Em01.Dat", "Data/BGM/em01.DAT"},
      {"DATA\\\\SE.QDA\\", "Data/SE.QDA"},  // doubled and trailing separators
      {".\\DATA\\..\\data\\se.qda", "./Data/../Data/SE.QDA"},
      {"DATA\\NEW.DAR", "Data/NEW.DAR"},  // a new file keeps the case given
      {"Save\\Slot1.DAT", "Save/Slot1.DAT"},  // so does everything below a missing folder
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.game), c.host) << c.game;
  EXPECT_EQ(ResolvePath(dir_.path() + "\\DATA\\se.qda"), dir_.path() + "/Data/SE.QDA");
  EXPECT_EQ(ResolvePath("/"), "/");
  const char withNul[] = "Data\\SE.QDA\0\\..\\x";
  EXPECT_EQ(ResolvePath(std::string(withNul, sizeof withNul - 1)), "Data/SE.QDA") << "ends at NUL";
}

TEST_F(PathsTest, AnExactNameIsPreferredToOneInAnotherCase) {
  touch("DATA/a.bin");
  touch("Data/b.bin");
  EXPECT_EQ(ResolvePath("Data\\b.bin"), "Data/b.bin");
  EXPECT_EQ(ResolvePath("DATA\\a.bin"), "DATA/a.bin");
  // Neither exactly: always the same one of the two.
  std::string first = ResolvePath("data\\x");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ResolvePath("data\\x"), first);
  EXPECT_EQ(first, "DATA/x");
}

TEST_F(PathsTest, ListingsAreReadAgainWhenALookupMisses) {
  touch("Data/a.bin");
  EXPECT_EQ(ResolvePath("DATA\\LATE.TXT"), "Data/LATE.TXT");
  touch("Data/late.txt");
  EXPECT_EQ(ResolvePath("DATA\\LATE.TXT"), "Data/late.txt");
  // A folder renamed after the listing that holds it was read is found under its new name.
  touch("Music/m.bin");
  EXPECT_EQ(ResolvePath("MUSIC"), "Music");
  fs::rename(dir_.file("Music"), dir_.file("mUSIC"));
  EXPECT_EQ(ResolvePath("music\\M.BIN"), "mUSIC/m.bin");
}

TEST_F(PathsTest, SecondBytesThatLookLikeSeparatorsDoNotSplit) {
  // ソ is 83 5C and 能 is 94 5C in CP932.
  const std::string so = iconvCp932("ソフト"), no = iconvCp932("能力.txt");
  ASSERT_EQ(so.substr(0, 2), "\x83\x5C");
  ASSERT_EQ(no.substr(0, 2), "\x94\x5C");
  touch("ソフト/能力.txt");
  EXPECT_EQ(ResolvePath(so + "\\" + no), "ソフト/能力.txt");
  EXPECT_EQ(ResolvePath(iconvCp932("能") + "\\x.txt"), "能/x.txt") << "missing, still one character";
  EXPECT_EQ(ResolvePath(no), "能力.txt");
}

TEST_F(PathsTest, JapaneseNamesMatchTheirUtf8NamesOnDisk) {
  touch("マニュアル/index.HTM");
  const std::string game = iconvCp932("マニュアル\\Index.htm");
  ASSERT_FALSE(game.empty());
  EXPECT_EQ(ResolvePath(game), "マニュアル/index.HTM");
  // Only ASCII letters fold: full-width letters are distinct names.
  touch("ＡＢ.txt");
  EXPECT_EQ(ResolvePath(iconvCp932("ａｂ.txt")), "ａｂ.txt");
}

TEST_F(PathsTest, AFolderNameCp932CannotHoldIsMatchedByteForByte) {
  // "josé" is not CP932; a program folder of that name reaches us as its own UTF-8 bytes.
  touch("josé/DATA/cg.naf");
  EXPECT_EQ(ResolvePath("jos\xC3\xA9\\data\\CG.NAF"), "josé/DATA/cg.naf");
  EXPECT_EQ(ResolvePath(dir_.path() + "/jos\xC3\xA9/Data/cg.naf"), dir_.path() + "/josé/DATA/cg.naf");
  // Bytes that are no text at all pass as they are.
  EXPECT_EQ(ResolvePath("bad\x81"), "bad\x81");
}

TEST_F(PathsTest, RelativePathsFollowTheCurrentFolder) {
  touch("one/File.txt");
  touch("two/FILE.TXT");
  fs::current_path(dir_.file("one"));
  EXPECT_EQ(ResolvePath("file.txt"), "File.txt");
  fs::current_path(dir_.file("two"));
  EXPECT_EQ(ResolvePath("file.txt"), "FILE.TXT");
  EXPECT_EQ(ResolvePath("..\\ONE\\file.TXT"), "../one/File.txt");
}

TEST(SharedMemoryName, StaysInOneFlatNamespace) {
  struct Case {
    std::string game, posix;
  } cases[] = {
      {"EVDATACRUMPET", "/EVDATACRUMPET"},
      {"a/b", "/a%2Fb"},
      {"..", "/.."},
      {"50%", "/50%25"},
      {std::string("x\ny\x7F", 4), "/x%0Ay%7F"},
      {"Local\\Name", "/Local\\Name"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedMemory::posixName(c.game), c.posix) << c.game;
  std::string jp;
  ASSERT_TRUE(Utf8ToCp932("共有", jp));
  EXPECT_EQ(SharedMemory::posixName(jp), "/共有");

  SharedMemory m;
  EXPECT_FALSE(m.open("..", 16));
  EXPECT_FALSE(m.open("", 16));
  EXPECT_FALSE(m.open("KiroTestZero" + std::to_string(getpid()), 0));
  EXPECT_FALSE(m.isOpen());
}

}  // namespace
}  // namespace kiro
