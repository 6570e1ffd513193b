// The single-instance lock and the desktop opener.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Instance.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

// Points XDG_RUNTIME_DIR at a temporary folder for each test, so its locks don't meet those of a
// running game.
class Instance : public ::testing::Test {
 protected:
  Instance() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved_ = old;
    // An unset variable and one set to nothing are different states, so a flag is kept beside the
    // text.
    had_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  // This body runs before the members are destroyed, so the variable stops naming the temporary
  // folder while that object still exists.
  ~Instance() override {
    if (had_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  testkit::TempDir dir{"instance"};

 private:
  std::string saved_;
  bool had_ = false;
};

TEST_F(Instance, OneHolderAtATimeAndTheNameComesBackOnRelease) {
  InstanceLock first, second, other;
  ASSERT_TRUE(first.acquire("Nemu2Ri_2003-1"));
  EXPECT_TRUE(first.held());
  EXPECT_FALSE(second.acquire("Nemu2Ri_2003-1"));
  EXPECT_FALSE(second.held());
  EXPECT_TRUE(other.acquire("another"));
  first.release();
  EXPECT_TRUE(second.acquire("Nemu2Ri_2003-1"));
}

TEST_F(Instance, LockFileLivesInTheRuntimeFolderWithASafeName) {
  EXPECT_EQ(InstanceLock::lockFile("Nemu2Ri_2003-1"), dir.path() + "/kirobanto-Nemu2Ri_2003-1.lock");
  // Separators and dots-only names cannot leave the folder.
  EXPECT_EQ(InstanceLock::lockFile("../x/y"), dir.path() + "/kirobanto-.._x_y.lock");
  // Without a runtime folder the lock goes to the shared /tmp, where the user id keeps users'
  // names apart. The fixture's destructor puts the variable back.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceLock::lockFile("n"), "/tmp/kirobanto-" + std::to_string(getuid()) + "-n.lock");
}

// One game folder, one lock, however the folder is spelled; another folder has a lock of its own.
TEST_F(Instance, ALockTiedToAFolderIsOnePerFolder) {
  testkit::TempDir a{"game-a"}, b{"game-b"};
  ASSERT_EQ(symlink(a.path().c_str(), dir.file("link").c_str()), 0);
  const std::string file = InstanceLock::lockFile("Nemu2Ri_2003-1", a.path());
  EXPECT_EQ(file.rfind(dir.path() + "/kirobanto-Nemu2Ri_2003-1-", 0), 0u) << file;
  // The search starts after the separator that follows the folder, so a slash found would mean a
  // deeper path.
  EXPECT_EQ(file.find('/', dir.path().size() + 1), std::string::npos) << file;
  for (const std::string& same : {a.path() + "/", a.path() + "/./", dir.file("link"), dir.file("link/")})
    EXPECT_EQ(InstanceLock::lockFile("Nemu2Ri_2003-1", same), file) << same;
  EXPECT_NE(InstanceLock::lockFile("Nemu2Ri_2003-1", b.path()), file);
  // A lock without a folder has a name of its own, which is why perUser below succeeds while first
  // and other are held.
  EXPECT_NE(InstanceLock::lockFile("Nemu2Ri_2003-1"), file);
  // A folder that cannot be looked at still gets a name of its own, inside the runtime folder.
  const std::string gone = InstanceLock::lockFile("n", "/no/such/../folder");
  EXPECT_EQ(gone.rfind(dir.path() + "/kirobanto-n-", 0), 0u) << gone;
  EXPECT_EQ(gone.find('/', dir.path().size() + 1), std::string::npos) << gone;
  EXPECT_NE(gone, InstanceLock::lockFile("n", "/no/such/other"));

  InstanceLock first, again, other, perUser;
  ASSERT_TRUE(first.acquire("Nemu2Ri_2003-1", a.path()));
  EXPECT_EQ(again.tryAcquire("Nemu2Ri_2003-1", dir.file("link")), InstanceLock::Result::Busy);
  EXPECT_TRUE(other.acquire("Nemu2Ri_2003-1", b.path()));
  EXPECT_TRUE(perUser.acquire("Nemu2Ri_2003-1"));
  first.release();
  EXPECT_TRUE(again.acquire("Nemu2Ri_2003-1", dir.file("link")));
}

TEST_F(Instance, LockOfAnEndedProcessIsFree) {
  // The pipe makes the parent wait until the child has tried to take the lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors, so neither the lock object nor the fixture's temporary folder is
  // cleaned up by the child.
  if (child == 0) {
    InstanceLock held;
    char c = held.acquire("ended") ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    // Ends without releasing: the kernel drops the lock.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  int status = 0;
  // The child must be gone before the next attempt, since its lock lasts until the process ends.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  InstanceLock after;
  EXPECT_TRUE(after.acquire("ended"));
}

TEST_F(Instance, BusyAndUnavailableAreTold) {
  InstanceLock a, b;
  EXPECT_EQ(a.tryAcquire("x"), InstanceLock::Result::Acquired);
  EXPECT_EQ(b.tryAcquire("x"), InstanceLock::Result::Busy);
  // The folder changes only after the first two attempts, so the third fails for want of a place,
  // not because of a holder.
  setenv("XDG_RUNTIME_DIR", dir.file("missing/folder").c_str(), 1);
  InstanceLock c;
  EXPECT_EQ(c.tryAcquire("x"), InstanceLock::Result::Unavailable);
  EXPECT_FALSE(c.held());
}

}  // namespace
}  // namespace kiro
