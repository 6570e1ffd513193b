// Operands: value and destination resolution over the variable spaces, string operands in
// both forms, the scramble, and the lists of values read into registers.
#include <map>

#include "core/Cp932.h"
#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

// Checks how the script engine turns operands into values, destinations and strings, by seeding
// the variable spaces with recognisable numbers and comparing what comes back. The constructor
// does the seeding before each test, so a test may overwrite an element without affecting the next
// one. The value and store suites call the engine directly on table-driven cases. The string and
// register-list tests instead assemble a small script and read its operands from inside a probe
// opcode, which also shows where reading stopped. The last test needs no engine and covers only
// the assembler's labels.
class OperandTest : public ScriptTest {
 protected:
  OperandTest() {
    // Each element shows its own index, so 1010 read back means script variable 10 and 302 means
    // register 2.
    for (int32_t i = 0; i < kScriptVarCount; ++i) scriptVars[i] = 1000 + i;
    for (int32_t i = 0; i < kStoryVarCount; ++i) storyVars[i] = 2000 + i;
    // These two break the pattern so they can serve as indexes: 9000 lies past the end of the 4096
    // script variables, while 10 is a valid index into them.
    scriptVars[5] = 9000;
    storyVars[7] = 10;
    info.SysValues[12] = 33;
    info.SysValues[15] = 36;
    // Tests call engine() again and expect the registers and array set here, so it has to keep
    // returning the same object.
    TDoEvent& e = engine();
    e.Regs = {};
    for (int32_t i = 0; i < kRegCount; ++i) e.Regs[i] = 300 + i;
    e.IntArray = {400, 401, 402};
  }

  // Every integer the operands can reach, by space and index.
  std::map<std::string, int32_t> snapshot() {
    // StoreCase::written has to use these key spellings, such as "Script10" or "Sys12".
    std::map<std::string, int32_t> s;
    for (int32_t i = 0; i < kScriptVarCount; ++i) s["Script" + std::to_string(i)] = scriptVars[i];
    for (int32_t i = 0; i < kStoryVarCount; ++i) s["Story" + std::to_string(i)] = storyVars[i];
    for (int32_t i = 0; i < kSysValueCount; ++i) s["Sys" + std::to_string(i)] = info.SysValues[i];
    // Registers beyond the three locals are included too, so a stray store into Reg3 would show up
    // as a change.
    for (int32_t i = 0; i < kRegCount; ++i) s["Reg" + std::to_string(i)] = ev->Regs[i];
    for (size_t i = 0; i < ev->IntArray.size(); ++i) s["Array" + std::to_string(i)] = ev->IntArray[i];
    return s;
  }
};

// ---------------------------------------------------------------------------------------------
// Values

struct ValueCase {
  // Becomes part of the test name, so it must be unique in its table and hold only letters, digits
  // or underscores.
  const char* name;
  // Outer kind, inner kind, inner value. The inner pair is resolved to a number first, then the
  // outer kind takes that number as a literal or as an index into its space.
  TOperand v;
  int32_t expected;
};

class ValueTest : public OperandTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTest, ReadsByTheOuterKindAtTheInnerResolution) {
  EXPECT_EQ(engine().ValueOf(GetParam().v), GetParam().expected);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; without it a failure would dump the raw bytes of the case.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
// {3, 2, 7} reads story variable 7, which holds 10, and then script variable 10, giving 1010. {3,
// 3, 5} gets 9000 from script variable 5, which is no valid index, so the result is 0, yet the
// same inner pair under outer kind 0 returns 9000 itself. A failed inner lookup resolves to -1:
// visible as a literal, but read as 0 through a space. Local 3 gives 0 although register 3 holds
// 303.
INSTANTIATE_TEST_SUITE_P(
    Operands, ValueTest,
    ::testing::Values(ValueCase{"Literal", {0, 0, 5}, 5}, ValueCase{"LiteralNegative", {0, 0, -7}, -7},
                      ValueCase{"ScriptVar", {3, 0, 10}, 1010},
                      ValueCase{"ScriptVarByStoryVar", {3, 2, 7}, 1010},
                      ValueCase{"InnerValueOutsideTheOuterSpace", {3, 3, 5}, 0},
                      ValueCase{"ResolvedInnerAsLiteral", {0, 3, 5}, 9000},
                      ValueCase{"InvalidInnerAsLiteralIsMinusOne", {0, 3, 5000}, -1},
                      ValueCase{"InvalidInnerReadsAsZero", {3, 3, 5000}, 0},
                      ValueCase{"LastScriptVar", {3, 0, 4095}, 1000 + 4095},
                      ValueCase{"ScriptVarPastTheEnd", {3, 0, 4096}, 0},
                      ValueCase{"ScriptVarNegative", {3, 0, -1}, 0},
                      ValueCase{"StoryVar", {2, 0, 1023}, 2000 + 1023},
                      ValueCase{"StoryVarPastTheEnd", {2, 0, 1024}, 0},
                      ValueCase{"SysValueNeverWritten", {4, 0, 5}, 0}, ValueCase{"SysValue12", {4, 0, 12}, 33},
                      ValueCase{"SysValuePastTheEnd", {4, 0, 16}, 0}, ValueCase{"Local2", {5, 0, 2}, 302},
                      ValueCase{"ScratchIsNoLocal", {5, 0, 3}, 0}, ValueCase{"ArrayElement", {6, 0, 2}, 402},
                      ValueCase{"ArrayPastTheEnd", {6, 0, 3}, 0}, ValueCase{"KindOne", {1, 0, 0}, 0},
                      ValueCase{"UnknownKind", {7, 0, 0}, 0}, ValueCase{"KindOneInside", {3, 1, 0}, 0},
                      ValueCase{"LocalIndexesArray", {6, 5, 0}, 0}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Destinations

struct StoreCase {
  const char* name;
  TOperand d;
  // Offset added to the resolved index before the range check.
  int32_t k;
  const char* written;  // the one element that changes, or "" for none
};

class StoreTest : public OperandTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTest, WritesOneValidElementOrNothing) {
  const StoreCase& c = GetParam();
  const auto before = snapshot();
  // -55 differs from the seeded values, so a store that lands anywhere in the snapshot is seen as
  // a change.
  engine().Store(c.d, -55, c.k);
  const auto after = snapshot();
  std::vector<std::string> changed;
  for (const auto& [name, v] : after)
    if (before.at(name) != v) changed.push_back(name);
  if (*c.written) {
    // Stops here on a mismatch, so the lookup below only runs with a key known to exist.
    ASSERT_EQ(changed, std::vector<std::string>{c.written});
    EXPECT_EQ(after.at(c.written), -55);
  } else {
    // The streamed message is evaluated only on failure, when the list has a first element.
    EXPECT_TRUE(changed.empty()) << changed.front();
  }
}

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
// The offset can move an index into or out of range. An invalid inner value resolves to -1, so
// offset 1 lands on element 0, and system value 11, itself read-only, reaches the writable 12.
// Local 2 plus 1 is refused even though register 3 exists. INT32_MAX plus 1 must be rejected
// without wrapping round to some usable index.
INSTANTIATE_TEST_SUITE_P(
    Operands, StoreTest,
    ::testing::Values(StoreCase{"ScriptVar", {3, 0, 10}, 0, "Script10"},
                      StoreCase{"ScriptVarByStoryVar", {3, 2, 7}, 0, "Script10"},
                      StoreCase{"InnerValueOutsideTheSpace", {3, 3, 5}, 0, ""},
                      StoreCase{"InvalidInner", {3, 3, 5000}, 0, ""},
                      StoreCase{"InvalidInnerWithOffsetOneIsElementZero", {3, 3, 5000}, 1, "Script0"},
                      StoreCase{"Offset", {3, 0, 100}, 2, "Script102"},
                      StoreCase{"OffsetPastTheEnd", {3, 0, 4095}, 1, ""},
                      StoreCase{"OffsetPastTheLargestIndex", {3, 0, INT32_MAX}, 1, ""},
                      StoreCase{"StoryVar", {2, 0, 1023}, 0, "Story1023"},
                      StoreCase{"SysValueReadOnly", {4, 0, 3}, 0, ""},
                      StoreCase{"SysValue11ReadOnly", {4, 0, 11}, 0, ""},
                      StoreCase{"SysValue15", {4, 0, 15}, 0, "Sys15"},
                      StoreCase{"SysValueByOffset", {4, 0, 11}, 1, "Sys12"},
                      StoreCase{"Local", {5, 0, 2}, 0, "Reg2"},
                      StoreCase{"NoLocalPastTwo", {5, 0, 2}, 1, ""},
                      StoreCase{"Array", {6, 0, 1}, 0, "Array1"},
                      StoreCase{"ArrayPastTheEnd", {6, 0, 2}, 1, ""},
                      StoreCase{"Literal", {0, 0, 5}, 0, ""}, StoreCase{"KindOne", {1, 0, 5}, 0, ""},
                      StoreCase{"UnknownKind", {200, 0, 5}, 0, ""}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.name); });

TEST_F(OperandTest, WithoutVariableBlocksNothingIsReadOrWritten) {
  info.ScriptVars = nullptr;
  info.StoryVars = nullptr;
  info.StringVars = nullptr;
  TDoEvent& e = engine();
  EXPECT_EQ(e.ValueOf({3, 0, 1}), 0);
  EXPECT_EQ(e.Resolve(2, 1), -1);
  EXPECT_EQ(e.Target({3, 0, 1}), nullptr);
  EXPECT_EQ(e.Target({2, 0, 1}), nullptr);
  // The write has to be dropped quietly; index 1 would be valid if the table were there, yet the
  // read below yields the out-of-range text.
  e.SetString(1, "x");
  EXPECT_EQ(e.StringAt(1), ToCp932("Str[オフセット]は範囲外です。"));
}

// ---------------------------------------------------------------------------------------------
// Strings, through a probe that reads one S operand and where the next opcode starts

struct StringCase {
  const char* name;
  // The second field switches the scramble on when it is not zero, and the third is its key.
  ScriptAssembler::Header header;
  std::function<void(ScriptAssembler&)> operand;
  std::string expected;
  // Includes the two-byte length and the terminator, so "Ev101" takes 2 + 5 + 1 = 8.
  int32_t size;  // bytes of the operand
};

class StringTest : public OperandTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringTest, ReadsTheTextAndNothingMore) {
  const StringCase& c = GetParam();
  stringVars[0] = "zero";
  stringVars[511] = "last";
  stringVars[42] = "by a variable";
  // Replaces the seeded 1000 so that an operand indexed by script variable 0 reaches string 42.
  scriptVars[0] = 42;
  std::string got;
  // Stays -1 if the probe never runs, which no case expects.
  int32_t size = -1;
  probe(0, [&](TDoEvent& e) {
    const int32_t start = static_cast<int32_t>(e.PC - e.Buffer);
    got = e.ReadS();
    size = static_cast<int32_t>(e.PC - e.Buffer) - start;
    return kGoOn;
  });
  ScriptAssembler a(c.header);
  a.op(kProbeOps[0]);
  c.operand(a);
  // The end opcode leaves its value in script variable 4095, seeded with 5095, so 77 there proves
  // that it was reached and decoded.
  a.op(kOpEnd).V(77);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[4095], 77);  // the next opcode was found right after the operand
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(size, c.size);
}

const JpText kOutOfRange("Str[オフセット]は範囲外です。");
const JpText kJapanese("戦闘開始");

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }
// The stored length counts the terminator, so length 4 yields "abc" whatever the fourth byte is.
// Cases built with S() pass through the assembler's own scramble and would still pass if both
// sides shared a mistake; the raw() cases pin the stored bytes. With key 0x5A, 0x9B reads as 0x3E
// and 0x9C as 0x39, each XORed with 0xA5, the key's complement. Adjacent literals are split where
// a hex escape would otherwise swallow the following letters.
INSTANTIATE_TEST_SUITE_P(
    Operands, StringTest,
    ::testing::Values(
        StringCase{"Plain", {}, [](ScriptAssembler& a) { a.S("Ev101"); }, "Ev101", 8},
        StringCase{"LengthOneIsEmpty", {}, [](ScriptAssembler& a) { a.S(""); }, "", 3},
        StringCase{"TerminatorIsNotRead", {},
                   [](ScriptAssembler& a) { a.raw(std::string("\x04\x00" "abc\x7F", 6)); }, "abc", 6},
        StringCase{"ZeroBytesInsideAreKept", {}, [](ScriptAssembler& a) { a.S(std::string("a\0b", 3)); },
                   std::string("a\0b", 3), 6},
        StringCase{"ShiftJis", {}, [](ScriptAssembler& a) { a.S(kJapanese.str()); }, kJapanese.str(), 11},
        StringCase{"VariableOutOfRange", {}, [](ScriptAssembler& a) { a.SVar(0, 600); }, kOutOfRange.str(), 7},
        StringCase{"VariableNegative", {}, [](ScriptAssembler& a) { a.SVar(0, -1); }, kOutOfRange.str(), 7},
        StringCase{"VariableFirst", {}, [](ScriptAssembler& a) { a.SVar(0, 0); }, "zero", 7},
        StringCase{"VariableLast", {}, [](ScriptAssembler& a) { a.SVar(0, 511); }, "last", 7},
        StringCase{"VariableByScriptVar", {}, [](ScriptAssembler& a) { a.SVar(3, 0); }, "by a variable", 7},
        StringCase{"VariableByInvalidIndex", {}, [](ScriptAssembler& a) { a.SVar(3, 4096); }, kOutOfRange.str(),
                   7},
        StringCase{"Scrambled", {32, 1, 0x5A}, [](ScriptAssembler& a) { a.S(kJapanese.str()); }, kJapanese.str(),
                   11},
        StringCase{"ScrambledWithAnyNonZeroFlag", {32, -8, 0x00}, [](ScriptAssembler& a) { a.S("EV117"); },
                   "EV117", 8},
        StringCase{"ScrambledBytesAsStored", {32, 1, 0x5A},
                   [](ScriptAssembler& a) { a.raw(std::string("\x03\x00\x9B\x9C\xA5", 5)); },
                   std::string("\x3E\x39", 2), 5},
        StringCase{"NotScrambledWhateverTheKey", {32, 0, 0x5A},
                   [](ScriptAssembler& a) { a.raw(std::string("\x03\x00" "Ab\xA5", 5)); }, "Ab", 5},
        StringCase{"VariablesAreNeverUnscrambled", {32, 1, 0x5A}, [](ScriptAssembler& a) { a.SVar(0, 0); },
                   "zero", 7}),
    [](const ::testing::TestParamInfo<StringCase>& i) { return std::string(i.param.name); });

TEST_F(OperandTest, StringWritesStayInsideTheTable) {
  TDoEvent& e = engine();
  for (int32_t i : {-1, 512, 600, INT32_MIN}) e.SetString(i, "x");
  for (const std::string& s : stringVars) EXPECT_TRUE(s.empty());
  // The last valid index must still work, otherwise a SetString that ignored everything would pass
  // the loop above.
  e.SetString(511, "last");
  EXPECT_EQ(stringVars[511], "last");
  EXPECT_EQ(e.StringAt(512), kOutOfRange.str());
}

// ---------------------------------------------------------------------------------------------
// Lists of values into registers

TEST_F(OperandTest, ValuesPastTheLastRegisterAreReadAndDropped) {
  std::array<int32_t, kRegCount> regs{};
  probe(0, [&](TDoEvent& e) {
    // Storing starts at register 3, so 32 values fit (100 to 131) and the last eight are dropped.
    // They still have to be read, or the next opcode would be looked for in the middle of the
    // operands.
    ReadIntoRegs(e, 40);  // 3 + 40 would pass register 34
    regs = e.Regs;
    return kGoOn;
  });
  probe(1, [&](TDoEvent& e) {
    ReadIntoRegs(e, 3, 0);  // the second value sees the first one stored already
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  for (int32_t i = 0; i < 40; ++i) a.V(100 + i);
  // Literal 8 goes into register 0, the second value copies register 0 into 1, and the third
  // copies 1 into 2. Reading the whole list before storing would lose the 8.
  a.op(kProbeOps[1]).V(8).V(5, 0, 0).V(5, 0, 1);
  a.op(kOpEnd).V(5, 0, 2);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(regs[3], 100);
  EXPECT_EQ(regs[34], 131);
  // The fixture put 302 here, so 0 also relies on the registers being cleared before the probe
  // runs.
  EXPECT_EQ(regs[2], 0);  // the locals are left alone
  EXPECT_EQ(scriptVars[4095], 8);
}

// ---------------------------------------------------------------------------------------------
// The assembler's labels

TEST(ScriptAssemblerTest, LabelsResolveForwardAndBackAndAnUndefinedOneIsAnError) {
  ScriptAssembler a;
  // With a 32-byte header and six bytes per opcode and target, "top" is 32 and "end" is 32 + 6 + 6
  // = 44. The targets start two bytes into each instruction, at 34 and 40, low byte first.
  a.label("top").op(10).T("end").op(10).T("top").label("end");
  const std::vector<uint8_t> s = a.finish();
  ASSERT_EQ(s.size(), 44u);
  EXPECT_EQ(s[34] | s[35] << 8, 44);
  EXPECT_EQ(s[40] | s[41] << 8, 32);
  EXPECT_EQ(a.at("end"), 44);
  ScriptAssembler b;
  b.op(10).T("nowhere");
  // An undefined label can only be detected in finish(), since a later label() call might still
  // supply it.
  EXPECT_THROW(b.finish(), std::logic_error);
  EXPECT_THROW(ScriptAssembler(ScriptAssembler::Header{16, 0, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace kiro::scripttest
