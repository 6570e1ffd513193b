// The worst frame of a transition, for the transition benchmarks.
//
// The transitions run on the headless backend with every wait at 0: each frame then ends in a
// wait that moves the virtual clock on by one millisecond, and a task at each virtual
// millisecond marks the end of a frame. The figure is the longest stretch between two marks,
// from the call's start (so the first frame, with whatever the call sets up, counts) to its end.
//
// It is taken on the processor time of the thread (CLOCK_THREAD_CPUTIME_ID): the engine's work
// in the frame, page faults and system calls included, but not the time the machine gives to
// other programs meanwhile (on a shared machine that would decide the figure). The wall time of
// the same stretch is kept beside it.
#pragma once
#include <time.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "testkit/HeadlessApp.h"

namespace kiro::bench {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct WorstFrame {
  double cpu = 0;   // seconds
  double wall = 0;  // seconds
  int frames = 0;
  void merge(const WorstFrame& o) {
    cpu = std::max(cpu, o.cpu);
    wall = std::max(wall, o.wall);
    frames += o.frames;
  }
};

// Runs `transition` and returns its worst frame. No transition here has more frames than
// kMaxFrames; should one have, its later frames count as one.
inline WorstFrame MeasureFrames(testkit::HeadlessApp& app, const std::function<void()>& transition) {
  constexpr uint64_t kMaxFrames = 4096;
  struct Mark {
    double cpu, wall;
  };
  std::vector<Mark> marks;
  marks.reserve(kMaxFrames + 2);
  auto live = std::make_shared<bool>(true);
  const uint64_t t0 = app.now();
  for (uint64_t i = 1; i <= kMaxFrames; ++i)
    app.backend().taskAt(t0 + i, [&marks, live] {
      if (*live) marks.push_back(Mark{ThreadSeconds(), WallSeconds()});
    });
  marks.push_back(Mark{ThreadSeconds(), WallSeconds()});
  transition();
  marks.push_back(Mark{ThreadSeconds(), WallSeconds()});
  *live = false;
  // The tasks left over run now, doing nothing.
  app.backend().advance(kMaxFrames + 1);
  app.app().processMessages();
  WorstFrame w;
  for (size_t i = 1; i < marks.size(); ++i) {
    w.cpu = std::max(w.cpu, marks[i].cpu - marks[i - 1].cpu);
    w.wall = std::max(w.wall, marks[i].wall - marks[i - 1].wall);
  }
  w.frames = static_cast<int>(marks.size()) - 1;
  return w;
}

// The figure of one run, and the statistic bench/run reports: the worst run.
inline void Report(benchmark::State& state, const WorstFrame& w) {
  state.SetIterationTime(w.cpu);
  state.counters["wall_ms"] = 1e3 * w.wall;
  state.counters["frames"] = w.frames;
}

inline double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Registers one worst-frame benchmark per style, PREFIX00 to PREFIX(count - 1), each run once
// per repetition with the worst run as its statistic, and runs them.
inline int RunStyleBenchmarks(int argc, char** argv, const char* prefix, int count,
                              void (*run)(benchmark::State&, uint8_t)) {
  char name[48];
  for (int style = 0; style < count; ++style) {
    std::snprintf(name, sizeof name, "%s%02d", prefix, style);
    benchmark::RegisterBenchmark(name, run, static_cast<uint8_t>(style))
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("max", Max);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kiro::bench
