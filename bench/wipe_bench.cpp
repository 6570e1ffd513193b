// The worst frame of every wipe style (bench/frames.h), with every wait at 0: each run of a
// style covers a 640x480 back buffer (TBitmapX::Wipe, repainting the main window, as the story
// shell and the script engine do) and the window itself (CoverWithColor, as the script
// engine's canvas wipes do); its figure is the longest frame of either. One run per
// repetition; bench/run reports the worst of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/frames.h"
#include "core/CommonEx.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/HeadlessApp.h"

namespace {

using kiro::TBitmapX;

constexpr int kW = 640, kH = 480;

// A Param for each style at its usual pace.
constexpr int32_t kParams[18] = {8, 15, 15, 16, 16, 32, 8, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8, 1};
constexpr kiro::TColor kColor = 0x203040;

std::unique_ptr<TBitmapX> Screen(int seed) {
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b->GetRow(y);
    for (int i = 0; i < 3 * kW; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * (13 + seed) + i / 97);
  }
  return b;
}

// The main window: each repaint paints the back buffer onto the window.
class Window : public kiro::Control {
 public:
  Window(kiro::Application& app, TBitmapX& back) : app_(app), back_(back) {}
  void Repaint() override { app_.canvas().draw(0, 0, back_.View()); }

 private:
  kiro::Application& app_;
  TBitmapX& back_;
};

struct Pictures {
  // The work pictures the wipes keep from call to call are made, and their memory first
  // touched, by the first wipes of the process: that happens once, before the runs.
  Pictures() {
    struct Quiet : kiro::Control {
      void Repaint() override {}
    } quiet;
    back->WipeRect(back->BoundsRect(), 1, 30, 0, 0, &quiet);
    kiro::CoverWithColor(1, app.app().canvas(), back->BoundsRect(), 30, 0, 0, nullptr);
  }
  kiro::testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> back = Screen(0), scene = Screen(1);
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void WipeWorstFrame(benchmark::State& state, uint8_t style) {
  Pictures& p = pictures();
  Window window(p.app.app(), *p.back);
  kiro::Canvas& canvas = p.app.app().canvas();
  const kiro::TRect all{0, 0, kW, kH};
  for (auto _ : state) {
    kiro::RandomSeed(style + 7u);
    p.back->Assign(*p.scene);
    kiro::bench::WorstFrame w = kiro::bench::MeasureFrames(
        p.app, [&] { p.back->WipeRect(all, style, kParams[style], 0, kColor, &window); });
    canvas.draw(0, 0, p.scene->View());
    w.merge(kiro::bench::MeasureFrames(
        p.app, [&] { kiro::CoverWithColor(style, canvas, all, kParams[style], 0, kColor, nullptr); }));
    kiro::bench::Report(state, w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  pictures();
  char name[32];
  for (int style = 0; style < 18; ++style) {
    std::snprintf(name, sizeof name, "WipeWorstFrame%02d", style);
    benchmark::RegisterBenchmark(name, WipeWorstFrame, static_cast<uint8_t>(style))
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("max", kiro::bench::Max);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
