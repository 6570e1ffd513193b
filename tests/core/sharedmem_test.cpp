/*
 * Checks the stream over a named shared memory block: sharing between instances, bounds, an
 * existing block of another size, failed creation, and use by another process. The instance that
 * creates a block finds it zeroed, reports Existed as false and removes the name when destroyed; a
 * later instance attaches to the same bytes and leaves the name alone. Test names carry the
 * process id except for one fixed name, whose test skips when the block is already there.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

// Names of our own, so parallel runs never meet.
std::string uniqueName(const char* what) { return std::string("KiroTest-") + what + "-" + std::to_string(getpid()); }

// Opens without O_CREAT, so the probe cannot create what it looks for. POSIX shared memory names
// begin with a slash, which the tests leave out of the name.
bool objectExists(const std::string& name) {
  int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(CommonMemoryStream, TwoInstancesShareTheirBytes) {
  const std::string name = uniqueName("share");
  auto a = std::make_unique<TCommonMemoryStream>(name, 256);
  EXPECT_FALSE(a->Existed());
  EXPECT_EQ(a->Size(), 256);
  uint8_t zeros[256] = {}, got[256];
  EXPECT_EQ(a->Read(got, 256), 256);
  EXPECT_EQ(std::memcmp(got, zeros, 256), 0) << "a new block starts zeroed";

  a->Seek(10, soFromBeginning);
  EXPECT_EQ(a->Write("hello", 5), 5);
  {
    // This instance lives only in the inner block, so it is destroyed first and the later check
    // can show that an attached instance leaves the name in place.
    TCommonMemoryStream b(name, 256);
    EXPECT_TRUE(b.Existed());
    EXPECT_EQ(b.Seek(10, soFromBeginning), 10);
    char buf[6] = {};
    EXPECT_EQ(b.Read(buf, 5), 5);
    EXPECT_STREQ(buf, "hello") << "the second one does not zero the block";
    b.Seek(0, soFromBeginning);
    EXPECT_EQ(b.Write("B", 1), 1);
  }
  EXPECT_EQ(a->Memory()[0], 'B');
  EXPECT_TRUE(objectExists(name)) << "only the creator removes the name";
  a.reset();
  EXPECT_FALSE(objectExists(name));
}

// A read is cut to what is left, but a write that passes the end throws and stores nothing: 12 +
// 10 is beyond 16, while 12 + 4 just fits. Before the start, or with a negative count, both return
// 0 without throwing.
TEST(CommonMemoryStream, ReadsAndWritesStayInside) {
  const std::string name = uniqueName("bounds");
  TCommonMemoryStream m(name, 16);
  char buf[32];

  EXPECT_EQ(m.Seek(12, soFromBeginning), 12);
  try {
    m.Write("0123456789", 10);
    FAIL() << "no error";
  } catch (const EAccessViolation& e) {
    EXPECT_EQ(std::string(e.what()), ToCp932("共有メモリを逸脱した書き込み"));
  }
  EXPECT_EQ(m.Position(), 12) << "nothing written, position kept";
  EXPECT_EQ(m.Memory()[12], 0);
  EXPECT_EQ(m.Write("0123", 4), 4) << "exactly to the end";
  EXPECT_EQ(m.Position(), 16);
  EXPECT_EQ(m.Read(buf, 1), 0) << "at the end";
  EXPECT_EQ(m.Write("", 0), 0);

  // The seeks run on from one another, so their order matters: 4, then 4 + 3 = 7, 16 - 2 = 14, and
  // 14 - 20 = -6, which is kept rather than clamped to 0.
  struct Case {
    int32_t offset, origin, position;
  } seeks[] = {
      {4, soFromBeginning, 4}, {3, soFromCurrent, 7}, {-2, soFromEnd, 14}, {-20, soFromCurrent, -6},
      {5, 9, -6},  // an unknown origin leaves it
  };
  for (const Case& c : seeks) EXPECT_EQ(m.Seek(c.offset, c.origin), c.position);
  EXPECT_EQ(m.Read(buf, 4), 0) << "before the start";
  EXPECT_EQ(m.Write("x", 1), 0);
  m.Seek(-4, soFromEnd);
  EXPECT_EQ(m.Read(buf, 32), 4) << "what is left";
  EXPECT_EQ(std::string(buf, 4), "0123");
  m.Seek(0, soFromBeginning);
  EXPECT_EQ(m.Read(buf, -1), 0);
  EXPECT_EQ(m.Write("x", -1), 0);
  // Relative seeks far past 32 bits stay reportable.
  m.Seek(INT32_MAX, soFromBeginning);
  EXPECT_EQ(m.Seek(INT32_MAX, soFromCurrent), INT32_MAX);
  EXPECT_THROW(m.Write("x", 1), EAccessViolation);
  m.Seek(0, soFromBeginning);
  m.ZeroFill();
  EXPECT_EQ(m.Memory()[12], 0);
}

TEST(CommonMemoryStream, AnExistingSmallerBlockKeepsItsSize) {
  const std::string name = uniqueName("small");
  TCommonMemoryStream small(name, 8);
  TCommonMemoryStream big(name, 256);
  EXPECT_TRUE(big.Existed());
  EXPECT_EQ(big.Size(), 8);
  big.Seek(6, soFromBeginning);
  // 6 + 3 passes the real size of 8, although 256 was asked for. The position stays at 6, so the
  // two-byte write that follows ends exactly at 8.
  EXPECT_THROW(big.Write("abc", 3), EAccessViolation);
  EXPECT_EQ(big.Write("ab", 2), 2);
  char buf[300];
  big.Seek(0, soFromBeginning);
  EXPECT_EQ(big.Read(buf, 300), 8);
  // A larger block opened for fewer bytes shows the bytes asked for.
  TCommonMemoryStream part(name, 4);
  EXPECT_EQ(part.Size(), 4);
}

TEST(CommonMemoryStream, FailureGivesTheCreateError) {
  const std::string name = uniqueName("fail");
  const std::string want = ToCp932("共有メモリ[") + name + ToCp932("]を開けません");
  for (int32_t size : {0, -1}) {
    try {
      TCommonMemoryStream m(name, size);
      FAIL() << size;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), want);
    }
  }
  EXPECT_THROW(TCommonMemoryStream("", 16), EFCreateError);
  EXPECT_THROW(TCommonMemoryStream(std::string(300, 'n'), 16), EFCreateError);
  EXPECT_FALSE(objectExists(name));
}

// Another program, not ours, opens the block by the game's name.
std::string python(const std::string& code) {
  // Standard error is folded into the output, so a Python failure shows up in the compared text.
  return testkit::CommandOutput("python3 -c " + testkit::ShellQuote(code) + " 2>&1");
}

TEST(CommonMemoryStream, AnOutsideProgramSeesWhatWeWrote) {
  TCommonMemoryStream m("EVDATACRUMPET", 256);
  // Another test run on this machine holds the name: its bytes are not ours to check.
  if (m.Existed()) GTEST_SKIP() << "EVDATACRUMPET is in use";
  m.Seek(0, soFromBeginning);
  m.Write("\x01\x02\xFE\xFF", 4);
  // Python's tracker would remove a block it merely opened; it is told not to.
  const std::string out = python(
      "from multiprocessing import shared_memory, resource_tracker\n"
      "m = shared_memory.SharedMemory(name=\"EVDATACRUMPET\")\n"
      "resource_tracker.unregister(m._name, \"shared_memory\")\n"
      "print(bytes(m.buf[:6]).hex(), m.size >= 256)\n"
      "m.buf[4] = 0x5A\n"
      "m.close()\n");
  // The last two bytes are still zero because the script prints before it stores 0x5A at index 4.
  EXPECT_EQ(out, "0102feff0000 True\n");
  EXPECT_EQ(m.Memory()[4], 0x5A) << "and we see what it wrote";
}

}  // namespace
}  // namespace kiro
