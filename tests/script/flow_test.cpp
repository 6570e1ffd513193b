// Flow control: conditions and the pending jump, dispatch on a number and on ranges, calls with
// and without locals, the counting loop, the loop timer, the ends and the click wait, and the
// jumps of each of them out of the script.
#include "platform/Keys.h"
#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

enum : uint16_t {
  kOpSetTitle = 0,
  kOpClearResume = 1,
  kOpAllowSave = 4,
  kOpJump = 10,
  kOpGosub = 11,
  kOpCall = 12,
  kOpReturn = 13,
  kOpIfCompare = 14,
  kOpIfAll = 15,
  kOpIfAny = 16,
  kOpIfNone = 17,
  kOpSwitch = 22,
  kOpJumpPending = 24,
  kOpJumpClear = 25,
  kOpStartLoopTimer = 26,
  kOpJumpWhileTimer = 27,
  kOpForStart = 28,
  kOpForNext = 29,
  kOpSelectRange = 30,
  kOpWaitForClick = 33,
};

// ScriptVars[i] := v.
void Mark(ScriptAssembler& a, int32_t i, int32_t v) { a.op(kOpLet).D(3, 0, i).V(v); }

class FlowTest : public ScriptTest {
 protected:
  // Probe 0 counts its runs and writes down what the engine holds at the first.
  struct Seen {
    int hits = 0;
    int32_t pending = -7;
    std::array<int32_t, kRegCount> regs{};
    int32_t top = -1, lost = -1;
  };
  void watch() {
    probe(0, [this](TDoEvent& e) {
      if (++seen.hits > 1) return kGoOn;
      seen.pending = e.PendingTarget;
      seen.regs = e.Regs;
      seen.top = e.CallStack->Top();
      seen.lost = e.LostFrames;
      return kGoOn;
    });
  }
  Seen seen;
};

// ---------------------------------------------------------------------------------------------
// Conditions

struct ConditionCase {
  const char* name;
  uint16_t op;
  std::vector<int32_t> values;  // compare: a, op, b; lists: the values (n = size - 1)
  bool holds;
};

class ConditionTest : public FlowTest, public ::testing::WithParamInterface<ConditionCase> {};

// A condition that holds goes on and leaves PendingTarget at its target; one that fails jumps
// there and clears it.
TEST_P(ConditionTest, GoesOnWhenItHoldsAndJumpsWhenNot) {
  const ConditionCase& c = GetParam();
  watch();
  ScriptAssembler a;
  a.op(c.op);
  if (c.op == kOpIfCompare || c.op == 23) {
    a.V(c.values[0]).B(static_cast<uint8_t>(c.values[1])).V(c.values[2]);
  } else {
    a.B(static_cast<uint8_t>(c.values.size() - 1));
    for (int32_t v : c.values) a.V(v);
  }
  a.T("else");
  Mark(a, 1, 1);
  a.op(kProbeOps[0]).op(kOpEnd).V(0);
  a.label("else");
  Mark(a, 1, 2);
  a.op(kProbeOps[0]).op(kOpEnd).V(0);

  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], c.holds ? 1 : 2);
  EXPECT_EQ(seen.pending, c.holds ? a.at("else") : 0);
  if (c.op == kOpIfCompare || c.op == 23) {
    EXPECT_EQ(seen.regs[3], c.values[0]);
    EXPECT_EQ(seen.regs[4], c.values[2]);
  } else {
    for (size_t k = 0; k < c.values.size() && 3 + k < kRegCount; ++k) EXPECT_EQ(seen.regs[3 + k], c.values[k]) << k;
  }
}

std::vector<int32_t> ListWithZeroAt(size_t size, size_t zeroAt) {
  std::vector<int32_t> v(size, 1);
  if (zeroAt < size) v[zeroAt] = 0;
  return v;
}

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Table, ConditionTest,
    ::testing::Values(
        ConditionCase{"LessHolds", kOpIfCompare, {3, 1, 5}, true},
        ConditionCase{"LessFails", kOpIfCompare, {5, 1, 3}, false},
        ConditionCase{"LessIsSigned", kOpIfCompare, {-1, 1, 0}, true},
        ConditionCase{"EqualHolds", kOpIfCompare, {4, 0, 4}, true},
        ConditionCase{"EqualFails", kOpIfCompare, {4, 0, 5}, false},
        ConditionCase{"GreaterHolds", kOpIfCompare, {5, 2, 3}, true},
        ConditionCase{"GreaterFailsOnEqual", kOpIfCompare, {3, 2, 3}, false},
        ConditionCase{"UnequalHolds", kOpIfCompare, {3, 3, 4}, true},
        ConditionCase{"UnequalFails", kOpIfCompare, {3, 3, 3}, false},
        ConditionCase{"OtherOpHolds", kOpIfCompare, {1, 4, 2}, true},
        ConditionCase{"Op255Holds", kOpIfCompare, {9, 255, 2}, true},
        ConditionCase{"SecondCompareNumber", 23, {5, 1, 3}, false},
        ConditionCase{"AllOfOneValue", kOpIfAll, {5}, true},
        ConditionCase{"AllOfOneZero", kOpIfAll, {0}, false},
        ConditionCase{"AllOfThree", kOpIfAll, {1, 2, 3}, true},
        ConditionCase{"AllWithAZero", kOpIfAll, {1, 0, 3}, false},
        ConditionCase{"SecondAllNumber", 18, {1, 0, 3}, false},
        ConditionCase{"AnyOfThree", kOpIfAny, {0, 0, 7}, true},
        ConditionCase{"AnyOfZeros", kOpIfAny, {0, 0, 0}, false},
        ConditionCase{"NoneOfZeros", kOpIfNone, {0, 0, 0}, true},
        ConditionCase{"NoneWithASeven", kOpIfNone, {0, 7, 0}, false},
        ConditionCase{"SecondNoneNumber", 19, {0, 0, 0}, true},
        // Longer lists than the scratch registers hold: every value counts.
        ConditionCase{"AllOf256WithTheLastZero", kOpIfAll, ListWithZeroAt(256, 255), false},
        ConditionCase{"AllOf256", kOpIfAll, ListWithZeroAt(256, 256), true},
        ConditionCase{"NoneOf40WithTheLastSet", kOpIfNone, [] {
                        std::vector<int32_t> v(40, 0);
                        v.back() = 1;
                        return v;
                      }(), false}),
    [](const ::testing::TestParamInfo<ConditionCase>& i) { return std::string(i.param.name); });

TEST_F(FlowTest, ValuesAreReadThroughTheirVariables) {
  scriptVars[7] = 3;
  storyVars[2] = 7;
  ScriptAssembler a;
  a.op(kOpIfCompare).V(3, 2, 2).B(0).V(3).T("else");  // ScriptVars[StoryVars[2]] = 3
  Mark(a, 1, 1);
  a.op(kOpEnd).V(0).label("else");
  Mark(a, 1, 2);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
}

TEST_F(FlowTest, PendingJumpGoesWhereTheHeldConditionWouldHaveGoneAndJumpClearForgetsIt) {
  watch();
  ScriptAssembler a;
  a.op(kOpIfCompare).V(1).B(0).V(1).T("else");  // holds: pending = else
  Mark(a, 1, 1);
  a.op(kOpJumpPending);
  Mark(a, 1, 99);  // skipped
  a.label("else");
  a.op(kProbeOps[0]);  // pending still set
  Mark(a, 2, 1);
  a.op(kOpJumpClear).T("after");
  Mark(a, 2, 99);  // skipped
  a.label("after");
  a.op(kOpJumpPending);  // nothing pending: goes on
  Mark(a, 3, 1);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
  EXPECT_EQ(scriptVars[2], 1);
  EXPECT_EQ(scriptVars[3], 1);
  EXPECT_EQ(seen.pending, a.at("else"));
}

TEST_F(FlowTest, ANewRunHasNothingPending) {
  ScriptAssembler first;
  first.op(kOpIfCompare).V(1).B(0).V(1).T("x").label("x").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(first, "EvA"), erEnded);
  ScriptAssembler second;
  second.op(kOpJumpPending);
  Mark(second, 1, 1);
  second.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(second, "EvB"), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
}

// ---------------------------------------------------------------------------------------------
// Dispatch on a number and on ranges

struct SwitchCase {
  int32_t v;
  int32_t branch;  // -1: goes on
};

class SwitchTest : public FlowTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, JumpsToTheOffsetOfTheNumberOrGoesOn) {
  watch();
  ScriptAssembler a;
  a.op(kOpSwitch).V(GetParam().v).B(3).T("b0").T("b1").T("b2");
  Mark(a, 1, -1);
  a.op(kOpEnd).V(0);
  for (int k = 0; k < 3; ++k) {
    a.label("b" + std::to_string(k));
    Mark(a, 1, k);
    a.op(kProbeOps[0]).op(kOpEnd).V(0);
  }
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], GetParam().branch);
  if (GetParam().branch >= 0) {
    EXPECT_EQ(seen.regs[3], a.at("b0"));
    EXPECT_EQ(seen.regs[5], a.at("b2"));
  }
}

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << "value " << c.v << ", branch " << c.branch; }
INSTANTIATE_TEST_SUITE_P(Table, SwitchTest,
                         ::testing::Values(SwitchCase{0, 0}, SwitchCase{1, 1}, SwitchCase{2, 2}, SwitchCase{3, -1},
                                           SwitchCase{-1, -1}, SwitchCase{INT32_MIN, -1}),
                         [](const ::testing::TestParamInfo<SwitchCase>& i) {
                           const int64_t v = i.param.v;
                           return "Value" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

TEST_F(FlowTest, SwitchWithoutOffsetsGoesOnAndOneBeyondTheRegistersStillJumps) {
  ScriptAssembler a;
  a.op(kOpSwitch).V(0).B(0);
  Mark(a, 1, 1);
  // Offset 37 of 40 lies past the last scratch register.
  a.op(kOpSwitch).V(37).B(40);
  for (int k = 0; k < 40; ++k) a.T(k == 37 ? "there" : "wrong");
  a.label("wrong");
  Mark(a, 2, -1);
  a.op(kOpEnd).V(0).label("there");
  Mark(a, 2, 37);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
  EXPECT_EQ(scriptVars[2], 37);
  EXPECT_EQ(engine().Regs[34], a.at("wrong"));  // offset 31, the last that fits
}

struct RangeCase {
  int32_t v;
  int32_t branch;  // -1: goes on
};

class SelectRangeTest : public FlowTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SelectRangeTest, JumpsToTheFirstThresholdAtOrAboveTheValue) {
  watch();
  ScriptAssembler a;
  a.op(kOpSelectRange).V(GetParam().v).B(3).V(10).V(20).V(30).T("r0").T("r1").T("r2");
  Mark(a, 1, -1);
  a.op(kProbeOps[0]).op(kOpEnd).V(0);
  for (int k = 0; k < 3; ++k) {
    a.label("r" + std::to_string(k));
    Mark(a, 1, k);
    a.op(kProbeOps[0]).op(kOpEnd).V(0);
  }
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], GetParam().branch);
  EXPECT_EQ(seen.regs[3], 10);
  EXPECT_EQ(seen.regs[5], 30);
  EXPECT_EQ(seen.regs[19], a.at("r0"));
  EXPECT_EQ(seen.regs[21], a.at("r2"));
}

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "value " << c.v << ", branch " << c.branch; }
INSTANTIATE_TEST_SUITE_P(Table, SelectRangeTest,
                         ::testing::Values(RangeCase{15, 1}, RangeCase{31, -1}, RangeCase{10, 0}, RangeCase{-5, 0},
                                           RangeCase{30, 2}, RangeCase{21, 2}),
                         [](const ::testing::TestParamInfo<RangeCase>& i) {
                           const int64_t v = i.param.v;
                           return "Value" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

TEST_F(FlowTest, SelectRangeOverMoreThresholdsThanRegistersTakesThemAll) {
  ScriptAssembler a;
  a.op(kOpSelectRange).V(100).B(40);
  for (int k = 0; k < 40; ++k) a.V(k == 39 ? 100 : k);
  for (int k = 0; k < 40; ++k) a.T(k == 39 ? "last" : "wrong");
  a.label("wrong");
  Mark(a, 1, -1);
  a.op(kOpEnd).V(0).label("last");
  Mark(a, 1, 39);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 39);
}

// ---------------------------------------------------------------------------------------------
// Calls

TEST_F(FlowTest, GosubReturnsAfterItsOperandAndClearsTheResumePoint) {
  watch();
  ScriptAssembler a;
  a.op(kOpGosub).T("sub");
  Mark(a, 2, 1);
  a.op(kProbeOps[0]).op(kOpEnd).V(0);
  a.label("sub");
  Mark(a, 1, 1);
  a.op(kOpReturn);
  info.ResumePoint = 5;
  int32_t rp = 0;
  probe(1, [&](TDoEvent&) {
    rp = info.ResumePoint;
    return kGoOn;
  });
  ScriptAssembler b;  // the same with a look at the resume point inside the subroutine
  b.op(kOpGosub).T("sub").op(kOpEnd).V(0).label("sub").op(kProbeOps[1]).op(kOpReturn);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
  EXPECT_EQ(scriptVars[2], 1);
  EXPECT_EQ(seen.top, 0);
  EXPECT_EQ(runScript(b, "EvB"), erEnded);
  EXPECT_EQ(rp, -1);
}

// opCall sets the callee's locals from its values, a gosub inside leaves them, and the return
// restores the caller's three.
TEST_F(FlowTest, CallGivesTheCalleeItsLocalsAndReturnRestoresTheCallers) {
  std::vector<std::array<int32_t, 5>> regs;  // locals 0..2 and scratch 3, 4 at each probe
  probe(0, [&](TDoEvent& e) {
    regs.push_back({e.Regs[0], e.Regs[1], e.Regs[2], e.Regs[3], e.Regs[4]});
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kOpLet).D(5, 0, 0).V(7).op(kOpLet).D(5, 0, 1).V(8).op(kOpLet).D(5, 0, 2).V(9);
  a.op(kOpCall).T("two").B(2).V(1).V(2);
  a.op(kProbeOps[0]);  // 3: back in the caller
  a.op(kOpCall).T("five").B(5).V(11).V(12).V(13).V(14).V(15);
  a.op(kProbeOps[0]);  // 5: back again
  a.op(kOpEnd).V(0);
  a.label("two").op(kProbeOps[0]);  // 0
  a.op(kOpGosub).T("inner").op(kProbeOps[0]).op(kOpReturn);  // 2: after the gosub's return
  a.label("inner").op(kOpLet).D(5, 0, 2).V(-3).op(kProbeOps[0]).op(kOpReturn);  // 1
  a.label("five").op(kProbeOps[0]).op(kOpReturn);  // 4
  EXPECT_EQ(runScript(a), erEnded);
  ASSERT_EQ(regs.size(), 6u);
  auto locals = [&](size_t i) { return std::array<int32_t, 3>{regs[i][0], regs[i][1], regs[i][2]}; };
  using L = std::array<int32_t, 3>;
  EXPECT_EQ(locals(0), (L{1, 2, 9}));
  EXPECT_EQ(locals(1), (L{1, 2, -3}));
  EXPECT_EQ(locals(2), (L{1, 2, -3}));  // a gosub's return leaves the locals
  EXPECT_EQ(locals(3), (L{7, 8, 9}));
  EXPECT_EQ(regs[4], (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
  EXPECT_EQ(locals(5), (L{7, 8, 9}));
}

TEST_F(FlowTest, CallValuesAreReadInOrderIntoTheLocalsAndPastTheRegisters) {
  // The second value reads local 0, which the first has just set; 40 values read past register
  // 34 and the return still lands after them.
  ScriptAssembler a;
  a.op(kOpCall).T("f").B(40).V(5).V(5, 0, 0);
  for (int k = 2; k < 40; ++k) a.V(100 + k);
  Mark(a, 1, 1);
  a.op(kOpEnd).V(0);
  a.label("f").op(kOpLet).D(3, 0, 2).V(5, 0, 1).op(kOpReturn);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
  EXPECT_EQ(scriptVars[2], 5);
  EXPECT_EQ(engine().Regs[34], 134);
}

TEST_F(FlowTest, AReturnWithNothingToReturnToEndsWithCodeTwo) {
  ScriptAssembler a;
  a.op(kOpReturn);
  Mark(a, 1, 1);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erBadScript);
  EXPECT_EQ(scriptVars[1], 0);
}

// The call stack holds 128 entries. Calls that no longer fit still go to their target (a script
// that never comes back runs on), but no return is made through a frame that was not kept.
struct DepthCase {
  const char* name;
  uint16_t op;
  int32_t calls;
  int32_t top, lost;
  int hits;  // probe hits: one, then one per return that is made, and then code 2 on the empty stack
};

class CallDepthTest : public FlowTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(CallDepthTest, FramesThatDoNotFitAreNeverReturnedThrough) {
  const DepthCase& c = GetParam();
  watch();
  ScriptAssembler a;
  a.op(kOpForStart).D(3, 0, 10).V(1).V(c.calls);
  a.label("loop");
  if (c.op == kOpGosub)
    a.op(kOpGosub).T("next");
  else
    a.op(kOpCall).T("next").B(0);
  a.label("next").op(kOpForNext).T("loop");
  a.op(kProbeOps[0]).op(kOpReturn);
  EXPECT_EQ(runScript(a), erBadScript);
  EXPECT_EQ(seen.hits, c.hits);
  EXPECT_EQ(seen.top, c.top);
  EXPECT_EQ(seen.lost, c.lost);
  // A later run starts with a whole stack.
  ScriptAssembler b;
  b.op(kOpGosub).T("s");
  Mark(b, 1, 1);
  b.op(kOpEnd).V(0).label("s").op(kOpReturn);
  EXPECT_EQ(runScript(b, "EvB"), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
}

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Table, CallDepthTest,
    ::testing::Values(DepthCase{"GosubsThatFit", kOpGosub, 128, 128, 0, 129},
                      DepthCase{"GosubsPastTheTop", kOpGosub, 200, 128, 72, 1},
                      DepthCase{"CallsThatFit", kOpCall, 25, 125, 0, 26},
                      // The 26th frame would need 5 of the 3 entries left: none of it is pushed.
                      DepthCase{"ACallThatWouldFitInPart", kOpCall, 26, 125, 1, 1}),
    [](const ::testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

TEST_F(FlowTest, ScriptThatCallsPastTheTopWithoutReturningRunsOn) {
  ScriptAssembler a;
  a.op(kOpForStart).D(3, 0, 10).V(1).V(300).label("loop").op(kOpGosub).T("next");
  a.label("next").op(kOpForNext).T("loop").op(kOpEnd).V(5);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[4095], 5);
  EXPECT_EQ(scriptVars[10], 301);
}

// ---------------------------------------------------------------------------------------------
// The counting loop

TEST_F(FlowTest, ForLoopRunsItsBodyFromStartToLimitAndLeavesTheVariablePastIt) {
  watch();
  ScriptAssembler a;
  a.op(kOpForStart).D(3, 0, 10).V(1).V(3).label("body").op(kProbeOps[0]).op(kOpForNext).T("body").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(seen.hits, 3);
  EXPECT_EQ(scriptVars[10], 4);
}

struct ForCase {
  const char* name;
  int32_t start, limit;
  int hits;
  int32_t after;
};

class ForTest : public FlowTest, public ::testing::WithParamInterface<ForCase> {};

// The loop tests at its end, so its body runs at least once; the variable wraps as 32 bits.
TEST_P(ForTest, Runs) {
  watch();
  storyVars[7] = 20;
  ScriptAssembler a;
  a.op(kOpForStart).D(3, 2, 7).V(GetParam().start).V(GetParam().limit);  // ScriptVars[StoryVars[7]]
  a.label("body").op(kProbeOps[0]).op(kOpForNext).T("body").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(seen.hits, GetParam().hits);
  EXPECT_EQ(scriptVars[20], GetParam().after);
}

void PrintTo(const ForCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, ForTest,
                         ::testing::Values(ForCase{"StartAboveLimit", 5, 2, 1, 6},
                                           ForCase{"Negative", -2, 0, 3, 1},
                                           ForCase{"WrapsOnce", INT32_MAX, INT32_MIN, 2, INT32_MIN + 1}),
                         [](const ::testing::TestParamInfo<ForCase>& i) { return std::string(i.param.name); });

TEST_F(FlowTest, ForNextWithoutForStartAndOverALiteralDoesNotLoop) {
  watch();
  ScriptAssembler a;
  a.label("top").op(kProbeOps[0]).op(kOpForNext).T("top");  // the literal 0 against INT32_MIN
  // A literal is never written and reads 5 at each test: above the limit 4, the body runs once.
  a.op(kOpForStart).D(0, 0, 5).V(1).V(4).label("lit").op(kProbeOps[0]).op(kOpForNext).T("lit");
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(seen.hits, 2);
}

TEST_F(FlowTest, ASecondForStartReplacesTheFirst) {
  watch();
  ScriptAssembler a;
  a.op(kOpForStart).D(3, 0, 10).V(1).V(100);
  a.op(kOpForStart).D(3, 0, 11).V(1).V(2).label("body").op(kProbeOps[0]).op(kOpForNext).T("body").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(seen.hits, 2);
  EXPECT_EQ(scriptVars[10], 1);
  EXPECT_EQ(scriptVars[11], 3);
}

// ---------------------------------------------------------------------------------------------
// The loop timer

TEST_F(FlowTest, LoopTimerKeepsJumpingUntilItRunsOut) {
  int32_t slot = -2;
  probe(0, [&](TDoEvent& e) {
    slot = e.LoopTimer;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kOpStartLoopTimer).V(1000).op(kOpStartLoopTimer).V(250).op(kProbeOps[0]);
  a.label("spin").op(kOpJumpWhileTimer).T("spin").op(kOpEnd).V(0);
  const uint64_t t0 = now();
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_GE(now() - t0, 250u);
  EXPECT_LT(now() - t0, 1000u);  // the first timer was replaced
  ASSERT_GE(slot, 0);
  int active = 0;
  for (const TTimerSlot& s : TimerSlots) active += s.Active;
  EXPECT_EQ(active, 0);
  EXPECT_EQ(info.ResumePoint, -1);
}

// A loop timer that has run out has given its slot back: whoever takes the slot next (the
// script's own wait timer here, another part of the game at the end of the run) keeps it.
TEST_F(FlowTest, ALoopTimerThatRanOutCancelsNobodyElsesTimer) {
  constexpr uint16_t kOpStartWaitTimer = 83, kOpAwaitTimer = 84;
  uint64_t waitFrom = 0, waitTo = 0;
  int32_t outside = -1;
  probe(0, [&](TDoEvent&) {
    waitFrom = now();
    return kGoOn;
  });
  probe(1, [&](TDoEvent&) {
    waitTo = now();
    outside = StartTimer(5000);  // someone else's timer, held past the end of the run
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kOpStartLoopTimer).V(50).label("spin").op(kOpJumpWhileTimer).T("spin");
  a.op(kOpStartWaitTimer).V(1000).op(kProbeOps[0]);
  a.op(kOpStartLoopTimer).V(10).label("spin2").op(kOpJumpWhileTimer).T("spin2");
  a.op(kOpAwaitTimer).op(kProbeOps[1]);
  a.op(kOpStartLoopTimer).V(10).label("spin3").op(kOpJumpWhileTimer).T("spin3");
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_GE(waitTo - waitFrom, 1000u);
  EXPECT_LT(waitTo - waitFrom, 1100u);
  ASSERT_GE(outside, 0);
  EXPECT_TRUE(TimerRunning(outside));
  CancelTimer(outside);
}

TEST_F(FlowTest, JumpWhileTimerWithoutATimerGoesOn) {
  ScriptAssembler a;
  a.label("spin").op(kOpJumpWhileTimer).T("spin");
  Mark(a, 1, 1);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
}

// ---------------------------------------------------------------------------------------------
// The scene record, the ends and the click wait

TEST_F(FlowTest, TitleResumePointAndSavePermission) {
  std::vector<int32_t> rp, save;
  probe(0, [&](TDoEvent& e) {
    rp.push_back(info.ResumePoint);
    save.push_back(e.SaveAllowed);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpAllowSave).V(5).op(kProbeOps[0]).op(kOpAllowSave).V(0).op(kProbeOps[0]);
  a.op(kOpClearResume).op(kProbeOps[0]);
  a.op(kOpAllowSave).V(-1).op(kOpSetTitle).S("\x83\x4C\x83\x8D").op(kProbeOps[0]).op(kOpEnd).V(0);  // "キロ"
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(rp, (std::vector<int32_t>{0, 0, 0, -1, -1}));
  EXPECT_EQ(save, (std::vector<int32_t>{0, -1, 0, 0, -1}));
  EXPECT_EQ(h.backend().title(), "キロ");
}

TEST_F(FlowTest, SetTitleClearsTheResumePoint) {
  ScriptAssembler a;
  a.op(kOpSetTitle).S("T").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(info.ResumePoint, -1);
}

struct EndCase {
  const char* name;
  uint16_t op;
  uint8_t code;
  bool waitsForKeys;
};

class EndTest : public FlowTest, public ::testing::WithParamInterface<EndCase> {};

// Both ends wait for the left button to come up; the end to the title also for the keys.
TEST_P(EndTest, StoresItsValueAndWaitsForRelease) {
  h.backend().keyDownAt(0, vk::Left);
  h.backend().keyUpAt(400, vk::Left);
  h.backend().mouseDownAt(0, MouseButton::Left, 5, 5);
  h.backend().mouseUpAt(200, MouseButton::Left, 5, 5);
  ScriptAssembler a;
  a.op(GetParam().op).V(3, 0, 9);
  scriptVars[9] = 7;
  EXPECT_EQ(runScript(a), GetParam().code);
  EXPECT_EQ(scriptVars[4095], 7);
  EXPECT_GE(now(), 200u);
  if (GetParam().waitsForKeys)
    EXPECT_GE(now(), 400u);
  else
    EXPECT_LT(now(), 400u);
}

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, EndTest,
                         ::testing::Values(EndCase{"End", kOpEnd, erEnded, false},
                                           EndCase{"EndToTitle", kOpEndToTitle, erToTitle, true}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(FlowTest, ChainClearsTheResumePoint) {
  int32_t rp = 0;
  probe(0, [&](TDoEvent&) {
    rp = info.ResumePoint;
    return kGoOn;
  });
  ScriptAssembler a, b;
  a.op(kOpChain).S("EvNext");
  b.op(kProbeOps[0]).op(kOpEnd).V(0);
  aux.add("EvNext", "EVT", b.finish());
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(rp, -1);
}

// The click wait first lets go of a held button and key, then waits for a click or a key; the
// right button does not end it.
TEST_F(FlowTest, WaitForClickWaitsForReleaseThenADecisionNotTheRightButton) {
  h.backend().mouseDownAt(0, MouseButton::Left, 5, 5);
  h.backend().mouseUpAt(100, MouseButton::Left, 5, 5);
  h.backend().clickAt(200, MouseButton::Right, 5, 5);
  h.backend().clickAt(500, MouseButton::Left, 5, 5);
  uint64_t at = 0;
  probe(0, [&](TDoEvent&) {
    at = now();
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kOpWaitForClick).op(kProbeOps[0]).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_GE(at, 500u);
  EXPECT_LT(at, 600u);
}

TEST_F(FlowTest, WaitForClickEndsOnAKey) {
  h.backend().keyPressAt(300, vk::Return);
  uint64_t at = 0;
  probe(0, [&](TDoEvent&) {
    at = now();
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kOpWaitForClick).op(kProbeOps[0]).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_GE(at, 300u);
  EXPECT_LT(at, 400u);
}

// ---------------------------------------------------------------------------------------------
// Jumps out of the script end it with code 2

struct OutCase {
  const char* name;
  std::function<void(ScriptAssembler&, int32_t)> code;  // gets the bad target
};

class JumpOutTest : public FlowTest, public ::testing::WithParamInterface<OutCase> {};

TEST_P(JumpOutTest, EndsWithCodeTwo) {
  for (const int32_t bad : {-1, 1 << 20, INT32_MIN}) {
    scriptVars[1] = 0;
    ScriptAssembler a;
    GetParam().code(a, bad);
    Mark(a, 1, 1);
    a.op(kOpEnd).V(0);
    EXPECT_EQ(runScript(a), erBadScript) << bad;
    EXPECT_EQ(scriptVars[1], 0) << bad;
  }
}

void PrintTo(const OutCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Table, JumpOutTest,
    ::testing::Values(
        OutCase{"Jump", [](ScriptAssembler& a, int32_t t) { a.op(kOpJump).T(t); }},
        OutCase{"Gosub", [](ScriptAssembler& a, int32_t t) { a.op(kOpGosub).T(t); }},
        OutCase{"Call", [](ScriptAssembler& a, int32_t t) { a.op(kOpCall).T(t).B(1).V(1); }},
        OutCase{"FailedCompare", [](ScriptAssembler& a, int32_t t) { a.op(kOpIfCompare).V(1).B(0).V(2).T(t); }},
        OutCase{"FailedAll", [](ScriptAssembler& a, int32_t t) { a.op(kOpIfAll).B(0).V(0).T(t); }},
        OutCase{"PendingFromAHeldCondition",
                [](ScriptAssembler& a, int32_t t) { a.op(kOpIfAny).B(0).V(1).T(t).op(kOpJumpPending); }},
        OutCase{"Switch", [](ScriptAssembler& a, int32_t t) { a.op(kOpSwitch).V(1).B(2).I(40).I(t); }},
        OutCase{"SelectRange", [](ScriptAssembler& a, int32_t t) { a.op(kOpSelectRange).V(1).B(1).V(5).I(t); }},
        OutCase{"JumpClear", [](ScriptAssembler& a, int32_t t) { a.op(kOpJumpClear).T(t); }},
        OutCase{"ForNext",
                [](ScriptAssembler& a, int32_t t) { a.op(kOpForStart).D(3, 0, 9).V(0).V(5).op(kOpForNext).T(t); }},
        OutCase{"JumpWhileTimer",
                [](ScriptAssembler& a, int32_t t) { a.op(kOpStartLoopTimer).V(1000).op(kOpJumpWhileTimer).T(t); }}),
    [](const ::testing::TestParamInfo<OutCase>& i) { return std::string(i.param.name); });

// Conditions that hold and a bad target not taken go on: a target is checked when it is used.
TEST_F(FlowTest, ATargetNotTakenIsNotChecked) {
  ScriptAssembler a;
  a.op(kOpIfCompare).V(1).B(0).V(1).T(-5).op(kOpSwitch).V(7).B(1).I(-5).op(kOpJumpWhileTimer).T(-5);
  a.op(kOpSelectRange).V(9).B(1).V(5).I(-5);
  Mark(a, 1, 1);
  a.op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[1], 1);
}

}  // namespace
}  // namespace kiro::scripttest
