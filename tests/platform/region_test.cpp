/*
 * Checks Region's shapes and set operations against plain models that can be read on their own. A
 * shape is built once by Region and once as a yes-or-no test on a pixel centre, and the two are
 * compared over a window somewhat larger than the shape, so stray pixels outside it show up too.
 * The models double all coordinates, which turns the centre of pixel x into the whole number 2x +
 * 1 and avoids rounding. Further tests rely on Region's equality, bounds and pixel area to check
 * joins, moves and cuts at the coordinate limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Region.h"

namespace kiro {
namespace {

using Rule = Region::FillRule;

// Checks every pixel of the window against the predicate.
void expectPixels(const Region& r, const TRect& window, const std::function<bool(int, int)>& inside,
                  const char* what) {
  // Mismatches are all counted, but only the first five are printed, so a wholly wrong shape does
  // not flood the log; the closing check reports the total.
  int wrong = 0;
  for (int y = window.Top; y < window.Bottom; ++y) {
    for (int x = window.Left; x < window.Right; ++x) {
      if (r.contains(x, y) != inside(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") should be "
                      << (inside(x, y) ? "in" : "out");
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

// Area in pixels, summed as width times height over the spans of the bands. Right and bottom are
// exclusive, so no 1 is added.
int64_t count(const Region& r) {
  int64_t n = 0;
  for (const Region::Band& b : r.bands()) {
    for (const Region::Span& s : r.spans(b)) n += int64_t{s.right - s.left} * (b.bottom - b.top);
  }
  return n;
}

// Gives expectPixels a margin around a shape. The corners must be in order: a reversed rectangle
// would yield an empty window.
TRect grow(const TRect& r, int by) { return TRect{r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// --- rounded rectangles ---------------------------------------------------------------------

// The defining inequality, corner by corner, in doubled coordinates: the pixel centre lies in
// the rectangle, and where it lies beyond a corner ellipse's centre on both axes, inside or
// on that ellipse.
bool inRoundRect(TRect r, int64_t ew, int64_t eh, int x, int y) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  // Centres are odd and doubled edges are even, so a centre can never lie exactly on the
  // rectangle's border and the choice of < or <= there does not matter.
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  if (px < 2 * r.Left || px > 2 * r.Right || py < 2 * r.Top || py > 2 * r.Bottom) return false;
  // An ellipse is at most as wide and high as the rectangle. For the 9 x 9 case with corners of
  // 40, both become 9 and all four ellipse centres fall on (9, 9) in doubled coordinates, making
  // one disc.
  ew = std::min<int64_t>(ew, r.width());
  eh = std::min<int64_t>(eh, r.height());
  if (ew <= 0 || eh <= 0) return true;
  // The full ellipse width ew serves as the half-axis here, because doubling the coordinates
  // doubles the half-axis as well.
  const int64_t cxs[2] = {2 * r.Left + ew, 2 * r.Right - ew};
  const int64_t cys[2] = {2 * r.Top + eh, 2 * r.Bottom - eh};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const bool beyondX = i == 0 ? px < cxs[0] : px > cxs[1];
      const bool beyondY = j == 0 ? py < cys[0] : py > cys[1];
      if (!beyondX || !beyondY) continue;
      const int64_t dx = px - cxs[i], dy = py - cys[j];
      // This is dx²/ew² + dy²/eh² > 1 multiplied out to stay in integers. With a 6 x 6 rectangle
      // at the origin and corners of 6, pixel (0, 0) has dx = dy = -5 and gives 1800 > 1296, so it
      // is out; pixel (1, 0) has dx = -3 and gives 1224, so it is in.
      if (dx * dx * eh * eh + dy * dy * ew * ew > ew * ew * eh * eh) return false;
    }
  }
  return true;
}

TEST(RegionRoundRect, MatchesItsInequality) {
  struct Case {
    TRect rect;
    int ew, eh;
  } cases[] = {
      {{0, 0, 300, 80}, 33, 33},    // the speech balloon's body
      {{10, 20, 40, 33}, 12, 7},    // unequal corners
      {{-7, -5, 8, 6}, 15, 11},     // whole-ellipse corners, odd sizes
      {{0, 0, 9, 9}, 40, 40},       // corners larger than the rectangle are cut to it
      {{3, 4, 20, 30}, 0, 10},      // no corner: a plain rectangle
      {{3, 4, 20, 30}, 1, 1},
      {{20, 30, 3, 4}, 8, 6},       // corners in the other order
      {{0, 0, 1, 1}, 1, 1},
      {{5, 5, 6, 30}, 1, 30},       // one pixel wide
      {{-40, 10, 41, 12}, 81, 2},   // flat
  };
  for (const Case& c : cases) {
    Region r = Region::roundRect(c.rect, c.ew, c.eh);
    // The corners are put in order before growing. For {20, 30, 3, 4} the window would otherwise
    // run from 17 to 6, the loops would not run, and the case would pass unchecked.
    expectPixels(r, grow(TRect{std::min(c.rect.Left, c.rect.Right), std::min(c.rect.Top, c.rect.Bottom),
                               std::max(c.rect.Left, c.rect.Right), std::max(c.rect.Top, c.rect.Bottom)},
                         3),
                 [&](int x, int y) { return inRoundRect(c.rect, c.ew, c.eh, x, y); }, "round rect");
  }
}

TEST(RegionRoundRect, ASquareWithFullCornersIsTheDiscOfPixelCentres) {
  // 408 is the radius of the largest iris disc below, 51 steps of 8.
  for (int r : {1, 2, 3, 7, 8, 50, 408}) {
    const int cx = 17, cy = -9;
    Region disc = Region::roundRect(TRect{cx - r, cy - r, cx + r, cy + r}, 2 * r, 2 * r);
    expectPixels(disc, TRect{cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2},
                 [&](int x, int y) {
                   // Twice the distance from the disc's centre to the pixel's centre, so the
                   // radius is doubled too and its square is 4r². For r = 1, pixel (16, -10) has
                   // dx = dy = -1 and 2 <= 4, so all four pixels of the 2 x 2 square belong to the
                   // disc.
                   const int64_t dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
                   return dx * dx + dy * dy <= 4 * int64_t{r} * r;
                 },
                 "disc");
  }
  EXPECT_TRUE(Region::roundRect(TRect{5, 5, 5, 5}, 0, 0).empty());  // radius 0
}

// The iris wipes paint rings made as the xor of two discs: each ring is the difference, the
// rings never overlap, and together they make the largest disc.
TEST(RegionRoundRect, IrisRingsNestAndCoverTheDisc) {
  // The outermost radius is 51 * 8 = 408, while a screen corner is 400 from the centre (320 and
  // 240 on the axes).
  const int cx = 320, cy = 240, step = 8, rings = 51;
  auto disc = [&](int r) { return Region::roundRect(TRect{cx - r, cy - r, cx + r, cy + r}, 2 * r, 2 * r); };
  Region covered;
  int64_t total = 0;
  for (int i = 1; i <= rings; ++i) {
    Region inner = disc((i - 1) * step), outer = disc(i * step);
    // Nesting has to hold first: the xor equals the difference only when the inner disc lies
    // wholly inside the outer one. For i = 1 the inner disc has radius 0 and is empty.
    ASSERT_EQ(inner.intersected(outer), inner) << "disc " << i - 1 << " lies inside disc " << i;
    Region ring = outer.xored(inner);
    EXPECT_TRUE(ring.intersected(covered).empty()) << "ring " << i;
    covered = covered.united(ring);
    total += count(ring);
  }
  EXPECT_EQ(covered, disc(rings * step));
  // The summed ring areas match the area of their union only if no pixel was counted twice, a
  // second check on overlap that does not go through intersected.
  EXPECT_EQ(total, count(covered));
  // The last ring reaches past the corners of the 640x480 screen.
  EXPECT_EQ(covered.intersected(Region::rect(TRect{0, 0, 640, 480})), Region::rect(TRect{0, 0, 640, 480}));
}

// --- polygons -------------------------------------------------------------------------------

// Winding number of the pixel centre by the sign of cross products (a ray toward +x from a
// point a hair right of the centre, so an edge through the centre is left of it).
int windingAt(const std::vector<TPoint>& pts, int x, int y) {
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  int w = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const int64_t x0 = 2 * pts[i].X, y0 = 2 * pts[i].Y;
    // The index wraps, so the last point joins the first and the outline closes without repeating
    // a point.
    const int64_t x1 = 2 * pts[(i + 1) % pts.size()].X, y1 = 2 * pts[(i + 1) % pts.size()].Y;
    // The sign tells on which side of the edge the centre lies; 0 means on it. An edge going down
    // counts +1 when it is to the right of the centre, one going up counts -1. In {0, 0}, {10,
    // 10}, {0, 20}, pixel (3, 4) gives 40 for the first edge and is in, while pixel (4, 4) gives 0
    // and is out.
    const int64_t side = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    // The height range is half-open, so a horizontal edge never counts.
    if (y0 <= py && py < y1 && side > 0) ++w;
    if (y1 <= py && py < y0 && side < 0) --w;
  }
  return w;
}

TEST(RegionPolygon, MatchesTheWindingNumberOfEachPixelCentre) {
  const std::vector<std::vector<TPoint>> shapes = {
      {{150, 100}, {144, 75}, {155, 75}},                      // a balloon tail
      {{0, 0}, {143, 0}, {302, 182}, {208, 288}, {0, 50}},     // a shard
      {{386, 321}, {565, 343}, {416, 416}, {368, 480}, {258, 480}, {223, 429}},
      {{0, 0}, {10, 10}, {0, 20}},                             // edges through pixel centres
      {{0, 0}, {0, 20}, {10, 10}},                             // the same, turning the other way
      {{20, 0}, {31, 33}, {3, 12}, {37, 12}, {9, 33}},         // a five-pointed star
      {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}},  // concave
      {{-15, -4}, {7, -20}, {12, 9}},                          // negative coordinates
      {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}},  // self-crossing
      {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}, {10, 10}, {10, 30}, {30, 30}, {30, 10}, {10, 10}},
  };
  for (const auto& pts : shapes) {
    // The box starts from the first point rather than from zero, which would wrongly stretch it
    // for shapes away from the origin.
    TRect box{pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    for (const TPoint& p : pts) {
      box = TRect{std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                  std::max(box.Bottom, p.Y)};
    }
    expectPixels(Region::polygon(pts, Rule::Winding), grow(box, 2),
                 [&](int x, int y) { return windingAt(pts, x, y) != 0; }, "winding");
    // The low bit also works for outlines that turn the other way: -1 & 1 is 1 and -2 & 1 is 0.
    expectPixels(Region::polygon(pts, Rule::Alternate), grow(box, 2),
                 [&](int x, int y) { return (windingAt(pts, x, y) & 1) != 0; }, "alternate");
  }
}

TEST(RegionPolygon, TheRulesDifferWhereTheOutlineWindsTwice) {
  const std::vector<TPoint> star = {{20, 0}, {31, 33}, {3, 12}, {37, 12}, {9, 33}};
  // The pentagon in the star's middle has winding number 2, which is nonzero but even, so the
  // rules disagree there. Pixel (20, 5) in the top point has winding number 1 and is in under
  // both.
  EXPECT_TRUE(Region::polygon(star, Rule::Winding).contains(20, 18));
  EXPECT_FALSE(Region::polygon(star, Rule::Alternate).contains(20, 18));
  EXPECT_TRUE(Region::polygon(star, Rule::Alternate).contains(20, 5));
}

TEST(RegionPolygon, NeighboursSharingAnEdgeTileWithoutGapOrOverlap) {
  // A quadrilateral cut along a diagonal that runs through pixel centres, and along one
  // that does not.
  for (TPoint cut : {TPoint{20, 20}, TPoint{23, 17}}) {
    const std::vector<TPoint> quad = {{0, 0}, {30, 2}, cut, {1, 25}};
    // Both triangles use the diagonal from (0, 0) to the cut, in opposite directions. With the cut
    // at (20, 20) it passes through the centre of pixel (4, 4), which must go to exactly one of
    // them.
    const std::vector<TPoint> a = {{0, 0}, {30, 2}, cut}, b = {{0, 0}, cut, {1, 25}};
    Region ra = Region::polygon(a, Rule::Winding), rb = Region::polygon(b, Rule::Winding);
    EXPECT_TRUE(ra.intersected(rb).empty());
    EXPECT_EQ(ra.united(rb), Region::polygon(quad, Rule::Winding));
  }
}

TEST(RegionPolygon, DegenerateOnesAreEmpty) {
  const std::vector<TPoint> two = {{0, 0}, {10, 10}};
  const std::vector<TPoint> flat = {{0, 5}, {10, 5}, {20, 5}};
  // The closing edge runs back over the other two, so the crossings cancel and no area is left.
  const std::vector<TPoint> line = {{0, 0}, {10, 10}, {20, 20}};
  EXPECT_TRUE(Region::polygon(two, Rule::Winding).empty());
  EXPECT_TRUE(Region::polygon(flat, Rule::Winding).empty());
  EXPECT_TRUE(Region::polygon(line, Rule::Alternate).empty());
  EXPECT_TRUE(Region::polygon({}, Rule::Alternate).empty());
}

// --- combining and moving -------------------------------------------------------------------

TEST(RegionCombine, UnionIntersectionAndXorArePixelwise) {
  const Region a = Region::roundRect(TRect{0, 0, 40, 30}, 20, 16);
  const std::vector<TPoint> tri = {{30, -5}, {55, 20}, {10, 35}};
  const Region b = Region::polygon(tri, Rule::Alternate);
  // A cross of a flat and an upright bar, joined to the results below so that a combined region is
  // also tested as an operand.
  const Region c = Region::rect(TRect{-3, 12, 60, 14}).united(Region::rect(TRect{45, 0, 47, 40}));
  struct Op {
    const char* name;
    Region result;
    std::function<bool(bool, bool)> f;
  } ops[] = {
      {"union", a.united(b), [](bool p, bool q) { return p || q; }},
      {"intersection", a.intersected(b), [](bool p, bool q) { return p && q; }},
      {"xor", a.xored(b), [](bool p, bool q) { return p != q; }},
  };
  const TRect window{-10, -10, 70, 50};
  for (const Op& op : ops) {
    expectPixels(op.result, window, [&](int x, int y) { return op.f(a.contains(x, y), b.contains(x, y)); },
                 op.name);
    Region three = op.result.united(c);
    expectPixels(three, window,
                 [&](int x, int y) { return op.f(a.contains(x, y), b.contains(x, y)) || c.contains(x, y); },
                 op.name);
  }
}

TEST(RegionCombine, EqualSetsHaveOneForm) {
  // Two halves make the whole, whichever way they are cut and joined.
  const Region whole = Region::rect(TRect{0, 0, 20, 10});
  // The first join is between rows and the second between columns; in neither may the seam remain
  // visible to the comparison.
  EXPECT_EQ(Region::rect(TRect{0, 0, 20, 4}).united(Region::rect(TRect{0, 4, 20, 10})), whole);
  EXPECT_EQ(Region::rect(TRect{0, 0, 7, 10}).united(Region::rect(TRect{7, 0, 20, 10})), whole);
  EXPECT_EQ(whole.xored(Region::rect(TRect{5, 0, 20, 10})), Region::rect(TRect{0, 0, 5, 10}));
  EXPECT_EQ(whole.xored(whole), Region());
  EXPECT_EQ(whole.bounds(), (TRect{0, 0, 20, 10}));
  EXPECT_EQ(Region().bounds(), (TRect{}));
  EXPECT_EQ(whole.bands().size(), 1u);
}

TEST(RegionCombine, BoundsHoldEveryPixel) {
  const std::vector<TPoint> tri = {{3, 40}, {50, -2}, {60, 61}};
  // The small rectangle lies apart from the triangle and alone sets the left bound.
  Region r = Region::polygon(tri, Rule::Winding).united(Region::rect(TRect{-8, 30, -2, 31}));
  const TRect b = r.bounds();
  EXPECT_EQ(b.Left, -8);
  // The triangle's tip at (60, 61) still fills a pixel in row 60: at height 60.5 its edges are at
  // about x = 58.6 and 59.9, with the centre 59.5 between them.
  EXPECT_EQ(b.Bottom, 61);
  for (int y = b.Top - 1; y <= b.Bottom; ++y) {
    for (int x = b.Left - 1; x <= b.Right; ++x) {
      if (x < b.Left || x >= b.Right || y < b.Top || y >= b.Bottom) {
        EXPECT_FALSE(r.contains(x, y));
      }
    }
  }
}

TEST(RegionOffset, MovesEveryPixel) {
  const std::vector<TPoint> tri = {{0, 0}, {17, 3}, {6, 14}};
  const Region r = Region::polygon(tri, Rule::Alternate).united(Region::roundRect(TRect{10, 10, 30, 25}, 9, 9));
  Region moved = r;
  moved.offset(-13, 29);
  // The predicate undoes the move: a pixel is in the moved region if the one 13 to the right and
  // 29 above it was in the original, which is kept unmoved for this.
  expectPixels(moved, TRect{-20, 20, 30, 60}, [&](int x, int y) { return r.contains(x + 13, y - 29); },
               "offset");
  EXPECT_EQ(moved.bounds(), (TRect{r.bounds().Left - 13, r.bounds().Top + 29, r.bounds().Right - 13,
                                   r.bounds().Bottom + 29}));
}

// --- what no caller can break ---------------------------------------------------------------

TEST(RegionLimits, HugeShapesAreCutToTheLimitSquare) {
  constexpr int32_t L = Region::kLimit;
  const TRect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(Region::rect(all).bounds(), (TRect{-L, -L, L, L}));
  EXPECT_TRUE(Region::rect(all).contains(639, 479));

  // Differences between these points reach 2^32 - 1, more than 32 bits of signed range can hold.
  const std::vector<TPoint> huge = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}};
  Region tri = Region::polygon(huge, Rule::Winding);
  EXPECT_TRUE(tri.contains(0, 0));
  EXPECT_EQ(tri.bounds().Top, -L);
  // The corner ellipses are centred about 2^30 from the origin on both axes, so (0, 0) lies beyond
  // none of them.
  Region rr = Region::roundRect(all, INT32_MAX, INT32_MAX);
  EXPECT_TRUE(rr.contains(0, 0));
  EXPECT_EQ(rr.bounds(), (TRect{-L, -L, L, L}));

  Region moved = Region::rect(TRect{0, 0, 10, 10});
  // A shift past the limit must leave nothing, rather than wrap round to the other side.
  moved.offset(INT32_MAX, 0);
  EXPECT_TRUE(moved.empty());
  moved = Region::rect(TRect{L - 20, 0, L, 10});
  // The shift by 15 alone would leave some columns, as the next case shows; the vertical one
  // removes them.
  moved.offset(15, INT32_MIN);
  EXPECT_TRUE(moved.empty());
  moved = Region::rect(TRect{L - 20, 0, L, 10});
  moved.offset(15, 0);
  // Columns L - 20 to L move to L - 5 to L + 15, and the cut at L leaves 5 of the 20.
  EXPECT_EQ(moved.bounds(), (TRect{L - 5, 0, L, 10}));
}

}  // namespace
}  // namespace kiro
