// Full-screen blits and the message band, against memcpy of the same bytes in the same run;
// the band and the paint that shows it are timed on their own.
//
// The source is a 640x480 sprite sheet the way the game's pictures come: figures on the key
// colour (about half of the pixels), with soft alpha edges where the picture has an alpha map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/screens.h"
#include "platform/Canvas.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "testkit/ZqcWriter.h"

namespace {

using kiro::TBitmapX;
using kiro::TRect;

constexpr int kW = 640, kH = 480;
constexpr size_t kBytes = size_t{kW} * kH * 3;

// Ellipses in a grid; alpha falls from 255 to 0 over the outer 6 pixels of each.
kiro::testkit::ZqcImage SpriteSheet(bool translucent) {
  kiro::testkit::ZqcImage img{kW, kH, std::vector<uint8_t>(kBytes), std::vector<uint8_t>(size_t{kW} * kH)};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = img.bgr.data() + 3 * (size_t{kW} * y + x);
      const int cx = x % 160 - 80, cy = y % 120 - 60;
      // Distance inside the ellipse edge, in pixels (roughly).
      const double e = 1.0 - (cx * cx) / (70.0 * 70.0) - (cy * cy) / (52.0 * 52.0);
      const double inside = e * 30.0;
      uint8_t a = inside <= 0 ? 0 : inside >= 6 ? 255 : static_cast<uint8_t>(inside * 255 / 6);
      if (translucent) a = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 254);
      img.alpha[size_t{kW} * y + x] = a;
      if (a == 0) {
        p[0] = 255, p[1] = 0, p[2] = 255;
      } else {
        p[0] = static_cast<uint8_t>(x * 3 + y), p[1] = static_cast<uint8_t>(y * 5 + x / 7),
        p[2] = static_cast<uint8_t>(x ^ y);
      }
    }
  }
  return img;
}

std::unique_ptr<TBitmapX> Picture(bool translucent) {
  auto b = TBitmapX::Create();
  const std::vector<uint8_t> bytes = kiro::testkit::WriteZqc(SpriteSheet(translucent));
  b->LoadZqcFromMemory(bytes.data(), bytes.size());
  return b;
}

std::unique_ptr<TBitmapX> Screen() {
  auto b = TBitmapX::CreateSize(kW, kH, 0x406080);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b->GetRow(y);
    for (int i = 0; i < 3 * kW; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
  }
  return b;
}

void BlitMemcpyScreen(benchmark::State& state) {
  std::vector<uint8_t> a(kBytes, 1), b(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), kBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BlitMemcpyScreen);

// drawn: the picture as one drawn into (not sealed), whose rows go through the per-pixel
// kernels rather than its runs.
template <void (TBitmapX::*Blit)(int32_t, int32_t, const TRect&, const TBitmapX&)>
void Run(benchmark::State& state, bool translucent = false, bool drawn = false) {
  const auto src = Picture(translucent);
  if (drawn) src->GetRow(0);
  const auto dst = Screen();
  for (auto _ : state) {
    ((*dst).*Blit)(0, 0, TRect{0, 0, kW, kH}, *src);
    benchmark::ClobberMemory();
  }
}

void BlitCopyScreen(benchmark::State& s) { Run<&TBitmapX::BlitCopy>(s); }
void BlitKeyedScreen(benchmark::State& s) { Run<&TBitmapX::BlitKeyed>(s); }
void BlitKeyedBlend50Screen(benchmark::State& s) { Run<&TBitmapX::BlitKeyedBlend50>(s); }
void BlitAlphaFullScreen(benchmark::State& s) { Run<&TBitmapX::BlitAlphaFull>(s); }
void BlitAlpha50Screen(benchmark::State& s) { Run<&TBitmapX::BlitAlpha50>(s); }
// Every pixel translucent: the worst case, no run can be skipped or copied.
void BlitAlphaFullTranslucentScreen(benchmark::State& s) { Run<&TBitmapX::BlitAlphaFull>(s, true); }
void BlitKeyedDrawnScreen(benchmark::State& s) { Run<&TBitmapX::BlitKeyed>(s, false, true); }
void BlitAlphaFullDrawnScreen(benchmark::State& s) { Run<&TBitmapX::BlitAlphaFull>(s, false, true); }
BENCHMARK(BlitCopyScreen);
BENCHMARK(BlitKeyedDrawnScreen);
BENCHMARK(BlitAlphaFullDrawnScreen);
BENCHMARK(BlitKeyedScreen);
BENCHMARK(BlitKeyedBlend50Screen);
BENCHMARK(BlitAlphaFullScreen);
BENCHMARK(BlitAlpha50Screen);
BENCHMARK(BlitAlphaFullTranslucentScreen);

// The message band, over the screen it is composed onto.
struct Band : kiro::bench::MessageBand {
  std::unique_ptr<TBitmapX> back = Screen();
};

// Rows 344..479 composed onto the window through the 640x4 strip.
void CompositeKeyedBands640x136(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  Band band;
  for (auto _ : state) {
    kiro::CompositeKeyedBands(app.app().canvas(), *band.strip, *band.back, 344, 480, *band.layer, 0, *band.mask, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CompositeKeyedBands640x136)->Unit(benchmark::kMillisecond);

// The paint handler with the band shown: the scene's 344 rows copied onto the window, the band
// composed below them, the frame presented.
void PaintWithBand(benchmark::State& state) {
  kiro::testkit::HeadlessApp app;
  Band band;
  kiro::Canvas& window = app.app().canvas();
  for (auto _ : state) {
    window.copyRect(TRect{0, 0, kW, 344}, band.back->View(), TRect{0, 0, kW, 344});
    kiro::CompositeKeyedBands(window, *band.strip, *band.back, 344, 480, *band.layer, 0, *band.mask, 0);
    app.app().presentIfDirty();
    benchmark::ClobberMemory();
  }
  if (app.backend().presents() < static_cast<uint64_t>(state.iterations())) state.SkipWithError("a paint was not presented");
}
BENCHMARK(PaintWithBand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
