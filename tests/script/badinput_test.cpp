// Scripts come from disk: whatever their bytes say, the engine reads nothing outside the
// script, jumps nowhere outside it and allocates no size it has not checked. Each breach ends
// the script with code 2 (under ASan a stray read would show as well).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

constexpr uint16_t kProbeJump = kProbeOps[1];

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t drop) {
  b.resize(b.size() - drop);
  return b;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> b;
  for (int v : list) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// The header of a script whose FirstOffset field says `first`, `size` bytes in all.
std::vector<uint8_t> HeaderOnly(int32_t first, size_t size) {
  std::vector<uint8_t> b(size, 0);
  for (int i = 0; i < 4 && 8 + i < static_cast<int>(size); ++i) b[8 + i] = static_cast<uint8_t>(first >> (8 * i));
  return b;
}

struct BadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> script;
  bool runsCode = true;  // false: refused before the first opcode
  // Where the line on stderr says the script ended, and at which opcode (-1: none was read).
  int32_t at = 34;
  int32_t opcode = -1;
};

class BadScriptTest : public ScriptTest, public ::testing::WithParamInterface<BadCase> {
 protected:
  BadScriptTest() {
    // Any opcode the engine got to before the fault would show here.
    probe(0, [this](TDoEvent&) {
      ++probed;
      return kGoOn;
    });
    // A jump to the target operand that follows.
    probe(1, [](TDoEvent& e) {
      JumpTo(e, e.ReadT());
      return kGoOn;
    });
  }
  int probed = 0;
};

// The game shows nothing; one line on stderr names the script, the offset and the opcode.
TEST_P(BadScriptTest, EndsWithCodeTwoAndStoresNothing) {
  const BadCase& c = GetParam();
  scriptVars[1] = 5;
  aux.add("EvBad", "EVT", c.script());
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("EvBad"), erBadScript);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(scriptVars[1], 5);
  EXPECT_EQ(probed, c.runsCode ? 1 : 0);
  EXPECT_EQ(engine().Buffer, nullptr);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("kirobanto: script \"EvBad\" ended at offset " + std::to_string(c.at) + " ", 0), 0u) << said;
  const std::string opcode = c.opcode < 0 ? ", no opcode: " : ", opcode " + std::to_string(c.opcode) + ": ";
  EXPECT_NE(said.find(opcode), std::string::npos) << said;
  EXPECT_EQ(h.backend().messages().size(), 0u);
}

ScriptAssembler Probed() {
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  return a;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Rulings, BadScriptTest,
    ::testing::Values(
        // The header and the start.
        BadCase{"Empty", [] { return std::vector<uint8_t>{}; }, false, 0},
        BadCase{"ShorterThanTheHeader", [] { return HeaderOnly(16, 16); }, false, 0},
        BadCase{"StartsAtItsEnd", [] { return HeaderOnly(17, 17); }, false, 17},
        BadCase{"StartsPastItsEnd", [] { return Probed().claimFirstOffset(1 << 30).finish(); }, false, 1 << 30},
        BadCase{"StartsBeforeItsBeginning", [] { return Probed().claimFirstOffset(-1).finish(); }, false, -1},
        BadCase{"StartsFarBeforeItsBeginning", [] { return Probed().claimFirstOffset(INT32_MIN).finish(); }, false,
                INT32_MIN},
        // Opcodes and operands that run past the end.
        BadCase{"RunsOffTheEnd", [] { return Probed().op(kOpNop).finish(); }, true, 36},
        BadCase{"HalfAnOpcode", [] { return Probed().raw(Bytes({2})).finish(); }},
        BadCase{"ValueCut", [] { return Cut(Probed().op(kOpLet).D(3, 0, 1).V(7).finish(), 1); }, true, 34, kOpLet},
        BadCase{"DestinationCut", [] { return Probed().op(kOpLet).raw(Bytes({3, 0, 1, 0})).finish(); }, true, 34,
                kOpLet},
        BadCase{"EndValueCut", [] { return Cut(Probed().op(kOpEnd).V(7).finish(), 3); }, true, 34, kOpEnd},
        BadCase{"StringLengthCut", [] { return Probed().op(kOpChain).raw(Bytes({3})).finish(); }, true, 34, kOpChain},
        BadCase{"StringPastTheEnd", [] { return Probed().op(kOpChain).raw(Bytes({100, 0, 'E', 'v'})).finish(); },
                true, 34, kOpChain},
        BadCase{"StringTerminatorMissing", [] { return Cut(Probed().op(kOpChain).S("EvB").finish(), 1); }, true, 34,
                kOpChain},
        BadCase{"LongestStringPastTheEnd", [] { return Probed().op(kOpChain).raw(Bytes({0xFF, 0xFF, 'E'})).finish(); },
                true, 34, kOpChain},
        BadCase{"StringVariableCut", [] { return Cut(Probed().op(kOpChain).SVar(0, 1).finish(), 2); }, true, 34,
                kOpChain},
        // Jumps.
        BadCase{"JumpBeforeTheStart", [] { return Probed().op(kProbeJump).T(-1).finish(); }, true, 34, kProbeJump},
        BadCase{"JumpToTheEnd",
                [] {
                  ScriptAssembler a = Probed();
                  a.op(kProbeJump).T("end").label("end");
                  return a.finish();
                },
                true, 34, kProbeJump},
        BadCase{"JumpFarAway", [] { return Probed().op(kProbeJump).T(INT32_MAX).finish(); }, true, 34, kProbeJump},
        BadCase{"JumpTargetCut", [] { return Cut(Probed().op(kProbeJump).T(0).finish(), 1); }, true, 34, kProbeJump},
        // Instructions the engine has not got, and a return with no call to go back to.
        BadCase{"UnassignedOpcode", [] { return Probed().op(101).op(kOpEnd).V(1).finish(); }, true, 34, 101},
        BadCase{"OpcodePastTheTable", [] { return Probed().op(500).op(kOpEnd).V(1).finish(); }, true, 34, 500},
        BadCase{"ReturnWithoutACall", [] { return Probed().op(13).op(kOpEnd).V(1).finish(); }, true, 34, 13}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(ScriptTest, AJumpInsideTheScriptGoesOn) {
  probe(1, [](TDoEvent& e) {
    JumpTo(e, e.ReadT());
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[1]).T("there").op(kOpEnd).V(1).label("there").op(kOpEnd).V(2);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[4095], 2);
}

TEST_F(ScriptTest, AScriptMayStartInsideItsHeader) {
  // FirstOffset 12: the Scrambled field holds a no-op, the key byte begins the value of opEnd.
  std::vector<uint8_t> s = HeaderOnly(12, 22);
  s[12] = kOpNop;
  s[14] = kOpEnd;
  s[18] = 3;  // opEnd's value: literal 3
  aux.add("EvOdd", "EVT", s);
  EXPECT_EQ(run("EvOdd"), erEnded);
  EXPECT_EQ(scriptVars[4095], 3);
}

struct ResumeCase {
  const char* name;
  int32_t offset;
};

class BadResumeTest : public ScriptTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(BadResumeTest, AResumeOffsetOutsideTheScriptEndsAtOnceWithoutRebuildingTheScene) {
  info.BGMNumber = 4;
  info.WindowVisible = -1;
  back->Clear(0xFFFFFF);
  ScriptAssembler a;
  a.op(kOpEnd).V(1);
  const std::vector<uint8_t> s = a.finish();
  aux.add("EvSave", "EVT", s);
  const int32_t offset = GetParam().offset == 1 ? static_cast<int32_t>(s.size()) : GetParam().offset;
  EXPECT_EQ(run("EvSave", offset), erBadScript);
  EXPECT_TRUE(window.of(UM_PLAY_BGM).empty());
  EXPECT_EQ(backAt(10, 10), 0xFFFFFFu);
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
}

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Rulings, BadResumeTest,
                         ::testing::Values(ResumeCase{"Negative", -1}, ResumeCase{"AtTheEnd", 1},
                                           ResumeCase{"FarAway", 1 << 30}, ResumeCase{"Lowest", INT32_MIN}),
                         [](const ::testing::TestParamInfo<ResumeCase>& i) { return std::string(i.param.name); });

TEST_F(ScriptTest, AChainedScriptTooShortForItsHeaderEndsTheRunAndReleasesTheScene) {
  probe(0, [this](TDoEvent&) {
    info.StandNames[0] = "Stand";
    info.StandList = {0};
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpChain).S("EvShort");
  aux.add("EvA", "EVT", a.finish());
  aux.add("EvShort", "EVT", HeaderOnly(8, 12));
  EXPECT_EQ(run("EvA"), erBadScript);
  EXPECT_TRUE(info.StandNames[0].empty());
  EXPECT_TRUE(info.StandList.empty());
  EXPECT_TRUE(info.EventName.empty());
}

// A loose file far larger than any script is refused by its size, before anything is read or
// allocated; a sparse file costs no disk.
struct SizeCase {
  const char* name;
  int64_t size;
};

class OversizeTest : public ScriptTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OversizeTest, IsRefusedBeforeAllocation) {
  const std::string path = dir.write("EvHuge", ScriptAssembler().op(kOpEnd).V(1).finish());
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, GetParam().size), 0);
  ::close(fd);
  testkit::CurrentDirGuard cd(dir.path());
  EXPECT_EQ(run("EvHuge"), erBadScript);
  EXPECT_EQ(engine().Buffer, nullptr);
}

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Rulings, OversizeTest,
                         ::testing::Values(SizeCase{"JustPastTheLimit", kMaxScriptSize + 1},
                                           SizeCase{"PastAnInt32", int64_t{3} << 30}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST_F(ScriptTest, AScriptAtTheSizeLimitRuns) {
  std::vector<uint8_t> s = ScriptAssembler().op(kOpEnd).V(6).finish();
  s.resize(static_cast<size_t>(kMaxScriptSize));
  dir.write("EvBig", s);
  testkit::CurrentDirGuard cd(dir.path());
  EXPECT_EQ(run("EvBig"), erEnded);
  EXPECT_EQ(scriptVars[4095], 6);
}

}  // namespace
}  // namespace kiro::scripttest
