// Runs the real program on the headless backend with an input script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/Png.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

class HeadlessDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kiro-driver-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome run(const std::string& inputFile) {
    std::string errFile = (dir / "stderr.txt").string();
    std::string cmd = "cd '" + dir.string() + "' && KIROBANTO_BACKEND=headless KIROBANTO_INPUT='" + inputFile +
                      "' '" KIRO_TEST_BIN_DIR "/kirobanto' 2>'" + errFile + "'";
    Outcome r;
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }
  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir;
};

TEST_F(HeadlessDriver, ShotAndQuit) {
  std::string input = write("in.txt", "# a short session\n100 move 10 10\n200 key Return\n300 shot shot.png\n400 quit\n");
  Outcome r = run(input);
  EXPECT_EQ(r.status, 0) << r.err;
  testkit::PngImage png;
  ASSERT_TRUE(testkit::ReadPng((dir / "shot.png").string(), png));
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
  Outcome missing = run((dir / "none.txt").string());
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;

  Outcome empty = run(write("empty.txt", ""));
  EXPECT_EQ(empty.status, 0) << empty.err;
}

}  // namespace
}  // namespace kiro
