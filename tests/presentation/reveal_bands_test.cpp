// The reveals that bring a picture in by bands of Param lines, on a TBitmapX and on the window
// canvas: random rows and columns, the curtain and the two interlaced orders.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "core/Random.h"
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

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
bool columnBands(uint8_t s) { return s == 19 || s == 25; }

struct Band {
  int64_t first, count;
};

// The bands frame t brings, as the loops are written, for the styles that do not pick at random.
std::vector<Band> bandsOf(uint8_t style, int64_t t, int64_t p, int64_t w, int64_t h) {
  const int64_t e = (ceilDiv(h, p) + 1) / 2;
  switch (style) {
    case 20: return {{2 * t * p, p}, {(2 * (e - t - 1) + 1) * p, p}};
    case 21: return {{t < e ? 2 * t * p : (2 * (e - 1 - (t - e)) + 1) * p, p}};
    default: return {{w / 2 + p * t, p}, {w / 2 - p - p * t, p}};  // 25
  }
}

int64_t framesOf(uint8_t style, int64_t p, int64_t w, int64_t h) {
  switch (style) {
    case 18: return ceilDiv(h, p);
    case 19: return ceilDiv(w, p);
    case 20: return (ceilDiv(h, p) + 1) / 2;
    case 21: return 2 * ((ceilDiv(h, p) + 1) / 2);
    default: return ceilDiv(w / 2, p);  // 25
  }
}

// The frames a bitmap's band reveal is shown after (the last repaint, after the loop, aside).
std::vector<int64_t> shownFrames(uint8_t style, int64_t frames) {
  std::vector<int64_t> out;
  for (int64_t t = 0; t < frames; ++t) {
    const int64_t e = frames / 2;
    const bool shown = style == 25 || (style <= 19 && t % 12 == 0) || (style == 20 && t % 12 == 3) ||
                       (style == 21 && (t < e ? t : e - 1 - (t - e)) % 12 == 3);
    if (shown) out.push_back(t);
  }
  return out;
}

void runStyle(Surface on, uint8_t style, Canvas& canvas, TBitmapX* surface, int32_t x, int32_t y, const TBitmapX& pic,
              int32_t p, int32_t wait, Control* control) {
  if (on == Surface::Bitmap)
    RevealRoutineFor(style)(*surface, x, y, pic, p, wait, control);
  else
    CanvasRevealRoutineFor(style)(canvas, x, y, pic, p, wait, control);
}

struct BandCase {
  uint8_t style;
  int32_t sw, sh, w, h, p, x, y;
};

std::string describe(const BandCase& c) {
  return "style " + std::to_string(c.style) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " p " +
         std::to_string(c.p) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
}

const BandCase kCases[] = {
    // Full height at Param 8: 30 and 60 frames; 472 rows give an odd band count, whose first
    // odd band (59) lies below the picture.
    {20, 2, 480, 2, 480, 8, 0, 0}, {20, 2, 472, 2, 472, 8, 0, 0}, {21, 2, 480, 2, 480, 8, 0, 0},
    {20, 48, 40, 37, 29, 5, 3, 4}, {21, 48, 40, 37, 29, 5, -3, 4}, {20, 48, 40, 37, 29, 1, 3, -2},
    {21, 48, 40, 37, 30, 3, 3, 4},
    // The curtain: 40 frames over 640; odd widths, one-column bands, bands wider than the picture.
    {25, 640, 2, 640, 2, 8, 0, 0}, {25, 48, 40, 35, 20, 8, 3, 3}, {25, 48, 40, 33, 20, 8, 3, 3},
    {25, 48, 40, 37, 20, 1, -4, 3}, {25, 48, 40, 37, 20, 50, 3, 3},
};

class BandReveal : public test::LineRevealTest {};

TEST_F(BandReveal, EachFrameShowsTheBandsOfItsFrame) {
  for (Surface on : {Surface::Bitmap, Surface::Canvas})
    for (const BandCase& c : kCases) {
      makeSurface(c.sw, c.sh);
      control->keepPixels = true;
      paintWindow(7);
      auto pic = Coded(c.w, c.h, 30);
      int32_t x = c.x, y = c.y;
      TRect area = surface->BoundsRect();
      std::function<PixelView()> shows = [this] { return surface->View(); };
      if (on == Surface::Canvas) {
        // Near the window's far corner, so that bands leave it there too.
        x = c.x < 0 ? c.x : 640 - c.w + c.x / 2, y = c.y < 0 ? c.y : 480 - c.h + c.y / 2;
        area = TRect{std::max(x, 0), std::max(y, 0), std::min(640, x + c.w), std::min(480, y + c.h)};
        shows = [this] { return window(); };
        control = std::make_unique<test::RecordingControl>(app, shows);
      }
      Expected want(shows(), area);
      const int64_t frames = framesOf(c.style, c.p, c.w, c.h);
      auto rec = record(shows, area, frames + 2,
                        [&] { runStyle(on, c.style, canvas(), surface.get(), x, y, *pic, c.p, kWait, control.get()); });
      ASSERT_EQ(rec.frameCount, frames) << describe(c);
      ASSERT_EQ(rec.frames.size(), static_cast<size_t>(frames)) << describe(c);
      for (int64_t t = 0; t < frames; ++t) {
        for (Band b : bandsOf(c.style, t, c.p, c.w, c.h)) {
          if (columnBands(c.style))
            want.put(*pic, x, y, b.first, 0, b.first + b.count, c.h);
          else
            want.put(*pic, x, y, 0, b.first, c.w, b.first + b.count);
        }
        ASSERT_EQ(rec.frames[t], want.px) << describe(c) << " frame " << t;
      }
      if (on == Surface::Canvas) {
        // Every frame is repainted, and nothing more.
        EXPECT_EQ(control->shots.size(), static_cast<size_t>(frames)) << describe(c);
        continue;
      }
      // A bitmap is shown after its twelfth frames (every frame for the curtain) and, but for
      // the curtain, once more at the end.
      const std::vector<int64_t> shown = shownFrames(c.style, frames);
      ASSERT_EQ(control->shots.size(), shown.size() + (c.style == 25 ? 0 : 1)) << describe(c);
      for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(control->shots[i].pixels, rec.frames[shown[i]]) << describe(c) << " shot " << i;
    }
}

TEST_F(BandReveal, InterlacesAreShownAfterFewFrames) {
  struct Schedule {
    uint8_t style;
    std::vector<int64_t> shown;
  };
  // 480 rows in bands of 8; the second pass of style 21 counts its frames down.
  for (const Schedule& s : {Schedule{20, {3, 15, 27}}, Schedule{21, {3, 15, 27, 32, 44, 56}}}) {
    makeSurface(2, 480);
    auto pic = Coded(2, 480, 30);
    const uint64_t frame = tick(kWait), t0 = app.now();
    RevealRoutineFor(s.style)(*surface, 0, 0, *pic, 8, kWait, control.get());
    const int64_t frames = s.style == 20 ? 30 : 60;
    EXPECT_EQ(app.now() - t0, frames * frame);
    std::vector<uint64_t> want;
    for (int64_t f : s.shown) want.push_back(t0 + f * frame);
    want.push_back(t0 + frames * frame);
    EXPECT_EQ(control->times(), want) << int{s.style};
    EXPECT_EQ(test::Pixels(*surface), test::Pixels(*pic));
  }
}

// The order of the random bands, read from the frames: the band that each frame brings.
std::vector<int64_t> bandOrder(const test::LineRevealTest::Recording& rec, const std::vector<uint8_t>& picture,
                               bool columns, int64_t w, int64_t p) {
  std::vector<int64_t> order;
  std::vector<uint8_t> last;
  for (size_t t = 0; t < rec.frames.size(); ++t) {
    std::set<int64_t> changed;
    for (size_t i = 0; i < picture.size(); i += 3) {
      const bool before = !last.empty() && last[i] == picture[i];
      if (rec.frames[t][i] == picture[i] && !before) {
        const int64_t x = (i / 3) % w, y = (i / 3) / w;
        changed.insert((columns ? x : y) / p);
      }
    }
    EXPECT_EQ(changed.size(), 1u) << "frame " << t;
    order.insert(order.end(), changed.begin(), changed.end());
    last = rec.frames[t];
  }
  return order;
}

TEST_F(BandReveal, RandomBandsComeOnceEachInTheSameOrderOnBothSurfaces) {
  for (uint8_t style : {18, 19}) {
    const bool columns = style == 19;
    // 100 lines in bands of 8: 13 bands, the last reaching past the picture.
    const int32_t w = columns ? 100 : 24, h = columns ? 24 : 100;
    auto pic = Coded(w, h, 30);
    const std::vector<uint8_t> picture = test::Pixels(*pic);
    makeSurface(w, h);
    RandomSeed(11);
    auto onBitmap = record([this] { return surface->View(); }, surface->BoundsRect(), 14,
                           [&] { RevealRoutineFor(style)(*surface, 0, 0, *pic, 8, kWait, control.get()); });
    EXPECT_EQ(onBitmap.frameCount, 13) << int{style};
    EXPECT_EQ(test::Pixels(*surface), picture) << int{style};
    paintWindow(7);
    control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
    RandomSeed(11);
    const TRect area{0, 0, w, h};
    auto onWindow = record([this] { return window(); }, area, 14,
                           [&] { CanvasRevealRoutineFor(style)(canvas(), 0, 0, *pic, 8, kWait, control.get()); });
    EXPECT_EQ(control->shots.size(), 13u) << int{style};
    EXPECT_EQ(Grab(window(), area), picture) << int{style};

    const std::vector<int64_t> order = bandOrder(onBitmap, picture, columns, w, 8);
    EXPECT_EQ(std::set<int64_t>(order.begin(), order.end()).size(), 13u) << int{style};
    EXPECT_EQ(bandOrder(onWindow, picture, columns, w, 8), order) << int{style};
  }
}

TEST_F(BandReveal, RandomRowsAreShownEveryTwelfthFrame) {
  // 480 rows in bands of 8: 60 frames, shown after frames 1, 13, 25, 37 and 49 and at the end.
  makeSurface(2, 480);
  control->keepPixels = true;
  auto pic = Coded(2, 480, 30);
  auto rec = record([this] { return surface->View(); }, surface->BoundsRect(), 61,
                    [&] { surface->RevealRandomRows(0, 0, *pic, 8, kWait, control.get()); });
  ASSERT_EQ(rec.frameCount, 60);
  const uint64_t frame = tick(kWait);
  const uint64_t t0 = control->shots.front().at;
  ASSERT_EQ(control->shots.size(), 6u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(control->shots[i].at, t0 + 12 * i * frame);
    EXPECT_EQ(control->shots[i].pixels, rec.frames[12 * i]) << i;
  }
  EXPECT_EQ(control->shots[5].at, t0 + 60 * frame);
  EXPECT_EQ(control->shots[5].pixels, test::Pixels(*pic));
}

TEST_F(BandReveal, TheCurtainMissesTheLastColumnOfAnOddWidthWhenHalfOfItFillsWholeBands) {
  // 33 wide, half 16 = 2 bands of 8: columns 0 .. 31 come, column 32 never does. 35 wide, half
  // 17: the bands reach past the right edge and cover it.
  for (int32_t w : {33, 35}) {
    for (Surface on : {Surface::Bitmap, Surface::Canvas}) {
      makeSurface(w, 4);
      paintWindow(7);
      auto pic = Coded(w, 4, 30);
      runStyle(on, 25, canvas(), surface.get(), 0, 0, *pic, 8, 0, control.get());
      const std::vector<uint8_t> got =
          on == Surface::Bitmap ? test::Pixels(*surface) : Grab(window(), TRect{0, 0, w, 4});
      const uint32_t last = got[3 * (w - 1)] | got[3 * (w - 1) + 1] << 8 | got[3 * (w - 1) + 2] << 16;
      EXPECT_EQ(last == Px(*pic, w - 1, 0), w == 35) << w;
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 3 * (w - 1), test::Pixels(*pic).begin())) << w;
    }
  }
}

constexpr uint8_t kStyles[] = {18, 19, 20, 21, 25};

TEST_F(BandReveal, WithoutAControl) {
  auto pic = Coded(20, 16, 30);
  for (uint8_t style : kStyles) {
    // A bitmap gets the picture at once.
    makeSurface(40, 30);
    const uint64_t t0 = app.now();
    RevealRoutineFor(style)(*surface, 3, 4, *pic, 4, 50, nullptr);
    EXPECT_EQ(app.now(), t0) << int{style};
    EXPECT_EQ(Grab(surface->View(), TRect{3, 4, 23, 20}), test::Pixels(*pic)) << int{style};
    // A canvas animates all the same.
    paintWindow(7);
    const uint64_t frame = tick(10), t1 = app.now();
    CanvasRevealRoutineFor(style)(canvas(), 3, 4, *pic, 4, 10, nullptr);
    EXPECT_EQ(app.now() - t1, static_cast<uint64_t>(framesOf(style, 4, 20, 16)) * frame) << int{style};
    EXPECT_EQ(Grab(window(), TRect{3, 4, 23, 20}), test::Pixels(*pic)) << int{style};
  }
}

TEST_F(BandReveal, ParamRules) {
  auto pic = Coded(20, 16, 30);
  const uint64_t frame = tick(10);
  for (uint8_t style : kStyles) {
    // Below 1 a bitmap takes bands of 8.
    makeSurface(40, 30);
    uint64_t t0 = app.now();
    RevealRoutineFor(style)(*surface, 0, 0, *pic, -3, 10, control.get());
    EXPECT_EQ(app.now() - t0, static_cast<uint64_t>(framesOf(style, 8, 20, 16)) * frame) << int{style};
    // A canvas draws no random bands then, and takes 8 for the rest.
    paintWindow(7);
    const std::vector<uint8_t> before = Grab(window(), TRect{0, 0, 20, 16});
    t0 = app.now();
    CanvasRevealRoutineFor(style)(canvas(), 0, 0, *pic, 0, 10, nullptr);
    if (style <= 19) {
      EXPECT_EQ(app.now(), t0) << int{style};
      EXPECT_EQ(Grab(window(), TRect{0, 0, 20, 16}), before) << int{style};
    } else {
      EXPECT_EQ(app.now() - t0, static_cast<uint64_t>(framesOf(style, 8, 20, 16)) * frame) << int{style};
      EXPECT_EQ(Grab(window(), TRect{0, 0, 20, 16}), test::Pixels(*pic)) << int{style};
    }
  }
  // A band larger than the picture: one band, one frame.
  makeSurface(40, 30);
  const uint64_t t0 = app.now();
  surface->RevealRandomColumns(0, 0, *pic, INT_MAX, 10, control.get());
  EXPECT_EQ(app.now() - t0, frame);
  EXPECT_EQ(Grab(surface->View(), TRect{0, 0, 20, 16}), test::Pixels(*pic));
}

TEST_F(BandReveal, AnEmptyPictureHasNoFramesAndIsStillShownAtTheEnd) {
  TBitmapX empty;
  for (uint8_t style : kStyles) {
    makeSurface(40, 30);
    const uint64_t t0 = app.now();
    RevealRoutineFor(style)(*surface, 0, 0, empty, 8, 50, control.get());
    EXPECT_EQ(app.now(), t0) << int{style};
    EXPECT_EQ(control->shots.size(), style == 25 ? 0u : 1u) << int{style};
  }
}

TEST_F(BandReveal, CutShortDrawsThePictureAtOnce) {
  auto pic = Coded(20, 16, 30);
  for (uint8_t style : kStyles)
    for (Surface on : {Surface::Bitmap, Surface::Canvas}) {
      makeSurface(40, 30);
      if (on == Surface::Canvas) control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
      GameFlags->SetOn(gf::AbortAllowed);
      GameFlags->SetOn(gf::LeftDown);
      const uint64_t t0 = app.now();
      runStyle(on, style, canvas(), surface.get(), 3, 4, *pic, 4, 50, control.get());
      EXPECT_LT(app.now() - t0, 50u) << int{style};
      // On a bitmap the picture goes down unshown, flag 20 is set, and all but the curtain
      // repaint at the end; a canvas draws it with a repaint and leaves flag 20 alone.
      EXPECT_EQ(control->shots.size(), on == Surface::Bitmap && style == 25 ? 0u : 1u) << int{style};
      EXPECT_EQ(GameFlags->Get(gf::CutShort), on == Surface::Bitmap) << int{style};
      EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << int{style};
      const PixelView v = on == Surface::Bitmap ? surface->View() : window();
      EXPECT_EQ(Grab(v, TRect{3, 4, 23, 20}), test::Pixels(*pic)) << int{style};
      GameFlags->SetOff(gf::CutShort);
      GameFlags->SetOff(gf::LeftDown);
    }
}

TEST_F(BandReveal, ACutShortInTheSecondPassOfTheInterlaceEndsIt) {
  // 48 rows in bands of 8: three frames a pass. Cut short at the first frame of the second.
  auto pic = Coded(20, 48, 30);
  for (Surface on : {Surface::Bitmap, Surface::Canvas}) {
    makeSurface(40, 60);
    if (on == Surface::Canvas) control = std::make_unique<test::RecordingControl>(app, [this] { return window(); });
    const uint64_t frame = tick(kWait), t0 = app.now();
    app.backend().taskAt(t0 + 2 * frame + frame / 2, [] {
      GameFlags->SetOn(gf::AbortAllowed);
      GameFlags->SetOn(gf::LeftDown);
    });
    runStyle(on, 21, canvas(), surface.get(), 0, 0, *pic, 8, kWait, control.get());
    EXPECT_GE(app.now() - t0, 3 * frame);
    EXPECT_LT(app.now() - t0, 4 * frame);
    // The bitmap repaints once after the cut; the canvas shows its three frames, then the cut.
    EXPECT_EQ(control->shots.size(), on == Surface::Bitmap ? 1u : 4u);
    const PixelView v = on == Surface::Bitmap ? surface->View() : window();
    EXPECT_EQ(Grab(v, TRect{0, 0, 20, 48}), test::Pixels(*pic));
    GameFlags->SetOff(gf::CutShort);
    GameFlags->SetOff(gf::LeftDown);
  }
}

TEST_F(BandReveal, ScriptCornersFarOutsideDrawNothing) {
  makeSurface(40, 30);
  paintWindow(7);
  const std::vector<uint8_t> before = test::Pixels(*surface), windowBefore = Grab(window(), TRect{0, 0, 640, 480});
  auto pic = Coded(20, 10, 30);
  for (uint8_t style : kStyles)
    for (auto [x, y] : {std::pair{INT_MIN, 0}, std::pair{0, INT_MAX}, std::pair{INT_MAX, INT_MIN}}) {
      runStyle(Surface::Bitmap, style, canvas(), surface.get(), x, y, *pic, 3, 0, control.get());
      runStyle(Surface::Canvas, style, canvas(), nullptr, x, y, *pic, 3, 0, nullptr);
    }
  EXPECT_EQ(test::Pixels(*surface), before);
  EXPECT_EQ(Grab(window(), TRect{0, 0, 640, 480}), windowBefore);
}

TEST(BandRevealTable, EveryBandStyleHasItsRoutines) {
  for (uint8_t style : kStyles) {
    EXPECT_NE(RevealRoutineFor(style), nullptr) << int{style};
    EXPECT_NE(CanvasRevealRoutineFor(style), nullptr) << int{style};
  }
}

}  // namespace
}  // namespace kiro
