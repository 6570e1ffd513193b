#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Paths.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own, which is also the current folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPathListings(); }
  void TearDown() override { CloseSharedFile(); }

  void put(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
  std::string get(const std::string& name) { return dir_.read(name); }
  int sh(const std::string& cmd) {
    return std::system(("cd " + testkit::ShellQuote(dir_.path()) + " && " + cmd).c_str());
  }

  testkit::TempDir dir_{"files"};
  testkit::CurrentDirGuard cwd_{dir_.path()};
};

TEST_F(FilesTest, ReadsStopAtTheEndAndLeaveTheRestOfTheBuffer) {
  put("ten.bin", "0123456789");
  struct Case {
    int32_t size, offset, result;
    const char* after;  // the buffer afterwards (it starts as "abcd")
  } cases[] = {
      {4, 0, 4, "0123"},  {4, 8, 2, "89cd"},  {4, 10, 0, "abcd"}, {4, 11, 0, "abcd"},
      {4, -1, 0, "abcd"}, {-4, 0, 0, "abcd"}, {0, 0, 0, "abcd"},  {2, 3, 2, "34cd"},
  };
  for (const Case& c : cases) {
    char buf[5] = "abcd";
    EXPECT_EQ(ReadFileAt("ten.bin", buf, c.size, c.offset), c.result) << c.size << " at " << c.offset;
    EXPECT_STREQ(buf, c.after) << c.size << " at " << c.offset;
  }
  char buf[5] = "abcd";
  EXPECT_EQ(ReadFileAt("missing.bin", buf, 4, 0), 0);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(ReadFileAt("ten.bin", nullptr, 4, 0), 0);
}

TEST_F(FilesTest, AWriteFarIntoAMissingFileLeavesZerosBeforeIt) {
  EXPECT_EQ(WriteFileAt("far.bin", "DATA", 4, 400000), 4);
  EXPECT_EQ(FileSizeOf("far.bin"), 400004);
  // The same file made by other tools.
  ASSERT_EQ(sh("truncate -s 400000 ref.bin && printf DATA | dd of=ref.bin bs=1 seek=400000 conv=notrunc "
               "2>/dev/null && cmp far.bin ref.bin"),
            0);
  // Growing an existing file past its end zero-fills as well.
  put("grow.bin", "ab");
  EXPECT_EQ(WriteIntAt("grow.bin", 0x04030201, 6), 4);
  EXPECT_EQ(get("grow.bin"), std::string("ab\0\0\0\0\x01\x02\x03\x04", 10));
}

TEST_F(FilesTest, WritesInPlaceAndLittleEndian) {
  put("f.bin", "0123456789");
  EXPECT_EQ(WriteFileAt("f.bin", "xy", 2, 3), 2);
  EXPECT_EQ(get("f.bin"), "012xy56789");
  EXPECT_EQ(WriteIntAt("f.bin", -2, 0), 4);
  EXPECT_EQ(get("f.bin"), "\xFE\xFF\xFF\xFFy56789");
  EXPECT_EQ(WriteFileAt("f.bin", "", 0, 4), 0);
  EXPECT_EQ(get("f.bin").size(), 10u);
}

TEST_F(FilesTest, NegativeOffsetsAndSizesTouchNothing) {
  // A missing file: nothing is created.
  EXPECT_EQ(WriteFileAt("new.bin", "abcd", 4, -1), 0);
  EXPECT_EQ(WriteIntAt("new.bin", 7, -400), 0);
  EXPECT_EQ(WriteFileAt("new.bin", "abcd", -1, 0), 0);
  EXPECT_FALSE(fs::exists(dir_.file("new.bin")));
  // An existing file: left as it was.
  put("old.bin", "0123");
  EXPECT_EQ(WriteFileAt("old.bin", "abcd", 4, -1), 0);
  EXPECT_EQ(WriteFileAt("old.bin", "abcd", -4, 0), 0);
  EXPECT_EQ(WriteFileAt("old.bin", nullptr, 4, 0), 0);
  EXPECT_EQ(get("old.bin"), "0123");
}

TEST_F(FilesTest, AReadOnlyFileIsMadeWritableBeforeAWrite) {
  put("ro.bin", "0123");
  ASSERT_EQ(chmod(dir_.file("ro.bin").c_str(), 0444), 0);
  EXPECT_EQ(WriteFileAt("ro.bin", "ab", 2, 1), 2);
  EXPECT_EQ(get("ro.bin"), "0ab3");
  struct stat st {};
  ASSERT_EQ(stat(dir_.file("ro.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "only the owner's write permission is added";

  ASSERT_EQ(chmod(dir_.file("ro.bin").c_str(), 0400), 0);
  EXPECT_TRUE(MakeWritable("RO.BIN"));
  ASSERT_EQ(stat(dir_.file("ro.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(MakeWritable("ro.bin")) << "already writable";
  EXPECT_FALSE(MakeWritable("missing.bin"));
}

TEST_F(FilesTest, AFolderIsNoFile) {
  fs::create_directory(dir_.file("Save"));
  EXPECT_FALSE(FileExistsNotDir("Save"));
  EXPECT_FALSE(FileExistsNotDir("save"));
  EXPECT_EQ(FileSizeOf("Save"), -1);
  EXPECT_FALSE(MakeWritable("Save"));
  char buf[4] = {};
  EXPECT_EQ(ReadFileAt("Save", buf, 4, 0), 0);
  // Writing to it is the failure to create a file, which the caller sees.
  EXPECT_THROW(WriteFileAt("SAVE", "ab", 2, 0), EFCreateError);
  EXPECT_THROW(OpenSharedFile("Save", fmOpenRead), EFCreateError);
  EXPECT_FALSE(CloseSharedFile());
  // A folder that is missing on the way cannot hold a new file.
  EXPECT_THROW(WriteIntAt("NoSuchFolder\\x.bin", 1, 0), EFCreateError);
}

TEST_F(FilesTest, NamesAreTakenLiterally) {
  put("a1.txt", "x");
  put("b.txt", "yy");
  for (const char* pattern : {"a*.txt", "a?.txt", "*", "*.*", "?.txt"}) {
    EXPECT_FALSE(FileExistsNotDir(pattern)) << pattern;
    EXPECT_EQ(FileSizeOf(pattern), -1) << pattern;
  }
  EXPECT_TRUE(FileExistsNotDir("A1.TXT"));
  EXPECT_EQ(FileSizeOf("B.txt"), 2);
  EXPECT_EQ(FileSizeOf("missing"), -1);
  // A new name may hold what a pattern would: it is a name like any other.
  EXPECT_EQ(WriteFileAt("star*.bin", "s", 1, 0), 1);
  EXPECT_TRUE(fs::exists(dir_.file("star*.bin")));
  EXPECT_FALSE(FileExistsNotDir("star?.bin"));
}

TEST_F(FilesTest, GamePathsFindFilesInAnyCaseAndCreateInTheCaseGiven) {
  fs::create_directories(dir_.file("Data/BGM"));
  put("Data/SE.QDA", "se");
  put("Data/BGM/em01.DAT", "music");
  char buf[8] = {};
  EXPECT_EQ(ReadFileAt("DATA\\se.qda", buf, 8, 0), 2);
  EXPECT_EQ(std::string(buf, 2), "se");
  EXPECT_EQ(FileSizeOf("Data\\BGM\\EM01.dat"), 5);
  EXPECT_EQ(FileSizeOf((dir_.path() + "\\data/bgm\\Em01.Dat")), 5) << "absolute, separators mixed";
  // A new file lands in the folder that exists, under the name as the game spells it.
  EXPECT_EQ(WriteIntAt("DATA\\SEQUENCE.DAR", 1, 0), 4);
  EXPECT_TRUE(fs::exists(dir_.file("Data/SEQUENCE.DAR")));
  EXPECT_EQ(FileSizeOf("data\\sequence.dar"), 4) << "found at once after it was made";
}

TEST_F(FilesTest, TheSharedStreamIsOneFileAtATime) {
  std::string first(70000, '\0'), second = "second";
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 7 + i / 256);
  put("first.bin", first);
  put("second.bin", second);

  EXPECT_EQ(ReadSharedFile(nullptr, 1, MaxInt), -1) << "nothing open";
  EXPECT_FALSE(SeekSharedFile(0));
  EXPECT_EQ(OpenSharedFile("FIRST.BIN", fmOpenRead | fmShareDenyNone), 1);
  EXPECT_EQ(OpenSharedFile("second.bin", fmOpenRead), -1);
  // Still the first file, read a byte at a time across the buffer's edge.
  std::string got;
  char c;
  while (ReadSharedFile(&c, 1, MaxInt) == 1) got += c;
  EXPECT_EQ(got, first);
  EXPECT_EQ(ReadSharedFile(&c, 1, MaxInt), 0) << "at the end";

  char buf[8] = "-------";
  EXPECT_EQ(ReadSharedFile(buf, 4, 65534), 4);
  EXPECT_EQ(std::string(buf, 4), first.substr(65534, 4));
  EXPECT_EQ(ReadSharedFile(buf, 4, -1), -1);
  EXPECT_EQ(ReadSharedFile(buf, -4, 10), 0);
  EXPECT_EQ(ReadSharedFile(buf, 1, MaxInt), 1) << "the read of -4 moved to 10 first";
  EXPECT_EQ(buf[0], first[10]);
  EXPECT_FALSE(SeekSharedFile(-1));
  EXPECT_TRUE(SeekSharedFile(69998));
  EXPECT_EQ(ReadSharedFile(buf, 8, MaxInt), 2);
  // A large read goes past the buffer in one piece.
  std::vector<char> big(first.size() + 10, 'z');
  EXPECT_EQ(ReadSharedFile(big.data(), static_cast<int32_t>(big.size()), 0), static_cast<int32_t>(first.size()));
  EXPECT_EQ(std::string(big.data(), first.size()), first);
  EXPECT_EQ(big.back(), 'z');

  // What the file routines write meanwhile is what the stream reads next.
  EXPECT_EQ(ReadSharedFile(buf, 2, 0), 2);
  EXPECT_EQ(WriteFileAt("first.bin", "QR", 2, 1), 2);
  EXPECT_EQ(ReadSharedFile(buf, 3, 0), 3);
  EXPECT_EQ(std::string(buf, 3), std::string(1, first[0]) + "QR");

  EXPECT_TRUE(CloseSharedFile());
  EXPECT_FALSE(CloseSharedFile());
  EXPECT_EQ(ReadSharedFile(buf, 1, 0), -1);

  // A missing file is created.
  EXPECT_EQ(OpenSharedFile("fresh.bin", fmOpenReadWrite), 0);
  EXPECT_TRUE(fs::exists(dir_.file("fresh.bin")));
  EXPECT_EQ(ReadSharedFile(buf, 1, 0), 0);
  EXPECT_TRUE(CloseSharedFile());
  EXPECT_EQ(OpenSharedFile("second.bin", fmOpenRead), 1);
  EXPECT_EQ(ReadSharedFile(buf, 6, 0), 6);
  EXPECT_EQ(std::string(buf, 6), second);
}

// ---------------------------------------------------------------------------------------------
// The date snapshot, on a clock the test moves.

int64_t FakeNow = 0;
int64_t fakeClock() { return FakeNow; }

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    SetSnapshotClock(fakeClock);
  }
  void TearDown() override {
    SetSnapshotClock(nullptr);
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static int64_t at(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm)) * 1000000 + ms * 1000;
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(SnapshotTest, DecodesEveryField) {
  FakeNow = at(2003, 3, 5, 9, 7, 4, 123);
  EXPECT_EQ(SnapshotYear(), 2003);
  EXPECT_EQ(SnapshotMonth(), 3);
  EXPECT_EQ(SnapshotDay(), 5);
  EXPECT_EQ(SnapshotHour(), 9);
  EXPECT_EQ(SnapshotMinute(), 7);
  EXPECT_EQ(SnapshotSecond(), 4);
  EXPECT_EQ(SnapshotMSec(), 123);
}

TEST_F(SnapshotTest, CallsWithinThreeSecondsDescribeOneMoment) {
  const int64_t t0 = at(2003, 12, 31, 23, 59, 58);
  struct Case {
    int64_t since;  // microseconds after t0 (the first snapshot)
    int32_t second;
    int32_t year;
  } cases[] = {
      {0, 58, 2003},
      {1000000, 58, 2003},        // one second on: the same moment
      {2937600, 58, 2003},        // exactly at the limit: still the same
      {2937601, 0, 2004},         // past it: a fresh snapshot, in the new year
      {2937601 + 1000000, 0, 2004},
  };
  for (const Case& c : cases) {
    FakeNow = t0 + c.since;
    EXPECT_EQ(SnapshotSecond(), c.second) << c.since;
    EXPECT_EQ(SnapshotYear(), c.year) << c.since;
  }
}

TEST_F(SnapshotTest, AClockSetBackIsFollowed) {
  FakeNow = at(2003, 6, 1, 12, 0, 0);
  EXPECT_EQ(SnapshotHour(), 12);
  FakeNow -= 3600 * int64_t{1000000};
  EXPECT_EQ(SnapshotHour(), 11) << "not an hour of a stale date";
  FakeNow -= 2000000;
  EXPECT_EQ(SnapshotSecond(), 0) << "a small step back keeps the moment";
}

TEST_F(SnapshotTest, ASaveTakesAFreshSnapshotSoItsFieldsAgree) {
  // Without it the snapshot of 23:59:57 would give the date, and the hour would come from a
  // refresh after midnight.
  FakeNow = at(2003, 12, 31, 23, 59, 57);
  EXPECT_EQ(SnapshotSecond(), 57);
  FakeNow = at(2003, 12, 31, 23, 59, 59, 900);
  TakeSnapshot();
  int32_t fields[6] = {SnapshotYear(), SnapshotMonth(), SnapshotDay(), 0, 0, 0};
  FakeNow = at(2004, 1, 1, 0, 0, 0, 100);
  fields[3] = SnapshotHour();
  fields[4] = SnapshotMinute();
  fields[5] = SnapshotSecond();
  const int32_t want[6] = {2003, 12, 31, 23, 59, 59};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fields[i], want[i]) << i;
}

}  // namespace
}  // namespace kiro

namespace kiro {
namespace {

TEST_F(FilesTest, AReplaceChangesItsRangeOfTheFileAndNothingElse) {
  struct Case {
    const char* what;
    std::string old;  // "" with missing: no file
    bool missing;
    int32_t offset;
    std::string bytes, want;
  } cases[] = {
      {"inside", "0123456789", false, 3, "ab", "012ab56789"},
      {"across the end", "0123456789", false, 8, "abcd", "01234567abcd"},
      {"past the end", "01", false, 5, "x", std::string("01\0\0\0x", 6)},
      {"a new file", "", true, 3, "xy", std::string("\0\0\0xy", 5)},
      {"nothing at the end", "0123", false, 4, "", "0123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.file("R.DAR"));
    ForgetPathListings();
    if (!c.missing) put("R.DAR", c.old);
    ReplaceFileAt("r.dar", c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.offset);
    // Found in any case, kept in its own.
    EXPECT_EQ(get(c.missing ? "r.dar" : "R.DAR"), c.want);
  }
  // A negative offset or size writes nothing and makes no file.
  ReplaceFileAt("none.dar", "x", 1, -1);
  ReplaceFileAt("none.dar", "x", -1, 0);
  EXPECT_FALSE(FileExistsNotDir("none.dar"));
  // A read-only file is made writable first.
  put("ro.dar", "aaaa");
  ASSERT_EQ(chmod(dir_.file("ro.dar").c_str(), 0444), 0);
  ReplaceFileAt("ro.dar", "b", 1, 1);
  EXPECT_EQ(get("ro.dar"), "abaa");
}

TEST_F(FilesTest, AFailedReplaceNamesTheFileAsTheSystemSpellsIt) {
  const std::string real = fs::canonical(dir_.path()).string();
  fs::create_directory(dir_.file("Save"));
  try {
    ReplaceFileAt("SAVE", "ab", 2, 0);
    ADD_FAILURE() << "a folder was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + real + "/Save\". Is a directory");
  }
  try {
    ReplaceFileAt("NoSuchFolder\\x.bin", "ab", 2, 0);
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + real + "/NoSuchFolder/x.bin\". No such file or directory");
  }
  // A name CP932 cannot hold shows a '?' for each such character; CP932 names come out as text.
  fs::create_directory(dir_.file("\xF0\x9F\x8E\xB5"));  // a musical note, outside CP932
  EXPECT_EQ(ShownFileName(dir_.path() + "/\xF0\x9F\x8E\xB5/a"), real + "/?/a");
  const std::string kana = "\x83\x4C\x83\x8D";  // キロ in CP932
  EXPECT_EQ(ShownFileName(kana), real + "/" + kana);
}

}  // namespace
}  // namespace kiro
