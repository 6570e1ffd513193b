// The fuzz target's seeds: each one runs to the code it was made for, and the corpus on disk is
// what the assembler makes now (KIRO_WRITE_SEEDS=1 rewrites it).
#include <cstdlib>

#include "script_fixture.h"
#include "script_seeds.h"

namespace kiro::scripttest {
namespace {

const std::string kCorpus = std::string(KIRO_TEST_SRC_DIR) + "/tests/fuzz/corpus/script/";

class SeedTest : public ScriptTest {};

TEST_F(SeedTest, EverySeedRunsToItsCodeAndIsInTheCorpus) {
  const bool rewrite = std::getenv("KIRO_WRITE_SEEDS") != nullptr;
  testkit::CurrentDirGuard cd(dir.path());
  for (const scriptfuzz::Seed& s : scriptfuzz::Seeds()) {
    const std::vector<uint8_t> bytes = scriptfuzz::SeedBytes(s);
    const scriptfuzz::Options o = scriptfuzz::ParseOptions(bytes.data(), bytes.size());
    dir.write("FUZZ", s.script);
    info.WindowVisible = o.windowVisible ? -1 : 0;
    for (int32_t k = 0; k < o.stands; ++k) {
      info.StandList.push_back(k);
      info.StandNames[k] = "S" + std::to_string(k);
    }
    EXPECT_EQ(run("FUZZ", o.resume, o.saveScreen, o.mode), s.code) << s.name;
    if (rewrite) {
      ASSERT_TRUE(testkit::WriteFileBytes(kCorpus + s.name, bytes)) << s.name;
    }
    EXPECT_EQ(testkit::ReadFileBytes(kCorpus + s.name), bytes)
        << s.name << ": the corpus is behind the seeds; run with KIRO_WRITE_SEEDS=1";
  }
}

}  // namespace
}  // namespace kiro::scripttest
