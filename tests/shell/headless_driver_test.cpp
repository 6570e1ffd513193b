// Runs the real program on the headless backend with an input script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/Instance.h"
#include "shell/KIRBForm.h"
#include "shell_data.h"
#include "testkit/Files.h"
#include "testkit/Png.h"

namespace kiro {
namespace {

// Runs the built program as a child process through a shell, feeds it a file of timed input lines
// and judges it from outside, by its exit status, its error text and the files it leaves. The
// fixture gives each test a fresh folder, so a shot or options file found there comes from that
// test's own runs. The expected statuses tell the endings apart: 0 for a normal close, 1 for a
// fatal start-up error, 2 when no input is named, 3 when another copy holds the folder.
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The status starts at -1, so a command that never reports one cannot pass for the 0 of a normal
// close.
struct Outcome {
  int status = -1;
  std::string err;
};

// The program runs from a game folder of its own: a copy of it beside the test's data, since
// the program's folder is where it finds the game.
class HeadlessDriver : public ::testing::Test {
 protected:
  // dir is a member, so its folder exists before this body fills it.
  HeadlessDriver() {
    shelltest::WriteShellData(dir.path());
    testkit::CommandOutput("cp " + testkit::ShellQuote(KIRO_TEST_BIN_DIR "/kirobanto") + " " +
                           testkit::ShellQuote(dir.path()));
  }
  Outcome run(const std::string& inputFile) {
    std::string errFile = dir.file("stderr.txt");
    // Starting inside the folder puts relative names such as shot.png where the tests look for
    // them. The runtime folder is private too, so copies run by other tests cannot hold this one's
    // lock.
    std::string cmd = "cd " + testkit::ShellQuote(dir.path()) + " && XDG_RUNTIME_DIR=" +
                      testkit::ShellQuote(dir.path()) + " KIROBANTO_BACKEND=headless KIROBANTO_INPUT=" +
                      testkit::ShellQuote(inputFile) + " " + testkit::ShellQuote(dir.file("kirobanto")) + " 2>" +
                      testkit::ShellQuote(errFile);
    Outcome r;
    testkit::CommandOutput(cmd, &r.status);
    // The error text is complete by now, since CommandOutput has already delivered the program's
    // exit status.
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
  // The small game folder has no title pictures: the title draws nothing on the black back
  // buffer.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}})
    EXPECT_EQ(png.at(x, y)[0] | png.at(x, y)[1] | png.at(x, y)[2], 0) << x << "," << y;
  // Closing wrote the options file.
  EXPECT_EQ(dir.read("BASIC.DAR").size(), static_cast<size_t>(kOptionsBlockSize));
}

TEST_F(HeadlessDriver, AltF4EndsASecondLaterAndKeepsTheOptions) {
  // Times are in milliseconds: the key at 100 ends the program at about 1100, so 1050 falls inside
  // the wait and 1300 after it. The quit at 5000 only ends a run in which the key did nothing.
  Outcome r = run(write("in.txt", "100 key Alt+F4\n1050 shot early.png\n1300 shot late.png\n5000 quit\n"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The second of waiting still pumps: the shot inside it is taken, the one after is not.
  EXPECT_TRUE(Exists(dir.file("early.png")));
  EXPECT_FALSE(Exists(dir.file("late.png")));
  EXPECT_EQ(dir.read("BASIC.DAR").size(), static_cast<size_t>(kOptionsBlockSize));
}

TEST_F(HeadlessDriver, SecondCopyInTheSameFolderEndsSayingWhy) {
  // The child gets this same runtime folder from run(), so the lock taken here is the one it
  // meets.
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  InstanceLock first, elsewhere;
  ASSERT_TRUE(first.acquire(kInstanceName, dir.path()));
  Outcome r = run(write("in.txt", "100 shot shot.png\n200 quit\n"));
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("another copy is already running from " + dir.path()), std::string::npos) << r.err;
  // The refused copy stops before its first input line and leaves the options file unwritten.
  EXPECT_FALSE(Exists(dir.file("shot.png")));
  EXPECT_TRUE(dir.read("BASIC.DAR").empty());
  // A copy running from another folder leaves this one free.
  first.release();
  testkit::TempDir other{"driver-other"};
  // The name is the same and only the folder differs, so the folder is what separates the two
  // locks.
  ASSERT_TRUE(elsewhere.acquire(kInstanceName, other.path()));
  r = run(write("in.txt", "100 shot shot.png\n200 quit\n"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(dir.file("shot.png")));
}

TEST_F(HeadlessDriver, RefusesToRunWithoutInput) {
  // The variable is first left unset, then set but empty; env applies its -u before the assignment
  // that follows. run() cannot serve here, as it always names an input.
  for (const char* input : {"", "KIROBANTO_INPUT= "}) {
    SCOPED_TRACE(input);
    std::string errFile = dir.file("stderr.txt");
    int status = -1;
    // A program that wrongly kept running would be ended after 20 seconds, and the status would
    // not be 2.
    testkit::CommandOutput("cd " + testkit::ShellQuote(dir.path()) + " && env -u KIROBANTO_INPUT XDG_RUNTIME_DIR=" +
                               testkit::ShellQuote(dir.path()) + " KIROBANTO_BACKEND=headless " + input +
                               " timeout 20 " + testkit::ShellQuote(dir.file("kirobanto")) + " 2>" +
                               testkit::ShellQuote(errFile),
                           &status);
    const std::string err = testkit::ReadFileText(errFile);
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("KIROBANTO_INPUT"), std::string::npos) << err;
    EXPECT_TRUE(dir.read("BASIC.DAR").empty());
  }
}

TEST_F(HeadlessDriver, MissingDataIsReportedAndTheWindowClosesAtOnce) {
  // With the whole folder gone, both names must appear: the report does not end at the first
  // missing file.
  testkit::CommandOutput("rm -rf " + testkit::ShellQuote(dir.file("DATA")));
  Outcome r = run(write("in.txt", "100 shot shot.png\n200 quit\n"));
  EXPECT_NE(r.err.find("DATA\\AUXFile.NAF"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DATA\\BattleParts.NAF"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir.file("shot.png")));
  EXPECT_EQ(r.status, 1) << "a fatal start-up error is no normal close";
}

TEST_F(HeadlessDriver, BadLineStopsTheRunNamingFileAndLine) {
  // The first line is valid and the second holds an unknown word, so the expected position is 2,
  // counting from 1.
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

  // Unlike a file that cannot be opened, an empty one is a valid session: the program ends by
  // itself with 0, without a quit line.
  Outcome empty = run(write("empty.txt", ""));
  EXPECT_EQ(empty.status, 0) << empty.err;
}

}  // namespace
}  // namespace kiro
