// The dispatch table: each group fills only its own numbers, and a number without a handler
// ends the script with code 2.
#include <set>

#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

std::set<int> Join(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}

struct Group {
  const char* name;
  void (*reg)(TOpTable&);
  std::set<int> numbers;
};

TEST(OpTable, GroupsFillOnlyTheirOwn) {
  const Group groups[] = {
      {"flow", RegisterFlowOps, Join({Range(0, 5), Range(9, 19), Range(22, 30), {33}})},
      {"vars", RegisterVarOps, Join({Range(34, 65), Range(72, 78), Range(80, 87)})},
      {"picture", RegisterPictureOps, Join({Range(88, 100), Range(104, 135), Range(145, 147)})},
      {"message", RegisterMessageOps, Range(148, 164)},
      {"choice", RegisterChoiceOps, {166, 168, 169}},
      {"host", RegisterHostOps, Join({Range(6, 8), {79}, Range(170, 178)})},
  };
  std::set<int> all;
  for (const Group& g : groups) {
    TOpTable t{};
    g.reg(t);
    for (int n = 0; n < kOpcodeCount; ++n)
      if (t[n]) {
        EXPECT_TRUE(g.numbers.count(n)) << g.name << " fills " << n;
      }
    for (int n : g.numbers) EXPECT_TRUE(all.insert(n).second) << n << " is in two groups";
  }
  // What no group owns stays empty in the table the loop uses (the tests lend some of these
  // numbers to probes, none is lent here).
  const TOpTable& table = OpTable();
  for (int n = 0; n < kOpcodeCount; ++n)
    if (!all.count(n)) {
      EXPECT_EQ(table[n], nullptr) << n;
    }
}

class UnassignedTest : public ScriptTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnassignedTest, EndsTheScriptWithCodeTwo) {
  scriptVars[1] = 5;
  ScriptAssembler a;
  a.op(static_cast<uint16_t>(GetParam())).op(kOpLet).D(3, 0, 1).V(7).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erBadScript);
  EXPECT_EQ(scriptVars[1], 5);
}

INSTANTIATE_TEST_SUITE_P(Numbers, UnassignedTest,
                         ::testing::Values(20, 21, 31, 32, 66, 67, 68, 69, 70, 71, 101, 102, 103, 136, 140, 144, 165,
                                           167, 179, 180, 0x7FFF, 0xFFFF),
                         [](const ::testing::TestParamInfo<int>& i) { return "Opcode" + std::to_string(i.param); });

}  // namespace
}  // namespace kiro::scripttest
