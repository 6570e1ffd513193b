/*
 * Checks how data file names become full paths, in which order the open archives are searched, and
 * what the project's constant tables hold. The path and archive tests share a fixture that points
 * the global AppDir at a temporary folder with a DATA directory, and a headless application that
 * records messages and termination. The archive test also lends its own local archives to the
 * global archive pointers, while the table test needs no set-up.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Text.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;

class PrjUtilsTest : public ::testing::Test {
 protected:
  // The trailing slash matters: the tests expect AppDir plus the relative name, with no separator
  // added between them.
  void SetUp() override {
    fs::create_directories(dir.file("DATA"));
    AppDir = dir.path() + "/";
  }
  // AppDir is global and outlives the fixture, so it must not keep naming this test's folder.
  void TearDown() override { AppDir.clear(); }
  testkit::HeadlessApp h;
  testkit::TempDir dir{"prj"};
};

TEST_F(PrjUtilsTest, ResolveDataFile) {
  dir.write("DATA/SE.QDA", "x");
  // A non-empty start value shows that the result replaces the old text instead of being appended
  // to it.
  std::string full = "stale";
  ResolveDataFile("DATA\\SE.QDA", full);
  EXPECT_EQ(full, AppDir + "DATA\\SE.QDA");
  EXPECT_TRUE(h.backend().messages().empty());
  EXPECT_FALSE(h.app().terminated());

  ResolveDataFile("DATA\\Missing.NAF", full);
  EXPECT_EQ(full, "");
  ASSERT_EQ(h.backend().messages().size(), 1u);
  EXPECT_TRUE(h.app().terminated());
  // The message names the relative path and reads as the game's own text.
  std::string expected;
  // The message is built in CP932 but recorded as UTF-8, so it is converted before comparing.
  ASSERT_TRUE(Cp932ToUtf8(MissingFileMessage("DATA\\Missing.NAF"), expected));
  EXPECT_EQ(h.backend().messages()[0], expected);
  EXPECT_EQ(expected,
            "ファイル\"DATA\\Missing.NAF\"が見つかりません。\r\r以前は正常に動いていた場合、"
            "フォルダの内容が書き換わっている可能性があります。\r\r一旦中断しますので、確かめてみてください。");

  // AppDir as the service unit makes it: backslashes throughout, any case on disk.
  std::string winDir = dir.path() + "/";
  for (char& c : winDir)
    if (c == '/') c = '\\';
  AppDir = winDir;
  // The lower-case name matches DATA/SE.QDA on disk, yet the result keeps the caller's spelling.
  ResolveDataFile("data\\se.qda", full);
  EXPECT_EQ(full, winDir + "data\\se.qda");
  // Still the one message from the earlier miss, so this lookup succeeded silently.
  EXPECT_EQ(h.backend().messages().size(), 1u);

  // A folder of that name is missing too.
  fs::create_directories(dir.file("DATA/BGM"));
  ResolveDataFile("DATA\\BGM", full);
  EXPECT_EQ(full, "");
  EXPECT_EQ(h.backend().messages().size(), 2u);
}

TEST_F(PrjUtilsTest, FindArchiveSearchOrder) {
  testkit::NafWriter basic, cg, dot;
  basic.add("SHARED", "ZQC", "basic");
  cg.add("SHARED", "ZQC", "cg");
  cg.add("ONLYCG", "ZQC", "cg");
  dot.setHeaderByte(0, 'x');  // a bad header: a closed archive
  dot.add("SHARED", "ZQC", "dot");
  ASSERT_TRUE(basic.write(dir.file("basic.naf")));
  ASSERT_TRUE(cg.write(dir.file("cg.naf")));
  ASSERT_TRUE(dot.write(dir.file("dot.naf")));
  TNAF b(dir.file("basic.naf")), c(dir.file("cg.naf")), d(dir.file("dot.naf"));
  ASSERT_FALSE(d.Opened());
  // CG is opened before BasicCG at start, but searched after it.
  CGArchive = &c;
  BasicCGArchive = &b;
  DotArchive = &d;
  EXPECT_EQ(FindArchive("SHARED"), &b);
  EXPECT_EQ(FindArchive("shared"), &b);
  EXPECT_EQ(FindArchive("ONLYCG"), &c);
  EXPECT_EQ(FindArchive("NONE"), nullptr);
  // A null pointer is passed over, so the search moves on to the next archive.
  BasicCGArchive = nullptr;
  EXPECT_EQ(FindArchive("SHARED"), &c) << "the closed DOT archive never matches";
  // The archives are locals of this test; the globals must let go of them before they are
  // destroyed.
  CGArchive = nullptr;
  DotArchive = nullptr;
}

TEST(ProjectTables, SizesAndSpotEntries) {
  EXPECT_EQ(CGTable.size(), 144u);
  EXPECT_EQ(SceneTable.size(), 16u);
  EXPECT_EQ(BGMTable.size(), 24u);
  EXPECT_EQ(WinConditions.size(), 10u);
  EXPECT_EQ(BGMTable[0], "Data\\BGM\\EM01.dat");
  EXPECT_EQ(BGMTable[15], "Data\\BGM\\RollRoll.dat");
  EXPECT_EQ(BGMTable[23], "Data\\BGM\\Next_08.dat");
  EXPECT_EQ(CGTable[0].Picture, "BK-08a");
  EXPECT_EQ(CGTable[86].Picture, "V-ed00");
  EXPECT_EQ(CGTable[90].Picture, "V-ed04");
  EXPECT_EQ(CGTable[143].Picture, "V-0s07");
  EXPECT_EQ(CGTable[143].Number, 143);
  EXPECT_TRUE(CGTable[50].Script.empty());
  EXPECT_EQ(SceneTable[3].Picture, "v-ev01");
  EXPECT_EQ(SceneTable[13].Script, "H14");
  EXPECT_EQ(SceneTable[15].Number, 0);
  EXPECT_EQ(PrestagePictures[3], "Prestage2");
  // Index 256 + n holds "ECn" for n from 0 to 8, so 264 gives "EC8"; the neighbours on both sides
  // are empty.
  EXPECT_EQ(StringVars[255], "");
  EXPECT_EQ(StringVars[256], "EC0");
  EXPECT_EQ(StringVars[264], "EC8");
  EXPECT_EQ(StringVars[265], "");
  std::string w;
  ASSERT_TRUE(Cp932ToUtf8(WinConditions[0], w));
  EXPECT_EQ(w, "藍の救出#サソリゾネスを倒す");
  // 倒 is 93 7C: its trail byte is '|', the text renderer's page break.
  EXPECT_NE(WinConditions[1].find("\x93\x7C"), std::string::npos);
  ASSERT_TRUE(Cp932ToUtf8(LoseConditions[6], w));
  EXPECT_EQ(w, "PINKを救出不能#キロバント側の死亡");
}

}  // namespace
}  // namespace kiro
