// The worst frame of every reveal style (bench/frames.h), with every wait at 0: each run of a
// style reveals a 640x480 picture on a 640x480 back buffer (through the rectangle entry point
// of TBitmapX, as the script engine does) and on the window (through RevealBitmap); its figure
// is the longest frame of either. The Control paints the back buffer onto the window, as the
// main window does. One run per repetition; bench/run reports the worst of them.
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

// The picture as the game has them: decoded once, drawn as it came, with key pixels in it.
std::unique_ptr<TBitmapX> Picture() {
  auto b = Screen(1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (((x / 40) + (y / 30)) % 5 == 0) {
        uint8_t* p = b->GetRow(y) + 3 * x;
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
  b->Seal();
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
  // The work pictures the transitions keep from call to call are made, and their memory first
  // touched, by the first transitions of the process: that happens once, before the runs.
  Pictures() {
    back->RevealRect(0, 0, pic->BoundsRect(), *pic, 35, 60, 0, nullptr);
    kiro::Canvas& canvas = app.app().canvas();
    kiro::RevealBitmap(22, canvas, 0, 0, pic->BoundsRect(), *pic, 30, 0, nullptr);
    struct Quiet : kiro::Control {
      void Repaint() override {}
    } quiet;
    back->RevealRect(0, 0, pic->BoundsRect(), *pic, 35, 60, 0, &quiet);
    back->RevealRect(0, 0, pic->BoundsRect(), *pic, 22, 30, 0, &quiet);
  }
  kiro::testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> back = Screen(0), pic = Picture(), window = Screen(2);
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void RevealWorstFrame(benchmark::State& state, uint8_t style) {
  Pictures& p = pictures();
  Window window(p.app.app(), *p.back);
  kiro::Canvas& canvas = p.app.app().canvas();
  for (auto _ : state) {
    kiro::RandomSeed(style + 1u);
    p.back->Assign(*p.window);
    kiro::bench::WorstFrame w = kiro::bench::MeasureFrames(p.app, [&] {
      p.back->RevealRect(0, 0, p.pic->BoundsRect(), *p.pic, style, kParams[style], 0, &window);
    });
    canvas.draw(0, 0, p.window->View());
    // The script engine reveals on the window without a Control: the frames go out with the
    // window's presents.
    const kiro::bench::WorstFrame c = kiro::bench::MeasureFrames(p.app, [&] {
      kiro::RevealBitmap(style, canvas, 0, 0, p.pic->BoundsRect(), *p.pic, kParams[style], 0, nullptr);
    });
    state.counters["bitmap_ms"] = 1e3 * w.cpu;
    state.counters["canvas_ms"] = 1e3 * c.cpu;
    w.merge(c);
    kiro::bench::Report(state, w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  pictures();
  char name[32];
  for (int style = 0; style < 38; ++style) {
    std::snprintf(name, sizeof name, "RevealWorstFrame%02d", style);
    benchmark::RegisterBenchmark(name, RevealWorstFrame, static_cast<uint8_t>(style))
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
