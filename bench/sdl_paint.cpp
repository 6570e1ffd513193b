// The window's paint with the message band, presented by the real backend: the scene's rows
// copied onto the window surface, the band composed below them (N2rGraphicUtil) and the frame
// put on the screen, as the main window's paint handler and the pump do it. Three kinds of
// paint: a glyph typed into the band (what a message does), the whole band new (the band shown),
// every row new (a transition's frame). Prints "name value" lines for bench/run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/screens.h"
#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 640, kBandTop = 344;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double p90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() * 9 / 10];
}

// The main window with the message band over its lower rows.
struct Window : kiro::WindowHandler, kiro::bench::MessageBand {
  explicit Window(kiro::Application& a) : app(a) {
    for (int y = 0; y < 480; ++y)
      for (int i = 0; i < 3 * kW; ++i) back->GetRow(y)[i] = static_cast<uint8_t>(i * 7 + y);
  }
  void paint() override {
    kiro::PixelView s = app.surface();
    for (int y = 0; y < kBandTop; ++y) std::copy_n(back->GetRow(y), 3 * kW, s.row(y));
    kiro::CompositeKeyedBands(app.canvas(), *strip, *back, kBandTop, 480, *layer, 0, *mask, 0);
  }
  kiro::Application& app;
  std::unique_ptr<kiro::TBitmapX> back = kiro::TBitmapX::CreateSize(kW, 480, 0xFFFFFF);
};

}  // namespace

int main() {
  using namespace kiro;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  Application app(std::make_unique<SdlBackend>());
  GameFlags = new TFlag(kGameFlagCount);
  Window window(app);
  app.setHandler(&window);
  app.openWindow("bench");
  app.Repaint();
  app.processMessages();
  app.waitMessages(app.millis() + 300);  // the window goes up

  // One paint and its present, after `change` has drawn what is new.
  auto paints = [&](const char* name, auto change) {
    std::vector<double> ms;
    for (int i = 0; i < 300; ++i) {
      change(i);
      const auto t0 = Clock::now();
      app.Repaint();
      app.presentIfDirty();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      app.processMessages();
    }
    std::printf("%s_median_ms %.3f\n", name, median(ms));
    std::printf("%s_p90_ms %.3f\n", name, p90(ms));
  };
  // A 24x24 glyph cell of the text area, a new one each time.
  paints("paint_band_glyph", [&](int i) {
    const int x = 40 + (i % 20) * 24, y = 16 + (i / 20 % 4) * 24;
    window.layer->FillRect(RectLTWH(x, y, 24, 24), static_cast<TColor>(0x101010 * (i % 15)));
  });
  paints("paint_band_whole", [&](int i) { window.layer->FillRect(RectLTWH(4, 4, kW - 8, 128), static_cast<TColor>(0x030303 * i)); });
  paints("paint_all_rows", [&](int i) {
    window.back->FillRect(RectLTWH(0, 0, kW, 480), static_cast<TColor>(0x010203 * i));
    window.layer->FillRect(RectLTWH(4, 4, kW - 8, 128), static_cast<TColor>(0x030303 * i));
  });
  app.setHandler(nullptr);
  delete GameFlags;
  return 0;
}
