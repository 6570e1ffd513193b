// The reveals that bring a picture in one pixel line at a time, on a TBitmapX and on the window
// canvas: combs (plain and blended), staggered blinds, double blinds and meets.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicEx.h"
#include "tests/presentation/reveal_lines_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::Expected;
using test::Grab;
using test::Px;

enum class Surface { Bitmap, Canvas };

bool columnStyle(uint8_t s) { return s == 5 || s == 11 || s == 12 || s == 16 || s == 30; }
bool combStyle(uint8_t s) { return s == 5 || s == 29 || s == 30 || s == 31; }
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// How many frames a style runs for a w x h picture; a comb lays its grid over gridW x gridH
// (the bitmap surface, or the canvas's clip box).
int64_t framesOf(Surface on, uint8_t style, int64_t p, int64_t w, int64_t h) {
  switch (style) {
    case 5: case 29: case 30: case 31: return on == Surface::Bitmap ? 2 * p : p;
    case 11: case 12: case 16: return style == 16 ? p + (ceilDiv(w, p) + 1) / 2 : p + ceilDiv(w, p);
    default: return p + ceilDiv(h, p);  // 13, 14, 15, 17
  }
}

// The lines frame t brings, by the loops as they are written (indexes may fall outside the
// picture); a blended comb's trailing lines are among them.
std::vector<int64_t> linesOf(Surface on, uint8_t style, int64_t t, int64_t p, int64_t w, int64_t h, int64_t gridW,
                             int64_t gridH) {
  std::vector<int64_t> out;
  if (combStyle(style)) {
    const bool cols = columnStyle(style);
    const int64_t n = (cols ? gridW : gridH) / p;
    std::vector<int64_t> lag;
    if (on == Surface::Bitmap && (style == 30 || style == 31)) {
      const int64_t e = p < 2 ? 0 : p < 16 ? 1 : p < 32 ? 3 : 7;
      for (int64_t m = 0; m < e; ++m) lag.push_back((m + 1) * p / (e + 1));
      lag.push_back(p);
    }
    for (int64_t j = 0; j <= n; ++j) {
      const int64_t c = t + p * j;
      out.push_back(c);
      for (int64_t l : lag)
        if (l <= t) out.push_back(c - l);
    }
    return out;
  }
  if (style == 14) {
    for (int64_t g = 0; g <= p / 2; ++g) {
      const int64_t hh = p * (t - g);
      out.push_back(hh + g);
      out.push_back(hh - g - 1);
    }
    return out;
  }
  const int64_t ext = columnStyle(style) ? w : h;
  for (int64_t f = 0; f < p; ++f) {
    const int64_t r = p * (t - f) + f;
    switch (style) {
      case 11: case 13: out.push_back(r); break;
      case 12: case 15: out.push_back(ext - r); break;
      default:  // 16, 17
        if (r < ext / 2) out.push_back(r);
        if (ext - r >= ext / 2) out.push_back(ext - r);
    }
  }
  return out;
}

// How long each line is.
int64_t lineLength(uint8_t style, int64_t w, int64_t h, int64_t gridW, int64_t gridH) {
  if (combStyle(style)) return columnStyle(style) ? gridH : gridW;
  return columnStyle(style) ? h : w;
}

void runStyle(Surface on, uint8_t style, Canvas* canvas, TBitmapX* surface, int32_t x, int32_t y, const TBitmapX& pic,
              int32_t p, int32_t wait, Control* control) {
  if (on == Surface::Bitmap)
    RevealRoutineFor(style)(*surface, x, y, pic, p, wait, control);
  else
    CanvasRevealRoutineFor(style)(*canvas, x, y, pic, p, wait, control);
}

struct LineCase {
  uint8_t style;
  int32_t sw, sh;  // the bitmap surface (the canvas is the 640 x 480 window)
  int32_t w, h, p, x, y;
};

std::string describe(const LineCase& c) {
  return "style " + std::to_string(c.style) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " p " +
         std::to_string(c.p) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
}

const LineCase kCases[] = {
    // Combs with the picture the size of the surface, smaller, and off its corner.
    {5, 40, 30, 40, 30, 4, 0, 0}, {5, 40, 30, 40, 30, 1, 0, 0}, {5, 40, 30, 25, 20, 7, 6, 5},
    {5, 640, 3, 640, 3, 4, 0, 0}, {29, 40, 30, 40, 30, 3, 0, 0}, {29, 40, 30, 30, 40, 8, 4, -6},
    // Blended combs of each trail length (0, 1, 3, 7 lags before the last).
    {30, 64, 4, 64, 4, 8, 0, 0}, {30, 40, 2, 40, 2, 1, 0, 0},
    {31, 6, 40, 6, 40, 16, 0, 0}, {31, 4, 80, 4, 80, 33, 0, 0},
    // Staggered blinds each way, placed inside, across the left and top edges, one-line strips.
    {11, 48, 40, 37, 23, 5, 6, 7}, {12, 48, 40, 37, 23, 5, 6, 7}, {13, 48, 40, 37, 23, 5, 6, 7},
    {15, 48, 40, 37, 23, 5, 6, 7}, {11, 48, 40, 37, 23, 8, -3, 9}, {12, 48, 40, 37, 23, 1, 20, -4},
    {13, 48, 40, 37, 23, 1, 2, -9}, {15, 48, 40, 37, 23, 40, -6, 30},
    {13, 4, 480, 4, 480, 8, 0, 0}, {15, 4, 480, 4, 480, 8, 0, 0},
    // Double blinds, odd and even strips.
    {14, 48, 40, 37, 29, 7, 2, 3}, {14, 48, 40, 37, 29, 8, 2, 3}, {14, 48, 40, 37, 29, 1, 2, 3},
    // Meets, odd and even sizes.
    {16, 640, 2, 640, 2, 8, 0, 0}, {16, 48, 40, 37, 23, 3, 4, 4}, {17, 2, 480, 2, 480, 8, 0, 0},
    {17, 48, 40, 37, 23, 5, 4, 4},
};

class LineReveal : public test::LineRevealTest {};

// Every frame, against the surface the loops as written would leave.
TEST_F(LineReveal, EachFrameShowsTheLinesOfItsFrameOnABitmap) {
  for (const LineCase& c : kCases) {
    makeSurface(c.sw, c.sh);
    auto pic = Coded(c.w, c.h, 30);
    const TRect all = surface->BoundsRect();
    Expected want(surface->View(), all);
    const int64_t frames = framesOf(Surface::Bitmap, c.style, c.p, c.w, c.h);
    auto rec = record([this] { return surface->View(); }, all, frames + 2, [&] {
      runStyle(Surface::Bitmap, c.style, nullptr, surface.get(), c.x, c.y, *pic, c.p, kWait, control.get());
    });
    ASSERT_EQ(rec.frameCount, frames) << describe(c);
    ASSERT_EQ(rec.frames.size(), static_cast<size_t>(frames)) << describe(c);
    EXPECT_EQ(control->shots.size(), static_cast<size_t>(frames)) << describe(c);
    const bool blend = c.style == 30 || c.style == 31;
    for (int64_t t = 0; t < frames; ++t) {
      for (int64_t i : linesOf(Surface::Bitmap, c.style, t, c.p, c.w, c.h, c.sw, c.sh))
        want.line(*pic, c.x, c.y, columnStyle(c.style), i, lineLength(c.style, c.w, c.h, c.sw, c.sh), blend);
      ASSERT_EQ(rec.frames[t], want.px) << describe(c) << " frame " << t;
    }
  }
}

TEST_F(LineReveal, EachFrameShowsTheLinesOfItsFrameOnTheWindow) {
  control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
  for (const LineCase& c : kCases) {
    paintWindow(7);
    control->shots.clear();
    auto pic = Coded(c.w, c.h, 30);
    // Placed near the far corner too, so lines also leave the canvas there.
    const int32_t x = c.x < 0 ? c.x : 640 - c.w + c.x / 2, y = c.y < 0 ? c.y : 480 - c.h + c.y / 2;
    const TRect area{std::max(x, 0), std::max(y, 0), std::min(640, x + c.w), std::min(480, y + c.h)};
    Expected want(window(), area);
    const int64_t frames = framesOf(Surface::Canvas, c.style, c.p, c.w, c.h);
    auto rec = record([this] { return window(); }, area, frames + 2, [&] {
      runStyle(Surface::Canvas, c.style, &canvas(), nullptr, x, y, *pic, c.p, kWait, control.get());
    });
    ASSERT_EQ(rec.frameCount, frames) << describe(c);
    // Comb lines go straight to the window; every other frame is repainted.
    EXPECT_EQ(control->shots.size(), combStyle(c.style) ? 0u : static_cast<size_t>(frames)) << describe(c);
    for (int64_t t = 0; t < frames; ++t) {
      for (int64_t i : linesOf(Surface::Canvas, c.style, t, c.p, c.w, c.h, 640, 480))
        want.line(*pic, x, y, columnStyle(c.style), i, lineLength(c.style, c.w, c.h, 640, 480));
      ASSERT_EQ(rec.frames[t], want.px) << describe(c) << " frame " << t;
    }
  }
}

// When a line first shows, in a single-line-wide picture of the given style.
int64_t firstFrameOf(const test::LineRevealTest::Recording& rec, int64_t line, const TBitmapX& pic, bool columns) {
  for (size_t t = 0; t < rec.frames.size(); ++t) {
    // The picture is one pixel across the lines, so line i is the i-th pixel.
    const uint8_t* want = pic.GetRow(static_cast<int32_t>(columns ? 0 : line)) +
                          (columns ? 3 * line : 0);
    if (std::equal(rec.frames[t].begin() + 3 * line, rec.frames[t].begin() + 3 * line + 3, want))
      return static_cast<int64_t>(t);
  }
  return -1;
}

TEST_F(LineReveal, BlindsAndMeetsOnAFullScreen) {
  struct Fact {
    uint8_t style;
    int32_t w, h;
    int64_t frames;
    std::vector<std::pair<int64_t, int64_t>> lineFrame;  // line, the frame it first shows in
  };
  const Fact facts[] = {
      // Row 7 of strip 0, row 0 of strip 59, row 479 last; frame 67 copies nothing.
      {13, 1, 480, 68, {{7, 7}, {472, 59}, {479, 66}}},
      // Frame 0 falls below the picture; row 479 first, row 0 in frame 60.
      {15, 1, 480, 68, {{479, 1}, {0, 60}}},
      {16, 640, 1, 48, {{319, 46}, {320, 40}, {0, 0}, {639, 1}}},
      // The last new rows (239 and 241) come in frame 36.
      {17, 1, 480, 68, {{239, 36}, {241, 36}, {240, 30}}},
  };
  for (const Fact& f : facts) {
    makeSurface(f.w, f.h);
    auto pic = Coded(f.w, f.h, 30);
    auto rec = record([this] { return surface->View(); }, surface->BoundsRect(), f.frames + 1, [&] {
      runStyle(Surface::Bitmap, f.style, nullptr, surface.get(), 0, 0, *pic, 8, kWait, control.get());
    });
    EXPECT_EQ(rec.frameCount, f.frames) << int{f.style};
    for (auto [line, frame] : f.lineFrame)
      EXPECT_EQ(firstFrameOf(rec, line, *pic, columnStyle(f.style)), frame) << int{f.style} << " line " << line;
    EXPECT_EQ(test::Pixels(*surface), test::Pixels(*pic)) << int{f.style};
  }
  // Style 17 draws nothing new in its last 31 frames.
  makeSurface(1, 480);
  auto pic = Coded(1, 480, 30);
  auto rec = record([this] { return surface->View(); }, surface->BoundsRect(), 69, [&] {
    surface->RevealRowsMeet(0, 0, *pic, 8, kWait, control.get());
  });
  ASSERT_EQ(rec.frames.size(), 68u);
  for (size_t t = 37; t < 68; ++t) EXPECT_EQ(rec.frames[t], rec.frames[36]) << t;
}

TEST_F(LineReveal, ColumnCombFrames) {
  // Param 4 over a 640-wide picture: frame 0 copies every 4th column, frame 3 completes the
  // picture and frames 4 to 7 copy the same columns again.
  makeSurface(640, 2);
  auto pic = Coded(640, 2, 30);
  auto rec = record([this] { return surface->View(); }, surface->BoundsRect(), 9, [&] {
    surface->RevealColumnComb(0, 0, *pic, 4, kWait, control.get());
  });
  ASSERT_EQ(rec.frames.size(), 8u);
  EXPECT_EQ(rec.frames[3], test::Pixels(*pic));
  for (size_t t = 4; t < 8; ++t) EXPECT_EQ(rec.frames[t], rec.frames[3]);
  int copied = 0;
  for (int32_t x = 0; x < 640; ++x) copied += rec.frames[0][3 * x] == pic->GetRow(0)[3 * x];
  EXPECT_EQ(copied, 160);
}

TEST_F(LineReveal, AColumnCombFarLeftOfTheSurfaceLeavesItsRightPartUncovered) {
  // The grid is the surface's: source columns from 4 * (40 div 4 + 2) = 48 on are never copied.
  makeSurface(40, 10);
  const std::vector<uint8_t> before = test::Pixels(*surface);
  auto pic = Coded(100, 10, 30);
  surface->RevealColumnComb(-30, 0, *pic, 4, 0, control.get());
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const size_t i = 3 * static_cast<size_t>(y * 40 + x);
      const uint32_t bg = before[i] | before[i + 1] << 8 | before[i + 2] << 16;
      ASSERT_EQ(Px(*surface, x, y), x < 18 ? Px(*pic, x + 30, y) : bg) << x << "," << y;
    }
}

TEST_F(LineReveal, BlendedCombsBlendSomeLinesMoreThanOthers) {
  // Param 8: lags 4 and 8; column 0 is blended 3 times, column 8 five times. Each blend halves
  // the distance left, and nothing copies the picture at the end.
  makeSurface(64, 1);
  auto bg = test::Pixels(*surface);
  auto pic = Coded(64, 1, 30);
  surface->RevealColumnFade(0, 0, *pic, 8, 0, control.get());
  auto blended = [&](int32_t x, int times) {
    uint8_t v = bg[3 * x];
    for (int i = 0; i < times; ++i) v = static_cast<uint8_t>((pic->GetRow(0)[3 * x] >> 1) + (v >> 1));
    return v;
  };
  EXPECT_EQ(surface->GetRow(0)[0], blended(0, 3));
  EXPECT_EQ(surface->GetRow(0)[3 * 8], blended(8, 5));
  EXPECT_NE(test::Pixels(*surface), test::Pixels(*pic));
}

// A table of widths and steps for the strips: every line of the picture is covered.
TEST_F(LineReveal, BlindsAndMeetsLeaveNoGap) {
  control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
  for (uint8_t style : {11, 12, 13, 14, 15, 16, 17})
    for (int32_t size : {1, 2, 3, 7, 16, 17, 33, 64, 101})
      for (int32_t p : {1, 2, 3, 4, 7, 8, 16, 50, 200}) {
        auto pic = Coded(size, size, 30);
        makeSurface(size + 4, size + 4);
        runStyle(Surface::Bitmap, style, nullptr, surface.get(), 2, 2, *pic, p, 0, control.get());
        paintWindow(7);
        runStyle(Surface::Canvas, style, &canvas(), nullptr, 600, 400, *pic, p, 0, nullptr);
        for (int32_t y = 0; y < size; ++y)
          for (int32_t x = 0; x < size; ++x) {
            ASSERT_EQ(Px(*surface, x + 2, y + 2), Px(*pic, x, y)) << int{style} << " " << size << " p " << p;
            if (x + 600 < 640 && y + 400 < 480) {
              const uint8_t* w = window().row(y + 400) + 3 * (x + 600);
              ASSERT_EQ(uint32_t{w[0]} | uint32_t{w[1]} << 8 | uint32_t{w[2]} << 16, Px(*pic, x, y))
                  << "canvas " << int{style} << " " << size << " p " << p;
            }
          }
      }
}

constexpr uint8_t kStyles[] = {5, 11, 12, 13, 14, 15, 16, 17, 29, 30, 31};

TEST_F(LineReveal, WithoutAControlABitmapGetsThePictureAtOnce) {
  for (uint8_t style : kStyles) {
    makeSurface(40, 30);
    auto pic = Coded(20, 10, 30);
    const uint64_t t0 = app.now();
    runStyle(Surface::Bitmap, style, nullptr, surface.get(), 3, 4, *pic, 4, 50, nullptr);
    EXPECT_EQ(app.now(), t0) << int{style};
    EXPECT_EQ(Px(*surface, 3 + 19, 4 + 9), Px(*pic, 19, 9)) << int{style};
  }
}

TEST_F(LineReveal, CutShortDrawsThePictureAtOnce) {
  for (uint8_t style : kStyles) {
    for (Surface on : {Surface::Bitmap, Surface::Canvas}) {
      makeSurface(40, 30);
      if (on == Surface::Canvas) control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
      auto pic = Coded(20, 10, 30);
      GameFlags->SetOn(gf::AbortAllowed);
      GameFlags->SetOn(gf::LeftDown);
      const uint64_t t0 = app.now();
      runStyle(on, style, &canvas(), surface.get(), 3, 4, *pic, 4, 50, control.get());
      const PixelView v = on == Surface::Bitmap ? surface->View() : window();
      EXPECT_LT(app.now() - t0, 50u) << int{style};
      EXPECT_EQ(control->shots.size(), 1u) << int{style};
      // A bitmap marks it in flag 20, a canvas does not.
      EXPECT_EQ(GameFlags->Get(gf::CutShort), on == Surface::Bitmap) << int{style};
      EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << int{style};
      EXPECT_EQ(Grab(v, TRect{3, 4, 23, 14}), test::Pixels(*pic)) << int{style};
      GameFlags->SetOff(gf::CutShort);
      GameFlags->SetOff(gf::LeftDown);
    }
  }
}

TEST_F(LineReveal, FlagEightMakesEveryFrameTimeZero) {
  makeSurface(40, 30);
  auto pic = Coded(40, 30, 30);
  const uint64_t none = tick(0);
  GameFlags->SetOn(gf::EffectsInstant);
  const uint64_t t0 = app.now();
  surface->RevealBlindsDown(0, 0, *pic, 8, 50, control.get());
  EXPECT_EQ(app.now() - t0, 12 * none);
  EXPECT_EQ(control->shots.size(), 8u + 4u);
  const uint64_t t1 = app.now();
  ColumnInterleaveReveal(canvas(), 0, 0, *pic, 8, 50, nullptr);
  EXPECT_EQ(app.now() - t1, 8 * none);
  EXPECT_EQ(Grab(window(), TRect{0, 0, 40, 30}), test::Pixels(*pic));
}

TEST_F(LineReveal, ParamRules) {
  auto pic = Coded(20, 16, 30);
  // Below 0 a bitmap comb draws nothing and takes no time; 0 draws at once. The blinds and
  // meets take 8 for anything below 1.
  for (uint8_t style : {5, 29, 30, 31}) {
    makeSurface(40, 30);
    const std::vector<uint8_t> before = test::Pixels(*surface);
    GameFlags->SetOn(gf::AbortAllowed);
    runStyle(Surface::Bitmap, style, nullptr, surface.get(), 0, 0, *pic, -1, 50, control.get());
    EXPECT_EQ(test::Pixels(*surface), before) << int{style};
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << int{style};
    runStyle(Surface::Bitmap, style, nullptr, surface.get(), 0, 0, *pic, 0, 50, control.get());
    EXPECT_EQ(Px(*surface, 19, 15), Px(*pic, 19, 15)) << int{style};
    EXPECT_EQ(control->shots.size(), 1u) << int{style};
  }
  for (uint8_t style : {13, 14, 17}) {
    makeSurface(40, 30);
    const uint64_t frame = tick(10), t0 = app.now();
    runStyle(Surface::Bitmap, style, nullptr, surface.get(), 0, 0, *pic, 0, 10, control.get());
    EXPECT_EQ(app.now() - t0, (8 + 2) * frame) << int{style};
  }
  // On a canvas Param 0 or below draws nothing and takes no time.
  paintWindow(7);
  const std::vector<uint8_t> before = Grab(window(), TRect{0, 0, 640, 480});
  const uint64_t t0 = app.now();
  for (uint8_t style : kStyles)
    for (int32_t p : {0, -5}) runStyle(Surface::Canvas, style, &canvas(), nullptr, 0, 0, *pic, p, 50, nullptr);
  EXPECT_EQ(app.now(), t0);
  EXPECT_EQ(Grab(window(), TRect{0, 0, 640, 480}), before);
}

TEST_F(LineReveal, CanvasCombsCopyNoBlackBesideASmallPicture) {
  // The lines are as long as the clip box, but a copy from outside the picture leaves the
  // window as it was.
  for (uint8_t style : {5, 29}) {
    paintWindow(7);
    const std::vector<uint8_t> before = Grab(window(), TRect{0, 0, 640, 480});
    auto pic = Coded(20, 10, 30);
    CanvasRevealRoutineFor(style)(canvas(), 100, 50, *pic, 3, 0, nullptr);
    const std::vector<uint8_t> after = Grab(window(), TRect{0, 0, 640, 480});
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const size_t i = 3 * static_cast<size_t>(y * 640 + x);
        const bool inside = x >= 100 && x < 120 && y >= 50 && y < 60;
        const uint32_t px = after[i] | after[i + 1] << 8 | after[i + 2] << 16;
        const uint32_t was = before[i] | before[i + 1] << 8 | before[i + 2] << 16;
        ASSERT_EQ(px, inside ? Px(*pic, x - 100, y - 50) : was) << int{style} << " " << x << "," << y;
      }
  }
}

TEST_F(LineReveal, CanvasCombsLayTheirGridOverTheClipBox) {
  // A clip of 200 x 100: lines 100 long (from the picture's top row) and a grid 200 wide.
  paintWindow(7);
  const std::vector<uint8_t> before = Grab(window(), TRect{0, 0, 640, 480});
  auto pic = Coded(640, 480, 30);
  canvas().selectClip(TRect{0, 0, 200, 100});
  const uint64_t frame = tick(10), t0 = app.now();
  ColumnInterleaveReveal(canvas(), 0, 0, *pic, 4, 10, nullptr);
  EXPECT_EQ(app.now() - t0, 4 * frame);
  canvas().clearClip();
  EXPECT_EQ(Grab(window(), TRect{0, 0, 200, 100}), Grab(pic->View(), TRect{0, 0, 200, 100}));
  const std::vector<uint8_t> after = Grab(window(), TRect{0, 0, 640, 480});
  for (size_t i = 0; i < after.size(); i += 3) {
    const int64_t x = (i / 3) % 640, y = (i / 3) / 640;
    if (x >= 200 || y >= 100) {
      ASSERT_EQ(after[i], before[i]) << x << "," << y;
    }
  }
}

TEST_F(LineReveal, ScriptCornersFarOutsideDrawNothing) {
  makeSurface(40, 30);
  paintWindow(7);
  const std::vector<uint8_t> before = test::Pixels(*surface), windowBefore = Grab(window(), TRect{0, 0, 640, 480});
  auto pic = Coded(20, 10, 30);
  for (uint8_t style : kStyles)
    for (auto [x, y] : {std::pair{INT_MIN, 0}, std::pair{0, INT_MAX}, std::pair{INT_MAX, INT_MIN}}) {
      runStyle(Surface::Bitmap, style, nullptr, surface.get(), x, y, *pic, 3, 0, control.get());
      runStyle(Surface::Canvas, style, &canvas(), nullptr, x, y, *pic, 3, 0, nullptr);
    }
  EXPECT_EQ(test::Pixels(*surface), before);
  EXPECT_EQ(Grab(window(), TRect{0, 0, 640, 480}), windowBefore);
}

TEST(LineRevealTable, EveryLineStyleHasItsRoutines) {
  for (uint8_t style : kStyles) {
    EXPECT_NE(RevealRoutineFor(style), nullptr) << int{style};
    EXPECT_NE(CanvasRevealRoutineFor(style), nullptr) << int{style};
  }
  // The canvas draws the blended combs as plain ones.
  EXPECT_EQ(CanvasRevealRoutineFor(30), CanvasRevealRoutineFor(5));
  EXPECT_EQ(CanvasRevealRoutineFor(31), CanvasRevealRoutineFor(29));
}

}  // namespace
}  // namespace kiro
