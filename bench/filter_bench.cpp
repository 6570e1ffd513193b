// The rectangle filters over a whole 640x480 back buffer, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "presentation/ZQGraphicBM.h"

namespace {

using kiro::TBitmapX;
using kiro::TRect;

// Times the bitmap filters one call at a time on a 640x480 picture, next to a memcpy of the same
// number of bytes. Each filter benchmark hands Run a small lambda that fixes the filter's
// arguments; Run builds the picture untimed and then calls the lambda once per iteration.
constexpr int kW = 640, kH = 480;
constexpr TRect kScreen{0, 0, kW, kH};

// A screen of varied pixels, with some key pixels among them.
std::unique_ptr<TBitmapX> Screen() {
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b->GetRow(y);
    // The sum wraps at 256, so row 1, byte 100 gets 700 + 13 + 1 = 714, stored as 202. The i / 97
    // term grows from 0 to 19 along a row and keeps the pattern from repeating exactly every 256
    // bytes.
    for (int i = 0; i < 3 * kW; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13 + i / 97);
  }
  return b;
}

void FilterMemcpy640x480(benchmark::State& state) {
  const size_t bytes = size_t{3} * kW * kH;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FilterMemcpy640x480)->Unit(benchmark::kMillisecond);

template <class F>
void Run(benchmark::State& state, F f) {
  // Made once and not restored between iterations, so each call starts from whatever the previous
  // call left in the bitmap.
  auto b = Screen();
  for (auto _ : state) {
    f(*b);
    benchmark::ClobberMemory();
  }
}

void FilterBrightness640x480(benchmark::State& state) {
  Run(state, [](TBitmapX& b) { b.Brightness(kScreen, 75, false); });
}
BENCHMARK(FilterBrightness640x480)->Unit(benchmark::kMillisecond);

void FilterBrightnessKeyed640x480(benchmark::State& state) {
  // Differs from the run above only in the last argument, so the two times can be compared
  // directly.
  Run(state, [](TBitmapX& b) { b.Brightness(kScreen, 75, true); });
}
BENCHMARK(FilterBrightnessKeyed640x480)->Unit(benchmark::kMillisecond);

void FilterTintRect640x480(benchmark::State& state) {
  Run(state, [](TBitmapX& b) { b.TintRect(kScreen, 0x00FFFF, 64, false); });
}
BENCHMARK(FilterTintRect640x480)->Unit(benchmark::kMillisecond);

void FilterMultiplyRect640x480(benchmark::State& state) {
  Run(state, [](TBitmapX& b) { b.MultiplyRect(kScreen, 0xFCF894, false); });
}
BENCHMARK(FilterMultiplyRect640x480)->Unit(benchmark::kMillisecond);

void FilterAddNoise640x480(benchmark::State& state) {
  // Reseeded on each entry, before the timed loop, so repeated runs start from the same generator
  // state.
  kiro::RandomSeed(1);
  Run(state, [](TBitmapX& b) { b.AddNoise(kScreen, 32, 0, nullptr); });
}
BENCHMARK(FilterAddNoise640x480)->Unit(benchmark::kMillisecond);

void FilterBlur5_640x480(benchmark::State& state) {
  Run(state, [](TBitmapX& b) { b.Blur5(kScreen); });
}
BENCHMARK(FilterBlur5_640x480)->Unit(benchmark::kMillisecond);

void FilterMosaic2_640x480(benchmark::State& state) {
  Run(state, [](TBitmapX& b) { b.Mosaic(kScreen, 1, 2); });
}
BENCHMARK(FilterMosaic2_640x480)->Unit(benchmark::kMillisecond);

void FilterMosaic2Random640x480(benchmark::State& state) {
  kiro::RandomSeed(1);
  // Same block argument as the previous benchmark; only the middle argument changes, from 1 to 2.
  Run(state, [](TBitmapX& b) { b.Mosaic(kScreen, 2, 2); });
}
BENCHMARK(FilterMosaic2Random640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
