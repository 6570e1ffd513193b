// The worst frame of every wipe style (bench/frames.h), with every wait at 0: each run of a
// style covers a 640x480 back buffer (TBitmapX::Wipe, repainting the main window, as the story
// shell and the script engine do) and the window itself (CoverWithColor, as the script
// engine's canvas wipes do); its figure is the longest frame of either. One run per
// repetition; bench/run reports the worst of them.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/frames.h"
#include "bench/screens.h"
#include "core/CommonEx.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/HeadlessApp.h"

namespace {

using kiro::TBitmapX;
using kiro::bench::PatternScreen;

constexpr int kW = 640, kH = 480;

// A Param for each style at its usual pace.
constexpr int32_t kParams[18] = {8, 15, 15, 16, 16, 32, 8, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8, 1};
constexpr kiro::TColor kColor = 0x203040;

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
  std::unique_ptr<TBitmapX> back = PatternScreen(0), scene = PatternScreen(1);
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void WipeWorstFrame(benchmark::State& state, uint8_t style) {
  Pictures& p = pictures();
  kiro::bench::BackBufferWindow window(p.app.app(), *p.back);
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
  return kiro::bench::RunStyleBenchmarks(argc, argv, "WipeWorstFrame", 18, WipeWorstFrame);
}
