// The worst frame (bench/frames.h) of the line and band reveals (combs, blinds, meets, random
// bands, curtain, interlace) over a whole 640x480 picture, with waits of 0, on the back buffer
// and on the window canvas, at line sizes 1, 8 and 64. Each run reveals every style of a
// family at each size and reports its worst frame; bench/run reports the worst run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/frames.h"
#include "bench/screens.h"
#include "core/CommonEx.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/HeadlessApp.h"

namespace {

using kiro::TBitmapX;
using kiro::bench::PatternScreen;

constexpr int32_t kParams[] = {1, 8, 64};

// The back buffer's window: nothing to copy here, only the call.
struct NoPaint : kiro::Control {
  void Repaint() override {}
};

struct Bench {
  kiro::testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> back = PatternScreen(0), picture = PatternScreen(1), screen = PatternScreen(2);
  NoPaint control;

  double family(std::initializer_list<uint8_t> styles) {
    kiro::bench::WorstFrame worst;
    for (uint8_t style : styles)
      for (int32_t p : kParams) {
        kiro::RandomSeed(static_cast<uint64_t>(style) * 100 + static_cast<uint64_t>(p));
        worst.merge(kiro::bench::MeasureFrames(
            app, [&] { kiro::RevealRoutineFor(style)(*back, 0, 0, *picture, p, 0, &control); }));
        app.app().canvas().draw(0, 0, screen->View());
        worst.merge(kiro::bench::MeasureFrames(
            app, [&] { kiro::CanvasRevealRoutineFor(style)(app.app().canvas(), 0, 0, *picture, p, 0, &control); }));
      }
    return worst.cpu;
  }
};

void Family(benchmark::State& state, std::initializer_list<uint8_t> styles) {
  Bench b;
  for (auto _ : state) state.SetIterationTime(b.family(styles));
}

void RevealCombsWorstFrame640x480(benchmark::State& s) { Family(s, {5, 29}); }
void RevealBlendedCombsWorstFrame640x480(benchmark::State& s) { Family(s, {30, 31}); }
void RevealBlindsWorstFrame640x480(benchmark::State& s) { Family(s, {11, 12, 13, 15, 14}); }
void RevealMeetsWorstFrame640x480(benchmark::State& s) { Family(s, {16, 17}); }
void RevealRandomBandsWorstFrame640x480(benchmark::State& s) { Family(s, {18, 19}); }
void RevealCurtainWorstFrame640x480(benchmark::State& s) { Family(s, {25}); }
void RevealInterlaceWorstFrame640x480(benchmark::State& s) { Family(s, {20, 21}); }

BENCHMARK(RevealCombsWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealBlendedCombsWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealBlindsWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealMeetsWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealRandomBandsWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealCurtainWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);
BENCHMARK(RevealInterlaceWorstFrame640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ComputeStatistics("max", kiro::bench::Max);

}  // namespace

BENCHMARK_MAIN();
