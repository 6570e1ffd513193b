// The pooled memory manager against glibc malloc and free in the same run: get and free pairs
// of small blocks, and a mixed workload with blocks living for a while. A second thread is
// alive throughout, as in the game once the music refill runs: both allocators then pay for
// being safe across threads.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/PzMM.h"

namespace {

struct PzCalls {
  static void* Get(size_t n) { return kiro::PzGetMem(n); }
  static void Free(void* p) { kiro::PzFreeMem(p); }
};

struct SystemCalls {
  static void* Get(size_t n) { return std::malloc(n); }
  static void Free(void* p) { std::free(p); }
};

// 1000 pairs of sizes 8 to 120 per iteration, with one block of each size living meanwhile, as
// in a running program (a pool whose last block goes gives its chunk back at once).
template <class Calls>
void SmallPairs(benchmark::State& state) {
  void* live[8];
  for (size_t i = 0; i < 8; ++i) live[i] = Calls::Get(8 + i * 16);
  for (auto _ : state) {
    for (size_t i = 0; i < 1000; ++i) {
      void* p = Calls::Get(8 + (i % 8) * 16);
      benchmark::DoNotOptimize(p);
      Calls::Free(p);
    }
  }
  for (void* p : live) Calls::Free(p);
  state.SetItemsProcessed(state.iterations() * 1000);
}

// 4096 live slots; each step frees one and takes a new block of 16 to 4096 bytes (now and then
// up to 64 KB), the way strings, lists and pictures come and go.
template <class Calls>
void Mixed(benchmark::State& state) {
  std::vector<void*> slots(4096, nullptr);
  std::vector<size_t> sizes(1 << 16);
  uint32_t seed = 7;
  for (size_t& n : sizes) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 8;
    n = (r % 64 == 0) ? 16 + r % 65536 : (r % 4 == 0 ? 16 + r % 4096 : 16 + r % 256);
  }
  size_t k = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i, ++k) {
      void*& slot = slots[(k * 2654435761u) % slots.size()];
      Calls::Free(slot);
      slot = Calls::Get(sizes[k % sizes.size()]);
      benchmark::DoNotOptimize(slot);
    }
  }
  for (void* p : slots) Calls::Free(p);
  state.SetItemsProcessed(state.iterations() * 1000);
}

void PzMMSmallPairs(benchmark::State& s) { SmallPairs<PzCalls>(s); }
void MallocSmallPairs(benchmark::State& s) { SmallPairs<SystemCalls>(s); }
void PzMMMixed(benchmark::State& s) { Mixed<PzCalls>(s); }
void MallocMixed(benchmark::State& s) { Mixed<SystemCalls>(s); }

BENCHMARK(MallocSmallPairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(PzMMSmallPairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(PzMMMixed)->Unit(benchmark::kMicrosecond);

// The music refill thread's stand-in: it waits for the end of the run.
class SecondThread {
 public:
  SecondThread()
      : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
        }) {}
  ~SecondThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  SecondThread music;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
