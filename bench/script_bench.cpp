// The script engine's opcode loop: the pump before every opcode and the dispatch of a cheap one
// (the no-op), with the headless pump and with the real backend's. One run is a script of
// 100,000 no-ops and an end; the figure is opcodes per second (items_per_second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/ScriptAssembler.h"

namespace {

constexpr int64_t kOps = 100000;
constexpr uint16_t kOpNop = 5, kOpEnd = 2;

// The script run in `app`: the headless one or the real window's.
void RunOps(benchmark::State& state, kiro::Application& app) {
  kiro::testkit::TempDir dir("script-bench");
  kiro::testkit::ScriptAssembler a;
  for (int64_t i = 0; i < kOps; ++i) a.op(kOpNop);
  a.op(kOpEnd).V(0);
  kiro::testkit::NafWriter w;
  w.add("EvBench", "EVT", a.finish());
  w.write(dir.file("S.NAF"));
  kiro::TNAF archive(dir.file("S.NAF"));

  std::vector<int32_t> scriptVars(kiro::kScriptVarCount), storyVars(kiro::kStoryVarCount);
  std::vector<std::string> strings(kiro::kStringVarCount);
  auto back = kiro::TBitmapX::CreateSize(640, 480, 0);
  auto winBack = kiro::TBitmapX::CreateSize(640, 136, 0);
  auto winMask = kiro::TBitmapX::CreateSize(640, 136, 0);
  kiro::TDoEventInfo info;
  info.ScriptVars = scriptVars.data();
  info.StoryVars = storyVars.data();
  info.StringVars = strings.data();
  info.ScenarioArchive = &archive;
  info.BackBuffer = back.get();
  info.WinBack = winBack.get();
  info.WinMask = winMask.get();
  info.Form = &app;
  kiro::TDoEvent ev(&info);

  for (auto _ : state) {
    const uint64_t pumps = app.pumpCount();
    if (ev.RunEvent("EvBench", false, 0, 0, 0) != kiro::erEnded) state.SkipWithError("the script did not end");
    if (app.pumpCount() - pumps < static_cast<uint64_t>(kOps)) state.SkipWithError("an opcode went unpumped");
  }
  state.SetItemsProcessed(state.iterations() * (kOps + 1));
}

void ScriptOpLoop(benchmark::State& state) {
  kiro::testkit::HeadlessApp h;
  RunOps(state, h.app());
}
BENCHMARK(ScriptOpLoop)->Unit(benchmark::kMillisecond);

// The same with the real backend's pump, its window open (a virtual display will do).
void ScriptOpLoopSdl(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display");
    return;
  }
  kiro::Application app(std::make_unique<kiro::SdlBackend>());
  delete kiro::GameFlags;
  kiro::GameFlags = new kiro::TFlag(kiro::kGameFlagCount);
  kiro::ResetTimers();
  app.openWindow("bench");
  app.markDirty();
  app.waitMessages(app.millis() + 200);
  RunOps(state, app);
  delete kiro::GameFlags;
  kiro::GameFlags = nullptr;
}
BENCHMARK(ScriptOpLoopSdl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
