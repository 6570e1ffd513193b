/*
 * Runs the file helpers against real files in a temporary folder and checks results, error numbers
 * and what is left on disk. The first tests cover looking at paths and transfers at an offset. The
 * middle ones replace a file whole, then repeat that with a FileFaults object installed through
 * SetFileFaults, which limits the room or stops the work after a number of operations. That object
 * is process-wide state, so it has to be taken out before the test reads the folder again. The
 * last test repeats the full and read-only cases on a mounted disk where the system permits one.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/Files.h"
#include "testkit/SmallDisk.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  // The installed FileFaults are locals of a test. A failed ASSERT returns before the test's own
  // reset, so clearing the pointer here keeps later tests from using a dead object.
  void TearDown() override { SetFileFaults(nullptr); }
  // The folder's entries, to see that nothing was left beside a file.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  testkit::TempDir dir{"files"};
};

TEST_F(FilesTest, RegularFilesOnlyHaveASize) {
  dir.write("a.bin", "12345");
  fs::create_directory(dir.file("sub"));
  int64_t size = 0;
  EXPECT_TRUE(IsRegularFile(dir.file("a.bin"), &size));
  EXPECT_EQ(size, 5);
  EXPECT_EQ(RegularFileSize(dir.file("a.bin")), 5);
  // The empty name is passed on as an empty path; joined to the folder it would no longer test
  // that case.
  for (const char* name : {"sub", "missing", ""}) {
    EXPECT_FALSE(IsRegularFile(name[0] ? dir.file(name) : std::string())) << name;
    EXPECT_EQ(RegularFileSize(name[0] ? dir.file(name) : std::string()), -1) << name;
  }
  // A character device exists and can be opened, yet is no regular file. The size argument may be
  // left out.
  EXPECT_FALSE(IsRegularFile("/dev/null"));
}

TEST_F(FilesTest, FoldersAndExecutablesAsTheSystemSeesThem) {
  dir.write("a.bin", "x");
  dir.write("run.sh", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(dir.file("run.sh").c_str(), 0755), 0);
  fs::create_directory(dir.file("sub"));
  // Starting from -1 shows that a 0 was really written by the call.
  int err = -1;
  EXPECT_TRUE(IsFolder(dir.file("sub"), &err));
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(IsFolder(dir.file("a.bin"), &err)) << "something else is there";
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(IsFolder(dir.file("missing"), &err));
  EXPECT_EQ(err, ENOENT);
  // The path runs through a regular file, so the system reports ENOTDIR instead of ENOENT.
  EXPECT_FALSE(IsFolder(dir.file("a.bin/below"), &err));
  EXPECT_EQ(err, ENOTDIR);
  EXPECT_TRUE(IsExecutable(dir.file("run.sh")));
  EXPECT_FALSE(IsExecutable(dir.file("a.bin")));
  EXPECT_FALSE(IsExecutable(dir.file("missing")));
}

TEST_F(FilesTest, TransfersAtAnOffsetLeaveZerosInAGapAndStopAtTheEnd) {
  File f;
  ASSERT_TRUE(f.create(dir.file("g.bin")));
  // Two bytes at offset 10 make the size 12; bytes 0 to 9 were not written and read as zeros.
  EXPECT_EQ(f.writeAt("ab", 2, 10), 2);
  EXPECT_EQ(f.size(), 12);
  char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(f.readAt(buf, 4, 8), 4);
  // The length is given because a literal starting with a zero byte would otherwise become an
  // empty string.
  EXPECT_EQ(std::string(buf, 4), std::string("\0\0ab", 4));
  EXPECT_EQ(f.readAt(buf, 8, 11), 1) << "a read across the end gives what is there";
  EXPECT_EQ(f.readAt(buf, 8, 12), 0);
  EXPECT_EQ(f.readAt(buf, 4, -1), 0);
  // Opening what exists keeps its bytes.
  File again;
  ASSERT_TRUE(again.create(dir.file("g.bin")));
  EXPECT_EQ(again.size(), 12);

  File missing;
  EXPECT_FALSE(missing.open(dir.file("none"), File::Mode::Read));
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_EQ(missing.readAt(buf, 4, 0), 0);
}

TEST_F(FilesTest, ReplaceWritesANewFileOrReplacesTheOldOneWholeKeepingItsPermissions) {
  ASSERT_TRUE(ReplaceFile(dir.file("new.dat"), "fresh", 5).ok);
  EXPECT_EQ(dir.read("new.dat"), "fresh");

  // The old content is longer than the new, so bytes left over from it would show in the
  // comparison.
  dir.write("old.dat", std::string(100, 'o'));
  ASSERT_EQ(::chmod(dir.file("old.dat").c_str(), 0640), 0);
  const ReplaceResult r = ReplaceFile(dir.file("old.dat"), "short", 5);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(dir.read("old.dat"), "short") << "the whole content, not a range";
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("old.dat").c_str(), &st), 0);
  // The mask drops the file type bits and keeps permissions with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Through a link the file it names changes; the link stays a link.
  fs::create_symlink("old.dat", dir.file("link.dat"));
  ASSERT_TRUE(ReplaceFile(dir.file("link.dat"), "via", 3).ok);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.dat")));
  EXPECT_EQ(dir.read("old.dat"), "via");

  // Nothing stays beside the files.
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.dat", "new.dat", "old.dat"}));
}

TEST_F(FilesTest, ReplaceRefusesAFolderAndAMissingFolder) {
  fs::create_directory(dir.file("sub"));
  ReplaceResult r = ReplaceFile(dir.file("sub"), "x", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, EISDIR);
  // With no folder to hold it, no new file can be made, so created stays false beside the error.
  r = ReplaceFile(dir.file("nowhere/x.dat"), "x", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.created);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_EQ(entries(), (std::vector<std::string>{"sub"}));
}

// A full disk met through the seam: the old file keeps every byte, the new one is gone.
TEST_F(FilesTest, AWriteThatRunsOutOfRoomLeavesTheOldFile) {
  const std::string old(5000, 'o');
  dir.write("f.dat", old);
  // The new content needs 5000 bytes: 0 fails on the first byte and 4999 on the last.
  for (int64_t room : {0, 1, 4095, 4999}) {
    FileFaults faults;
    faults.bytesLeft = room;
    SetFileFaults(&faults);
    const ReplaceResult r = ReplaceFile(dir.file("f.dat"), std::string(5000, 'n').data(), 5000);
    SetFileFaults(nullptr);
    EXPECT_FALSE(r.ok) << room;
    // The new file had been made before room ran out; the folder listing below shows it was
    // removed again.
    EXPECT_TRUE(r.created) << room;
    EXPECT_EQ(r.error, ENOSPC) << room;
    EXPECT_EQ(dir.read("f.dat"), old) << room;
    EXPECT_EQ(entries(), (std::vector<std::string>{"f.dat"})) << room;
  }
}

// The program stopped after each operation in turn: the file is the old one or the new one.
TEST_F(FilesTest, AReplaceStoppedAtAnyStepLeavesTheOldFileOrTheNewOne) {
  const std::string old(3000, 'o'), fresh(7000, 'n');
  dir.write("f.dat", old);
  // A first replace under default faults only counts operations. It writes the old content, so the
  // file stays as it was.
  FileFaults count;
  SetFileFaults(&count);
  ASSERT_TRUE(ReplaceFile(dir.file("f.dat"), old.data(), old.size()).ok);
  SetFileFaults(nullptr);
  const int64_t steps = count.ops;
  ASSERT_GE(steps, 4) << "create, write, flush, rename";
  // Both outcomes must turn up, or a stop that had no effect would pass the loop unnoticed.
  bool sawOld = false, sawNew = false;
  for (int64_t k = 0; k <= steps; ++k) {
    // An earlier round may have put the new content in place, so each round starts from the old
    // one.
    dir.write("f.dat", old);
    FileFaults faults;
    faults.stopAfterOps = k;
    SetFileFaults(&faults);
    ReplaceFile(dir.file("f.dat"), fresh.data(), fresh.size());
    SetFileFaults(nullptr);
    const std::string now = dir.read("f.dat");
    EXPECT_TRUE(now == old || now == fresh) << "stopped after " << k << " steps: " << now.size() << " bytes";
    sawOld |= now == old;
    sawNew |= now == fresh;
    // A replace that was cut short can leave its own file behind; the next round needs a folder
    // with just f.dat.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename() != "f.dat") fs::remove(e.path());
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

TEST_F(FilesTest, RemovingAndOwnerWritable) {
  dir.write("r.dat", "x");
  ASSERT_EQ(::chmod(dir.file("r.dat").c_str(), 0444), 0);
  EXPECT_TRUE(MakeOwnerWritable(dir.file("r.dat")));
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("r.dat").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_FALSE(MakeOwnerWritable(dir.file("none")));
  EXPECT_TRUE(RemoveFile(dir.file("r.dat")));
  int err = 0;
  EXPECT_FALSE(RemoveFile(dir.file("r.dat"), &err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(FilesTest, PathsAsTheSystemKnowsThem) {
  // The temporary folder may itself lie behind a link, so expectations are built on its canonical
  // path.
  const std::string real = fs::canonical(dir.path()).string();
  dir.write("a.txt", "x");
  EXPECT_EQ(RealPath(dir.path() + "/./a.txt"), real + "/a.txt");
  EXPECT_EQ(RealPath(dir.path() + "/not-yet.txt"), real + "/not-yet.txt") << "a file not there yet";
  EXPECT_EQ(RealPath("/no/such/folder/x"), "/no/such/folder/x");
  {
    testkit::CurrentDirGuard cd(dir.path());
    EXPECT_EQ(RealPath("a.txt"), real + "/a.txt");
  }
  const std::string self = ProgramFolder();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.back(), '/');
  EXPECT_TRUE(fs::is_directory(self));
  // The current folder belongs to the whole process. It is restored at the end so that later tests
  // don't run inside this test's folder.
  const std::string here = fs::current_path().string();
  EXPECT_TRUE(EnterFolder(dir.path()));
  EXPECT_EQ(fs::current_path().string(), real);
  int err = 0;
  EXPECT_FALSE(EnterFolder(dir.file("none"), &err));
  EXPECT_EQ(err, ENOENT);
  EnterFolder(here);
}

// A real full disk and a real read-only one, where this system lets a test mount one.
TEST_F(FilesTest, ASmallDiskThatFillsOrIsReadOnlyKeepsTheOldFile) {
  const std::string mount = dir.file("disk");
  fs::create_directory(mount);
  // Each failed step returns its own number from 10 up, which tells where it went wrong; a
  // negative status means there was no disk to test on.
  const int status = testkit::RunOnSmallDisk(mount, 64 * 1024, [&] {
    const std::string file = mount + "/f.dat";
    const std::string old(20000, 'o');
    if (!testkit::WriteFileBytes(file, old)) return 10;
    // The old file and its new copy do not both fit.
    ReplaceResult r = ReplaceFile(file, std::string(60000, 'n').data(), 60000);
    if (r.ok || r.error != ENOSPC) return 11;
    if (testkit::ReadFileText(file) != old) return 12;
    if (std::distance(fs::directory_iterator(mount), fs::directory_iterator()) != 1) return 13;
    // What fits goes in.
    if (!ReplaceFile(file, "small", 5).ok || testkit::ReadFileText(file) != "small") return 14;
    if (!testkit::MakeSmallDiskReadOnly(mount)) return 15;
    r = ReplaceFile(file, "other", 5);
    // On a read-only disk the replace fails before a new file exists, unlike the full disk above.
    if (r.ok || r.created || r.error != EROFS) return 16;
    if (testkit::ReadFileText(file) != "small") return 17;
    return 0;
  });
  if (status < 0) GTEST_SKIP() << "no file system of its own can be mounted here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kiro
