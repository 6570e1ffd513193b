// The canvas transitions compute their frames straight into the window's pixels when its clip
// region is not in the way, and through a work picture drawn with the canvas otherwise. Both
// ways must show the same frames: each transition here runs twice on the same window, once
// without a clip and once with one that leaves out a single pixel far from the picture, and
// every frame the window presents is compared.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "platform/Region.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

struct Transition {
  const char* name;
  std::function<void(Canvas&, const TBitmapX&, int32_t x, int32_t y)> run;
};

const Transition kTransitions[] = {
    {"FadeInBitmap", [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) { FadeInBitmap(c, x, y, b, 6, 30, nullptr); }},
    {"CrossFadeBitmap", [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) { CrossFadeBitmap(c, x, y, b, 5, 30, nullptr); }},
    {"PartialBlendBitmap",
     [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) { PartialBlendBitmap(c, x, y, b, 60, 30, true, nullptr); }},
    {"DitherReveal", [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) { DitherReveal(c, x, y, b, 12, 30, nullptr); }},
    {"FadeToBlack",
     [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) {
       FadeToBlack(c, TRect{x, y, x + b.W(), y + b.H()}, 4, 30, nullptr);
     }},
    {"DitherToBlack",
     [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) {
       DitherToBlack(c, TRect{x, y, x + b.W(), y + b.H()}, 3, 30, nullptr);
     }},
    {"ColumnInterleaveReveal",
     [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) { ColumnInterleaveReveal(c, x, y, b, 3, 30, nullptr); }},
    {"LineSweepCover",
     [](Canvas& c, const TBitmapX& b, int32_t x, int32_t y) {
       LineSweepCover(c, TRect{x, y, x + b.W(), y + b.H()}, 5, 30, 0x3366CC, nullptr);
     }},
};

class DirectFrames : public test::EffectTest {
 protected:
  // The checksums of the frames the window presents while the transition runs.
  std::vector<uint64_t> frames(const Transition& t, bool clipped, int32_t x, int32_t y) {
    Canvas& window = app.app().canvas();
    const PixelView v = window.pixels();
    window.clearClip();
    window.draw(0, 0, background->ReadView());
    if (clipped) {
      // All of the window but its bottom-right pixel.
      window.selectClip(Region::rect(TRect{0, 0, v.width, v.height - 1})
                            .united(Region::rect(TRect{0, v.height - 1, v.width - 1, v.height})));
    }
    app.app().processMessages();
    std::vector<uint64_t> sums;
    app.backend().onPresent = [&](const PixelView& shown) { sums.push_back(fx::Checksum(shown)); };
    t.run(window, *picture, x, y);
    app.app().processMessages();
    app.backend().onPresent = nullptr;
    window.clearClip();
    return sums;
  }
  std::unique_ptr<TBitmapX> picture = test::Coded(37, 23, 5);
  std::unique_ptr<TBitmapX> background = test::Coded(640, 480, 9);
};

TEST_F(DirectFrames, BothWaysShowTheSameFrames) {
  // Inside the window, and partly off its left and top edges.
  const TPoint places[] = {{100, 50}, {-5, 10}, {30, -7}};
  for (const Transition& t : kTransitions) {
    for (const TPoint& at : places) {
      const std::vector<uint64_t> direct = frames(t, false, at.X, at.Y);
      const std::vector<uint64_t> drawn = frames(t, true, at.X, at.Y);
      EXPECT_GT(direct.size(), 1u) << t.name;
      EXPECT_EQ(direct, drawn) << t.name << " at (" << at.X << ", " << at.Y << ")";
    }
  }
}

}  // namespace
}  // namespace kiro
