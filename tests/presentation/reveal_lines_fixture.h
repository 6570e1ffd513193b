// What the tests of the line and band reveals share: a copy of an area of the surface taken in
// the middle of every frame (whether the frame is repainted or not), and the surface the frames
// should show, built line by line by plain loops over the pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro::test {

// Pixels of an area of a view, rows of 3 * width bytes.
inline std::vector<uint8_t> Grab(const PixelView& v, const TRect& a) {
  std::vector<uint8_t> out;
  for (int32_t y = a.Top; y < a.Bottom; ++y) out.insert(out.end(), v.row(y) + 3 * a.Left, v.row(y) + 3 * a.Right);
  return out;
}

// The expected state of an area of a surface: lines and bands of the source placed at (x, y)
// plus their own offset, cut to the source and to the surface.
struct Expected {
  Expected(const PixelView& v, const TRect& area) : area(area), viewW(v.width), viewH(v.height), px(Grab(v, area)) {}
  void put(const TBitmapX& src, int64_t x, int64_t y, int64_t l, int64_t t, int64_t r, int64_t b, bool blend = false) {
    for (int64_t sy = std::max<int64_t>(t, 0); sy < std::min<int64_t>(b, src.H()); ++sy)
      for (int64_t sx = std::max<int64_t>(l, 0); sx < std::min<int64_t>(r, src.W()); ++sx) {
        const int64_t dx = x + sx, dy = y + sy;
        if (dx < 0 || dy < 0 || dx >= viewW || dy >= viewH) continue;
        if (dx < area.Left || dx >= area.Right || dy < area.Top || dy >= area.Bottom) continue;
        uint8_t* d = &px[3 * static_cast<size_t>((dy - area.Top) * area.width() + (dx - area.Left))];
        const uint8_t* s = src.GetRow(static_cast<int32_t>(sy)) + 3 * sx;
        for (int k = 0; k < 3; ++k) d[k] = blend ? static_cast<uint8_t>((s[k] >> 1) + (d[k] >> 1)) : s[k];
      }
  }
  // Source line i (a column when `columns`), `length` long from the source's edge.
  void line(const TBitmapX& src, int64_t x, int64_t y, bool columns, int64_t i, int64_t length, bool blend = false) {
    if (columns)
      put(src, x, y, i, 0, i + 1, length, blend);
    else
      put(src, x, y, 0, i, length, i + 1, blend);
  }
  TRect area;
  int64_t viewW, viewH;
  std::vector<uint8_t> px;
};

class LineRevealTest : public EffectTest {
 public:
  struct Recording {
    std::vector<std::vector<uint8_t>> frames;  // the area in the middle of each frame
    int64_t frameCount = 0;                     // the time taken, in frames
    uint64_t elapsed = 0;
  };

 protected:
  static constexpr int32_t kWait = 10;

  // Runs `reveal` (whose frames take `wait` each, kWait unless given) and grabs `area` of
  // `shows()` in the middle of each of up to `maxFrames` frames.
  Recording record(std::function<PixelView()> shows, const TRect& area, int64_t maxFrames,
                   const std::function<void()>& reveal, int32_t wait = kWait) {
    Recording rec;
    const uint64_t frame = tick(wait), t0 = app.now();
    auto live = std::make_shared<bool>(true);
    for (int64_t i = 0; i < maxFrames; ++i)
      app.backend().taskAt(t0 + static_cast<uint64_t>(i) * frame + frame / 2, [&rec, live, shows, area] {
        if (*live) rec.frames.push_back(Grab(shows(), area));
      });
    reveal();
    *live = false;
    rec.elapsed = app.now() - t0;
    rec.frameCount = frame ? static_cast<int64_t>(rec.elapsed / frame) : 0;
    EXPECT_EQ(rec.elapsed % frame, 0u);
    return rec;
  }
  PixelView window() { return app.app().surface(); }
  Canvas& canvas() { return app.app().canvas(); }
  void paintWindow(int32_t seed) { canvas().draw(0, 0, Coded(640, 480, seed)->View()); }
};

}  // namespace kiro::test
