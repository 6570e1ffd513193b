// The real backend at rest: processor time while the game sits in a click wait, and how late
// a 16 ms timer wait ends. Prints "name value" lines for bench/run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kiro;
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  Application app(std::make_unique<SdlBackend>());
  GameFlags = new TFlag(kGameFlagCount);
  app.openWindow("bench");
  app.markDirty();
  app.processMessages();

  // Single empty pumps: most return at once, every third rests until the next millisecond.
  std::vector<double> pumps;
  for (int i = 0; i < 3000; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    app.processMessages();
    pumps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  double mean = 0;
  for (double p : pumps) mean += p;
  mean /= static_cast<double>(pumps.size());
  std::sort(pumps.begin(), pumps.end());
  std::printf("empty_pump_sdl_median_us %.3f\n", pumps[pumps.size() / 2]);
  std::printf("empty_pump_sdl_mean_us %.3f\n", mean);

  // 16 ms waits started at a random point of the millisecond, as after drawing work: how
  // far past 16 ms they end.
  std::vector<double> late;
  unsigned seed = 12345;
  for (int i = 0; i < 100; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::this_thread::sleep_for(std::chrono::microseconds(seed % 1000));
    auto t0 = std::chrono::steady_clock::now();
    WaitTimer(StartTimer(16), true);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    late.push_back(ms - 16.0);
  }
  std::sort(late.begin(), late.end());
  std::printf("wait16_overshoot_ms %.3f\n", late[late.size() / 2]);

  // Sitting in a click wait.
  double c0 = cpuSeconds();
  auto w0 = std::chrono::steady_clock::now();
  WaitOrClick(static_cast<int32_t>(seconds * 1000));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  std::printf("waitorclick_cpu_percent %.2f\n", 100.0 * (cpuSeconds() - c0) / wall);
  delete GameFlags;
  return 0;
}
