// The shapes of TBitmapX drawn through its canvas: outlines, lines, the speech balloon, and the
// stretched copy.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "core/CommonEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

using Px = std::array<uint8_t, 3>;  // blue, green, red

class CountingControl : public Control {
 public:
  void Repaint() override { ++repaints; }
  int repaints = 0;
};

Px At(const TBitmapX& b, int32_t x, int32_t y) {
  const uint8_t* p = b.GetRow(y) + 3 * x;
  return Px{p[0], p[1], p[2]};
}

class Shapes : public ::testing::Test {
 protected:
  testkit::HeadlessApp app;
  CountingControl control;
};

constexpr Px kBlack{0, 0, 0};

// ---------------------------------------------------------------------------------------------
// Outline and line

TEST_F(Shapes, FrameRectOutlinesWithAClearBrushAndKeepsThePen) {
  auto b = TBitmapX::CreateSize(10, 9, 0);
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(b->FrameRect(TRect{2, 1, 8, 7}, 0x0000FF, 1, &control));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  EXPECT_EQ(control.repaints, 1);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 1 && y < 7;
      const bool edge = inside && (x == 2 || x == 7 || y == 1 || y == 6);
      EXPECT_EQ(At(*b, x, y), edge ? (Px{0, 0, 255}) : kBlack) << x << "," << y;
    }
  const Canvas& c = b->GetCanvas();
  EXPECT_EQ(c.pen, (Pen{0x0000FF, 1, PenStyle::Solid}));
  EXPECT_EQ(c.brush.style, BrushStyle::Clear);
  // A wider pen covers at least the thin outline and leaves the middle alone.
  auto w = TBitmapX::CreateSize(20, 20, 0);
  w->FrameRect(TRect{3, 3, 17, 17}, 0xFFFFFF, 2);
  for (int32_t i = 3; i < 17; ++i) {
    EXPECT_EQ(At(*w, i, 3), (Px{255, 255, 255}));
    EXPECT_EQ(At(*w, 16, i), (Px{255, 255, 255}));
  }
  EXPECT_EQ(At(*w, 10, 10), kBlack);
  EXPECT_EQ(w->GetCanvas().pen.width, 2);
}

TEST_F(Shapes, DrawLineLeavesOutTheEndPoint) {
  auto b = TBitmapX::CreateSize(8, 4, 0);
  b->DrawLine(TPoint{1, 2}, TPoint{6, 2}, 0x00FF00, 1, &control);
  EXPECT_EQ(control.repaints, 1);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(*b, x, 2), x >= 1 && x < 6 ? (Px{0, 255, 0}) : kBlack) << x;
  EXPECT_EQ(At(*b, 3, 1), kBlack);
  EXPECT_EQ(b->GetCanvas().pen.color, 0x00FF00u);
  // Lines from scripts far outside the picture draw only what lies inside it.
  b->DrawLine(TPoint{INT32_MIN, 0}, TPoint{INT32_MAX, 0}, 0xFFFFFF, INT32_MAX);
  b->DrawLine(TPoint{-100, -100}, TPoint{-50, -10}, 0xFFFFFF, 3);
  TBitmapX empty;
  empty.DrawLine(TPoint{0, 0}, TPoint{5, 5}, 0xFFFFFF, 1);
  empty.FrameRect(TRect{0, 0, 5, 5}, 0xFFFFFF, 1);
}

// The canvas follows the picture's storage through a change of size.
TEST_F(Shapes, CanvasFollowsTheStorage) {
  auto b = TBitmapX::CreateSize(4, 4, 0);
  Canvas& c = b->GetCanvas();
  b->SetSize(30, 20);
  c.brush = Brush{0x0000FF, BrushStyle::Solid};
  c.fillRect(TRect{25, 15, 30, 20});
  EXPECT_EQ(At(*b, 29, 19), (Px{0, 0, 255}));
  // A copy of the picture has a canvas of its own.
  TBitmapX copy;
  copy.Assign(*b);
  EXPECT_NE(&copy.GetCanvas(), &b->GetCanvas());
  EXPECT_EQ(copy.GetCanvas().brush, Brush{});
}

// ---------------------------------------------------------------------------------------------
// Balloon

TEST_F(Shapes, BalloonWorkedGeometry) {
  auto b = TBitmapX::CreateSize(300, 100, 0);
  TRect text{1, 2, 3, 4};
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(DrawBalloon(*b, TRect{0, 0, 300, 100}, 10, 0xFFFFFF, &control, text));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  EXPECT_EQ(control.repaints, 1);
  // m = 100: corners 33, inset 11, tail room 30 x 20; body (0, 0, 300, 80).
  EXPECT_EQ(text, (TRect{11, 11, 289, 69}));
  const Px white{255, 255, 255};
  // Corners outside the corner ellipses stay unpainted; the body's edges between them are.
  for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 79}, {299, 79}, {1, 1}, {298, 78}})
    EXPECT_EQ(At(*b, x, y), kBlack) << x << "," << y;
  EXPECT_EQ(At(*b, 150, 0), white);
  EXPECT_EQ(At(*b, 0, 40), white);
  EXPECT_EQ(At(*b, 299, 40), white);
  EXPECT_EQ(At(*b, 150, 79), white);
  // The whole text area is painted.
  for (int32_t y = text.Top; y < text.Bottom; ++y)
    for (int32_t x = text.Left; x < text.Right; ++x) ASSERT_EQ(At(*b, x, y), white) << x << "," << y;
  // The tail: tip (150, 100), base (144, 75)-(155, 75); below the body only the triangle.
  EXPECT_EQ(At(*b, 149, 95), white);
  EXPECT_EQ(At(*b, 150, 95), white);
  EXPECT_EQ(At(*b, 147, 85), white);
  EXPECT_EQ(At(*b, 142, 85), kBlack);
  EXPECT_EQ(At(*b, 156, 85), kBlack);
  EXPECT_EQ(At(*b, 100, 90), kBlack);
  EXPECT_EQ(b->GetCanvas().brush, (Brush{0xFFFFFF, BrushStyle::Solid}));
}

struct BalloonCase {
  uint8_t style;
  TRect text;
  std::pair<int, int> inTail;  // a pixel inside the tail, outside the body
  std::pair<int, int> outside;  // a pixel of rect left bare beside the tail
};

// Each tail side on (10, 20, 410, 220): w 400, h 200, m 200 gives corners 38, inset 12, tail
// room 30 x 30.
TEST_F(Shapes, BalloonTailStyles) {
  const BalloonCase cases[] = {
      {0, {22, 32, 398, 208}, {-1, -1}, {10, 20}},
      {1, {22, 32, 368, 208}, {405, 120}, {405, 60}},
      {2, {22, 32, 368, 208}, {400, 44}, {405, 150}},
      {3, {22, 62, 398, 208}, {362, 30}, {200, 30}},
      {4, {22, 62, 398, 208}, {210, 30}, {100, 30}},
      {5, {22, 62, 398, 208}, {57, 30}, {300, 30}},
      {6, {52, 32, 398, 208}, {20, 44}, {15, 150}},
      {7, {52, 32, 398, 208}, {15, 120}, {15, 60}},
      {8, {52, 32, 398, 208}, {20, 196}, {15, 60}},
      {9, {22, 32, 398, 178}, {56, 210}, {300, 210}},
      {10, {22, 32, 398, 178}, {210, 210}, {100, 210}},
      {11, {22, 32, 398, 178}, {362, 210}, {100, 210}},
      {12, {22, 32, 368, 208}, {400, 196}, {405, 60}},
  };
  for (const BalloonCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    auto b = TBitmapX::CreateSize(420, 230, 0);
    TRect text;
    DrawBalloon(*b, TRect{10, 20, 410, 220}, c.style, 0x00FFFF, nullptr, text);
    EXPECT_EQ(text, c.text);
    const Px yellow{0, 255, 255};
    EXPECT_EQ(At(*b, (text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2), yellow);
    if (c.inTail.first >= 0) {
      EXPECT_EQ(At(*b, c.inTail.first, c.inTail.second), yellow);
    }
    EXPECT_EQ(At(*b, c.outside.first, c.outside.second), kBlack);
    // Nothing outside rect.
    for (int32_t x = 0; x < 420; ++x) {
      ASSERT_EQ(At(*b, x, 19), kBlack);
      ASSERT_EQ(At(*b, x, 220), kBlack);
    }
    for (int32_t y = 0; y < 230; ++y) {
      ASSERT_EQ(At(*b, 9, y), kBlack);
      ASSERT_EQ(At(*b, 410, y), kBlack);
    }
  }
}

TEST_F(Shapes, BalloonRefusals) {
  auto b = TBitmapX::CreateSize(100, 100, 0);
  struct Refused {
    TRect rect;
    uint8_t style;
  } refused[] = {
      {{0, 0, 100, 100}, 13}, {{0, 0, 100, 100}, 255}, {{0, 0, 19, 100}, 0}, {{0, 0, 100, 19}, 4},
      {{50, 50, 0, 0}, 0},    {{INT32_MAX, 0, INT32_MIN, 100}, 0},
  };
  for (const Refused& r : refused) {
    TRect text{1, 1, 1, 1};
    control.repaints = 0;
    DrawBalloon(*b, r.rect, r.style, 0xFFFFFF, &control, text);
    EXPECT_EQ(text, TRect{});
    EXPECT_EQ(control.repaints, 0);
  }
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(At(*b, x, y), kBlack);
  // Exactly 20 is drawn; so is a balloon far larger than the picture, cut to it.
  TRect text;
  DrawBalloon(*b, TRect{0, 0, 20, 20}, 0, 0xFFFFFF, nullptr, text);
  EXPECT_EQ(text, (TRect{6, 6, 14, 14}));
  DrawBalloon(*b, TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 7, 0x0000FF, nullptr, text);
  EXPECT_EQ(At(*b, 50, 50), (Px{0, 0, 255}));
  TBitmapX empty;
  DrawBalloon(empty, TRect{0, 0, 100, 100}, 3, 0xFFFFFF, nullptr, text);
  EXPECT_EQ(text, (TRect{11, 31, 89, 89}));  // m 100: inset 11, tail room 20
}

// ---------------------------------------------------------------------------------------------
// Stretched copy

TEST_F(Shapes, ResizedRefusals) {
  auto b = TBitmapX::CreateSize(8, 8, 0x123456);
  for (auto [w, h] : {std::pair{4096, 10}, {10, 4096}, {0, 10}, {10, 0}, {-1, 10}, {10, -5}, {INT32_MIN, 1},
                      {INT32_MAX, INT32_MAX}})
    EXPECT_EQ(b->Resized(w, h, true), nullptr) << w << "x" << h;
  auto edge = b->Resized(4095, 1, false);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->W(), 4095);
  EXPECT_EQ(At(*edge, 4094, 0), (Px{0x12, 0x34, 0x56}));
  // An empty picture stretches to black.
  TBitmapX empty;
  auto black = empty.Resized(3, 3, true);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(At(*black, 1, 1), kBlack);
}

TEST_F(Shapes, ResizedDoublesPlainAndSmooth) {
  // Left half black, right half 200: the copy is twice the size either way.
  auto b = TBitmapX::CreateSize(320, 240, 0);
  b->FillRect(TRect{160, 0, 320, 240}, 0xC8C8C8);
  auto plain = b->Resized(640, 480, false);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->W(), 640);
  ASSERT_EQ(plain->H(), 480);
  for (int32_t y = 0; y < 480; y += 7)
    for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(At(*plain, x, y), At(*b, x / 2, y / 2)) << x << "," << y;
  auto smooth = b->Resized(640, 480, true);
  ASSERT_NE(smooth, nullptr);
  int between = 0;
  for (int32_t x = 0; x < 640; ++x) {
    const uint8_t v = At(*smooth, x, 240)[0];
    if (x < 300) {
      EXPECT_EQ(v, 0) << x;
    }
    if (x >= 340) {
      EXPECT_EQ(v, 200) << x;
    }
    between += v > 0 && v < 200;
  }
  EXPECT_GT(between, 0);  // averaged across the edge, not repeated
  // The copy's own stretch mode is as it was.
  EXPECT_EQ(smooth->GetCanvas().stretchMode, StretchMode::Nearest);
  EXPECT_EQ(At(*b, 200, 100), (Px{200, 200, 200}));  // the source is left alone
}

}  // namespace
}  // namespace kiro
