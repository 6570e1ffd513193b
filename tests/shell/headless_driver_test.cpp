// Runs the real program on the headless backend with an input script.
#include <gtest/gtest.h>

#include <string>

#include "testkit/Files.h"
#include "testkit/Png.h"

namespace kiro {
namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

class HeadlessDriver : public ::testing::Test {
 protected:
  Outcome run(const std::string& inputFile) {
    std::string errFile = dir.file("stderr.txt");
    std::string cmd = "cd " + testkit::ShellQuote(dir.path()) +
                      " && KIROBANTO_BACKEND=headless KIROBANTO_INPUT=" + testkit::ShellQuote(inputFile) + " " +
                      testkit::ShellQuote(KIRO_TEST_BIN_DIR "/kirobanto") + " 2>" + testkit::ShellQuote(errFile);
    Outcome r;
    testkit::CommandOutput(cmd, &r.status);
    r.err = testkit::ReadFileText(errFile);
    return r;
  }
  std::string write(const std::string& name, const std::string& text) { return dir.write(name, text); }
  testkit::TempDir dir{"driver"};
};

TEST_F(HeadlessDriver, ShotAndQuit) {
  std::string input = write("in.txt", "# a short session\n100 move 10 10\n200 key Return\n300 shot shot.png\n400 quit\n");
  Outcome r = run(input);
  EXPECT_EQ(r.status, 0) << r.err;
  testkit::PngImage png;
  ASSERT_TRUE(testkit::ReadPng(dir.file("shot.png"), png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  // The start picture: eight colour bars over a grey ramp. Bar 1 is blue only, bar 4 red only.
  const uint8_t* bar1 = png.at(120, 100);
  EXPECT_EQ(bar1[0], 0x20);
  EXPECT_EQ(bar1[1], 0x20);
  EXPECT_EQ(bar1[2], 0xC0);
  const uint8_t* bar4 = png.at(340, 100);
  EXPECT_EQ(bar4[0], 0xC0);
  EXPECT_EQ(bar4[1], 0x20);
  EXPECT_EQ(bar4[2], 0x20);
  EXPECT_EQ(png.at(0, 470)[0], 0);
  EXPECT_EQ(png.at(639, 470)[0], 255);
}

TEST_F(HeadlessDriver, BadLineStopsTheRunNamingFileAndLine) {
  std::string input = write("bad.txt", "100 move 1 1\n200 clik 5 5\n");
  Outcome r = run(input);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("bad.txt:2:"), std::string::npos) << r.err;
}

TEST_F(HeadlessDriver, MissingAndEmptyInput) {
  Outcome missing = run(dir.file("none.txt"));
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;

  Outcome empty = run(write("empty.txt", ""));
  EXPECT_EQ(empty.status, 0) << empty.err;
}

}  // namespace
}  // namespace kiro
