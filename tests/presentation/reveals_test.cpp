// The reveal entry points and their style table on a TBitmapX, and the transitions that draw
// straight onto the window canvas: the canvas drawing routines, the canvas wipes and
// RevealBitmap with its fades, cross-fades and dither.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "core/ArciveFileEx.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "presentation/ZQGraphicEx.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::EffectTest;
using test::Pixels;
using test::Px;

// Magenta reads the same in either byte order, so this constant serves for a pixel read through Px
// and for a colour value alike.
constexpr uint32_t kKeyPx = 0xFF00FF;

// A picture with a magenta square in its middle.
std::unique_ptr<TBitmapX> Keyed(int32_t w, int32_t h) {
  // The square covers the middle half of each side. For the 16 x 8 picture most tests use, that is
  // columns 4 to 11 and rows 2 to 5, so (0, 0) is an ordinary pixel and (8, 4) a magenta one; the
  // tests below pick these two positions for that reason.
  auto b = Coded(w, h, 60);
  for (int32_t y = h / 4; y < 3 * h / 4; ++y)
    for (int32_t x = w / 4; x < 3 * w / 4; ++x) {
      uint8_t* p = b->GetRow(y) + 3 * x;
      p[0] = 255, p[1] = 0, p[2] = 255;
    }
  return b;
}

// ---------------------------------------------------------------------------------------------
// TBitmapX entry points

class ArchiveReveal : public EffectTest {
 protected:
  // Builds an archive on disk holding one picture under the name PIC and keeps the same picture in
  // pic, so that a test can compare what came through the archive with the original pixels. The 40
  // x 20 surface leaves room to place the 24 x 12 picture away from the origin.
  void SetUp() override {
    EffectTest::SetUp();
    // A writable array and not a pointer to a literal, because mkdtemp writes the chosen name over
    // the X characters.
    char tmpl[] = "/tmp/kiro_reveal_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    pic = Coded(24, 12, 30);
    testkit::ZqcImage img{24, 12, Pixels(*pic), {}};
    testkit::NafWriter w;
    w.add("PIC", "ZQC", testkit::WriteZqc(img));
    ASSERT_TRUE(w.write(dir_ + "/CG.NAF"));
    naf = std::make_unique<TNAF>(dir_ + "/CG.NAF");
    makeSurface(40, 20);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // Compares only the 24 x 12 area at (x0, y0) and says nothing about the pixels around it. The
  // area must lie within the bitmap: at (10, 2) it ends at column 34 and row 14 of the 40 x 20
  // surface.
  bool shows(TBitmapX& s, int32_t x0, int32_t y0) {
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 24; ++x)
        if (Px(s, x + x0, y + y0) != Px(*pic, x, y)) return false;
    return true;
  }
  std::string dir_;
  std::unique_ptr<TNAF> naf;
  std::unique_ptr<TBitmapX> pic;
};

// Each case passes a wait of 50, so an unchanged clock proves that no frame ran.
TEST_F(ArchiveReveal, PlainStylesDrawAtOnce) {
  // Style 0 with a Control, any style with Param 0, flag 8 or no Control.
  const struct {
    uint8_t style;
    int32_t param;
    bool withControl;
  } cases[] = {{0, 5, true}, {4, 0, true}, {22, -1, true}, {13, 5, false}, {200, 0, true}};
  for (auto c : cases) {
    // Each round needs a fresh surface and an empty shot record, as the repaint count below is
    // compared with 1 or 0 and not with a running total.
    makeSurface(40, 20);
    const uint64_t t0 = app.now();
    // The name is asked for in lower case although the archive holds it as PIC, so this also
    // covers a lookup that ignores case.
    surface->RevealFromArchive(3, 4, naf.get(), "pic", c.style, c.param, 50, c.withControl ? control.get() : nullptr);
    EXPECT_EQ(app.now(), t0) << int{c.style};
    EXPECT_TRUE(shows(*surface, 3, 4)) << int{c.style};
    EXPECT_EQ(control->shots.size(), c.withControl ? 1u : 0u) << int{c.style};
  }
}

TEST_F(ArchiveReveal, DrawModesAndTimedStyles) {
  // Style 2 is an xor draw here: drawn twice it leaves the surface as it was.
  const std::vector<uint8_t> before = Pixels(*surface);
  // The first draw has to change the surface, or the second comparison would also pass for a style
  // that draws nothing.
  surface->RevealFromArchive(3, 4, naf.get(), "PIC", 2, 5, 50, control.get());
  EXPECT_NE(Pixels(*surface), before);
  surface->RevealFromArchive(3, 4, naf.get(), "PIC", 2, 5, 50, control.get());
  EXPECT_EQ(Pixels(*surface), before);
  // Above 37: drawn, then one frame time.
  const uint64_t frame = tick(50), t0 = app.now();
  surface->RevealFromArchive(3, 4, naf.get(), "PIC", 38, 5, 50, control.get());
  EXPECT_EQ(app.now() - t0, frame);
  EXPECT_TRUE(shows(*surface, 3, 4));
  // A fade runs its frames; a missing name spends them drawing nothing.
  const uint64_t t1 = app.now();
  // Param 2 gives four frames, the same count as the keyed fade with Param 2 further down. The
  // picture drawn at (3, 4) just before must survive them, which shows that the missing entry left
  // the surface alone.
  surface->RevealFromArchive(0, 0, naf.get(), "NONE", 4, 2, 50, control.get());
  EXPECT_EQ(app.now() - t1, 4 * frame);
  EXPECT_TRUE(shows(*surface, 3, 4));
  surface->ShowArchivePicture(10, 2, naf.get(), "PIC", 22, 3, 10, control.get());
  EXPECT_TRUE(shows(*surface, 10, 2));
}

TEST_F(ArchiveReveal, AnimatedStylesRunTheirRoutine) {
  // The column comb of Param 4 runs its 8 frames and ends with the picture.
  surface->RevealFromArchive(3, 4, naf.get(), "PIC", 5, 4, 50, control.get());
  EXPECT_TRUE(shows(*surface, 3, 4));
  EXPECT_EQ(control->shots.size(), 8u);
}

// Unlike the animated styles, which draw at once when no Control is given, style 23 still spends
// its time: nine steps of at least 10 ms make the 90 below. It stops at a partial blend, so the
// picture must not show yet; the plain style 0 draw afterwards then completes it.
TEST_F(ArchiveReveal, PartialCrossFadeRunsWithoutAControl) {
  const uint64_t t0 = app.now();
  surface->RevealFromArchive(0, 0, naf.get(), "PIC", 23, 50, 10, nullptr);
  EXPECT_GE(app.now() - t0, 90u);
  EXPECT_FALSE(shows(*surface, 0, 0));
  surface->RevealFromArchiveRect(0, 0, TRect{0, 0, 24, 12}, naf.get(), "PIC", 0, 0, 0, nullptr);
  EXPECT_TRUE(shows(*surface, 0, 0));
}

TEST_F(EffectTest, RectAndKeyedEntryPointsDrawTheirPictureForEachStyleKind) {
  auto src = Keyed(16, 8);
  auto background = Coded(40, 20, 7);
  // Where the keyed picture is transparent the background stays.
  auto expectKeyedAt = [&](int32_t x0, int32_t y0, const char* what) {
    // Each source pixel selects what is expected: a magenta one calls for the background at the
    // same surface position, any other for itself. This relies on makeSurface filling the surface
    // with the same seed 7 pattern as background.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const uint32_t s = Px(*src, x, y);
        ASSERT_EQ(Px(*surface, x + x0, y + y0), s == kKeyPx ? Px(*background, x + x0, y + y0) : s)
            << what << " " << x << "," << y;
      }
  };
  // Immediate, timed, animated and not yet built styles all end with the keyed picture.
  for (int style : {0, 2, 4, 6, 13, 22, 32, 33, 100}) {
    makeSurface(40, 20);
    // A left slide whose step does not divide the width leaves ghost pixels (reveal_slides_test).
    const int32_t param = style == 33 ? 4 : 3;
    surface->RevealKeyed(5, 6, *src, static_cast<uint8_t>(style), param, 0, control.get());
    expectKeyedAt(5, 6, "keyed");
  }
  // The rectangle entry point copies, key pixels included.
  for (int style : {0, 4, 13, 22}) {
    makeSurface(40, 20);
    surface->RevealRect(5, 6, src->BoundsRect(), *src, static_cast<uint8_t>(style), 3, 0, control.get());
    // Source pixel (8, 4) lies in the magenta square and lands at (13, 10). Finding magenta there
    // shows that the rectangle entry point copied the key colour and did not skip it.
    EXPECT_EQ(Px(*surface, 5 + 8, 6 + 4), kKeyPx) << style;
  }
  // The slides draw keyed through every entry point.
  makeSurface(40, 20);
  // Style 34 goes through the same unkeyed entry point as the loop above, yet the background is
  // expected under the square. Param 4 divides the width of 16, giving whole steps.
  surface->RevealRect(5, 6, src->BoundsRect(), *src, 34, 4, 0, control.get());
  expectKeyedAt(5, 6, "slide");
}

TEST_F(EffectTest, KeyedFadeDarkensTheWholeRectangleUntilItsEnd) {
  makeSurface(40, 20);
  // Must be set before the reveal runs, since the first recorded frame is inspected afterwards.
  control->keepPixels = true;
  auto src = Keyed(16, 8);
  surface->RevealKeyed(0, 0, *src, 4, 2, 5, control.get());
  ASSERT_EQ(control->shots.size(), 4u);
  // In the first frame a transparent pixel is the background darkened.
  const uint8_t bg = Coded(40, 20, 7)->GetRow(4)[3 * 8];
  // Recorded pixels are packed three bytes each without row padding, so pixel (8, 4) starts at
  // byte 3 * (4 * 40 + 8) = 504. The first frame keeps 9/32 of the background: a byte of 100
  // becomes 900 >> 5 = 28. After the last frame the byte is back at its old value.
  EXPECT_EQ(control->shots[0].pixels[3 * (4 * 40 + 8)], (bg * 9) >> 5);
  EXPECT_EQ(surface->GetRow(4)[3 * 8], bg);
}

TEST_F(EffectTest, KeyedDrawModesLeaveTransparentPixels) {
  auto src = Keyed(16, 8);
  // For each mode the magenta pixel (8, 4) has to keep the background while the ordinary pixel (0,
  // 0) has to change, so a mode that draws nothing fails as well.
  for (int style : {1, 3, 37}) {
    makeSurface(40, 20);
    const uint32_t bg = Px(*surface, 8, 4);
    surface->RevealRect(0, 0, src->BoundsRect(), *src, static_cast<uint8_t>(style), 0, 0, control.get());
    EXPECT_EQ(Px(*surface, 8, 4), bg) << style;
    EXPECT_NE(Px(*surface, 0, 0), Px(*Coded(40, 20, 7), 0, 0)) << style;
    EXPECT_EQ(control->shots.size(), 1u);
  }
}

TEST_F(EffectTest, ParamZeroForTheStylesThatDivideByItDrawsAtOnce) {
  auto src = Keyed(16, 8);
  for (int style : {5, 29, 30, 31, 33, 34, 35, 36}) {
    makeSurface(40, 20);
    // The one start time serves both calls below: neither the plain nor the keyed entry point may
    // move the clock, although each is given a wait of 50.
    const uint64_t t0 = app.now();
    surface->RevealRect(2, 3, src->BoundsRect(), *src, static_cast<uint8_t>(style), 0, 50, control.get());
    EXPECT_EQ(app.now(), t0) << style;
    EXPECT_EQ(control->shots.size(), 1u) << style;
    EXPECT_EQ(Px(*surface, 2, 3), Px(*src, 0, 0)) << style;
    surface->RevealKeyedRect(2, 3, src->BoundsRect(), *src, static_cast<uint8_t>(style), 0, 50, control.get());
    EXPECT_EQ(app.now(), t0) << style;
  }
}

TEST_F(EffectTest, EmptyOrOversizedSourcesDrawNothingAndTakeNoTime) {
  makeSurface(40, 20);
  const std::vector<uint8_t> before = Pixels(*surface);
  TBitmapX empty;
  auto src = Coded(16, 8, 2);
  const uint64_t t0 = app.now();
  // Styles 0 and 200 are replaced by 4 in the oversized call, because there the source is a valid
  // picture and the test is about the styles that take a working copy first.
  for (int style : {0, 4, 22, 23, 24, 200}) {
    surface->RevealRect(0, 0, TRect{0, 0, 10, 10}, empty, static_cast<uint8_t>(style), 5, 50, control.get());
    surface->RevealKeyed(0, 0, empty, static_cast<uint8_t>(style), 5, 50, control.get());
    // A working copy more than 16384 pixels a side is refused.
    surface->RevealRect(0, 0, TRect{0, 0, 100000, 8}, *src, static_cast<uint8_t>(style == 0 || style == 200 ? 4 : style), 5, 50,
                        control.get());
    // The width INT_MAX - INT_MIN is 2^32 - 1, which 32-bit arithmetic would wrap to -1. The size
    // check has to see the true width to refuse it.
    surface->RevealKeyedRect(0, 0, TRect{INT_MIN, 0, INT_MAX, 8}, *src, 22, 5, 50, control.get());
  }
  EXPECT_EQ(app.now(), t0);
  EXPECT_EQ(Pixels(*surface), before);
}

// Style 23 has a routine in the canvas table but none in the bitmap table, although the bitmap
// entry point does animate it. A null entry therefore does not mean that a style draws at once.
TEST(RevealTable, AnimatedStylesHaveRoutinesOrFallBack) {
  for (int s : {4, 6, 22}) {
    EXPECT_NE(RevealRoutineFor(static_cast<uint8_t>(s)), nullptr) << s;
    EXPECT_NE(CanvasRevealRoutineFor(static_cast<uint8_t>(s)), nullptr) << s;
  }
  EXPECT_NE(CanvasRevealRoutineFor(23), nullptr);
  for (int s : {0, 1, 2, 3, 23, 24, 37, 38, 255}) EXPECT_EQ(RevealRoutineFor(static_cast<uint8_t>(s)), nullptr) << s;
}

// ---------------------------------------------------------------------------------------------
// The window canvas

class WindowTest : public EffectTest {
 protected:
  // The recorder gets a function and not a view, so it looks the window surface up when it needs
  // it. The pattern is drawn before the recorder exists and leaves no shot behind.
  void SetUp() override {
    EffectTest::SetUp();
    fillSurface(7);
    control = std::make_unique<test::RecordingControl>(app, [this] { return app.app().surface(); });
  }
  Canvas& canvas() { return app.app().canvas(); }
  void fillSurface(int32_t seed) {
    auto pic = Coded(640, 480, seed);
    canvas().draw(0, 0, pic->View());
  }
  // Packs the first byte in memory into the low eight bits, the same layout Px gives, so values
  // from the window and from a bitmap compare directly.
  uint32_t at(int32_t x, int32_t y) {
    const uint8_t* p = app.app().surface().row(y) + 3 * x;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  }
  // Right and Bottom are exclusive, and an empty or inverted rectangle yields true because no
  // pixel is looked at.
  bool all(TRect r, uint32_t px) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        if (at(x, y) != px) return false;
    return true;
  }
  std::vector<uint8_t> window() {
    const PixelView v = app.app().surface();
    return std::vector<uint8_t>(v.data, v.data + v.stride * v.height);
  }
};

TEST_F(WindowTest, CaptureRectCopiesTheAreaAndRefusesInvertedOnes) {
  EXPECT_EQ(CaptureRect(canvas(), TRect{10, 0, 5, 10}), nullptr);
  EXPECT_EQ(CaptureRect(canvas(), TRect{0, 10, 5, 5}), nullptr);
  // Zero width is not inverted: the result is an empty bitmap, whereas a negative width or height
  // gives null.
  auto none = CaptureRect(canvas(), TRect{5, 5, 5, 20});
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->Empty());
  // The copy is 20 x 5, and its pixel (x, y) comes from canvas position (630 + x, y - 2). So (0,
  // 2) is canvas (630, 0) and (9, 4) is (639, 2), while column 10 would be canvas column 640 and
  // row 0 is row -2, both off the canvas.
  auto part = CaptureRect(canvas(), TRect{630, -2, 650, 3});
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->W(), 20);
  EXPECT_EQ(Px(*part, 0, 2), at(630, 0));
  EXPECT_EQ(Px(*part, 9, 4), at(639, 2));
  EXPECT_EQ(Px(*part, 10, 2), 0u);  // off the canvas: black
  EXPECT_EQ(Px(*part, 0, 0), 0u);
  EXPECT_EQ(CaptureRect(canvas(), TRect{0, 0, 20000, 1}), nullptr);
}

TEST_F(WindowTest, DrawingRoutinesRestoreThePenAndBrushAndClearFlagNineteen) {
  // Unusual values on purpose: if a drawing routine left its own pen or brush selected, the
  // comparisons at the end would differ.
  canvas().pen = Pen{0x010203, 3, PenStyle::Clear};
  canvas().brush = Brush{0x040506, BrushStyle::Clear};
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(FillRectColor(canvas(), TRect{0, 0, 4, 4}, 0x0000FF, control.get()));
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(DrawLineColor(canvas(), TPoint{0, 10}, TPoint{10, 10}, 0x00FF00, 1, control.get()));
  auto pic = Coded(5, 5, 1);
  EXPECT_FALSE(DrawBitmapAt(canvas(), 20, 20, *pic, control.get()));
  EXPECT_EQ(control->shots.size(), 3u);
  EXPECT_EQ(canvas().pen, (Pen{0x010203, 3, PenStyle::Clear}));
  EXPECT_EQ(canvas().brush, (Brush{0x040506, BrushStyle::Clear}));
  // The colour's low byte is stored last in memory, and at() puts the last byte highest, so
  // 0x0000FF reads back as 0xFF0000. Green sits in the middle and reads the same both ways.
  EXPECT_EQ(at(3, 3), 0xFF0000u);
  EXPECT_EQ(at(9, 10), 0x00FF00u);
  EXPECT_NE(at(10, 10), 0x00FF00u);  // the end point is not drawn
  EXPECT_EQ(at(24, 24), Px(*pic, 4, 4));
  TBitmapX empty;
  // The repaint count stays at 3 after this call, so an empty bitmap causes no repaint either.
  DrawBitmapAt(canvas(), 0, 0, empty, control.get());
  EXPECT_EQ(control->shots.size(), 3u);
}

struct CoverCase {
  const char* name;
  uint8_t style;
  TRect rect;
  int32_t param;
  // The count follows from the size and Param. With Param 8, bands over a height of 100 take 100 /
  // 8 rounded up = 13, columns over a width of 40 take 5, and blinds repaint per line, 64 for a
  // height of 64. The iris on 640 x 480 has a half diagonal of 400, so 50 rings and one more.
  size_t repaints;
  // The final pixel as at() reads it. The fade and the dither end in black whatever colour is
  // passed, hence 0 for them.
  uint32_t endPx;
};

class CoverPolicy : public WindowTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverPolicy, RepaintsAndEndState) {
  const CoverCase& c = GetParam();
  // Fixes the random order for the styles that use one, so that a run can be repeated; the
  // expected counts and end colour do not name any order.
  RandomSeed(3);
  CoverWithColor(c.style, canvas(), c.rect, c.param, 1, 0x123456, control.get());
  EXPECT_EQ(control->shots.size(), c.repaints);
  EXPECT_TRUE(all(c.rect, c.endPx));
}

// The cover colour 0x123456 as at() reads it back: the bytes 12, 34, 56 in memory, packed with the
// first one lowest.
constexpr uint32_t kPx = 0x563412;
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Styles, CoverPolicy,
    ::testing::Values(
        CoverCase{"ParamZeroFills", 3, {0, 0, 64, 16}, 0, 1, kPx}, CoverCase{"WhiteIsAFill", 2, {0, 0, 64, 16}, 8, 1, kPx},
        CoverCase{"DiagonalIsAFill", 5, {0, 0, 64, 16}, 8, 1, kPx}, CoverCase{"CurtainIsAFill", 14, {0, 0, 64, 16}, 8, 1, kPx},
        CoverCase{"Above17IsAFill", 18, {0, 0, 64, 16}, 8, 1, kPx},
        // Nine frames through DrawBitmapAt, then the black fill.
        CoverCase{"FadeToBlack", 1, {0, 0, 64, 16}, 8, 10, 0},
        // Every line repaints: 4 frames of 16 / 4 + 1 lines.
        CoverCase{"LineSweep", 6, {0, 0, 16, 8}, 4, 20, kPx},
        CoverCase{"Tiles", 3, {0, 0, 64, 40}, 8, 8, kPx}, CoverCase{"TintedTilesAsTiles", 4, {0, 0, 64, 40}, 8, 8, kPx},
        CoverCase{"Dither", 7, {0, 0, 64, 16}, 9, 16, 0},
        // One repaint per line drawn.
        CoverCase{"BlindsDown", 10, {0, 0, 16, 64}, 8, 64, kPx}, CoverCase{"BlindsLeft", 9, {0, 0, 40, 8}, 8, 40, kPx},
        CoverCase{"Bands", 12, {0, 0, 16, 100}, 8, 13, kPx}, CoverCase{"Columns", 13, {0, 0, 40, 16}, 8, 5, kPx},
        CoverCase{"IrisOut", 15, {0, 0, 640, 480}, 8, 51, kPx}, CoverCase{"IrisIn", 16, {0, 0, 640, 480}, 8, 51, kPx},
        CoverCase{"Shards", 17, {0, 0, 640, 136}, 1, 16, kPx}),
    [](const ::testing::TestParamInfo<CoverCase>& i) { return std::string(i.param.name); });

TEST_F(WindowTest, FlagEightMakesEveryCoverAFill) {
  GameFlags->SetOn(gf::EffectsInstant);
  CoverWithColor(15, canvas(), TRect{0, 0, 64, 64}, 8, 10, 0xFFFFFF, control.get());
  EXPECT_EQ(control->shots.size(), 1u);
  EXPECT_TRUE(all(TRect{0, 0, 64, 64}, 0xFFFFFF));
}

TEST_F(WindowTest, InvertedOrHugeRectanglesCoverNothing) {
  // Read literally, the fade and dither would work on the null copy of an inverted rectangle.
  const std::vector<uint8_t> before = window();
  // Runs each style from 1 to 17, first with Right left of Left and then with Bottom above Top.
  for (int style = 1; style < 18; ++style) {
    CoverWithColor(static_cast<uint8_t>(style), canvas(), TRect{50, 50, 10, 60}, 4, 0, 0x123456, control.get());
    CoverWithColor(static_cast<uint8_t>(style), canvas(), TRect{50, 50, 60, 10}, 4, 0, 0x123456, control.get());
  }
  EXPECT_EQ(window(), before);
  // Fade and dither work on a copy of the area, and a copy of this size is refused, so the window
  // must stay as it was. The bands of style 12 below fill it with the same extreme rectangle,
  // whose height of 2^32 - 1 does not fit in 32 bits.
  CoverWithColor(1, canvas(), TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 4, 0, 0x123456, control.get());
  CoverWithColor(7, canvas(), TRect{INT_MIN, 0, INT_MAX, 10}, 4, 0, 0x123456, control.get());
  EXPECT_EQ(window(), before);
  CoverWithColor(12, canvas(), TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1, 0, 0x123456, nullptr);
  EXPECT_TRUE(all(TRect{0, 0, 640, 480}, kPx));
}

TEST_F(WindowTest, TheIrisPutsARectangularClipBack) {
  canvas().selectClip(TRect{100, 100, 300, 200});
  IrisOutCover(canvas(), TRect{0, 0, 640, 480}, 40, 0, 0x123456, control.get());
  ASSERT_NE(canvas().clip(), nullptr);
  // What comes back has the size of the old clip box, 200 x 100, but starts at the origin instead
  // of at (100, 100).
  EXPECT_EQ(canvas().clip()->bounds(), (TRect{0, 0, 200, 100}));
  canvas().clearClip();
}

TEST_F(WindowTest, ADitherToBlackCountsRowsFromTheCanvasTop) {
  // Rows above the canvas take their mask row in 0..3 too: step 0 of 16 darkens rows y = 0 mod 4.
  const TRect r{0, -3, 8, 9};
  auto before = window();
  control->keepPixels = true;
  DitherToBlack(canvas(), r, 9, 0, control.get());
  ASSERT_EQ(control->shots.size(), 16u);
  const std::vector<uint8_t>& f0 = control->shots[0].pixels;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const size_t i = 3 * static_cast<size_t>(y * 640 + x);
      const bool black = y % 4 == 0 && x % 4 == 0;  // width 8: mask column = x mod 4
      // A pixel that was black before the dither started reads as black in the first frame too, so
      // it is accepted at positions the mask has not reached.
      EXPECT_EQ(f0[i] == 0 && f0[i + 1] == 0 && f0[i + 2] == 0, black || (before[i] | before[i + 1] | before[i + 2]) == 0)
          << x << "," << y;
    }
  EXPECT_TRUE(all(TRect{0, 0, 8, 9}, 0));
}

TEST_F(WindowTest, RevealBitmapCopiesWhereItHasNoRoutine) {
  auto pic = Coded(50, 30, 20);
  TBitmapX empty;
  // An empty source is the case that returns false, and it brings no repaint; the copies below
  // return true.
  EXPECT_FALSE(RevealBitmap(4, canvas(), 0, 0, TRect{0, 0, 10, 10}, empty, 5, 10, control.get()));
  EXPECT_TRUE(control->shots.empty());
  for (int style : {1, 2, 3, 10, 24, 33, 34, 35, 36, 37, 38, 250}) {
    const uint64_t t0 = app.now();
    // The 30 x 20 part starting at picture pixel (10, 5) lands at (5, 6), so its last pixel (39,
    // 24) lands at (34, 25). Checking both corners catches a wrong offset as well as a wrong size.
    EXPECT_TRUE(RevealBitmap(static_cast<uint8_t>(style), canvas(), 5, 6, TRect{10, 5, 40, 25}, *pic, 5, 50, control.get()));
    EXPECT_EQ(app.now(), t0) << style;
    EXPECT_EQ(at(5, 6), Px(*pic, 10, 5)) << style;
    EXPECT_EQ(at(34, 25), Px(*pic, 39, 24)) << style;
    // Puts the pattern back, so that the next style cannot pass on the pixels this one left.
    fillSurface(7);
  }
  // Style 0 copies and waits once; Param below 1 or flag 8 copy at once.
  const uint64_t frame = tick(30), t0 = app.now();
  // On the canvas style 0 waits one frame after copying, whereas on a TBitmapX the same style
  // takes no time.
  RevealBitmap(0, canvas(), 0, 0, pic->BoundsRect(), *pic, 1, 30, control.get());
  EXPECT_EQ(app.now() - t0, frame);
  const uint64_t t1 = app.now();
  RevealBitmap(4, canvas(), 0, 0, pic->BoundsRect(), *pic, 0, 30, control.get());
  GameFlags->SetOn(gf::EffectsInstant);
  RevealBitmap(22, canvas(), 0, 0, pic->BoundsRect(), *pic, 5, 30, control.get());
  EXPECT_EQ(app.now(), t1);
  EXPECT_EQ(at(49, 29), Px(*pic, 49, 29));
}

TEST_F(WindowTest, CanvasFadesAnimateWithoutAControlAndEndWithThePicture) {
  auto pic = Coded(64, 32, 20);
  for (int style : {4, 6, 22}) {
    fillSurface(7);
    const uint64_t t0 = app.now();
    RevealBitmap(static_cast<uint8_t>(style), canvas(), 100, 50, pic->BoundsRect(), *pic, 5, 10, nullptr);
    // The wait of 10 is spent even without a Control, in contrast to the animated reveals on a
    // TBitmapX. The bound is a minimum of six frames, because a frame may last longer than the
    // requested wait.
    EXPECT_GE(app.now() - t0, 6 * 10u) << style;
    for (int32_t y = 0; y < 32; y += 7)
      for (int32_t x = 0; x < 64; x += 5) ASSERT_EQ(at(100 + x, 50 + y), Px(*pic, x, y)) << style;
  }
}

TEST_F(WindowTest, CrossFadeBitmapFramesAndPumps) {
  auto pic = Coded(640, 480, 20);
  const uint64_t frame = tick(20), t0 = app.now();
  const uint64_t pumps = app.app().pumpCount();
  CrossFadeBitmap(canvas(), 0, 0, *pic, 5, 20, control.get());
  // Param 5 gives seven repaints. The pump check asks for at least two pumps in six of those
  // frames, so messages keep being handled during the transition.
  EXPECT_EQ(control->shots.size(), 7u);
  EXPECT_GE(app.now() - t0, 7 * frame);
  EXPECT_GE(app.app().pumpCount() - pumps, 6u * 2);
  EXPECT_TRUE(all(TRect{0, 0, 1, 1}, Px(*pic, 0, 0)));
  // Samples a coarse grid; 37 and 41 share no factor with the picture's sides, so the points do
  // not line up with a regular tile or line pattern.
  for (int32_t y = 0; y < 480; y += 37)
    for (int32_t x = 0; x < 640; x += 41) ASSERT_EQ(at(x, y), Px(*pic, x, y));
}

TEST_F(WindowTest, PartialBlendOnACanvas) {
  auto pic = Coded(32, 16, 40);
  const std::vector<uint8_t> before = window();
  PartialBlendBitmap(canvas(), 0, 0, *pic, 5, 10, true, control.get());
  EXPECT_EQ(window(), before);  // 5 or less: nothing on a canvas
  PartialBlendBitmap(canvas(), 0, 0, *pic, 50, 10, true, control.get());
  EXPECT_EQ(control->shots.size(), 9u);
  const int o = before[0], n = pic->GetRow(0)[0];
  // The blend stops at a weight of 16/32. With an old byte of 100 and a new one of 40 the result
  // is 100 - 960 / 32 = 70. The division truncates toward zero, so going from 7 to 4 gives 7 - 1 =
  // 6, where a right shift of the negative product would give 5.
  EXPECT_EQ(app.app().surface().row(0)[0], o + (n - o) * 16 / 32);
}

TEST_F(WindowTest, ACanvasRevealCutShortDrawsThePictureWithoutFlagTwenty) {
  auto pic = Coded(64, 32, 20);
  GameFlags->SetOn(gf::AbortAllowed);
  GameFlags->SetOn(gf::LeftDown);
  FadeInBitmap(canvas(), 0, 0, *pic, 30, 20, control.get());
  EXPECT_EQ(control->shots.size(), 1u);
  EXPECT_FALSE(GameFlags->Get(gf::CutShort));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  EXPECT_EQ(at(63, 31), Px(*pic, 63, 31));
  // The shards and circles do mark it.
  GameFlags->SetOn(gf::AbortAllowed);
  ShardsCover(canvas(), TRect{0, 0, 640, 480}, 20, 0x123456, control.get());
  EXPECT_TRUE(GameFlags->Get(gf::CutShort));
  EXPECT_TRUE(all(TRect{0, 0, 640, 480}, kPx));
}

TEST_F(WindowTest, CoverBoxKeepsTheBackBufferOverTheCoverOnEachRepaint) {
  // The script's cover passes the window as Control: each repaint copies the back buffer over
  // the window, so the cover shows only between repaints; the back buffer gets the colour only
  // when it is filled as well.
  auto back = Coded(640, 480, 9);
  // Stands in for a window whose repaint copies its back buffer over the whole canvas. It holds
  // references, so the application and the bitmap have to outlive it.
  struct PaintBack : Control {
    Application& app;
    TBitmapX& back;
    int repaints = 0;
    PaintBack(Application& a, TBitmapX& b) : app(a), back(b) {}
    void Repaint() override {
      ++repaints;
      app.canvas().draw(0, 0, back.View());
    }
  } window(app.app(), *back);
  CoverWithColor(10, canvas(), TRect{0, 0, 64, 64}, 8, 0, 0x123456, &window);
  // One repaint for each of the 64 rows the blinds draw. The last repaint comes after the last
  // row, which is why the back buffer's pixel is what remains.
  EXPECT_EQ(window.repaints, 64);
  EXPECT_EQ(at(10, 10), Px(*back, 10, 10));
  // Fills the same area of the back buffer without a Control, so nothing reaches the window until
  // the explicit Repaint that follows.
  back->WipeRect(TRect{0, 0, 64, 64}, 0, 0, 0, 0x123456, nullptr);
  window.Repaint();
  EXPECT_EQ(at(10, 10), kPx);
}

}  // namespace
}  // namespace kiro
