/*
 * Draws lines, rectangles, fills and copies on small in-memory pictures and checks the resulting
 * pixels against integer formulas, hand-worked numbers or a second drawing. A Picture lends its
 * bytes through pixels(), a Canvas writes into that view, and the test reads them back through the
 * same view, so the checks need not know how rows are stored. The fixture's parameter picks that
 * storage order. Telling painted pixels from untouched ones rests on the starting colours: a test
 * compares against them, or against a twin picture that nothing was drawn on. The closing tests
 * leave the fixture and use bare views and the window of a headless application.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace kiro {
namespace {

// A picture of exactly w x h pixels (no padding, so that any read or write past it is caught
// by the address sanitiser), stored top-down or bottom-up; every pixel starts with a colour
// of its own, with red 0x40, which no drawing colour below uses.
class Picture : public CanvasTarget {
 public:
  // The buffer's size comes from the parameters, not from w_ and h_, because bytes_ is declared
  // first and so is initialised before them. The body may call set(), which goes through pixels(),
  // as w_, h_ and bottomUp_ are in place by then.
  Picture(int w, int h, bool bottomUp = false)
      : bytes_(static_cast<size_t>(w) * h * 3), w_(w), h_(h), bottomUp_(bottomUp) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) set(x, y, background(x, y));
    }
  }
  // A TColor keeps red in its low byte, then green, then blue. Green carries x and blue carries y,
  // so pixel (3, 5) starts as 0x050340. The colours stay distinct up to 256 pixels a side; beyond
  // that x and y wrap.
  static TColor background(int x, int y) {
    return 0x40u | (static_cast<TColor>(x & 0xFF) << 8) | (static_cast<TColor>(y & 0xFF) << 16);
  }
  PixelView pixels() override {
    // Without this a bottom-up picture of height 0 would form a pointer one row before its buffer.
    if (w_ == 0 || h_ == 0) return PixelView{};
    const ptrdiff_t stride = ptrdiff_t{w_} * 3;
    if (!bottomUp_) return PixelView{bytes_.data(), w_, h_, stride};
    // The top row lies last in memory and the negative stride walks back from it. For 4 x 3 pixels
    // the stride is 12 bytes: row 0 starts at byte 24, row 1 at 12 and row 2 at 0.
    return PixelView{bytes_.data() + stride * (h_ - 1), w_, h_, -stride};
  }
  void drawn() override { ++drawnCalls; }

  // Memory holds blue, green, red, the reverse of TColor's bytes from the low end. The coordinates
  // are not checked, so callers must stay inside the picture.
  TColor at(int x, int y) {
    const uint8_t* p = pixels().row(y) + 3 * x;
    return TColor{p[2]} | TColor{p[1]} << 8 | TColor{p[0]} << 16;
  }
  // Writes the bytes directly and leaves drawnCalls alone, so a test can prepare a picture without
  // it counting as a drawing.
  void set(int x, int y, TColor c) {
    uint8_t* p = pixels().row(y) + 3 * x;
    p[0] = static_cast<uint8_t>(c >> 16);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c);
  }
  // Compares colours, not writes: a pixel painted with its own starting colour counts as
  // untouched. Copying one fresh Picture onto another at the same place would therefore look like
  // no drawing at all.
  bool touched(int x, int y) { return at(x, y) != background(x, y); }
  int width() const { return w_; }
  int height() const { return h_; }
  // The pixels that changed.
  std::vector<std::vector<bool>> changed() {
    // Indexed row first, [y][x]. It is a snapshot, so later drawing does not alter it.
    std::vector<std::vector<bool>> out(h_, std::vector<bool>(w_));
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) out[y][x] = touched(x, y);
    }
    return out;
  }
  // Counts distinct pixels; one painted twice still adds one.
  int changedCount() {
    int n = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) n += touched(x, y);
    }
    return n;
  }

  // How often a canvas reported a change. Tests expect 0 after drawings that reach no pixel.
  int drawnCalls = 0;

 private:
  std::vector<uint8_t> bytes_;
  int w_, h_;
  bool bottomUp_;
};

// The three channels differ in both colours, so a swap of red and blue would show up in a
// comparison.
constexpr TColor kInk = 0x123456;
constexpr TColor kPaper = 0xA0B0C1;

// Every test runs on both storage orders.
class CanvasTest : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<Picture> picture(int w, int h) { return std::make_unique<Picture>(w, h, GetParam()); }
};

// The generator replaces the parameter's index in the test names with the storage order, so a
// failure tells at once which layout broke.
INSTANTIATE_TEST_SUITE_P(Storage, CanvasTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BottomUp" : "TopDown"; });

void line(Canvas& c, TPoint a, TPoint b) {
  c.moveTo(a.X, a.Y);
  c.lineTo(b.X, b.Y);
}

// --- lines ----------------------------------------------------------------------------------

const std::vector<std::pair<TPoint, TPoint>> kLines = {
    {{2, 5}, {30, 5}},   {{30, 6}, {2, 6}},   {{4, 1}, {4, 25}},  {{5, 25}, {5, 1}},
    {{1, 1}, {21, 21}},  {{21, 2}, {1, 22}},  {{3, 3}, {33, 10}}, {{33, 12}, {3, 20}},
    {{10, 1}, {14, 27}}, {{17, 27}, {12, 2}}, {{6, 6}, {7, 7}},   {{8, 9}, {9, 9}},
};

// Width 1: one pixel per step along the major axis, from the start point up to but not
// including the end point, each within half a pixel of the ideal line.
TEST_P(CanvasTest, LinesLeaveOutTheEndPointAndFollowTheIdealLine) {
  // The lines run both ways along each axis, along both diagonals, at shallow and steep slopes,
  // and for a single step. All of them lie inside 40 x 30, so no pixel is lost to clipping and the
  // counts below are exact.
  for (const auto& [a, b] : kLines) {
    auto pic = picture(40, 30);
    Canvas c(*pic);
    c.pen.color = kInk;
    line(c, a, b);
    EXPECT_EQ(c.penPos(), b);
    const int dx = b.X - a.X, dy = b.Y - a.Y;
    // The number of steps, which is also the number of pixels since the end point is left out:
    // (3,3) to (33,10) has dx = 30 and dy = 7, hence 30 pixels.
    const int n = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(pic->changedCount(), n) << a.X << "," << a.Y << " to " << b.X << "," << b.Y;
    EXPECT_TRUE(pic->touched(a.X, a.Y));
    EXPECT_FALSE(pic->touched(b.X, b.Y));
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    for (int t = 0; t < n; ++t) {
      int found = 0;
      // m scans the whole minor axis for the one pixel of step t. 40 is enough for either axis;
      // where it runs along y, the next check drops values from 30 on before touched() would read
      // outside the buffer.
      for (int m = 0; m < 40; ++m) {
        const int x = xMajor ? a.X + (dx > 0 ? t : -t) : m;
        const int y = xMajor ? m : a.Y + (dy > 0 ? t : -t);
        if (x >= 40 || y >= 30 || !pic->touched(x, y)) continue;
        ++found;
        EXPECT_EQ(pic->at(x, y), kInk);
        // |minor - ideal| <= 1/2, in integers: |2n (minor - b0) - 2 t dMinor| <= n.
        const int minor = xMajor ? y - a.Y : x - a.X;
        const int dMinor = xMajor ? dy : dx;
        // On the line (3,3) to (33,10), step 15 has its ideal minor offset at 3.5. Offset 3 gives
        // |180 - 210| = 30 and offset 4 gives |240 - 210| = 30, both within n = 30, so an exact
        // tie may round either way.
        EXPECT_LE(std::abs(2 * n * minor - 2 * t * dMinor), n);
      }
      // One pixel in each of the n steps, together with the total of n above, rules out stray
      // pixels elsewhere.
      EXPECT_EQ(found, 1) << "step " << t;
    }
  }
}

TEST_P(CanvasTest, LinesDrawnOneAfterTheOtherPaintEachPixelOnce) {
  auto pic = picture(40, 30);
  Canvas c(*pic);
  c.pen.color = kInk;
  c.moveTo(3, 4);
  c.lineTo(20, 4);
  c.lineTo(20, 15);
  c.lineTo(3, 15);
  c.lineTo(3, 4);
  // The sides are 17, 11, 17 and 11 pixels long. Each leaves out its end point, which the next
  // side paints as its start, and the last side ends on the first corner, painted at the
  // beginning.
  EXPECT_EQ(pic->changedCount(), 2 * (17 + 11));  // the closed outline, each corner once
  for (int x = 3; x <= 20; ++x) EXPECT_TRUE(pic->touched(x, 4) && pic->touched(x, 15));

  // A line of no length draws nothing.
  auto other = picture(10, 10);
  Canvas d(*other);
  line(d, {4, 4}, {4, 4});
  EXPECT_EQ(other->changedCount(), 0);
  EXPECT_EQ(other->drawnCalls, 0);
}

// A wider pen paints the square of width x width around each point of the thin line, the
// extra row and column of even widths up and to the left; widths below 1 are 1.
TEST_P(CanvasTest, PenWidthWidensEveryPointToASquare) {
  for (const auto& [a, b] : kLines) {
    auto thin = picture(40, 30);
    Canvas ct(*thin);
    line(ct, a, b);
    // The thin line serves as the reference, so this test depends on width 1 being right, which
    // the line tests above establish.
    const auto points = thin->changed();
    for (int w : {-3, 0, 2, 3, 4}) {
      auto wide = picture(40, 30);
      Canvas cw(*wide);
      cw.pen.width = w;
      line(cw, a, b);
      const int ww = std::max(w, 1), h = ww / 2;
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
          bool expect = false;
          // Turns the square round: instead of spreading each point, it looks for a thin point
          // whose square covers (x, y). A point p covers p - h to p - h + ww - 1, so width 4
          // reaches from p - 2 to p + 1 and width 3 from p - 1 to p + 1.
          for (int py = y + h - ww + 1; py <= y + h && !expect; ++py) {
            for (int px = x + h - ww + 1; px <= x + h && !expect; ++px) {
              // The range checks come first because the window reaches past the picture near its
              // edges, where points has no entry.
              expect = px >= 0 && py >= 0 && px < 40 && py < 30 && points[py][px];
            }
          }
          ASSERT_EQ(wide->touched(x, y), expect) << "width " << w << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_P(CanvasTest, WideLinesAlongTheAxes) {
  struct Case {
    TPoint a, b;
    int width;
    TRect painted;
  } cases[] = {
      {{2, 5}, {10, 5}, 1, {2, 5, 10, 6}},
      {{2, 5}, {10, 5}, 2, {1, 4, 10, 6}},
      {{2, 5}, {10, 5}, 3, {1, 4, 11, 7}},
      {{10, 5}, {2, 5}, 3, {2, 4, 12, 7}},  // drawn the other way: the start is at x = 10
      {{5, 2}, {5, 9}, 4, {3, 0, 7, 10}},
      {{0, 0}, {0, 6}, 5, {0, 0, 3, 8}},    // cut at the view's edges
  };
  // The painted rectangles leave out their right and bottom edges. For (2,5) to (10,5) at width 3
  // the thin points are x = 2 to 9; one more on either side gives columns 1 to 10 and rows 4 to 6,
  // hence {1, 4, 11, 7}.
  for (const Case& k : cases) {
    auto pic = picture(20, 12);
    Canvas c(*pic);
    c.pen.width = k.width;
    line(c, k.a, k.b);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool in = x >= k.painted.Left && x < k.painted.Right && y >= k.painted.Top &&
                        y < k.painted.Bottom;
        ASSERT_EQ(pic->touched(x, y), in) << "width " << k.width << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(CanvasTest, LinesFromFarAwayAreCutToTheView) {
  auto pic = picture(40, 30);
  Canvas c(*pic);
  c.pen.color = kInk;
  // The differences here are 2^32 - 1, too large for 32 bits, so the line has to be cut with wider
  // arithmetic. Of the diagonal the view holds (0,0) to (29,29), 30 pixels.
  line(c, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX});  // the diagonal y = x
  for (int x = 0; x < 30; ++x) EXPECT_TRUE(pic->touched(x, x)) << x;
  EXPECT_EQ(pic->changedCount(), 30);
  c.pen.width = INT32_MAX;
  // This line runs along x + y = -1, just outside the view's corner. The huge pen still reaches
  // over the whole view, and its half width must not overflow when added to coordinates near the
  // limits.
  line(c, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX});
  EXPECT_EQ(pic->changedCount(), 40 * 30);
}

// --- rectangles and fills -------------------------------------------------------------------

TEST_P(CanvasTest, RectangleOutlinesTheOutermostPixelsAndFillsWithTheBrush) {
  auto pic = picture(20, 14);
  Canvas c(*pic);
  c.pen.color = kInk;
  c.brush.color = kPaper;
  c.rectangle(TRect{3, 4, 12, 10});
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 3 && x < 12 && y >= 4 && y < 10;
      // Right and bottom are exclusive, so the outline of {3, 4, 12, 10} sits in columns 3 and 11
      // and rows 4 and 9.
      const bool edge = inside && (x == 3 || x == 11 || y == 4 || y == 9);
      ASSERT_EQ(pic->at(x, y), edge ? kInk : inside ? kPaper : Picture::background(x, y)) << x << "," << y;
    }
  }
}

// The region menu frames an item (l, t, r, b) by (l + 1, t + 1, r, b) with a pen of width 2
// and a clear brush: the frame is the item's two outermost rings of pixels.
TEST_P(CanvasTest, TwoPixelFrameOfTheRegionMenuLiesInsideTheItem) {
  auto pic = picture(30, 20);
  Canvas c(*pic);
  c.pen.color = kInk;
  c.pen.width = 2;
  c.brush.style = BrushStyle::Clear;
  const TRect item{5, 3, 21, 15};
  // A pen of width 2 adds a pixel up and to the left, which is why left and top move in by one and
  // right and bottom do not. For the item's columns 5 to 20 the thin outline runs at 6 and 20 and
  // widens to 5, 6 and 19, 20.
  c.rectangle(TRect{item.Left + 1, item.Top + 1, item.Right, item.Bottom});
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool inItem = x >= item.Left && x < item.Right && y >= item.Top && y < item.Bottom;
      const bool inCore = x >= item.Left + 2 && x < item.Right - 2 && y >= item.Top + 2 && y < item.Bottom - 2;
      ASSERT_EQ(pic->touched(x, y), inItem && !inCore) << x << "," << y;
    }
  }
}

TEST_P(CanvasTest, ClearStylesAndEmptyShapesDrawNothing) {
  auto pic = picture(20, 14);
  Canvas c(*pic);
  c.pen.style = PenStyle::Clear;
  c.brush.style = BrushStyle::Clear;
  line(c, {1, 1}, {15, 9});
  EXPECT_EQ(c.penPos(), (TPoint{15, 9}));  // the pen still moves
  c.fillRect(TRect{0, 0, 20, 14});
  c.rectangle(TRect{2, 2, 10, 10});
  c.fillRegion(Region::rect(TRect{0, 0, 20, 14}));
  // From here the styles are solid and the shapes are empty. Before, the shapes were real and the
  // styles clear, so each half shows its own reason for drawing nothing.
  c.pen.style = PenStyle::Solid;
  c.brush.style = BrushStyle::Solid;
  c.rectangle(TRect{10, 2, 10, 10});  // no width
  c.rectangle(TRect{12, 10, 4, 2});   // corners the wrong way round
  c.fillRect(TRect{12, 10, 4, 2});
  EXPECT_EQ(pic->changedCount(), 0);
  EXPECT_EQ(pic->drawnCalls, 0);
}

TEST_P(CanvasTest, FillsAreCutToTheViewWhateverTheCoordinates) {
  auto pic = picture(17, 9);
  Canvas c(*pic);
  c.brush.color = kPaper;
  c.fillRect(TRect{-5, -5, 3, 2});
  EXPECT_EQ(pic->changedCount(), 3 * 2);
  // The width of this rectangle does not fit in 32 bits; it has to be cut to the view before a
  // width is computed from it.
  c.fillRect(TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  EXPECT_EQ(pic->changedCount(), 17 * 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 17; ++x) ASSERT_EQ(pic->at(x, y), kPaper);
  }
  // Grey is written the quick way; it must land on the same pixels.
  c.brush.color = 0x7F7F7F;
  // Cut to the view, this is the single corner pixel (16, 8). Its left and upper neighbours must
  // keep the paper colour.
  c.fillRect(TRect{16, 8, 40, 40});
  EXPECT_EQ(pic->at(16, 8), 0x7F7F7Fu);
  EXPECT_EQ(pic->at(15, 8), kPaper);
  EXPECT_EQ(pic->at(16, 7), kPaper);
}

// --- clip regions ---------------------------------------------------------------------------

TEST_P(CanvasTest, EveryDrawingHonoursTheClipRegion) {
  const Region disc = Region::roundRect(TRect{4, 2, 26, 24}, 22, 22);
  const std::vector<TPoint> tri = {{0, 30}, {30, 0}, {36, 30}};
  // A round and a slanted shape that overlap, so the rows of the clip begin and end at varying
  // columns.
  const Region clip = disc.united(Region::polygon(tri, Region::FillRule::Alternate));
  // Unclipped, each drawing would cover the full 40 x 30 view. That is what lets the check below
  // demand exactly the pixels of the clip, with nothing missing inside it.
  const std::vector<std::function<void(Canvas&)>> draws = {
      [](Canvas& c) { c.fillRect(TRect{0, 0, 40, 30}); },
      [](Canvas& c) { c.fillRegion(Region::rect(TRect{-9, -9, 99, 99})); },
      [](Canvas& c) {
        // Around x = 20 a width of 40 covers columns 0 to 39, just the width of the view.
        c.pen.width = 40;
        line(c, {20, -50}, {20, 80});
      },
      [](Canvas& c) {
        c.pen.width = 30;
        c.rectangle(TRect{5, 5, 35, 25});
      },
      [&](Canvas& c) {
        // The source is painted flat first: a fresh Picture has the same starting colours as the
        // destination, and an unscaled copy of it would look untouched.
        Picture flat(40, 30);
        Canvas f(flat);
        f.brush.color = kPaper;
        f.fillRect(TRect{0, 0, 40, 30});
        c.copyRect(TRect{0, 0, 40, 30}, f, TRect{0, 0, 40, 30});
      },
      [&](Canvas& c) {
        Picture flat(10, 10);
        Canvas f(flat);
        f.brush.color = kPaper;
        f.fillRect(TRect{0, 0, 10, 10});
        c.stretchMode = StretchMode::Smooth;
        c.copyRect(TRect{0, 0, 40, 30}, f, TRect{0, 0, 10, 10});
      },
      [&](Canvas& c) {
        Picture flat(10, 10);
        Canvas f(flat);
        f.brush.color = kPaper;
        f.fillRect(TRect{0, 0, 10, 10});
        c.copyRect(TRect{0, 0, 40, 30}, f, TRect{0, 0, 10, 10});
      },
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    auto pic = picture(40, 30);
    // A fresh canvas for each drawing, as some of them change the pen width or the stretch mode.
    Canvas c(*pic);
    c.brush.color = kPaper;
    c.pen.color = kPaper;
    c.selectClip(clip);
    draws[i](c);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(pic->touched(x, y), clip.contains(x, y)) << "drawing " << i << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(CanvasTest, ClipBoxIsTheDrawableArea) {
  auto pic = picture(40, 30);
  Canvas c(*pic);
  EXPECT_EQ(c.clipBox(), (TRect{0, 0, 40, 30}));
  c.selectClip(TRect{-10, 5, 20, 50});
  EXPECT_EQ(c.clipBox(), (TRect{0, 5, 20, 30}));
  // Two separate rectangles: the box spans both, and the gap between them counts as inside it. The
  // bottom, 40, is cut to the view's 30.
  c.selectClip(Region::rect(TRect{2, 3, 4, 5}).united(Region::rect(TRect{30, 20, 31, 40})));
  EXPECT_EQ(c.clipBox(), (TRect{2, 3, 31, 30}));
  c.selectClip(TRect{50, 50, 60, 60});
  // A clip wholly outside the view gives the zero rectangle, not an empty one lying somewhere
  // beyond the edge.
  EXPECT_EQ(c.clipBox(), (TRect{}));
  c.fillRect(TRect{0, 0, 40, 30});
  EXPECT_EQ(pic->changedCount(), 0);
  c.clearClip();
  EXPECT_EQ(c.clip(), nullptr);
  EXPECT_EQ(c.clipBox(), (TRect{0, 0, 40, 30}));

  ViewTarget nothing;
  Canvas e(nothing);
  EXPECT_EQ(e.clipBox(), (TRect{}));
}

// The shatter effects clip to a polygon and fill its bounding box; the clip is then put back
// to the whole surface.
TEST_P(CanvasTest, ShardFillThroughAPolygonClip) {
  auto pic = picture(64, 48);
  Canvas c(*pic);
  const std::vector<TPoint> shard = {{47, 0}, {64, 0}, {64, 11}, {49, 17}, {41, 5}};
  const Region r = Region::polygon(shard, Region::FillRule::Winding);
  c.selectClip(r);
  c.brush.color = kInk;
  c.fillRect(TRect{41, 0, 64, 17});
  // Selecting a clip must replace the old one, not intersect with it. Otherwise the last fill
  // would stay inside the shard and the count would fall short of 64 * 48.
  c.selectClip(TRect{0, 0, 64, 48});
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pic->touched(x, y), r.contains(x, y)) << x << "," << y;
  }
  c.fillRect(TRect{0, 0, 64, 48});
  EXPECT_EQ(pic->changedCount(), 64 * 48);
}

// --- copies ---------------------------------------------------------------------------------

// A destination pixel i takes the source pixel under its centre, when that pixel exists;
// otherwise it keeps its own.
void expectNearestCopy(Picture& dst, Picture& before, Picture& src, const TRect& d, const TRect& s) {
  for (int y = 0; y < dst.height(); ++y) {
    for (int x = 0; x < dst.width(); ++x) {
      TColor want = before.at(x, y);
      if (x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom) {
        const int64_t sw = int64_t{s.Right} - s.Left, sh = int64_t{s.Bottom} - s.Top;
        const int64_t dw = int64_t{d.Right} - d.Left, dh = int64_t{d.Bottom} - d.Top;
        // Maps the centre of the destination pixel, i + 1/2, with both sides doubled to stay in
        // integers. Stretching 10 pixels to 20, i = 3 gives 7 * 10 / 40 = 1. The numerator is not
        // negative, as x is at or past d.Left, so the division rounds down; 64 bits are needed for
        // rectangles that span the whole int32 range.
        const int64_t sx = s.Left + ((2 * (int64_t{x} - d.Left) + 1) * sw) / (2 * dw);
        const int64_t sy = s.Top + ((2 * (int64_t{y} - d.Top) + 1) * sh) / (2 * dh);
        // The mapping uses the full source rectangle and drops missing pixels afterwards. Cutting
        // the rectangle first would change the scale and shift the picture.
        if (sx >= std::max(s.Left, 0) && sx < std::min(s.Right, src.width()) && sy >= std::max(s.Top, 0) &&
            sy < std::min(s.Bottom, src.height())) {
          want = src.at(static_cast<int>(sx), static_cast<int>(sy));
        }
      }
      ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
}

TEST_P(CanvasTest, CopiesPartlyOutsideEitherSideTouchOnlyWhatTheSourceHas) {
  struct Case {
    TRect dst, src;
  } cases[] = {
      {{5, 4, 15, 12}, {-3, -2, 7, 6}},     // the source rectangle starts before the source
      {{5, 4, 15, 12}, {6, 5, 16, 13}},     // and ends past it
      {{-4, -3, 6, 5}, {0, 0, 10, 8}},      // the destination starts before the view
      {{16, 11, 26, 19}, {2, 1, 12, 9}},    // and ends past it
      {{-6, -6, 30, 22}, {-8, -8, 28, 20}}, // both, everywhere
      {{0, 0, 10, 8}, {20, 20, 30, 28}},    // nothing of the source: nothing changes
      {{3, 3, 23, 19}, {-2, -1, 8, 7}},     // stretched twice as large
      {{3, 3, 8, 7}, {-4, -2, 10, 10}},     // stretched smaller
      {{-7, 2, 30, 9}, {1, -3, 5, 12}},     // larger across, smaller down
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 12, 10}},
      {{0, 0, 20, 15}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
  };
  for (const Case& k : cases) {
    auto src = picture(12, 10);
    for (int y = 0; y < 10; ++y) {
      // x * 16 + y differs for each pixel because y stays below 16. The largest value, 185, times
      // 0x010300 still fits in 24 bits, and red stays 1, so no source pixel equals a background
      // colour.
      for (int x = 0; x < 12; ++x) src->set(x, y, 0x000001u + static_cast<TColor>(x * 16 + y) * 0x010300u);
    }
    auto dst = picture(20, 15), before = picture(20, 15);
    Canvas c(*dst), s(*src);
    // In the first case the source starts at (-3, -2), so the destination's columns 5 to 7 and
    // rows 4 and 5 keep their own pixels and source pixel (0, 0) lands on (8, 6).
    c.copyRect(k.dst, s, k.src);
    SCOPED_TRACE(testing::Message() << "dst " << k.dst.Left << "," << k.dst.Top << " src " << k.src.Left
                                    << "," << k.src.Top);
    expectNearestCopy(*dst, *before, *src, k.dst, k.src);
  }
}

TEST_P(CanvasTest, NearestStretchRepeatsAndDropsWholePixels) {
  // A glyph cell of 25 x 25 doubled onto 50 x 50 becomes 2 x 2 blocks.
  auto cell = picture(25, 25);
  auto big = picture(50, 50);
  Canvas c(*big);
  c.copyRect(TRect{0, 0, 50, 50}, cell->pixels(), TRect{0, 0, 25, 25});
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(big->at(x, y), cell->at(x / 2, y / 2));
  }
  // Halving takes the second pixel of each pair.
  auto half = picture(12, 12);
  Canvas h(*half);
  h.copyRect(TRect{0, 0, 12, 12}, big->pixels(), TRect{0, 0, 24, 24});
  for (int y = 0; y < 12; ++y) {
    // The centre of destination pixel i falls on the border between source pixels 2i and 2i + 1,
    // and rounding down (2i + 1) * 24 / 24 picks the second.
    for (int x = 0; x < 12; ++x) ASSERT_EQ(half->at(x, y), big->at(2 * x + 1, 2 * y + 1));
  }
}

// Smooth stretching works on each channel alone.
uint8_t blue(TColor c) { return static_cast<uint8_t>(c >> 16); }

TEST_P(CanvasTest, SmoothStretchInterpolatesWhenEnlarging) {
  auto src = picture(2, 1);
  src->set(0, 0, 0x000000);
  src->set(1, 0, 0xC8C8C8);  // 200
  auto dst = picture(4, 3);
  Canvas c(*dst);
  c.stretchMode = StretchMode::Smooth;
  c.copyRect(TRect{0, 0, 4, 3}, src->pixels(), TRect{0, 0, 2, 1});
  // The destination centres lie at -0.25, 0.25, 0.75 and 1.25 in units of source pixel centres.
  // The outer two are held at the edge pixels and the inner two mix 0 and 200 by a quarter and
  // three quarters: 0, 50, 150, 200.
  const uint8_t want[4] = {0, 50, 150, 200};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->at(x, y), want[x] * 0x010101u) << x << "," << y;
  }
}

TEST_P(CanvasTest, SmoothStretchAveragesWhenReducing) {
  auto src = picture(6, 4);
  const int v[4][6] = {{0, 100, 10, 10, 255, 255}, {100, 200, 30, 50, 255, 255},
                       {7, 7, 7, 7, 0, 1}, {7, 7, 7, 7, 1, 1}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) src->set(x, y, static_cast<TColor>(v[y][x]) << 16);
  }
  auto dst = picture(3, 2);
  Canvas c(*dst);
  c.stretchMode = StretchMode::Smooth;
  c.copyRect(TRect{0, 0, 3, 2}, src->pixels(), TRect{0, 0, 6, 4});
  // Each value is the mean of a 2 x 2 block: (0 + 100 + 100 + 200) / 4 = 100 and (10 + 10 + 30 +
  // 50) / 4 = 25.
  const int want[2][3] = {{100, 25, 255}, {7, 7, 1}};  // 3 / 4 rounds to 1
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(blue(dst->at(x, y)), want[y][x]) << x << "," << y;
  }

  // A third of the size: the mean of three by three; and a window that covers a pixel in
  // part (5 rows to 2: each destination row takes 2.5 source rows).
  auto wide = picture(9, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) wide->set(x, y, static_cast<TColor>(x * 30 + (y % 3) * 3) << 16);
  }
  auto third = picture(3, 3);
  Canvas t(*third);
  t.stretchMode = StretchMode::Smooth;
  t.copyRect(TRect{0, 0, 3, 1}, wide->pixels(), TRect{0, 0, 9, 3});
  // Columns 3x to 3x + 2 average to 90x + 30, and rows 0, 1 and 2 add 0, 3 and 6, on average 3.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(blue(third->at(x, 0)), 90 * x + 30 + 3) << x;
  t.copyRect(TRect{0, 1, 3, 3}, wide->pixels(), TRect{0, 0, 9, 5});
  // Rows 0 to 2.5 hold 0, 3 and half of 6; rows 2.5 to 5 half of 6, 0 and 3: both 2.4.
  for (int y = 1; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(blue(third->at(x, y)), 90 * x + 30 + 2) << x << "," << y;
  }
}

TEST_P(CanvasTest, SmoothStretchBothWaysKeepsFlatColourAndStaysInsideTheSourceRectangle) {
  // The source rectangle is a flat colour framed by another; no frame colour may bleed in.
  auto src = picture(30, 20);
  Canvas s(*src);
  s.brush.color = 0xFF00FF;
  s.fillRect(TRect{0, 0, 30, 20});
  s.brush.color = 0x336699;
  s.fillRect(TRect{5, 4, 25, 16});
  // The source is 20 x 12, so these sizes mix enlarging on one axis with reducing on the other,
  // then enlarge both, shrink to one pixel, keep the size, and narrow the width alone.
  const TRect sizes[] = {{0, 0, 47, 5}, {0, 0, 3, 29}, {0, 0, 64, 48}, {0, 0, 1, 1}, {0, 0, 20, 12},
                         {0, 0, 7, 12}};
  for (const TRect& d : sizes) {
    auto dst = picture(64, 48);
    Canvas c(*dst);
    c.stretchMode = StretchMode::Smooth;
    c.copyRect(d, s, TRect{5, 4, 25, 16});
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool in = x < d.Right && y < d.Bottom;
        ASSERT_EQ(dst->at(x, y), in ? 0x336699u : Picture::background(x, y))
            << d.Right << "x" << d.Bottom << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(CanvasTest, SmoothStretchWritesWhatNearestWritesAndRisesWithARisingSource) {
  auto src = picture(32, 24);
  for (int y = 0; y < 24; ++y) {
    // Blue rises with x and red with y, so each axis can be checked in a channel of its own. Green
    // stays 0x80, which no background has at x below 64, so even a blended pixel cannot pass for
    // an untouched one.
    for (int x = 0; x < 32; ++x) src->set(x, y, static_cast<TColor>(x * 8) << 16 | 0x8000u | static_cast<TColor>(y * 10));
  }
  struct Case {
    TRect dst, src;
  } cases[] = {
      {{0, 0, 64, 48}, {0, 0, 32, 24}},     // doubled, as a cut-in picture is
      {{-5, -9, 70, 50}, {-4, -3, 40, 30}}, // partly outside on every side
      {{3, 2, 17, 40}, {-10, 5, 40, 9}},    // smaller across, larger down
  };
  for (const Case& k : cases) {
    auto smooth = picture(64, 48), nearest = picture(64, 48), before = picture(64, 48);
    Canvas cs(*smooth), cn(*nearest);
    cs.stretchMode = StretchMode::Smooth;
    cs.copyRect(k.dst, src->pixels(), k.src);
    cn.copyRect(k.dst, src->pixels(), k.src);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The stretch mode may change colours but not which pixels are written.
        ASSERT_EQ(smooth->at(x, y) == before->at(x, y), nearest->at(x, y) == before->at(x, y))
            << x << "," << y;
        // Neighbours are compared where both were written; an untouched pixel next to the copy has
        // a background colour and says nothing about the order.
        if (x > 0 && smooth->at(x, y) != before->at(x, y) && smooth->at(x - 1, y) != before->at(x - 1, y)) {
          EXPECT_GE(blue(smooth->at(x, y)), blue(smooth->at(x - 1, y)));
        }
        if (y > 0 && smooth->at(x, y) != before->at(x, y) && smooth->at(x, y - 1) != before->at(x, y - 1)) {
          EXPECT_GE(smooth->at(x, y) & 0xFF, smooth->at(x, y - 1) & 0xFF);
        }
      }
    }
  }
}

TEST_P(CanvasTest, CopiesWithinOneViewReadTheSourceAsItWas) {
  for (StretchMode mode : {StretchMode::Nearest, StretchMode::Smooth}) {
    // Moving down and right, then up and left, overlaps the source in both directions, so no
    // single fixed copying order would serve both. The third rectangle also stretches, 20 x 12 to
    // 30 x 18.
    for (const TRect& d : {TRect{3, 2, 23, 14}, TRect{-3, -2, 17, 10}, TRect{1, 1, 31, 19}}) {
      auto pic = picture(24, 16), copy = picture(24, 16), want = picture(24, 16);
      Canvas c(*pic), w(*want);
      c.stretchMode = w.stretchMode = mode;
      c.copyRect(d, c, TRect{0, 0, 20, 12});
      // The expected result reads from a twin in separate storage, where writing cannot disturb
      // the source.
      w.copyRect(d, copy->pixels(), TRect{0, 0, 20, 12});
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) ASSERT_EQ(pic->at(x, y), want->at(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_P(CanvasTest, DrawPutsAllOfThePictureAtAPoint) {
  auto src = picture(5, 4);
  auto dst = picture(12, 9);
  Canvas c(*dst);
  c.draw(9, -1, src->pixels());
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) {
      // At (9, -1) the first source row is cut off, and of the five columns three fit: dst (9, 0)
      // shows src (0, 1).
      const bool in = x >= 9 && y < 3;
      ASSERT_EQ(dst->at(x, y), in ? src->at(x - 9, y + 1) : Picture::background(x, y));
    }
  }
}

// --- the target -----------------------------------------------------------------------------

TEST_P(CanvasTest, TheTargetHearsOfEveryChangeAndOfNothingElse) {
  auto pic = picture(20, 10);
  auto src = picture(4, 4);
  Canvas c(*pic);
  c.fillRect(TRect{30, 0, 40, 10});                                  // outside
  line(c, {-10, -1}, {30, -1});                                      // outside
  c.copyRect(TRect{0, 0, 4, 4}, src->pixels(), TRect{4, 0, 8, 4});   // from outside the source
  c.copyRect(TRect{0, 0, 8, 8}, src->pixels(), TRect{-9, 0, -1, 4}); // the same, stretched
  c.selectClip(TRect{0, 0, 5, 5});
  c.fillRect(TRect{6, 6, 9, 9});                                     // clipped away
  EXPECT_EQ(pic->drawnCalls, 0);
  EXPECT_EQ(pic->changedCount(), 0);
  c.fillRect(TRect{0, 0, 1, 1});
  EXPECT_EQ(pic->drawnCalls, 1);
  // The four sides are reported together as one change.
  c.rectangle(TRect{1, 1, 3, 3});
  EXPECT_EQ(pic->drawnCalls, 2);
}

TEST(CanvasEmptyTarget, IsNeverWritten) {
  std::vector<uint8_t> bytes(30, 0xEE);
  // The views are a default one, one without width, one without height, and one that has a size
  // but no pixels. The 30 bytes would hold one row of ten pixels, so a stray write at the start of
  // the buffer shows.
  for (PixelView v : {PixelView{}, PixelView{bytes.data(), 0, 10, 0}, PixelView{bytes.data(), 10, 0, 30},
                      PixelView{nullptr, 10, 10, 30}}) {
    ViewTarget t(v);
    Canvas c(t);
    Picture src(4, 4);
    c.fillRect(TRect{0, 0, 10, 10});
    c.rectangle(TRect{0, 0, 10, 10});
    line(c, {0, 0}, {9, 9});
    c.fillRegion(Region::rect(TRect{0, 0, 10, 10}));
    c.copyRect(TRect{0, 0, 4, 4}, src.pixels(), TRect{0, 0, 4, 4});
    c.copyRect(TRect{0, 0, 8, 8}, src.pixels(), TRect{0, 0, 4, 4});
    // An empty source copies nothing either.
    Picture dst(4, 4);
    Canvas d(dst);
    d.copyRect(TRect{0, 0, 4, 4}, v, TRect{0, 0, 4, 4});
    EXPECT_EQ(dst.changedCount(), 0);
  }
  for (uint8_t b : bytes) ASSERT_EQ(b, 0xEE);
}

TEST(CanvasWindow, DrawingOnTheWindowMarksItForPresentation) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* b = backend.get();
  Application app(std::move(backend));
  Canvas& c = app.canvas();
  EXPECT_EQ(&c, &app.canvas());
  EXPECT_EQ(c.clipBox(), (TRect{0, 0, Application::kWidth, Application::kHeight}));
  // Lets anything still waiting from the start be presented first, so that the count taken next is
  // a steady base.
  app.processMessages();
  const uint64_t presents = b->presents();
  c.fillRect(TRect{640, 0, 800, 10});  // beside the window: nothing drawn
  app.processMessages();
  EXPECT_EQ(b->presents(), presents);
  c.brush.color = 0x0000FF;
  c.fillRect(TRect{639, 479, 700, 500});
  app.processMessages();
  EXPECT_EQ(b->presents(), presents + 1);
  // The fill was cut to the window's last pixel. 0x0000FF is red in a TColor, and red is the third
  // byte in memory.
  const uint8_t* p = app.surface().row(479) + 3 * 639;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 255);
}

}  // namespace
}  // namespace kiro
