// The cost of one pump that finds nothing to do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

void EmptyPumpHeadless(benchmark::State& state) {
  kiro::Application app(std::make_unique<kiro::HeadlessBackend>());
  for (auto _ : state) app.processMessages();
}
BENCHMARK(EmptyPumpHeadless);


// For comparison: the physical floor of a call that does a little work.
void Memcpy1920(benchmark::State& state) {
  static char a[1920], b[1920];
  for (auto _ : state) {
    std::memcpy(a, b, sizeof a);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Memcpy1920);

}  // namespace

BENCHMARK_MAIN();
