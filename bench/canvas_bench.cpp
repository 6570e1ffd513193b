// The canvas's fills, copies and stretches over a full 640x480 screen, against memcpy of the
// same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/Canvas.h"

namespace {

using kiro::Canvas;
using kiro::PixelView;
using kiro::TRect;

// Times one fill, copy or stretch per iteration on 24-bit pictures in memory, with a memcpy of
// 921,600 bytes as the yardstick. Pictures, brush and stretch mode are set up before each loop, so
// only the drawing call is measured. The clobber after it keeps the compiler from dropping the
// writes.
constexpr int kW = 640, kH = 480;
constexpr size_t kBytes = size_t{kW} * kH * 3;

// A picture stored bottom-up with padded rows, as the game's bitmaps are.
struct Picture {
  // The stride rounds up to a multiple of four: 5 pixels take 15 bytes and a stride of 16, while
  // 640 take exactly 1920.
  Picture(int w, int h) : stride((w * 3 + 3) & ~3), bytes(size_t(stride) * h), target(view(w, h)) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 2000);
  }
  PixelView view(int w, int h) {
    // Row 0 is the last row in memory, and the negative stride steps back towards the start of the
    // buffer.
    return PixelView{bytes.data() + ptrdiff_t(stride) * (h - 1), w, h, -ptrdiff_t(stride)};
  }
  int stride;
  // Must stay between stride and target: members initialise in declaration order, and view() needs
  // both the stride and this buffer.
  std::vector<uint8_t> bytes;
  kiro::ViewTarget target;
  Canvas canvas{target};
};

void CanvasMemcpyScreen(benchmark::State& state) {
  std::vector<uint8_t> a(kBytes, 1), b(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), kBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasMemcpyScreen);

void CanvasFillScreen(benchmark::State& state) {
  Picture p(kW, kH);
  p.canvas.brush.color = 0x336699;
  for (auto _ : state) {
    p.canvas.fillRect(TRect{0, 0, kW, kH});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasFillScreen);

void CanvasCopyScreen(benchmark::State& state) {
  Picture src(kW, kH), dst(kW, kH);
  for (auto _ : state) {
    dst.canvas.copyRect(TRect{0, 0, kW, kH}, src.canvas, TRect{0, 0, kW, kH});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasCopyScreen);

// The largest ring of the iris wipe: a disc region over the whole screen.
void CanvasFillRegionDisc(benchmark::State& state) {
  Picture p(kW, kH);
  // A 640-pixel square rounded by its full size is a circle of radius 320 about the screen's
  // centre; 80 rows overhang at top and bottom.
  const kiro::Region disc = kiro::Region::roundRect(TRect{0, -80, 640, 560}, 640, 640);
  p.canvas.brush.color = 0x336699;
  for (auto _ : state) {
    p.canvas.fillRegion(disc);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CanvasFillRegionDisc);

void Stretch(benchmark::State& state, kiro::StretchMode mode) {
  Picture src(kW / 2, kH / 2), dst(kW, kH);
  dst.canvas.stretchMode = mode;
  for (auto _ : state) {
    dst.canvas.copyRect(TRect{0, 0, kW, kH}, src.canvas, TRect{0, 0, kW / 2, kH / 2});
    benchmark::ClobberMemory();
  }
}
void CanvasStretchNearest(benchmark::State& state) { Stretch(state, kiro::StretchMode::Nearest); }
void CanvasStretchSmooth(benchmark::State& state) { Stretch(state, kiro::StretchMode::Smooth); }
BENCHMARK(CanvasStretchNearest);
BENCHMARK(CanvasStretchSmooth);

}  // namespace

BENCHMARK_MAIN();
