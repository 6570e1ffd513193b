// The worst frame of every reveal style, with every wait at 0: each style runs once on a
// 640x480 back buffer (through the rectangle entry point of TBitmapX) and once on the window
// (through RevealBitmap), and its benchmark's time is the longest stretch between two frames
// shown on either, from the call's start to its last repaint. The Control paints the back
// buffer onto the window, as the main window does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/HeadlessApp.h"

namespace {

using kiro::TBitmapX;
using Clock = std::chrono::steady_clock;

constexpr int kW = 640, kH = 480;

// A Param for each style at its usual pace.
constexpr int32_t kParams[38] = {1, 1, 1, 1, 15, 4, 9, 8, 8, 8,   // 0..9
                                 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,    // 10..19
                                 8, 8, 15, 60, 1, 8, 8, 8, 8, 4,  // 20..29
                                 8, 8, 1, 8, 8, 8, 8, 1};         // 30..37

std::unique_ptr<TBitmapX> Screen(int seed) {
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b->GetRow(y);
    for (int i = 0; i < 3 * kW; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * (13 + seed) + i / 97);
  }
  return b;
}

// The main window: each repaint paints the back buffer onto the window and marks a frame.
class FrameClock : public kiro::Control {
 public:
  FrameClock(kiro::Application& app, TBitmapX& back) : app_(app), back_(back) {}
  void start() {
    last_ = Clock::now();
    worst_ = 0;
  }
  void Repaint() override {
    app_.canvas().draw(0, 0, back_.View());
    const Clock::time_point now = Clock::now();
    worst_ = std::max(worst_, std::chrono::duration<double>(now - last_).count());
    last_ = now;
  }
  double worst() const { return worst_; }

 private:
  kiro::Application& app_;
  TBitmapX& back_;
  Clock::time_point last_;
  double worst_ = 0;
};

struct Pictures {
  kiro::testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> back = Screen(0), pic = Screen(1), window = Screen(2);
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void RevealWorstFrame(benchmark::State& state, uint8_t style) {
  Pictures& p = pictures();
  FrameClock clock(p.app.app(), *p.back);
  kiro::Canvas& canvas = p.app.app().canvas();
  for (auto _ : state) {
    kiro::RandomSeed(style + 1u);
    p.back->Assign(*p.window);
    clock.start();
    p.back->RevealRect(0, 0, p.pic->BoundsRect(), *p.pic, style, kParams[style], 0, &clock);
    const double onBitmap = clock.worst();
    canvas.draw(0, 0, p.window->View());
    clock.start();
    kiro::RevealBitmap(style, canvas, 0, 0, p.pic->BoundsRect(), *p.pic, kParams[style], 0, &clock);
    state.SetIterationTime(std::max(onBitmap, clock.worst()));
    state.counters["bitmap_ms"] = 1e3 * onBitmap;
    state.counters["canvas_ms"] = 1e3 * clock.worst();
  }
}

}  // namespace

int main(int argc, char** argv) {
  pictures();
  char name[32];
  // One run of a style per iteration: the repetitions give the spread.
  for (int style = 0; style < 38; ++style) {
    std::snprintf(name, sizeof name, "RevealWorstFrame%02d", style);
    benchmark::RegisterBenchmark(name, RevealWorstFrame, static_cast<uint8_t>(style))
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
