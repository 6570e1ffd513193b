// Programs the game starts: run from their file with the argument vector as given, nothing of
// the game's open but the standard streams, and their end and exit status seen by polling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

// Polls until the program has ended (the programs here end at once).
int WaitFor(ChildProcess& p) {
  while (p.running()) usleep(1000);
  return p.exitCode();
}

struct ExitCase {
  const char* name;
  std::string script;
  int code;
};

class ChildExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ChildExitTest, GivesTheExitStatusOnceEnded) {
  ChildProcess p;
  ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", GetParam().script}));
  EXPECT_EQ(WaitFor(p), GetParam().code);
  EXPECT_FALSE(p.running());  // and stays ended
  EXPECT_EQ(p.exitCode(), GetParam().code);
}

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, ChildExitTest,
                         ::testing::Values(ExitCase{"Zero", "exit 0", 0}, ExitCase{"Three", "exit 3", 3},
                                           ExitCase{"Killed", "kill -9 $$", 128 + 9}),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

TEST(ChildProcess, ArgumentsReachTheProgramAsTheyAre) {
  testkit::TempDir dir("child");
  const std::string out = dir.file("out");
  ChildProcess p;
  ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$(id)", "*", ""}));
  EXPECT_EQ(WaitFor(p), 0);
  EXPECT_EQ(testkit::ReadFileText(out), "a b|$(id)|*||");
}

TEST(ChildProcess, InheritsNoDescriptorButTheStandardOnes) {
  const int fd = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC
  ASSERT_GE(fd, 3);
  ChildProcess p;
  ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "test -e /proc/self/fd/" + std::to_string(fd) + " && exit 1; "
                                              "test -e /proc/self/fd/2 || exit 2; exit 0"}));
  EXPECT_EQ(WaitFor(p), 0);
  ::close(fd);
}

TEST(ChildProcess, NothingStartsFromAMissingOrPlainFileOrWithoutArguments) {
  testkit::TempDir dir("child");
  const std::string plain = dir.write("plain.sh", "#!/bin/sh\nexit 0\n");  // not executable
  for (const std::string& path : {dir.file("missing"), plain, dir.path(), std::string()}) {
    ChildProcess p;
    EXPECT_FALSE(p.start(path, {"x"})) << path;
    EXPECT_FALSE(p.running()) << path;
    EXPECT_EQ(p.exitCode(), -1) << path;
  }
  ChildProcess p;
  EXPECT_FALSE(p.start("/bin/sh", {}));
}

TEST(ChildProcess, OneProgramAtATime) {
  ChildProcess p;
  ASSERT_TRUE(p.start("/bin/sh", {"sh", "-c", "exit 4"}));
  EXPECT_FALSE(p.start("/bin/sh", {"sh", "-c", "exit 5"}));
  EXPECT_EQ(WaitFor(p), 4);
}

}  // namespace
}  // namespace kiro
