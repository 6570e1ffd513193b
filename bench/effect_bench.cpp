// The per-frame work of the transitions over a whole 640x480 back buffer, against memcpy of
// the same bytes: the frame computed straight into the surface, as the transitions do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/screens.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx/kernels.h"

namespace {

using kiro::TBitmapX;
using kiro::bench::PatternScreen;

constexpr int kW = 640, kH = 480;

void EffectMemcpy640x480(benchmark::State& state) {
  const size_t bytes = size_t{3} * kW * kH;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EffectMemcpy640x480)->Unit(benchmark::kMillisecond);

// One frame as the transitions compute it: straight into the surface.
template <class Compute>
void Frame(benchmark::State& state, Compute compute) {
  auto surface = PatternScreen(0), src = PatternScreen(1), old = PatternScreen(2);
  int frame = 0;
  for (auto _ : state) {
    compute(*surface, *old, *src, frame++);
    benchmark::ClobberMemory();
  }
}

void EffectFadeFrame640x480(benchmark::State& state) {
  Frame(state, [](TBitmapX& surface, TBitmapX&, TBitmapX& src, int f) {
    kiro::fx::FadeBytes(surface.View(), src.ReadView(), kiro::FadeStepTable[30][f % 31]);
  });
}
BENCHMARK(EffectFadeFrame640x480)->Unit(benchmark::kMillisecond);

void EffectCrossFadeFrame640x480(benchmark::State& state) {
  Frame(state, [](TBitmapX& surface, TBitmapX& old, TBitmapX& src, int f) {
    kiro::fx::CrossFadeBytes(surface.View(), old.ReadView(), src.ReadView(), kiro::FadeStepTable[30][f % 31]);
  });
}
BENCHMARK(EffectCrossFadeFrame640x480)->Unit(benchmark::kMillisecond);

void EffectDitherFrame640x480(benchmark::State& state) {
  Frame(state, [](TBitmapX& surface, TBitmapX&, TBitmapX& src, int f) {
    const kiro::TDitherSchedule& s = kiro::DitherScheduleFor(9);
    kiro::fx::DitherCopy(surface.View(), src.ReadView(), s.Masks[f % s.Steps], 0);
  });
}
BENCHMARK(EffectDitherFrame640x480)->Unit(benchmark::kMillisecond);

// The fade-to-black wipe works in place on the surface from its copy.
void EffectWipeFadeFrame640x480(benchmark::State& state) {
  auto surface = PatternScreen(0), copy = PatternScreen(1);
  int f = 0;
  for (auto _ : state) {
    kiro::fx::FadeBytes(surface->View(), copy->ReadView(), kiro::FadeStepTable[30][f++ % 31]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(EffectWipeFadeFrame640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
