// The variable group: assignment and arithmetic, numbers from tables, the clock, the date and
// the input, strings, the integer array and its files, unlock marks, waits, the cursor and the
// display mode.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string_view>

#include "core/Cp932.h"
#include "core/Random.h"
#include "platform/Files.h"
#include "presentation/T256Table.h"
#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

using namespace std::string_literals;

constexpr uint16_t kProbe = kProbeOps[0];

class VarsTest : public ScriptTest {
 protected:
  // Runs the script with an end appended.
  uint8_t runOps(ScriptAssembler& a) {
    a.op(kOpEnd).V(0);
    return runScript(a);
  }
};

// ---------------------------------------------------------------------------------------------
// Assignment and arithmetic

TEST_F(VarsTest, ArithmeticOnADestination) {
  struct Case {
    uint16_t op;
    int32_t d;
    bool hasV;
    int32_t v;
    int32_t expected;
  } cases[] = {
      {35, 1, true, -9, -9},                        // let
      {36, 2, true, 3, 5},                          // add
      {36, INT32_MAX, true, 1, INT32_MIN},          // add wraps
      {37, 2, true, 3, -1},                         // sub
      {37, INT32_MIN, true, 1, INT32_MAX},          // sub wraps
      {38, -6, true, 7, -42},                       // mul
      {38, 65536, true, 65536, 0},                  // low 32 bits of the product
      {38, 0x10001, true, 0x10001, 0x20001},        //
      {38, INT32_MIN, true, -1, INT32_MIN},         //
      {39, -7, true, 2, -3},                        // div truncates toward zero
      {39, 7, true, -2, -3},                        //
      {39, 5, true, 0, INT32_MAX},                  // by 0
      {39, -5, true, 0, INT32_MIN},                 //
      {39, 0, true, 0, INT32_MAX},                  //
      {39, INT32_MIN, true, -1, INT32_MIN},         // the quotient that does not fit wraps
      {40, -7, true, 2, -1},                        // mod has the sign of D
      {40, 7, true, -2, 1},                         //
      {40, 7, true, 0, 0},                          // by 0
      {40, INT32_MIN, true, -1, 0},                 //
      {41, 4, false, 0, 5},                         // inc
      {41, INT32_MAX, false, 0, INT32_MIN},         //
      {42, 4, false, 0, 3},                         // dec
      {42, INT32_MIN, false, 0, INT32_MAX},         //
      {47, 0x0FF0, true, 0x00FF, 0x00F0},           // and
      {48, 0x0F00, true, 0x00F0, 0x0FF0},           // or
      {49, 0x0FF0, true, 0x00FF, 0x0F0F},           // xor
      {49, -1, true, 0x7FFFFFFF, INT32_MIN},        //
      {57, 0, false, 0, 1},                         // set true
      {58, 9, false, 0, 0},                         // set false
      {59, 0, false, 0, 1},                         // not
      {59, -3, false, 0, 0},                        //
  };
  for (const Case& c : cases) {
    scriptVars[10] = c.d;
    ScriptAssembler a;
    a.op(c.op).D(3, 0, 10);
    if (c.hasV) a.V(c.v);
    EXPECT_EQ(runOps(a), erEnded) << c.op;
    EXPECT_EQ(scriptVars[10], c.expected) << "op " << c.op << " d " << c.d << " v " << c.v;
  }
}

TEST_F(VarsTest, ClampedSteps) {
  struct Case {
    uint16_t op;
    int32_t d;
    std::vector<int32_t> v;
    int32_t expected;
  } cases[] = {
      {43, 10, {5, 12}, 12},                        // add, capped at max
      {43, 10, {1, 12}, 11},                        //
      {43, -16777210, {-100, 50}, -16777215},       // the fixed lower bound
      {43, 10, {INT32_MAX, INT32_MAX}, INT32_MAX},  // no wrap in 32 bits
      {44, 10, {5, 7}, 7},                          // sub, kept at min
      {44, 10, {3, 7}, 7},                          //
      {44, 10, {-20, 0}, 30},                       //
      {44, 16777200, {-100, 0}, 16777215},          // the fixed upper bound
      {44, 5, {INT32_MIN, 0}, 16777215},            // minus -2^31 adds 2^31
      {44, INT32_MIN, {INT32_MIN, -5}, 0},          //
      {45, 20, {12}, 12},                           // inc, D already above max
      {45, 3, {12}, 4},                             //
      {46, 2, {7}, 7},                              // dec below min
      {46, 9, {7}, 8},                              //
  };
  for (const Case& c : cases) {
    scriptVars[10] = c.d;
    ScriptAssembler a;
    a.op(c.op).D(3, 0, 10);
    for (int32_t v : c.v) a.V(v);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_EQ(scriptVars[10], c.expected) << "op " << c.op << " d " << c.d;
  }
}

TEST_F(VarsTest, DestinationsFollowTheOperandRules) {
  // ScriptVars[StoryVars[7]] read, changed and written back.
  storyVars[7] = 20;
  scriptVars[20] = 5;
  // An inner index out of range names nothing: ScriptVars[0] must stay.
  scriptVars[0] = 77;
  // Values read through a variable.
  scriptVars[30] = 4;
  ScriptAssembler a;
  a.op(36).D(3, 2, 7).V(3, 0, 30);
  a.op(36).D(3, 3, 5000).V(1);
  a.op(41).D(0, 0, 5);   // a literal is never written
  a.op(35).D(4, 0, 3).V(9);   // system value 3 is not writable
  a.op(35).D(4, 0, 15).V(9);  // 15 is
  a.op(35).D(5, 0, 1).V(6).op(38).D(5, 0, 1).V(5, 0, 1).op(35).D(3, 0, 31).V(5, 0, 1);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(scriptVars[20], 9);
  EXPECT_EQ(scriptVars[0], 77);
  EXPECT_EQ(info.SysValues[3], 0);
  EXPECT_EQ(info.SysValues[15], 9);
  EXPECT_EQ(scriptVars[31], 36);
}

TEST_F(VarsTest, LetListWritesConsecutiveElements) {
  ScriptAssembler a;
  a.op(34).D(3, 0, 100).B(3).V(7).V(8).V(9);
  // n = 0 reads no value: the next opcode follows at once.
  a.op(34).D(3, 0, 200).B(0).op(35).D(3, 0, 201).V(1);
  // An invalid inner index counts as -1: the second element goes to ScriptVars[0].
  a.op(34).D(3, 3, 5000).B(2).V(11).V(22);
  // Past the end of the space: the third stores nothing.
  a.op(34).D(2, 0, 1022).B(3).V(1).V(2).V(3);
  // The destination is resolved again for each element: the first value changes its index.
  scriptVars[50] = 50;
  a.op(34).D(3, 3, 50).B(2).V(60).V(5);
  // Each value is read after the one before it was stored.
  a.op(34).D(3, 0, 300).B(2).V(44).V(3, 0, 300);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(scriptVars[100], 7);
  EXPECT_EQ(scriptVars[101], 8);
  EXPECT_EQ(scriptVars[102], 9);
  EXPECT_EQ(scriptVars[200], 0);
  EXPECT_EQ(scriptVars[201], 1);
  EXPECT_EQ(scriptVars[0], 22);
  EXPECT_EQ(storyVars[1022], 1);
  EXPECT_EQ(storyVars[1023], 2);
  EXPECT_EQ(scriptVars[50], 60);
  EXPECT_EQ(scriptVars[61], 5);
  EXPECT_EQ(scriptVars[301], 44);
}

// ---------------------------------------------------------------------------------------------
// Sources of numbers

TEST_F(VarsTest, SineAndCosineTakeTheAngleModulo256) {
  struct Case {
    uint16_t op;
    int32_t angle;
    int32_t expected;
  } cases[] = {
      {50, 64, 256},   {50, -64, -256}, {50, 0, 0},          {51, 0, 256},
      {51, 128, -256}, {50, -1, SineTable[255]}, {50, 256, SineTable[0]}, {50, 321, SineTable[65]},
      {51, -129, CosineTable[127]},   {50, INT32_MIN, SineTable[0]},      {51, INT32_MAX, CosineTable[255]},
  };
  for (const Case& c : cases) {
    scriptVars[10] = 12345;
    ScriptAssembler a;
    a.op(c.op).D(3, 0, 10).V(c.angle);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_EQ(scriptVars[10], c.expected) << c.op << " " << c.angle;
  }
}

TEST_F(VarsTest, RandomPercentCoversZeroTo99) {
  RandomSeed(7);
  ScriptAssembler a;
  for (int32_t k = 0; k < 2000; ++k) a.op(52).D(3, 0, k);
  EXPECT_EQ(runOps(a), erEnded);
  std::set<int32_t> seen;
  for (int32_t k = 0; k < 2000; ++k) {
    ASSERT_GE(scriptVars[k], 0);
    ASSERT_LE(scriptVars[k], 99);
    seen.insert(scriptVars[k]);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST_F(VarsTest, ReadClockGivesTheMillisecondClock) {
  h.backend().advance(123456);
  const uint64_t before = now();
  ScriptAssembler a;
  a.op(53).D(3, 0, 1).op(80).V(40).op(53).D(3, 0, 2);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(static_cast<uint64_t>(scriptVars[1]), before);
  EXPECT_GE(scriptVars[2] - scriptVars[1], 40);
  EXPECT_LE(static_cast<uint64_t>(scriptVars[2]), now());
}

TEST_F(VarsTest, ReadInputFromTheFlags) {
  struct Case {
    std::vector<int32_t> flags;
    int32_t expected;
  } cases[] = {
      {{}, 0},
      {{gf::LeftDown}, 0x10},
      {{gf::Return}, 0x10},
      {{gf::Z}, 0x10},
      {{gf::RightDown}, 0x20},
      {{gf::Escape}, 0x20},
      {{gf::X}, 0x20},
      {{gf::C}, 0x40},
      {{gf::Right}, 0x01},
      {{gf::Up}, 0x02},
      {{gf::Left}, 0x04},
      {{gf::Down}, 0x08},
      {{gf::Return, gf::Escape, gf::Left, gf::Down}, 0x3C},
      {{gf::Space, gf::Decide, gf::AnyKey}, 0},  // not watched
      {{gf::Ctrl}, 0x20},                        // skipping
      {{gf::Ctrl, gf::Return, gf::Left, gf::C}, 0x20},
  };
  for (const Case& c : cases) {
    for (int32_t f = 0; f < kGameFlagCount; ++f) GameFlags->SetOff(f);
    int32_t got = -1;
    probe(0, [&](TDoEvent&) {
      for (int32_t f : c.flags) GameFlags->SetOn(f);
      return kGoOn;
    });
    probe(1, [&](TDoEvent&) {
      got = scriptVars[10];
      for (int32_t f = 0; f < kGameFlagCount; ++f) GameFlags->SetOff(f);
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(54).D(3, 0, 10).op(kProbeOps[1]);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_EQ(got, c.expected) << c.expected;
  }
}

int64_t FakeWallClock() {
  // 2003-04-05 06:07:08.009 UTC in microseconds.
  std::tm tm{};
  tm.tm_year = 103;
  tm.tm_mon = 3;
  tm.tm_mday = 5;
  tm.tm_hour = 6;
  tm.tm_min = 7;
  tm.tm_sec = 8;
  return static_cast<int64_t>(timegm(&tm)) * 1000000 + 9000;
}

TEST_F(VarsTest, DateTimeFieldsOfTheSnapshot) {
  const char* oldTz = std::getenv("TZ");
  const std::string savedTz = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  SetSnapshotClock(FakeWallClock);
  ScriptAssembler a;
  for (int32_t k = -1; k <= 7; ++k) a.op(55).D(3, 0, 20 + k).V(k);
  for (int32_t k = 19; k <= 27; ++k) scriptVars[k] = -5;
  EXPECT_EQ(runOps(a), erEnded);
  SetSnapshotClock(nullptr);
  if (oldTz)
    setenv("TZ", savedTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  const int32_t expected[] = {-5, 2003, 4, 5, 6, 7, 8, 9, -5};
  for (int32_t k = -1; k <= 7; ++k) EXPECT_EQ(scriptVars[20 + k], expected[k + 1]) << k;
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST_F(VarsTest, StringOpcodes) {
  const std::string oldAppDir = AppDir;
  AppDir = "C:\\Game\\";
  stringVars[1] = "ab";
  stringVars[2] = "old";
  scriptVars[9] = 3;
  ScriptAssembler a;
  a.op(56).X(0, 0);                     // the program's folder
  a.op(61).X(0, 1).S("cd");             // append
  a.op(60).X(3, 9).S("ab\0cd"s);        // let, cut at the zero byte; index from ScriptVars[9]
  a.op(61).X(0, 2).S("x\0y"s);          // append, cut too
  a.op(62).X(0, 4).V(-5);               // decimal
  a.op(62).X(0, 5).V(INT32_MIN);        //
  a.op(64).X(0, 6).V(255);              // hexadecimal
  a.op(64).X(0, 7).V(-1);               //
  a.op(64).X(0, 8).V(0);                //
  a.op(64).X(0, 10).V(0x0ABCDEF0);      //
  a.op(60).X(0, 11).SVar(0, 1);         // from another string variable
  a.op(60).X(0, 12).S("");              //
  EXPECT_EQ(runOps(a), erEnded);
  AppDir = oldAppDir;
  EXPECT_EQ(stringVars[0], "C:\\Game\\");
  EXPECT_EQ(stringVars[1], "abcd");
  EXPECT_EQ(stringVars[3], "ab");
  EXPECT_EQ(stringVars[2], "oldx");
  EXPECT_EQ(stringVars[4], "-5");
  EXPECT_EQ(stringVars[5], "-2147483648");
  EXPECT_EQ(stringVars[6], "FF");
  EXPECT_EQ(stringVars[7], "FFFFFFFF");
  EXPECT_EQ(stringVars[8], "0");
  EXPECT_EQ(stringVars[10], "ABCDEF0");
  EXPECT_EQ(stringVars[11], "abcd");
  EXPECT_EQ(stringVars[12], "");
}

TEST_F(VarsTest, StringWritesOutsideTheTableStoreNothing) {
  for (int32_t i = 0; i < kStringVarCount; ++i) stringVars[i] = "s" + std::to_string(i);
  const std::vector<std::string> before = stringVars;
  ScriptAssembler a;
  a.op(60).X(0, 512).S("no");
  a.op(61).X(0, -1).S("no");
  a.op(62).X(3, 5000).V(1);  // an invalid inner index: -1
  a.op(64).X(0, 600).V(1);
  a.op(56).X(1, 0);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(stringVars, before);
}

TEST_F(VarsTest, StringLengthInBytes) {
  struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {ToCp932("日本語"), 6},
      {"a\0b"s, 3},
  };
  for (const Case& c : cases) {
    ScriptAssembler a;
    a.op(65).D(3, 0, 10).S(c.text);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_EQ(scriptVars[10], c.expected);
  }
  // A string variable out of range reads as its message.
  ScriptAssembler a;
  a.op(65).D(3, 0, 10).SVar(0, 600);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(scriptVars[10], static_cast<int32_t>(engine().StringAt(600).size()));
  EXPECT_GT(scriptVars[10], 0);
}

TEST_F(VarsTest, StringToNumber) {
  struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"123", 123},
      {"-45", -45},
      {"+8", 8},
      {"  7", 7},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      // Texts that are not numbers give 0 and do not end the script.
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$100000000", 0},
      {"", 0},
      {" ", 0},
      {"-", 0},
      {"$", 0},
      {"0x", 0},
      {"12a", 0},
      {"7 ", 0},
      {"1.5", 0},
      {"abc", 0},
      {"1\0"s "2", 0},
      {ToCp932("１２"), 0},
  };
  for (const Case& c : cases) {
    scriptVars[10] = 99;
    ScriptAssembler a;
    a.op(63).D(3, 0, 10).S(c.text);
    EXPECT_EQ(runOps(a), erEnded) << c.text;
    EXPECT_EQ(scriptVars[10], c.expected) << "\"" << c.text << "\"";
  }
}

// ---------------------------------------------------------------------------------------------
// The integer array

TEST_F(VarsTest, ArraySizeKeepsElementsAndZeroesNewOnes) {
  std::vector<int32_t> seen;
  probe(0, [&](TDoEvent& e) {
    seen = e.IntArray;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(72).V(3).op(35).D(6, 0, 0).V(5).op(35).D(6, 0, 2).V(7).op(35).D(6, 0, 3).V(9);  // [3] is outside
  a.op(72).V(5);
  a.op(72).V(-1).op(72).V(INT32_MAX).op(72).V((1 << 20) + 1);  // refused, nothing changes
  a.op(kProbe);
  a.op(72).V(0).op(35).D(3, 0, 10).V(6, 0, 0);  // element 0 no longer exists: reads 0
  scriptVars[10] = 4;
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 0, 7, 0, 0}));
  EXPECT_EQ(scriptVars[10], 0);
  EXPECT_TRUE(engine().IntArray.empty());  // emptied at the end of the run
}

class VarsFileTest : public VarsTest {
 protected:
  VarsFileTest() : cd(files.path()) {}
  // The array filled by a probe before the opcodes under test, and read back after them.
  void startWith(std::vector<int32_t> v) {
    probe(0, [v](TDoEvent& e) {
      e.IntArray = v;
      return kGoOn;
    });
    probe(1, [this](TDoEvent& e) {
      after = e.IntArray;
      return kGoOn;
    });
  }
  // A script that starts with the probe that fills the array; runArray ends it with the one
  // that reads it back.
  static ScriptAssembler arrayScript() {
    ScriptAssembler a;
    a.op(kProbeOps[0]);
    return a;
  }
  uint8_t runArray(ScriptAssembler& a) {
    a.op(kProbeOps[1]);
    return runOps(a);
  }
  std::vector<uint8_t> bytes(const std::string& name) {
    const std::string s = files.read(name);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }

  testkit::TempDir files{"vars"};
  testkit::CurrentDirGuard cd;
  std::vector<int32_t> after;
};

TEST_F(VarsFileTest, ArrayWriteStoresLittleEndianIntegersAtTheOffset) {
  startWith({1, -2, 0x01020304, 7});
  ScriptAssembler b = arrayScript();
  b.op(73).S("Data.BIN").V(1).V(2).V(8);
  ASSERT_EQ(runArray(b), erEnded);
  EXPECT_EQ(bytes("Data.BIN"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));

  // Into an existing file whatever its case: the bytes around stay.
  ScriptAssembler c = arrayScript();
  c.op(73).S("data.bin").V(3).V(1).V(2);
  ASSERT_EQ(runArray(c), erEnded);
  EXPECT_EQ(bytes("Data.BIN"), (std::vector<uint8_t>{0, 0, 7, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
  EXPECT_FALSE(exists(files.file("data.bin")));

  // Count 0 creates the file and writes nothing.
  ScriptAssembler z = arrayScript();
  z.op(73).S("Empty.BIN").V(0).V(0).V(0);
  ASSERT_EQ(runArray(z), erEnded);
  EXPECT_TRUE(exists(files.file("Empty.BIN")));
  EXPECT_TRUE(bytes("Empty.BIN").empty());
}

TEST_F(VarsFileTest, ArrayReadReplacesOnlyTheBytesTheFileHas) {
  files.write("Six.BIN", std::vector<uint8_t>{1, 0, 0, 0, 0xAA, 0xBB});
  startWith({0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F});
  ScriptAssembler b = arrayScript();
  b.op(74).S("SIX.bin").V(1).V(3).V(0);
  ASSERT_EQ(runArray(b), erEnded);
  EXPECT_EQ(after, (std::vector<int32_t>{0x7F7F7F7F, 1, 0x7F7FBBAA, 0x7F7F7F7F}));

  startWith({5, 6});
  ScriptAssembler c = arrayScript();
  c.op(74).S("Six.BIN").V(0).V(2).V(4);  // from offset 4: two bytes, then the end
  ASSERT_EQ(runArray(c), erEnded);
  EXPECT_EQ(after, (std::vector<int32_t>{0xBBAA, 6}));
}

TEST_F(VarsFileTest, BadRangesAndMissingFilesChangeNothing) {
  files.write("F.BIN", std::vector<uint8_t>(64, 0x11));
  const std::vector<int32_t> start{1, 2, 3, 4};
  struct Case {
    const char* name;
    uint16_t op;
    std::string file;
    int32_t first, count, offset;
  } cases[] = {
      {"read missing", 74, "Missing.BIN", 0, 4, 0},
      {"read negative offset", 74, "F.BIN", 0, 4, -4},
      {"read negative first", 74, "F.BIN", -1, 2, 0},
      {"read negative count", 74, "F.BIN", 0, -1, 0},
      {"read past the array", 74, "F.BIN", 2, 3, 0},
      {"read first past the array", 74, "F.BIN", 4, 1, 0},
      {"read huge count", 74, "F.BIN", 1, INT32_MAX, 0},
      {"read a folder", 74, "Sub", 0, 4, 0},
      {"write negative offset", 73, "New1.BIN", 0, 4, -4},
      {"write past the array", 73, "New2.BIN", 3, 2, 0},
      {"write negative first", 73, "New3.BIN", -1, 1, 0},
      {"write huge count", 73, "New4.BIN", 0, INT32_MAX, 0},
      {"write past 2 GB", 73, "New5.BIN", 0, 4, INT32_MAX - 8},
  };
  mkdir(files.file("Sub").c_str(), 0700);
  for (const Case& c : cases) {
    startWith(start);
    ScriptAssembler b = arrayScript();
    b.op(c.op).S(c.file).V(c.first).V(c.count).V(c.offset);
    ASSERT_EQ(runArray(b), erEnded) << c.name;
    EXPECT_EQ(after, start) << c.name;
    if (c.op == 73) {
      EXPECT_FALSE(exists(files.file(c.file))) << c.name;
    }
  }
  EXPECT_EQ(bytes("F.BIN"), std::vector<uint8_t>(64, 0x11));
}

TEST_F(VarsFileTest, AFileThatCannotBeCreatedEndsTheScriptWithTheError) {
  startWith({1});
  ScriptAssembler b = arrayScript();
  b.op(73).S("NoFolder\\F.BIN").V(0).V(1).V(0);
  EXPECT_THROW(runArray(b), EFCreateError);
  EXPECT_TRUE(engine().IntArray.empty());  // the end steps ran
}

// A disk that fills up during the write: the script does not go on as if the bytes were there.
TEST_F(VarsFileTest, AWriteCutShortByAFullDiskEndsTheScriptWithTheError) {
  for (int64_t room : {int64_t{0}, int64_t{5}}) {
    startWith({1, 2, 3});
    ScriptAssembler b = arrayScript();
    b.op(73).S("Full.BIN").V(0).V(3).V(0);
    FileFaults faults;
    faults.bytesLeft = room;
    SetFileFaults(&faults);
    EXPECT_THROW(runArray(b), EFWriteError) << room;
    SetFileFaults(nullptr);
    EXPECT_TRUE(engine().IntArray.empty()) << room;
  }
}

// The game folder is files/Game and AppDir names it as the program does (CP932, '\\' and a
// trailing one); a file beside it must be out of reach.
class GameFolderTest : public VarsFileTest {
 protected:
  GameFolderTest() : oldAppDir_(AppDir) {
    mkdir(files.file("Game").c_str(), 0700);
    mkdir(files.file("Game/Save").c_str(), 0700);
    files.write("Outside.BIN", std::vector<uint8_t>{9, 9, 9, 9});
    files.write("Outside.bmp", SolidBmp(2, 2, 0x0000FF));
    inGame_ = std::make_unique<testkit::CurrentDirGuard>(files.file("Game"));
    AppDir = FolderName(files.file("Game"));
  }
  ~GameFolderTest() override { AppDir = oldAppDir_; }
  static std::string FolderName(const std::string& host) {
    std::string s = host;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s + "\\";
  }

 private:
  std::string oldAppDir_;
  std::unique_ptr<testkit::CurrentDirGuard> inGame_;
};

// Names of files under the game folder, as scripts build them: relative, or from opStrAppDir.
TEST_F(GameFolderTest, NamesInsideTheGameFolderAreTaken) {
  std::string upper = AppDir;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string slashes = AppDir;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  startWith({1, 2});
  ScriptAssembler b = arrayScript();
  b.op(56).X(0, 5).op(61).X(0, 5).S("App.BIN");  // StringVars[5] := AppDir + "App.BIN"
  b.op(73).SVar(0, 5).V(0).V(2).V(0);
  b.op(73).S(AppDir + "Save\\Under.BIN").V(1).V(1).V(0);
  b.op(73).S(upper + "Upper.BIN").V(0).V(1).V(0);         // Windows names the folder in any case
  b.op(73).S(slashes + "Slashes.BIN").V(0).V(1).V(0);
  b.op(73).S(AppDir + "\\Doubled.BIN").V(0).V(1).V(0);    // read as one separator
  b.op(73).S("Save\\In.BIN").V(1).V(1).V(0);
  // A double-byte character that ends in '\\' is one component, not a folder and a file.
  b.op(73).S(ToCp932("表.BIN")).V(0).V(2).V(0);
  b.op(73).S("..File.BIN").V(0).V(1).V(0);  // a name that only starts with dots
  b.op(74).S(AppDir + "App.BIN").V(1).V(1).V(0);  // element 1 := the file's first word
  ASSERT_EQ(runArray(b), erEnded);
  EXPECT_EQ(after, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(bytes("Game/App.BIN"), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(bytes("Game/Save/Under.BIN"), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(bytes("Game/Upper.BIN").size(), 4u);
  EXPECT_EQ(bytes("Game/Slashes.BIN").size(), 4u);
  EXPECT_EQ(bytes("Game/Doubled.BIN").size(), 4u);
  EXPECT_EQ(bytes("Game/Save/In.BIN"), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(bytes("Game/表.BIN"), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(bytes("Game/..File.BIN").size(), 4u);
  EXPECT_EQ(bytes("Outside.BIN"), (std::vector<uint8_t>{9, 9, 9, 9}));

  // The picture loader and the delete take them too.
  files.write("Game/Save/Pic.bmp", SolidBmp(3, 1, 0x00FF00));
  std::unique_ptr<TBitmapX> loaded;
  probe(2, [&](TDoEvent& e) {
    if (e.Pictures[4]) loaded = e.Pictures[4]->CopyRegion(e.Pictures[4]->BoundsRect());
    return kGoOn;
  });
  ScriptAssembler c;
  c.op(119).S(AppDir + "Save\\Pic.bmp").V(4).op(kProbeOps[2]);
  c.op(75).S(AppDir + "App.BIN");
  ASSERT_EQ(runOps(c), erEnded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->W(), 3);
  EXPECT_FALSE(exists(files.file("Game/App.BIN")));
}

// Every opcode that names a file refuses a name outside the game folder with the file error,
// which ends the script; nothing outside is read, written, loaded or deleted.
TEST_F(GameFolderTest, NamesOutsideTheGameFolderEndTheScriptWithTheFileError) {
  const std::string absolute = files.file("Outside.BIN");
  const std::string parent = FolderName(files.path());  // the folder above, as AppDir would be
  const std::string names[] = {
      "..\\Outside.BIN",
      "Save\\..\\..\\Outside.BIN",
      "..",
      absolute,
      "\\" + absolute.substr(1),
      parent + "Outside.BIN",
      AppDir + "..\\Outside.BIN",
      AppDir.substr(0, AppDir.size() - 1) + "Other\\x.BIN",  // a sibling whose name starts alike
      "C:\\Windows\\F.BIN",
      "C:F.BIN",
  };
  struct Op {
    const char* name;
    std::function<void(ScriptAssembler&, const std::string&)> put;
  } ops[] = {
      {"write", [](ScriptAssembler& a, const std::string& f) { a.op(73).S(f).V(0).V(1).V(0); }},
      {"read", [](ScriptAssembler& a, const std::string& f) { a.op(74).S(f).V(0).V(1).V(0); }},
      {"delete", [](ScriptAssembler& a, const std::string& f) { a.op(75).S(f); }},
      {"picture", [](ScriptAssembler& a, const std::string& f) { a.op(119).S(f).V(4); }},
      {"program", [](ScriptAssembler& a, const std::string& f) { a.op(6).S(f); }},
  };
  for (const Op& op : ops)
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(op.name) + " " + name);
      startWith({7});
      scriptVars[1] = 0;
      ScriptAssembler b = arrayScript();
      op.put(b, name);
      b.op(kOpLet).D(3, 0, 1).V(1);  // never reached
      EXPECT_THROW(runArray(b), EFCreateError);
      EXPECT_EQ(scriptVars[1], 0);
      EXPECT_TRUE(engine().IntArray.empty());  // the end steps ran
    }
  EXPECT_EQ(bytes("Outside.BIN"), (std::vector<uint8_t>{9, 9, 9, 9}));
  EXPECT_TRUE(exists(files.file("Outside.bmp")));
  EXPECT_FALSE(exists(files.file("GameOther")));

  std::string relative;
  EXPECT_TRUE(ScriptFileInside("Save\\.\\F.BIN", relative));
  EXPECT_EQ(relative, "Save\\.\\F.BIN");
  EXPECT_TRUE(ScriptFileInside(AppDir + "Save\\F.BIN", relative));
  EXPECT_EQ(relative, "Save\\F.BIN");
  EXPECT_FALSE(ScriptFileInside("Save\\..", relative));
  EXPECT_FALSE(ScriptFileInside("/etc/passwd", relative));
  EXPECT_TRUE(ScriptFileInside("F.BIN\0/../x"s, relative));  // only the part before the zero counts
  EXPECT_EQ(relative, "F.BIN");
}

TEST_F(VarsFileTest, FileDelete) {
  files.write("Gone.BIN", std::vector<uint8_t>{1});
  files.write("Kept.BIN", std::vector<uint8_t>{1});
  mkdir(files.file("Folder").c_str(), 0700);
  ScriptAssembler b = arrayScript();
  b.op(75).S("GONE.bin");
  b.op(75).S("Missing.BIN");  // no error
  b.op(75).S("Folder");       // not a file
  b.op(75).S("");
  b.op(73).S("Gone.BIN").V(0).V(0).V(0).op(75).S("Gone.BIN");  // made again and deleted again
  startWith({});
  ASSERT_EQ(runArray(b), erEnded);
  EXPECT_FALSE(exists(files.file("Gone.BIN")));
  EXPECT_TRUE(exists(files.file("Kept.BIN")));
  EXPECT_TRUE(exists(files.file("Folder")));
}

// ---------------------------------------------------------------------------------------------
// Marks

TEST_F(VarsTest, MarksAndUnlockBytes) {
  // Each table with guard bytes on both sides.
  std::vector<uint8_t> cg(kUnlockTableSize + 2, 0), scene(kUnlockTableSize + 2, 0);
  info.CGFlags = cg.data() + 1;
  info.SceneFlags = scene.data() + 1;
  ScriptAssembler a;
  a.op(76).V(42);
  for (int32_t i : {0, 143, kUnlockTableSize - 1, -1, kUnlockTableSize, INT32_MIN, INT32_MAX}) a.op(78).V(i);
  for (int32_t i : {1, 14, -1, kUnlockTableSize}) a.op(77).V(i);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(info.ReadMark, 42);
  std::vector<uint8_t> cgWant(kUnlockTableSize + 2, 0), sceneWant(kUnlockTableSize + 2, 0);
  cgWant[1] = cgWant[144] = cgWant[kUnlockTableSize] = 0xFF;
  sceneWant[2] = sceneWant[15] = 0xFF;
  EXPECT_EQ(cg, cgWant);
  EXPECT_EQ(scene, sceneWant);

  // Without tables nothing is written anywhere.
  info.CGFlags = info.SceneFlags = nullptr;
  ScriptAssembler b;
  b.op(77).V(1).op(78).V(1);
  EXPECT_EQ(runOps(b), erEnded);
}

// ---------------------------------------------------------------------------------------------
// Waits, cursor and display

TEST_F(VarsTest, PauseWaitsUnlessSkipping) {
  ScriptAssembler a;
  a.op(80).V(500);
  uint64_t t0 = now();
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(now() - t0, 500u);
  EXPECT_LT(now() - t0, 600u);

  GameFlags->SetOn(gf::Ctrl);
  ScriptAssembler b;
  b.op(80).V(500).op(81).V(500).V(3);
  t0 = now();
  EXPECT_EQ(runOps(b), erEnded);
  EXPECT_LT(now() - t0, 50u);
}

TEST_F(VarsTest, AStopEndsALongPause) {
  h.backend().taskAt(now() + 100, [this] { ev->RequestStop(erStopped); });
  ScriptAssembler a;
  a.op(80).V(INT32_MAX).op(35).D(3, 0, 1).V(1);
  scriptVars[1] = 0;
  const uint64_t t0 = now();
  EXPECT_EQ(runOps(a), erStopped);
  EXPECT_LT(now() - t0, 5000u);
  EXPECT_EQ(scriptVars[1], 0);  // nothing after the pause ran
}

TEST_F(VarsTest, PauseStopEffectRequestsTheStop) {
  struct Seen {
    std::string name;
    bool pending;
  };
  std::vector<Seen> seen;
  probe(0, [&](TDoEvent&) {
    seen.push_back(Seen{SENames[3], SEPending[3]});
    seen.push_back(Seen{SENames[0], SEPending[0]});
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbe).op(81).V(200).V(3).op(81).V(0).V(0).op(81).V(0).V(9).op(81).V(0).V(-1).op(kProbe);
  SENames[0] = "Keep";
  const uint64_t t0 = now();
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(now() - t0, 200u);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].name, "Keep");
  EXPECT_FALSE(seen[1].pending);
  EXPECT_EQ(seen[2].name, "");
  EXPECT_TRUE(seen[2].pending);
  EXPECT_EQ(seen[3].name, "");  // channel 0 too
  EXPECT_TRUE(seen[3].pending);
  h.app().processMessages();
  std::vector<intptr_t> channels;
  for (const Received& m : window.of(UM_PLAY_SE))
    if (m.wParam == 0) channels.push_back(m.lParam);
  EXPECT_EQ(channels, (std::vector<intptr_t>{3, 0, 9, -1}));
}

TEST_F(VarsTest, WaitReaderReadsItsOperandAndGoesOn) {
  // The message window's click wait belongs to the message group; here only the operand and
  // the way on are checked.
  ScriptAssembler a;
  a.op(82).V(100).op(35).D(3, 0, 1).V(5);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(scriptVars[1], 5);
}

TEST_F(VarsTest, WaitTimerSlot) {
  std::vector<int32_t> slots, active, slotAfter;
  probe(0, [&](TDoEvent& e) {
    slots.push_back(e.WaitTimerSlot);
    int32_t n = 0;
    for (const TTimerSlot& t : TimerSlots) n += t.Active != 0;
    active.push_back(n);
    return kGoOn;
  });
  probe(1, [&](TDoEvent& e) {
    slotAfter.push_back(e.WaitTimerSlot);
    return kGoOn;
  });
  info.ResumePoint = 77;
  ScriptAssembler a;
  a.op(83).V(10000).op(kProbe).op(83).V(300).op(kProbe);
  a.op(84).op(kProbeOps[1]);
  a.op(84).op(kProbeOps[1]);  // no timer: goes straight on
  const uint64_t t0 = now();
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(now() - t0, 300u);
  EXPECT_LT(now() - t0, 400u);
  EXPECT_EQ(info.ResumePoint, -1);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_GE(slots[0], 0);
  EXPECT_GE(slots[1], 0);
  EXPECT_EQ(active, (std::vector<int32_t>{1, 1}));  // the second start cancelled the first timer
  EXPECT_EQ(slotAfter, (std::vector<int32_t>{-1, -1}));

  // Skipping cancels the timer without waiting.
  GameFlags->SetOn(gf::Ctrl);
  ScriptAssembler b;
  b.op(83).V(10000).op(84).op(83).V(10000).op(85);
  const uint64_t t1 = now();
  EXPECT_EQ(runOps(b), erEnded);
  EXPECT_LT(now() - t1, 50u);
  for (const TTimerSlot& s : TimerSlots) EXPECT_EQ(s.Active, 0);
}

TEST_F(VarsTest, WaitTimerOrClickEndsOnAClick) {
  ScriptAssembler a;
  a.op(83).V(400).op(85);
  uint64_t t0 = now();
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(now() - t0, 400u);

  ScriptAssembler b;
  b.op(83).V(10000).op(85);
  t0 = now();
  h.backend().clickAt(t0 + 100, MouseButton::Left, 5, 5);
  EXPECT_EQ(runOps(b), erEnded);
  EXPECT_GE(now() - t0, 100u);
  EXPECT_LT(now() - t0, 1000u);
  for (const TTimerSlot& s : TimerSlots) EXPECT_EQ(s.Active, 0);
}

TEST_F(VarsTest, ChangeCursor) {
  struct Case {
    int32_t c;
    int expected;
  } cases[] = {{3, 3}, {7, 7}, {0, 0}, {crHandPoint, 2}, {-11, 0}, {100000, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    int got = -99;
    probe(0, [&](TDoEvent&) {
      got = h.backend().cursor();
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(86).V(c.c).op(kProbe);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_EQ(got, c.expected) << c.c;
    EXPECT_EQ(h.backend().cursor(), crDefault);  // the end of the run puts the pointer back
  }
}

TEST_F(VarsTest, FullScreenSwitch) {
  ProbeDisplay();
  ScriptAssembler a;
  a.op(87).D(3, 0, 1).V(1).op(87).D(3, 0, 2).V(1).op(87).D(3, 0, 3).V(0).op(87).D(3, 0, 4).V(0);
  scriptVars[1] = scriptVars[2] = scriptVars[3] = scriptVars[4] = -7;
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);  // switched
  EXPECT_EQ(scriptVars[2], 0);  // already switched
  EXPECT_EQ(scriptVars[3], 1);  // back
  EXPECT_EQ(scriptVars[4], 0);  // nothing to restore
  EXPECT_FALSE(h.backend().display.fullScreen);

  // Switching unavailable: 0, and the display is left alone.
  GameFlags->SetOn(gf::DisplayLocked);
  const int changes = h.backend().display.changes;
  ScriptAssembler b;
  b.op(87).D(3, 0, 1).V(1);
  EXPECT_EQ(runOps(b), erEnded);
  EXPECT_EQ(scriptVars[1], 0);
  EXPECT_EQ(h.backend().display.changes, changes);
}

TEST_F(VarsTest, FullScreenWaitsForTheButtonsToBeReleased) {
  ProbeDisplay();
  const uint64_t t0 = now();
  h.backend().mouseDownAt(t0, MouseButton::Right, 5, 5);
  h.backend().mouseUpAt(t0 + 300, MouseButton::Right, 5, 5);
  ScriptAssembler a;
  a.op(87).D(3, 0, 1).V(1).op(87).D(3, 0, 1).V(0);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_GE(now() - t0, 300u);
  EXPECT_EQ(scriptVars[1], 1);
}

}  // namespace
}  // namespace kiro::scripttest
