// What the transition tests share: a headless application with its virtual clock, a Control
// that records each repaint (virtual time, checksum and, when asked, a copy of what it shows),
// and pictures whose every pixel says where it came from.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "testkit/HeadlessApp.h"

namespace kiro::test {

class RecordingControl : public Control {
 public:
  struct Shot {
    uint64_t at;
    uint64_t sum;
    std::vector<uint8_t> pixels;  // kept when keepPixels is set: rows of 3 * width bytes
  };
  RecordingControl(testkit::HeadlessApp& h, std::function<PixelView()> shows) : h_(h), shows_(std::move(shows)) {}
  void Repaint() override {
    if (throwAt >= 0 && static_cast<int>(shots.size()) == throwAt) throw std::runtime_error("frame failed");
    const PixelView v = shows_();
    Shot s{h_.now(), fx::Checksum(v), {}};
    if (keepPixels && !v.empty())
      for (int32_t y = 0; y < v.height; ++y) s.pixels.insert(s.pixels.end(), v.row(y), v.row(y) + 3 * v.width);
    shots.push_back(std::move(s));
  }
  std::vector<uint64_t> times() const {
    std::vector<uint64_t> t;
    for (const Shot& s : shots) t.push_back(s.at);
    return t;
  }
  std::vector<Shot> shots;
  bool keepPixels = false;
  int throwAt = -1;  // throws on that repaint (0 = the first)

 private:
  testkit::HeadlessApp& h_;
  std::function<PixelView()> shows_;
};

// Pixel (x, y): blue x, green y, red the high bits of both, offset by `seed` so that two
// pictures differ everywhere.
inline std::unique_ptr<TBitmapX> Coded(int32_t w, int32_t h, int32_t seed = 0) {
  auto b = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = b->GetRow(y);
    for (int32_t x = 0; x < w; ++x) {
      p[3 * x] = static_cast<uint8_t>(x + seed);
      p[3 * x + 1] = static_cast<uint8_t>(y + 3 * seed);
      p[3 * x + 2] = static_cast<uint8_t>(((x >> 8) << 4 | (y >> 8)) + 5 * seed);
    }
  }
  return b;
}

inline std::vector<uint8_t> Pixels(TBitmapX& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.H(); ++y) out.insert(out.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  return out;
}

inline uint32_t Px(TBitmapX& b, int32_t x, int32_t y) {
  const uint8_t* p = b.GetRow(y) + 3 * x;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// A fixture with a surface picture and a Control that shows it.
class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTimers(); }
  void makeSurface(int32_t w, int32_t h, int32_t seed = 7) {
    surface = Coded(w, h, seed);
    control = std::make_unique<RecordingControl>(app, [this] { return surface->View(); });
  }
  // The virtual time one frame wait of `ms` takes (a wait ends once its deadline has passed).
  uint64_t tick(int32_t ms) {
    const uint64_t t = app.now();
    Wait(ms, true);
    return app.now() - t;
  }
  testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> surface;
  std::unique_ptr<RecordingControl> control;
};

}  // namespace kiro::test
