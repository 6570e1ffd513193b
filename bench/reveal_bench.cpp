// The worst frame of every reveal style (bench/frames.h), with every wait at 0: each run of a
// style reveals a 640x480 picture on a 640x480 back buffer (through the rectangle entry point
// of TBitmapX, as the script engine does) and on the window (through RevealBitmap); its figure
// is the longest frame of either. The Control paints the back buffer onto the window, as the
// main window does. One run per repetition; bench/run reports the worst of them.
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
constexpr int32_t kParams[38] = {1, 1, 1, 1, 15, 4, 9, 8, 8, 8,   // 0..9
                                 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,    // 10..19
                                 8, 8, 15, 60, 1, 8, 8, 8, 8, 4,  // 20..29
                                 8, 8, 1, 8, 8, 8, 8, 1};         // 30..37

// The picture as the game has them: decoded once, drawn as it came, with key pixels in it.
std::unique_ptr<TBitmapX> Picture() {
  auto b = PatternScreen(1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (((x / 40) + (y / 30)) % 5 == 0) {
        uint8_t* p = b->GetRow(y) + 3 * x;
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
  b->Seal();
  return b;
}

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
  std::unique_ptr<TBitmapX> back = PatternScreen(0), pic = Picture(), window = PatternScreen(2);
};

Pictures& pictures() {
  static Pictures p;
  return p;
}

void RevealWorstFrame(benchmark::State& state, uint8_t style) {
  Pictures& p = pictures();
  kiro::bench::BackBufferWindow window(p.app.app(), *p.back);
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
  return kiro::bench::RunStyleBenchmarks(argc, argv, "RevealWorstFrame", 38, RevealWorstFrame);
}
