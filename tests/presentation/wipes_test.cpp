// The wipes of TBitmapX: frame counts and pacing by style, what each covers, and their quirks.
#include <gtest/gtest.h>

#include <climits>

#include "core/Random.h"
#include "presentation/ZQGraphicEx.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::EffectTest;
using test::Pixels;
using test::Px;

bool AllColour(TBitmapX& b, TRect r, uint32_t bgr) {
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x)
      if (Px(b, x, y) != bgr) return false;
  return true;
}

// TColor $RRGGBB reversed: the bytes blue, green, red as Px reads them.
constexpr TColor kColor = 0x123456;  // red 0x56, green 0x34, blue 0x12
constexpr uint32_t kPx = 0x563412;

struct WipeCase {
  const char* name;
  uint8_t style;
  int32_t w, h, param;
  size_t frames;    // frame waits
  size_t repaints;
  uint32_t endPx;   // every pixel of the rectangle at the end
};

class WipePolicy : public EffectTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(WipePolicy, FramesRepaintsAndEndState) {
  const WipeCase& c = GetParam();
  makeSurface(c.w, c.h);
  RandomSeed(5);
  const uint64_t frame = tick(10), t0 = app.now();
  surface->WipeRect(surface->BoundsRect(), c.style, c.param, 10, kColor, control.get());
  EXPECT_EQ(control->shots.size(), c.repaints);
  EXPECT_EQ(app.now() - t0, c.frames * frame);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), c.endPx));
}

void PrintTo(const WipeCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Styles, WipePolicy,
    ::testing::Values(
        WipeCase{"Comb", 0, 64, 16, 8, 8, 8, kPx}, WipeCase{"CombSix", 6, 64, 16, 5, 5, 5, kPx},
        WipeCase{"CombAbove17", 99, 64, 16, 8, 8, 8, kPx},
        // S + 1 frames, the closing wait, then the fill with its repaint.
        WipeCase{"FadeToBlack", 1, 64, 16, 8, 10, 10, 0}, WipeCase{"FadeToWhite", 2, 64, 16, 3, 5, 5, 0xFFFFFF},
        WipeCase{"FadeClamped", 1, 64, 16, 99, 32, 32, 0},
        // ceil(W / P) frames; the tinted tiles 3 passes of half a frame time each.
        WipeCase{"Tiles", 3, 64, 40, 8, 8, 8, kPx}, WipeCase{"TilesDefault", 3, 64, 40, 0, 8, 8, kPx},
        WipeCase{"Dither8", 7, 64, 16, 8, 8, 8, 0}, WipeCase{"Dither16", 7, 64, 16, 9, 16, 16, 0},
        WipeCase{"BlindsRight", 8, 64, 16, 8, 16, 16, kPx}, WipeCase{"BlindsLeft", 9, 640, 16, 8, 88, 88, kPx},
        WipeCase{"BlindsDown", 10, 16, 64, 8, 16, 16, kPx}, WipeCase{"BlindsUp", 11, 16, 480, 8, 68, 68, kPx},
        // Bands repaint only with every twelfth band and after the last.
        WipeCase{"RandomRows", 12, 16, 100, 8, 13, 3, kPx}, WipeCase{"RandomColumns", 13, 40, 16, 8, 5, 2, kPx},
        // Two fills with repaint a frame.
        WipeCase{"Curtain", 14, 640, 8, 8, 40, 80, kPx},
        WipeCase{"CircleOut", 15, 640, 480, 8, 51, 51, kPx}, WipeCase{"CircleIn", 16, 640, 480, 8, 51, 51, kPx},
        WipeCase{"Shatter", 17, 640, 136, 0, 16, 16, kPx}),
    [](const ::testing::TestParamInfo<WipeCase>& i) { return std::string(i.param.name); });

TEST_F(EffectTest, TintedTilesTakeThreePassesAtHalfTheFrameTime) {
  makeSurface(64, 40);
  const uint64_t frame = tick(5), t0 = app.now();
  surface->WipeRect(surface->BoundsRect(), 4, 8, 10, kColor, control.get());
  EXPECT_EQ(control->shots.size(), 24u);
  EXPECT_EQ(app.now() - t0, 24 * frame);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), kPx));
}

TEST_F(EffectTest, DiagonalDarkeningHalvesSixTimes) {
  surface = TBitmapX::CreateSize(64, 40, 0xFFFFFF);
  std::fill(surface->GetRow(0), surface->GetRow(0) + surface->Stride() * 40, 255);
  control = std::make_unique<test::RecordingControl>(app, [this] { return surface->View(); });
  surface->WipeRect(surface->BoundsRect(), 5, 8, 1, kColor, control.get());
  EXPECT_EQ(control->shots.size(), 8u + 5u + 4u);  // C + Rw + C div 2
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), 0x030303));
}

TEST_F(EffectTest, WithoutAControlEveryStyleFillsAtOnce) {
  for (int style = 0; style < 20; ++style) {
    makeSurface(40, 20);
    const uint64_t t0 = app.now();
    surface->Wipe(static_cast<uint8_t>(style), 8, 50, kColor, nullptr);
    EXPECT_EQ(app.now(), t0) << style;
    EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), kPx)) << style;
  }
  // Called directly, the fades fill with their own end colour.
  makeSurface(40, 20);
  surface->WipeFadeToBlack(surface->BoundsRect(), 8, 50, nullptr);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), 0));
  surface->WipeFadeToWhite(surface->BoundsRect(), 8, 50, nullptr);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), 0xFFFFFF));
}

TEST_F(EffectTest, FlagEightFillsAtOnceWithARepaint) {
  makeSurface(40, 20);
  GameFlags->SetOn(gf::EffectsInstant);
  surface->Wipe(3, 8, 50, kColor, control.get());
  EXPECT_EQ(control->shots.size(), 1u);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), kPx));
}

TEST_F(EffectTest, BlindsUpSweepsFromTheBottomRow) {
  makeSurface(4, 480);
  control->keepPixels = true;
  surface->WipeBlindsUp(surface->BoundsRect(), 8, 0, kColor, control.get());
  ASSERT_EQ(control->shots.size(), 68u);
  auto rowDone = [&](size_t f, int32_t y) { return control->shots[f].pixels[3 * (y * 4)] == 0x12; };
  EXPECT_TRUE(rowDone(0, 479));
  EXPECT_FALSE(rowDone(0, 478));
  EXPECT_FALSE(rowDone(65, 0));
  EXPECT_TRUE(rowDone(66, 0));
  EXPECT_EQ(control->shots[67].sum, control->shots[66].sum);  // the last frame draws nothing
}

TEST_F(EffectTest, RectanglesAreCutToTheBitmapAndEmptyOnesDrawNothing) {
  const TRect rects[] = {{10, 10, 10, 30},  {30, 5, 10, 15}, {5, 12, 20, 4},
                         {INT_MIN, 0, INT_MIN + 5, 10}, {0, INT_MAX - 3, 20, INT_MAX}};
  for (const TRect& r : rects)
    for (int style = 0; style < 18; ++style) {
      makeSurface(40, 20);
      const std::vector<uint8_t> before = Pixels(*surface);
      surface->WipeRect(r, static_cast<uint8_t>(style), 4, 0, kColor, control.get());
      EXPECT_EQ(Pixels(*surface), before) << "style " << style << " rect " << r.Left << "," << r.Top;
    }
}

TEST_F(EffectTest, HugeScriptRectanglesStayBounded) {
  // Tile and band counts from rectangles of any size: formed in 64 bits, the grid kept bounded.
  const struct {
    uint8_t style;
    int32_t param;
  } cases[] = {{3, 1}, {4, 1}, {5, 1 << 28}, {12, 1}, {13, 1}, {15, 1 << 28}, {17, 0}, {0, 64}};
  for (auto c : cases) {
    makeSurface(40, 20);
    surface->WipeRect(TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, c.style, c.param, 0, kColor, control.get());
    // The darkening halves; float-scaled shards of a rectangle this size may part.
    if (c.style != 5 && c.style != 17) {
      EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), kPx)) << int{c.style};
    }
  }
}

// The wipes that reach outside their rectangle do so as they always have.
TEST_F(EffectTest, CombLinesReachPastTheRightEdge) {
  makeSurface(40, 8);
  const uint32_t outside = Px(*surface, 11, 0);
  surface->WipeRect(TRect{0, 0, 10, 8}, 0, 4, 0, kColor, control.get());
  EXPECT_TRUE(AllColour(*surface, TRect{0, 0, 12, 8}, kPx));  // lines at 3, 7, 11
  EXPECT_NE(outside, kPx);
  EXPECT_EQ(Px(*surface, 12, 0), Px(*Coded(40, 8, 7), 12, 0));
}

TEST_F(EffectTest, TheLastBandKeepsItsFullSize) {
  makeSurface(20, 120);
  surface->WipeRect(TRect{0, 0, 20, 100}, 12, 8, 0, kColor, control.get());
  EXPECT_TRUE(AllColour(*surface, TRect{0, 0, 20, 104}, kPx));
  EXPECT_EQ(Px(*surface, 0, 104), Px(*Coded(20, 120, 7), 0, 104));
}

TEST_F(EffectTest, DiagonalTilesReachPastTheRectangleInsideTheBitmap) {
  makeSurface(80, 16);
  const auto before = Coded(80, 16, 7);
  surface->WipeRect(TRect{16, 0, 48, 16}, 5, 8, 0, kColor, control.get());
  bool leftTouched = false, rightTouched = false;
  for (int32_t x = 0; x < 16; ++x) leftTouched |= Px(*surface, x, 0) != Px(*before, x, 0);
  for (int32_t x = 48; x < 80; ++x) rightTouched |= Px(*surface, x, 0) != Px(*before, x, 0);
  EXPECT_TRUE(leftTouched);
  EXPECT_TRUE(rightTouched);
}

TEST_F(EffectTest, CircleInStopsAtItsInnerRing) {
  makeSurface(64, 64);
  surface->WipeCircleIn(surface->BoundsRect(), 8, 0, kColor, 3, control.get());
  // Rings 7 down to 3: the disc of radius 16 around the centre stays.
  EXPECT_EQ(control->shots.size(), 4u + 1u);
  EXPECT_EQ(Px(*surface, 32, 32), Px(*Coded(64, 64, 7), 32, 32));
  EXPECT_EQ(Px(*surface, 0, 0), kPx);
  // Without a Control it still runs, unshown.
  makeSurface(64, 64);
  surface->WipeCircleIn(surface->BoundsRect(), 8, 0, kColor, -2, nullptr);
  EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), kPx));
}

TEST_F(EffectTest, ACutShortWipeFillsItsRectangle) {
  for (int style : {1, 7, 15, 17}) {
    makeSurface(64, 32);
    GameFlags->SetOn(gf::AbortAllowed);
    GameFlags->SetOn(gf::LeftDown);
    GameFlags->SetOff(gf::CutShort);
    surface->WipeRect(surface->BoundsRect(), static_cast<uint8_t>(style), 8, 20, kColor, control.get());
    EXPECT_TRUE(GameFlags->Get(gf::CutShort)) << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
    EXPECT_LE(control->shots.size(), 2u) << style;
    EXPECT_TRUE(AllColour(*surface, surface->BoundsRect(), style == 1 || style == 7 ? 0 : kPx)) << style;
  }
}

}  // namespace
}  // namespace kiro
