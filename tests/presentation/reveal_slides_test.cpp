// The reveals that move or resize the whole picture: the stretches on a TBitmapX and on the
// window canvas, and the keyed slides of TBitmapX, with their quirks.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "platform/Canvas.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::EffectTest;
using test::Pixels;
using test::Px;

constexpr uint32_t kKeyPx = 0xFF00FF;
constexpr int32_t kSeed = 30;  // of the pictures; the surfaces use 7

uint32_t ShotPx(const test::RecordingControl::Shot& s, int32_t width, int32_t x, int32_t y) {
  const uint8_t* p = s.pixels.data() + 3 * (static_cast<size_t>(y) * width + x);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// The column of a coded picture (at most 256 wide) that a pixel comes from, or -1 when the
// pixel is not one of row y of that picture.
int32_t SourceColumn(uint32_t px, int32_t y, TBitmapX& pic) {
  const int32_t x = static_cast<int32_t>((px & 0xFF) - kSeed) & 0xFF;
  return x < pic.W() && Px(pic, x, y) == px ? x : -1;
}

// A coded picture with transparent columns [k0, k1) and rows [r0, r1).
std::unique_ptr<TBitmapX> Keyed(int32_t w, int32_t h, int32_t k0, int32_t k1, int32_t r0, int32_t r1) {
  auto b = Coded(w, h, kSeed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((x >= k0 && x < k1) || (y >= r0 && y < r1)) {
        uint8_t* p = b->GetRow(y) + 3 * x;
        p[0] = 255, p[1] = 0, p[2] = 255;
      }
  return b;
}

// ---------------------------------------------------------------------------------------------
// Stretches on a TBitmapX

struct StretchCase {
  const char* name;
  uint8_t style;
  int32_t w, param, wait;
  size_t frames;  // frame waits; every frame repaints, and so does the closing draw
};

class StretchFrames : public EffectTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchFrames, CountPaceAndTheExactPictureAtTheEnd) {
  const StretchCase& c = GetParam();
  makeSurface(c.w + 4, 12);
  auto pic = Coded(c.w, 10, kSeed);
  const uint64_t frame = tick(std::max(c.wait, 0)), t0 = app.now();
  surface->RevealRect(2, 1, pic->BoundsRect(), *pic, c.style, c.param, c.wait, control.get());
  EXPECT_EQ(app.now() - t0, c.frames * frame);
  EXPECT_EQ(control->shots.size(), c.frames + 1);
  for (int32_t x = 0; x < c.w; ++x) ASSERT_EQ(Px(*surface, x + 2, 5), Px(*pic, x, 4)) << x;
}

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Styles, StretchFrames,
    ::testing::Values(
        // h = 319: frames k = 2 .. 39.
        StretchCase{"Centre", 26, 640, 8, 10, 38},
        // (640 div 2 - 1) div 160 is below 2: no frame, the picture at once.
        StretchCase{"CentreTooFast", 26, 640, 160, 10, 0},
        // Param below 1 grows by 1: h = 19, frames k = 2 .. 19.
        StretchCase{"CentreParamZero", 26, 40, 0, 10, 18},
        // Frames g = 1 .. 39, bands 16 to 624 wide.
        StretchCase{"Left", 27, 640, 16, 10, 39}, StretchCase{"Right", 28, 640, 16, 10, 39},
        StretchCase{"LeftParamZero", 27, 40, -3, 10, 39}),
    [](const ::testing::TestParamInfo<StretchCase>& i) { return std::string(i.param.name); });

class StretchTest : public EffectTest {
 protected:
  // Runs the style on a 200 x 10 picture at (5, 1) and checks every frame: the band shows
  // whole source columns, in order, from first to last; the rest of the area is as it was.
  void checkBands(uint8_t style, int32_t param, std::vector<std::pair<int32_t, int32_t>> bands) {
    makeSurface(210, 12);
    control->keepPixels = true;
    auto pic = Coded(200, 10, kSeed);
    auto bg = Coded(210, 12, 7);
    surface->RevealRect(5, 1, pic->BoundsRect(), *pic, style, param, 1, control.get());
    ASSERT_EQ(control->shots.size(), bands.size() + 1);
    for (size_t f = 0; f < bands.size(); ++f) {
      const auto [lo, hi] = bands[f];  // surface columns, hi excluded
      int32_t last = -1;
      for (int32_t x = 0; x < 210; ++x) {
        const int32_t s = SourceColumn(ShotPx(control->shots[f], 210, x, 5), 4, *pic);
        if (x < lo || x >= hi) {
          ASSERT_EQ(ShotPx(control->shots[f], 210, x, 5), Px(*bg, x, 5)) << "frame " << f << " x " << x;
          continue;
        }
        ASSERT_GE(s, 0) << "frame " << f << " x " << x;
        for (int32_t y = 0; y < 10; ++y) ASSERT_EQ(ShotPx(control->shots[f], 210, x, y + 1), Px(*pic, s, y));
        ASSERT_GE(s, last) << "frame " << f << " x " << x;
        // The centred band takes its left half from the picture's left half.
        if (style == 26) {
          ASSERT_EQ(s < 100, x <= 5 + 99) << "frame " << f << " x " << x;
        }
        last = s;
      }
      EXPECT_EQ(SourceColumn(ShotPx(control->shots[f], 210, lo, 5), 4, *pic), 0) << f;
      if (style == 26) {
        EXPECT_EQ(SourceColumn(ShotPx(control->shots[f], 210, hi - 1, 5), 4, *pic), 199) << f;
      }
    }
    EXPECT_EQ(control->shots.back().sum, fx::Checksum(surface->View()));
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(Px(*surface, x + 5, 3), Px(*pic, x, 2));
  }
};

TEST_F(StretchTest, TheCentredBandGrowsBothWaysFromTheCentreColumn) {
  // h = 99; frame k spans X + h - 8k + 1 .. X + h + 8k.
  std::vector<std::pair<int32_t, int32_t>> bands;
  for (int32_t k = 2; k <= 12; ++k) bands.emplace_back(5 + 99 - 8 * k + 1, 5 + 99 + 8 * k + 1);
  checkBands(26, 8, bands);
}

TEST_F(StretchTest, TheEdgeBandsGrowFromTheirEdge) {
  std::vector<std::pair<int32_t, int32_t>> left, right;
  for (int32_t g = 1; g <= 200 / 16 - 1; ++g) {
    left.emplace_back(5, 5 + 16 * g);
    right.emplace_back(5 + 200 - 16 * g, 5 + 200);
  }
  checkBands(27, 16, left);
  checkBands(28, 16, right);
}

TEST_F(StretchTest, ANegativeWaitIsZero) {
  auto pic = Coded(40, 10, kSeed);
  auto timed = [&](int32_t wait) {
    makeSurface(40, 10);
    const uint64_t t0 = app.now();
    surface->RevealStretchRight(0, 0, *pic, 4, wait, control.get());
    return app.now() - t0;
  };
  EXPECT_EQ(timed(-50), timed(0));
  EXPECT_LT(timed(0), timed(10));
}

TEST_F(StretchTest, FlagEightIsNotLookedAt) {
  auto pic = Coded(200, 10, kSeed);
  for (uint8_t style : {26, 27, 28}) {
    makeSurface(200, 10);
    const uint64_t frame = tick(10), t0 = app.now();
    GameFlags->SetOn(gf::EffectsInstant);
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, style, 8, 10, control.get());
    GameFlags->SetOff(gf::EffectsInstant);
    const size_t frames = style == 26 ? 11 : 24;
    EXPECT_EQ(control->shots.size(), frames + 1) << int{style};
    EXPECT_EQ(app.now() - t0, frames * frame) << int{style};
  }
}

TEST_F(StretchTest, WithoutAControlOrCutShortThePictureComesAtOnce) {
  auto pic = Coded(200, 10, kSeed);
  makeSurface(200, 10);
  const uint64_t t0 = app.now();
  surface->RevealStretchCentre(0, 0, *pic, 8, 10, nullptr);
  surface->RevealStretchLeft(0, 0, *pic, 8, 10, nullptr);
  surface->RevealStretchRight(0, 0, *pic, 8, 10, nullptr);
  EXPECT_EQ(app.now(), t0);
  EXPECT_TRUE(control->shots.empty());
  EXPECT_EQ(Pixels(*surface), Pixels(*pic));
  // A cut short ends the frames with flag 20; the exact picture follows with its repaint.
  for (uint8_t style : {26, 27, 28}) {
    makeSurface(200, 10);
    control->shots.clear();
    GameFlags->SetOn(gf::AbortAllowed);
    GameFlags->SetOn(gf::LeftDown);
    GameFlags->SetOff(gf::CutShort);
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, style, 8, 10, control.get());
    EXPECT_TRUE(GameFlags->Get(gf::CutShort)) << int{style};
    EXPECT_EQ(control->shots.size(), 1u) << int{style};
    EXPECT_EQ(Pixels(*surface), Pixels(*pic)) << int{style};
    GameFlags->SetOff(gf::LeftDown);
  }
}

TEST_F(StretchTest, ASourceThatIsTheSurfaceIsReadAsItWas) {
  makeSurface(64, 8);
  auto before = Coded(64, 8, 7);
  surface->RevealStretchLeft(0, 0, *surface, 4, 0, control.get());
  EXPECT_EQ(Pixels(*surface), Pixels(*before));
}

// ---------------------------------------------------------------------------------------------
// Stretches on the window canvas

class CanvasStretchTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    bg = Coded(640, 480, 7);
    canvas().draw(0, 0, bg->View());
    control = std::make_unique<test::RecordingControl>(app, [this] { return app.app().surface(); });
  }
  Canvas& canvas() { return app.app().canvas(); }
  uint32_t at(int32_t x, int32_t y) {
    const uint8_t* p = app.app().surface().row(y) + 3 * x;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  }
  std::unique_ptr<TBitmapX> bg;
};

TEST_F(CanvasStretchTest, FramesAndTheExactPictureThroughRevealBitmap) {
  auto pic = Coded(640, 20, kSeed);
  const struct {
    uint8_t style;
    int32_t param;
    size_t frames;
  } cases[] = {{26, 8, 38}, {27, 16, 39}, {28, 16, 39}, {26, 160, 0}};
  for (auto c : cases) {
    control->shots.clear();
    canvas().draw(0, 0, bg->View());
    const uint64_t frame = tick(10), t0 = app.now();
    EXPECT_TRUE(RevealBitmap(c.style, canvas(), 0, 100, pic->BoundsRect(), *pic, c.param, 10, control.get()));
    EXPECT_EQ(app.now() - t0, c.frames * frame) << int{c.style};
    EXPECT_EQ(control->shots.size(), c.frames + 1) << int{c.style};
    for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(at(x, 110), Px(*pic, x, 10)) << int{c.style} << " " << x;
  }
}

TEST_F(CanvasStretchTest, BandsAreNearestPixelStretchesWhateverTheCanvasMode) {
  auto pic = Coded(200, 10, kSeed);
  for (uint8_t style : {26, 27, 28}) {
    canvas().draw(0, 0, bg->View());
    control->shots.clear();
    control->keepPixels = true;
    canvas().stretchMode = StretchMode::Smooth;
    switch (style) {
      case 26: StretchFromCentreReveal(canvas(), 5, 1, *pic, 8, 0, control.get()); break;
      case 27: StretchFromLeftReveal(canvas(), 5, 1, *pic, 16, 0, control.get()); break;
      default: StretchFromRightReveal(canvas(), 5, 1, *pic, 16, 0, control.get()); break;
    }
    EXPECT_EQ(canvas().stretchMode, StretchMode::Smooth);
    const size_t frames = 11;  // k = 2 .. 99 div 8, or g = 1 .. 200 div 16 - 1
    ASSERT_EQ(control->shots.size(), frames + 1) << int{style};
    for (size_t f = 0; f < frames; ++f) {
      const int32_t m = style == 26 ? 8 * static_cast<int32_t>(f + 2) : 16 * static_cast<int32_t>(f + 1);
      const int32_t lo = style == 26 ? 5 + 99 - m + 1 : style == 27 ? 5 : 5 + 200 - m;
      const int32_t hi = style == 26 ? lo + 2 * m : lo + m;
      int32_t last = -1;
      for (int32_t x = 0; x < 215; ++x) {
        const uint32_t px = ShotPx(control->shots[f], 640, x, 5);
        if (x < lo || x >= hi) {
          ASSERT_EQ(px, Px(*bg, x, 5)) << int{style} << " frame " << f << " x " << x;
          continue;
        }
        // Every pixel is one of the picture's own: nothing is blended.
        const int32_t s = SourceColumn(px, 4, *pic);
        ASSERT_GE(s, 0) << int{style} << " frame " << f << " x " << x;
        ASSERT_GE(s, last) << int{style} << " frame " << f << " x " << x;
        last = s;
      }
    }
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(at(x + 5, 5), Px(*pic, x, 4));
  }
  canvas().stretchMode = StretchMode::Nearest;
}

TEST_F(CanvasStretchTest, ACutShortWithoutAControlEndsTheFramesWithoutFlagTwenty) {
  auto pic = Coded(200, 10, kSeed);
  GameFlags->SetOn(gf::AbortAllowed);
  GameFlags->SetOn(gf::LeftDown);
  const uint64_t t0 = app.now();
  StretchFromLeftReveal(canvas(), 0, 0, *pic, 8, 50, nullptr);
  EXPECT_LT(app.now() - t0, 50u);
  EXPECT_FALSE(GameFlags->Get(gf::CutShort));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(at(x, 3), Px(*pic, x, 3));
}

// ---------------------------------------------------------------------------------------------
// Keyed slides

struct SlideCase {
  const char* name;
  uint8_t style;
  int32_t w, h, param;
  size_t frames;
};

class SlideFrames : public EffectTest, public ::testing::WithParamInterface<SlideCase> {};

// Each frame shows the background, as the slide found it, with one slice of the picture laid
// keyed over it; the closing keyed draw adds the lines the frames leave out.
TEST_P(SlideFrames, EachFrameShowsOneSliceKeyedOverTheBackground) {
  const SlideCase& c = GetParam();
  makeSurface(c.w + 6, c.h + 4);
  control->keepPixels = true;
  auto pic = Keyed(c.w, c.h, c.w / 4, c.w / 4 + 3, c.h / 3, c.h / 3 + 2);
  auto bg = Coded(c.w + 6, c.h + 4, 7);
  const uint64_t frame = tick(10), t0 = app.now();
  surface->RevealKeyed(3, 2, *pic, c.style, c.param, 10, control.get());
  EXPECT_EQ(app.now() - t0, c.frames * frame);
  ASSERT_EQ(control->shots.size(), c.frames + (c.frames ? 1 : 0));
  const bool cols = c.style == 33 || c.style == 34;
  const int32_t len = cols ? c.w : c.h, steps = len / c.param;
  for (size_t f = 0; f < c.frames; ++f) {
    // The slice [a, a + m) of the picture lies at offset `at` of the area.
    int32_t at, a, m;
    if (c.style == 33 || c.style == 35) {
      m = c.param * static_cast<int32_t>(f + 1), at = 0, a = len - m;
    } else {
      const int32_t n = steps - 1 - static_cast<int32_t>(f);
      m = c.param * (steps - n), at = c.param * n, a = 0;
    }
    for (int32_t y = 0; y < c.h + 4; ++y)
      for (int32_t x = 0; x < c.w + 6; ++x) {
        const int32_t o = (cols ? x - 3 : y - 2) - at;  // the offset into the slice
        const bool inArea = x >= 3 && x < 3 + c.w && y >= 2 && y < 2 + c.h;
        uint32_t want = Px(*bg, x, y);
        if (inArea && o >= 0 && o < m) {
          const uint32_t s = cols ? Px(*pic, a + o, y - 2) : Px(*pic, x - 3, a + o);
          if (s != kKeyPx) want = s;
        }
        ASSERT_EQ(ShotPx(control->shots[f], c.w + 6, x, y), want) << c.name << " frame " << f << " at " << x << "," << y;
      }
  }
}

void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Styles, SlideFrames,
    ::testing::Values(
        // Frame 1 shows the picture's columns 632..639 at X..X+7.
        SlideCase{"Left", 33, 640, 6, 8, 80},
        // Columns 0..7 first at X + 88, the last frame 0..95 at X.
        SlideCase{"Right", 34, 100, 6, 8, 12}, SlideCase{"Top", 35, 6, 100, 8, 12},
        SlideCase{"Bottom", 36, 6, 100, 8, 12}, SlideCase{"LeftUneven", 33, 100, 6, 8, 12},
        // A Param longer than the slide runs no frame and draws nothing.
        SlideCase{"ParamPastTheSlide", 34, 100, 6, 101, 0}, SlideCase{"ParamPastTheDrop", 36, 6, 20, 21, 0}),
    [](const ::testing::TestParamInfo<SlideCase>& i) { return std::string(i.param.name); });

class SlideTest : public EffectTest {
 protected:
  // The picture keyed over the untouched background: what a slide ends with when it leaves
  // no ghost.
  std::vector<uint8_t> clean(TBitmapX& pic, int32_t x0, int32_t y0) {
    auto want = Coded(surface->W(), surface->H(), 7);
    want->BlitKeyed(x0, y0, pic.BoundsRect(), pic);
    return Pixels(*want);
  }
};

TEST_F(SlideTest, LeftAndTopSlidesLeaveGhostsWhereThePictureIsTransparent) {
  // W = 100, Param 8: the last frame shows columns 4..99 at X..X+95; the closing keyed draw
  // lays the whole picture at X over it, so under the transparent columns 20..22 the columns
  // 24..26 of that frame stay visible.
  for (uint8_t style : {33, 35}) {
    const bool cols = style == 33;
    makeSurface(cols ? 106 : 16, cols ? 16 : 106);
    auto pic = cols ? Keyed(100, 10, 20, 23, -1, -1) : Keyed(10, 100, -1, -1, 20, 23);
    surface->RevealKeyed(3, 2, *pic, style, 8, 0, control.get());
    for (int32_t k = 0; k < 100; ++k) {
      const int32_t x = cols ? 3 + k : 3 + 5, y = cols ? 2 + 5 : 2 + k;
      const uint32_t own = cols ? Px(*pic, k, 5) : Px(*pic, 5, k);
      const uint32_t shifted = cols ? Px(*pic, k + 4 < 100 ? k + 4 : 0, 5) : Px(*pic, 5, k + 4 < 100 ? k + 4 : 0);
      if (own != kKeyPx)
        EXPECT_EQ(Px(*surface, x, y), own) << int{style} << " " << k;
      else
        EXPECT_EQ(Px(*surface, x, y), shifted) << int{style} << " " << k;  // the ghost
    }
    // When the step divides the length, the last frame is the picture in place: no ghost.
    makeSurface(cols ? 106 : 16, cols ? 16 : 106);
    surface->RevealKeyed(3, 2, *pic, style, 10, 0, control.get());
    EXPECT_EQ(Pixels(*surface), clean(*pic, 3, 2)) << int{style};
  }
}

TEST_F(SlideTest, RightAndBottomSlidesEndWithThePictureKeyedInPlace) {
  for (uint8_t style : {34, 36}) {
    const bool cols = style == 34;
    makeSurface(cols ? 106 : 16, cols ? 16 : 106);
    auto pic = cols ? Keyed(100, 10, 20, 23, -1, -1) : Keyed(10, 100, -1, -1, 20, 23);
    surface->RevealKeyed(3, 2, *pic, style, 8, 0, control.get());
    EXPECT_EQ(Pixels(*surface), clean(*pic, 3, 2)) << int{style};
  }
}

TEST_F(SlideTest, ParamsThatRunNoFrame) {
  auto pic = Keyed(40, 10, 10, 20, -1, -1);
  makeSurface(46, 14);
  const std::vector<uint8_t> before = Pixels(*surface);
  const uint64_t t0 = app.now();
  // Longer than the slide: nothing at all.
  for (uint8_t style : {33, 34}) surface->RevealKeyed(3, 2, *pic, style, 41, 10, control.get());
  for (uint8_t style : {35, 36}) surface->RevealKeyed(3, 2, *pic, style, 11, 10, control.get());
  EXPECT_EQ(Pixels(*surface), before);
  EXPECT_TRUE(control->shots.empty());
  // Negative: the picture keyed at once, while W div Param is not 0.
  for (uint8_t style : {33, 34, 35, 36}) {
    makeSurface(46, 14);
    surface->RevealKeyed(3, 2, *pic, style, -4, 10, control.get());
    EXPECT_EQ(Pixels(*surface), clean(*pic, 3, 2)) << int{style};
  }
  // Param 0 called directly (the entry points draw at once themselves): keyed at once.
  makeSurface(46, 14);
  surface->RevealSlideLeft(3, 2, *pic, 0, 10, control.get());
  EXPECT_EQ(Pixels(*surface), clean(*pic, 3, 2));
  EXPECT_EQ(app.now(), t0);
  // Without a Control: keyed at once.
  makeSurface(46, 14);
  surface->RevealSlideBottom(3, 2, *pic, 4, 10, nullptr);
  EXPECT_EQ(Pixels(*surface), clean(*pic, 3, 2));
  EXPECT_EQ(app.now(), t0);
}

TEST_F(SlideTest, SlidesCannotBeCutShort) {
  auto pic = Keyed(40, 10, 10, 20, -1, -1);
  makeSurface(46, 14);
  GameFlags->SetOn(gf::AbortAllowed);
  GameFlags->SetOn(gf::LeftDown);
  surface->RevealSlideRight(3, 2, *pic, 4, 1, control.get());
  EXPECT_EQ(control->shots.size(), 11u);
  EXPECT_FALSE(GameFlags->Get(gf::CutShort));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
}

TEST_F(SlideTest, SlidesFarOffTheSurfaceDrawNothing) {
  auto pic = Keyed(40, 10, 10, 20, -1, -1);
  makeSurface(46, 14);
  const std::vector<uint8_t> before = Pixels(*surface);
  for (uint8_t style : {33, 34, 35, 36}) {
    surface->RevealKeyed(INT32_MAX - 5, INT32_MAX - 3, *pic, style, 4, 0, control.get());
    surface->RevealKeyed(INT32_MIN, INT32_MIN, *pic, style, 4, 0, control.get());
  }
  EXPECT_EQ(Pixels(*surface), before);
}

// Through the archive entry point the slide gets the picture itself and draws it keyed; the
// entry point's own immediate draw (no Control, flag 8, Param 0 or less) is an opaque copy.
TEST_F(SlideTest, TheArchiveEntryPointDrawsOpaqueWhereItDrawsAtOnce) {
  testkit::TempDir dir("slides");
  auto pic = Keyed(24, 12, 6, 10, -1, -1);
  testkit::NafWriter w;
  w.add("PIC", "ZQC", testkit::WriteZqc(testkit::ZqcImage{24, 12, Pixels(*pic), {}}));
  ASSERT_TRUE(w.write(dir.file("CG.NAF")));
  TNAF naf(dir.file("CG.NAF"));
  const struct {
    int32_t param;
    bool withControl, instant;
    bool keyed;
  } cases[] = {{4, true, false, true}, {0, true, false, false}, {-2, true, false, false},
               {4, false, false, false}, {4, true, true, false}};
  for (uint8_t style : {33, 34, 35, 36})
    for (auto c : cases) {
      makeSurface(30, 16);
      if (c.instant) GameFlags->SetOn(gf::EffectsInstant);
      surface->RevealFromArchive(3, 2, &naf, "PIC", style, c.param, 0, c.withControl ? control.get() : nullptr);
      GameFlags->SetOff(gf::EffectsInstant);
      EXPECT_EQ(Px(*surface, 3 + 7, 2 + 5), c.keyed ? Px(*Coded(30, 16, 7), 3 + 7, 2 + 5) : kKeyPx)
          << int{style} << " param " << c.param;
      EXPECT_EQ(Px(*surface, 3, 2), Px(*pic, 0, 0));
    }
}

}  // namespace
}  // namespace kiro
