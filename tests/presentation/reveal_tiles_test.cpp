// The reveals that uncover a picture in shaped pieces, on a TBitmapX and on the window canvas:
// growing rings, random tiles (plain and blended in), blended diagonals of tiles, and shards.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Region.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicEx.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::EffectTest;
using test::Pixels;
using test::Px;

// The pixel (x, y) of a recorded frame of a surface `width` pixels wide.
uint32_t ShotPx(const test::RecordingControl::Shot& s, int32_t width, int32_t x, int32_t y) {
  const uint8_t* p = s.pixels.data() + 3 * (static_cast<size_t>(y) * width + x);
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// For each pixel of the picture's area (w x h at (x0, y0)), the first recorded frame in which
// it shows the picture's pixel, or -1 when none does.
std::vector<int> FirstShown(const test::RecordingControl& rec, int32_t width, TBitmapX& pic, int32_t x0,
                            int32_t y0) {
  std::vector<int> first(static_cast<size_t>(pic.W() * pic.H()), -1);
  for (size_t f = 0; f < rec.shots.size(); ++f)
    for (int32_t y = 0; y < pic.H(); ++y)
      for (int32_t x = 0; x < pic.W(); ++x) {
        int& v = first[static_cast<size_t>(y * pic.W() + x)];
        if (v < 0 && ShotPx(rec.shots[f], width, x0 + x, y0 + y) == Px(pic, x, y)) v = static_cast<int>(f);
      }
  return first;
}

class PieceTest : public EffectTest {
 protected:
  // The surface shows the picture's area and nothing else changed.
  void expectRevealed(TBitmapX& pic, int32_t x0, int32_t y0, const std::vector<uint8_t>& before, const char* what) {
    const int32_t w = surface->W();
    for (int32_t y = 0; y < surface->H(); ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = x >= x0 && x < x0 + pic.W() && y >= y0 && y < y0 + pic.H();
        const uint8_t* b = before.data() + 3 * (static_cast<size_t>(y) * w + x);
        const uint32_t old = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16;
        ASSERT_EQ(Px(*surface, x, y), inside ? Px(pic, x - x0, y - y0) : old) << what << " at " << x << "," << y;
      }
  }
};

// ---------------------------------------------------------------------------------------------
// TBitmapX: frame counts, pacing and the end state, through the rectangle entry point

struct PieceCase {
  const char* name;
  uint8_t style;
  int32_t w, h, param, wait;
  int32_t frameWait;  // what each frame waits
  size_t frames;
  size_t repaints;
};

class PieceFrames : public PieceTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceFrames, CountPaceAndEndWithThePicture) {
  const PieceCase& c = GetParam();
  makeSurface(c.w + 6, c.h + 4);
  auto pic = Coded(c.w, c.h, 30);
  const std::vector<uint8_t> before = Pixels(*surface);
  RandomSeed(11);
  const uint64_t frame = tick(c.frameWait), t0 = app.now();
  surface->RevealRect(3, 2, pic->BoundsRect(), *pic, c.style, c.param, c.wait, control.get());
  EXPECT_EQ(app.now() - t0, c.frames * frame);
  EXPECT_EQ(control->shots.size(), c.repaints);
  expectRevealed(*pic, 3, 2, before, c.name);
  EXPECT_EQ(surface->GetCanvas().clip(), nullptr);
}

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Styles, PieceFrames,
    ::testing::Values(
        // N = sqrt(40^2 + 30^2) = 50 rings, and one more that reaches past the corners.
        PieceCase{"Circle", 7, 640, 480, 8, 10, 10, 51, 51},
        // sqrt(1.5^2 + 2^2) = 2.5 rounds to the even 2: three frames, not four.
        PieceCase{"CircleRoundsHalfToEven", 7, 24, 32, 8, 10, 10, 3, 3},
        PieceCase{"CircleDefaultRing", 7, 24, 32, 0, 10, 10, 3, 3},
        // C = 81 frames of R = 61 tiles; column 80 and row 60 lie outside the picture.
        PieceCase{"Tiles", 8, 640, 480, 8, 10, 10, 81, 81},
        // 321 x 241 and 214 x 161 tiles are too many: d grows to 4, 161 columns.
        PieceCase{"TilesGrow", 8, 640, 480, 2, 10, 10, 161, 161},
        PieceCase{"TilesDefault", 8, 64, 40, 0, 10, 10, 9, 9},
        // C = 21, R = 16: 3 * 21 frames, each waiting half the frame time.
        PieceCase{"BlendedTiles", 9, 640, 480, 32, 20, 10, 63, 63},
        // C + R + G = 81 + 61 + 40 frames, then the picture with its repaint.
        PieceCase{"Diagonals", 10, 640, 480, 8, 10, 10, 182, 183},
        PieceCase{"DiagonalsOfOneTile", 10, 20, 10, 50, 10, 10, 2, 3},
        PieceCase{"Shatter", 32, 640, 480, 1, 10, 10, 16, 16}),
    [](const ::testing::TestParamInfo<PieceCase>& i) { return std::string(i.param.name); });

TEST_F(PieceTest, WithoutAControlThePictureComesAtOnce) {
  auto pic = Coded(40, 30, 30);
  for (int style : {7, 8, 9, 10, 32}) {
    makeSurface(46, 34);
    const std::vector<uint8_t> before = Pixels(*surface);
    const uint64_t t0 = app.now();
    switch (style) {
      case 7: surface->RevealCircle(3, 2, *pic, 8, 50, nullptr); break;
      case 8: surface->RevealRandomTiles(3, 2, *pic, 8, 50, nullptr); break;
      case 9: surface->RevealRandomTilesBlend(3, 2, *pic, 8, 50, 2, nullptr); break;
      case 10: surface->RevealDiagonalBlend(3, 2, *pic, 8, 50, nullptr); break;
      default: surface->RevealShatter(3, 2, *pic, 50, nullptr); break;
    }
    EXPECT_EQ(app.now(), t0) << style;
    expectRevealed(*pic, 3, 2, before, "no control");
  }
}

TEST_F(PieceTest, FlagEightRunsEveryFrameWithoutWaiting) {
  auto pic = Coded(64, 40, 30);
  const uint64_t none = tick(0);
  GameFlags->SetOn(gf::EffectsInstant);
  const struct {
    uint8_t style;
    size_t repaints;
  } cases[] = {{7, 6}, {8, 9}, {9, 27}, {10, 9 + 6 + 4 + 1}, {32, 16}};
  for (auto c : cases) {
    makeSurface(64, 40);
    const uint64_t t0 = app.now();
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, c.style, 8, 50, control.get());
    EXPECT_LE(app.now() - t0, c.repaints * none) << int{c.style};
    EXPECT_EQ(control->shots.size(), c.repaints) << int{c.style};
    EXPECT_EQ(Pixels(*surface), Pixels(*pic)) << int{c.style};
  }
}

// ---------------------------------------------------------------------------------------------
// TBitmapX: what each frame uncovers

TEST_F(PieceTest, RingsNestAroundTheCentreAndCoverThePicture) {
  // Odd sizes: the centre is (W div 2, H div 2) of the picture, placed at (5, 4).
  for (auto [w, h] : {std::pair{64, 48}, std::pair{63, 47}}) {
    makeSurface(w + 10, h + 8);
    control->keepPixels = true;
    auto pic = Coded(w, h, 30);
    const int32_t d = 6;
    surface->RevealCircle(5, 4, *pic, d, 1, control.get());
    const int64_t n = std::lrint(std::sqrt(std::pow(w / 2.0 / d, 2) + std::pow(h / 2.0 / d, 2)));
    ASSERT_EQ(control->shots.size(), static_cast<size_t>(n + 1));
    const std::vector<int> first = FirstShown(*control, surface->W(), *pic, 5, 4);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Frame k shows the ring of the pixel centres between d * k and d * (k + 1).
        const int k = first[static_cast<size_t>(y * w + x)];
        ASSERT_GE(k, 0) << x << "," << y;
        const double dist = std::hypot(x + 0.5 - w / 2, y + 0.5 - h / 2);
        EXPECT_LE(dist, d * (k + 1) + 1e-9) << x << "," << y;
        EXPECT_GT(dist, d * k - 1e-9) << x << "," << y;
      }
  }
}

TEST_F(PieceTest, EachRandomTileIsDrawnWholeAndOnce) {
  // 64 x 40 at d = 8: 9 x 6 tiles of which 8 x 5 lie in the picture.
  makeSurface(64, 40);
  control->keepPixels = true;
  auto pic = Coded(64, 40, 30);
  RandomSeed(4);
  surface->RevealRandomTiles(0, 0, *pic, 8, 1, control.get());
  ASSERT_EQ(control->shots.size(), 9u);
  const std::vector<int> first = FirstShown(*control, 64, *pic, 0, 0);
  std::vector<int> perFrame(9, 0);
  for (int32_t ty = 0; ty < 5; ++ty)
    for (int32_t tx = 0; tx < 8; ++tx) {
      const int f = first[static_cast<size_t>(8 * ty * 64 + 8 * tx)];
      ASSERT_GE(f, 0);
      ++perFrame[static_cast<size_t>(f)];
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(first[static_cast<size_t>((8 * ty + y) * 64 + 8 * tx + x)], f);
    }
  // A frame picks R = 6 tiles, some of them outside the picture.
  for (int n : perFrame) EXPECT_LE(n, 6);
}

TEST_F(PieceTest, BlendedTilesPassEveryStageAndEndCopied) {
  // Each tile is blended `passes` times (50 % up to 4 passes, 25 % above) and then copied.
  // (Past a few passes the blends of a tile converge and its stages can no longer be told
  // apart: those cases check the count and the end.)
  const struct {
    int32_t passes, clamped;
  } cases[] = {{2, 2}, {5, 5}, {0, 1}, {99, 32}};
  for (auto c : cases) {
    makeSurface(32, 24);
    control->keepPixels = true;
    auto pic = Coded(32, 24, 30);
    // The stages of the area: the background, each blend of it, the picture.
    std::vector<std::unique_ptr<TBitmapX>> stages;
    stages.push_back(Coded(32, 24, 7));
    for (int32_t i = 0; i < c.clamped; ++i) {
      auto next = TBitmapX::CreateSize(32, 24, 0xFFFFFF);
      next->Assign(*stages.back());
      if (c.clamped <= 4)
        next->BlitBlend50(0, 0, pic->BoundsRect(), *pic);
      else
        next->BlitBlend25(0, 0, pic->BoundsRect(), *pic);
      stages.push_back(std::move(next));
    }
    RandomSeed(9);
    surface->RevealRandomTilesBlend(0, 0, *pic, 8, 2, c.passes, control.get());
    // C = 5 columns of tiles, (passes + 1) frames each.
    ASSERT_EQ(control->shots.size(), static_cast<size_t>(5 * (c.clamped + 1))) << c.passes;
    // Every tile shows one stage in every frame, and moves on by at most R = 4 steps a frame
    // all together.
    std::vector<int> stage(12, c.clamped <= 5 ? 0 : c.clamped + 1);
    for (const auto& shot : control->shots) {
      if (c.clamped > 5) break;
      int moved = 0;
      for (int32_t t = 0; t < 12; ++t) {
        const int32_t tx = 8 * (t % 4), ty = 8 * (t / 4);
        int found = -1;
        for (int s = c.clamped + 1; s >= stage[static_cast<size_t>(t)] && found < 0; --s) {
          TBitmapX& want = s == c.clamped + 1 ? *pic : *stages[static_cast<size_t>(s)];
          bool all = true;
          for (int32_t y = 0; y < 8 && all; ++y)
            for (int32_t x = 0; x < 8 && all; ++x) all = ShotPx(shot, 32, tx + x, ty + y) == Px(want, tx + x, ty + y);
          if (all) found = s;
        }
        ASSERT_GE(found, 0) << c.passes << " tile " << t;
        moved += found - stage[static_cast<size_t>(t)];
        stage[static_cast<size_t>(t)] = found;
      }
      EXPECT_LE(moved, 4);
    }
    for (int s : stage) EXPECT_EQ(s, c.clamped + 1);
    EXPECT_EQ(Pixels(*surface), Pixels(*pic));
  }
}

TEST_F(PieceTest, DiagonalsStartAtTheCornersAndEndWithThePicture) {
  // 64 x 44 at d = 8: C = 9, R = 6, G = 4, Q = 2; 19 frames and the closing draw.
  makeSurface(64, 44);
  control->keepPixels = true;
  auto pic = Coded(64, 44, 30);
  const std::vector<uint8_t> bg = Pixels(*surface);
  surface->RevealDiagonalBlend(0, 0, *pic, 8, 1, control.get());
  ASSERT_EQ(control->shots.size(), 20u);
  // The frame in which the tile at (x, y) first changes.
  auto firstChange = [&](int32_t x, int32_t y) {
    const uint8_t* b = bg.data() + 3 * (static_cast<size_t>(y) * 64 + x);
    const uint32_t old = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16;
    for (size_t f = 0; f < control->shots.size(); ++f)
      if (ShotPx(control->shots[f], 64, x, y) != old) return static_cast<int>(f);
    return -1;
  };
  // The top corners first, the left one moving right and the right one left; the bottom
  // corners Q frames later.
  const struct {
    int32_t x, y;
    int frame;
  } tiles[] = {{0, 0, 0}, {56, 0, 0}, {8, 0, 1}, {0, 8, 1}, {48, 0, 1}, {56, 8, 1},
               {0, 40, 2}, {56, 40, 2}, {8, 40, 3}, {0, 32, 3}, {48, 40, 3}, {16, 0, 2}};
  for (auto t : tiles) EXPECT_EQ(firstChange(t.x, t.y), t.frame) << t.x << "," << t.y;
  // Blends never quite reach the picture: the closing draw does.
  EXPECT_NE(control->shots[18].pixels, control->shots[19].pixels);
  EXPECT_EQ(Pixels(*surface), Pixels(*pic));
}

TEST_F(PieceTest, EachFrameOfTheShatterShowsOneShardOfItsOwn) {
  makeSurface(70, 50);
  control->keepPixels = true;
  auto pic = Coded(64, 48, 30);
  RandomSeed(21);
  surface->RevealShatter(3, 1, *pic, 1, control.get());
  ASSERT_EQ(control->shots.size(), 16u);
  std::vector<Region> shard;
  for (int32_t s = 0; s < 16; ++s) {
    std::array<TPoint, 6> pts;
    const int32_t n = ScaleShard(s, 3, 1, 64, 48, pts);
    shard.push_back(Region::polygon(std::span<const TPoint>(pts.data(), static_cast<size_t>(n)),
                                    Region::FillRule::Winding));
  }
  const std::vector<int> first = FirstShown(*control, 70, *pic, 3, 1);
  bool used[16] = {};
  for (int f = 0; f < 16; ++f) {
    // Some unused shard holds every pixel new in this frame and has all of its own shown.
    int match = -1;
    for (int s = 0; s < 16 && match < 0; ++s) {
      if (used[s]) continue;
      bool ok = true;
      for (int32_t y = 0; y < 48 && ok; ++y)
        for (int32_t x = 0; x < 64 && ok; ++x) {
          const int k = first[static_cast<size_t>(y * 64 + x)];
          const bool in = shard[static_cast<size_t>(s)].contains(x + 3, y + 1);
          if (k == f && !in) ok = false;
          if (in && (k < 0 || k > f)) ok = false;
        }
      if (ok) match = s;
    }
    ASSERT_GE(match, 0) << "frame " << f;
    used[match] = true;
  }
  for (int v : first) ASSERT_GE(v, 0);
}

TEST_F(PieceTest, CutShortDrawsThePictureMarksItAndClearsTheClip) {
  auto pic = Coded(64, 40, 30);
  for (int style : {7, 8, 9, 10, 32}) {
    makeSurface(64, 40);
    GameFlags->SetOn(gf::AbortAllowed);
    GameFlags->SetOn(gf::LeftDown);
    GameFlags->SetOff(gf::CutShort);
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, static_cast<uint8_t>(style), 8, 20, control.get());
    EXPECT_TRUE(GameFlags->Get(gf::CutShort)) << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
    EXPECT_EQ(Pixels(*surface), Pixels(*pic)) << style;
    EXPECT_EQ(surface->GetCanvas().clip(), nullptr) << style;
    // The end state repaints (the diagonals' closing draw does).
    EXPECT_EQ(control->shots.size(), 1u) << style;
    GameFlags->SetOff(gf::LeftDown);
  }
}

TEST_F(PieceTest, AFailingFrameLeavesNoClipAndClearsFlagNineteen) {
  auto pic = Coded(64, 40, 30);
  for (int style : {7, 32}) {
    makeSurface(64, 40);
    control->throwAt = 2;
    GameFlags->SetOn(gf::AbortAllowed);
    EXPECT_THROW(surface->RevealRect(0, 0, pic->BoundsRect(), *pic, static_cast<uint8_t>(style), 8, 20, control.get()),
                 std::runtime_error);
    EXPECT_EQ(surface->GetCanvas().clip(), nullptr) << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
  }
}

TEST_F(PieceTest, PiecesFarOffTheSurfaceDrawNothing) {
  // Corners near the ends of 32 bits, and huge tiles: nothing outside the surface is touched.
  auto pic = Coded(64, 40, 30);
  for (int style : {7, 8, 9, 10, 32}) {
    makeSurface(64, 40);
    const std::vector<uint8_t> before = Pixels(*surface);
    surface->RevealRect(INT32_MAX - 10, INT32_MIN + 5, pic->BoundsRect(), *pic, static_cast<uint8_t>(style), 8, 0,
                        control.get());
    surface->RevealRect(INT32_MIN, INT32_MAX, pic->BoundsRect(), *pic, static_cast<uint8_t>(style), INT32_MAX, 0,
                        control.get());
    EXPECT_EQ(Pixels(*surface), before) << style;
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, static_cast<uint8_t>(style), INT32_MAX, 0, control.get());
    EXPECT_EQ(Pixels(*surface), Pixels(*pic)) << style;
  }
}

// ---------------------------------------------------------------------------------------------
// The window canvas

class CanvasPieceTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    auto bg = Coded(640, 480, 7);
    canvas().draw(0, 0, bg->View());
    control = std::make_unique<test::RecordingControl>(app, [this] { return app.app().surface(); });
  }
  Canvas& canvas() { return app.app().canvas(); }
  uint32_t at(int32_t x, int32_t y) {
    const uint8_t* p = app.app().surface().row(y) + 3 * x;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  }
  std::vector<uint8_t> window() {
    const PixelView v = app.app().surface();
    return std::vector<uint8_t>(v.data, v.data + v.stride * v.height);
  }
  // The window shows the picture at (x0, y0) (as far as it lies on the window) and, elsewhere,
  // what it showed before.
  void expectRevealed(TBitmapX& pic, int32_t x0, int32_t y0, const std::vector<uint8_t>& before, const char* what) {
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const bool inside = x >= x0 && x < x0 + pic.W() && y >= y0 && y < y0 + pic.H();
        const uint8_t* b = before.data() + 3 * (static_cast<size_t>(y) * 640 + x);
        const uint32_t old = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16;
        ASSERT_EQ(at(x, y), inside ? Px(pic, x - x0, y - y0) : old) << what << " at " << x << "," << y;
      }
  }
};

TEST_F(CanvasPieceTest, FramesAndEndStateThroughRevealBitmap) {
  auto pic = Coded(64, 40, 30);
  const struct {
    uint8_t style;
    int32_t param;
    size_t repaints;
  } cases[] = {
      {7, 8, 6},   // rings: N = rint(sqrt(4^2 + 2.5^2)) = 5, and one more
      {8, 8, 9},   // tiles: C = 9 frames
      {9, 8, 9},   // the canvas blends nothing: plain tiles
      {32, 1, 16}, // shards
  };
  for (auto c : cases) {
    const std::vector<uint8_t> before = window();
    control->shots.clear();
    RandomSeed(2);
    const uint64_t frame = tick(10), t0 = app.now();
    EXPECT_TRUE(RevealBitmap(c.style, canvas(), 100, 50, pic->BoundsRect(), *pic, c.param, 10, control.get()));
    EXPECT_EQ(control->shots.size(), c.repaints) << int{c.style};
    EXPECT_EQ(app.now() - t0, c.repaints * frame) << int{c.style};
    expectRevealed(*pic, 100, 50, before, "canvas");
    auto bg = Coded(640, 480, 7);
    canvas().draw(0, 0, bg->View());
  }
}

TEST_F(CanvasPieceTest, TilesBesideASmallPictureLeaveTheCanvasAlone) {
  // The extra column and row of tiles lie outside the picture: nothing is drawn there (read
  // literally, the copies from outside the picture would paint black stripes).
  auto pic = Coded(20, 12, 30);
  for (auto [x, y] : {std::pair{100, 100}, std::pair{630, 470}, std::pair{-5, -3}}) {
    const std::vector<uint8_t> before = window();
    RandomBlocksReveal(canvas(), x, y, *pic, 8, 0, control.get());
    expectRevealed(*pic, x, y, before, "tiles");
  }
}

TEST_F(CanvasPieceTest, TilesTakeEightForParamZeroAndDrawNothingBelowIt) {
  auto pic = Coded(64, 40, 30);
  const std::vector<uint8_t> before = window();
  RandomBlocksReveal(canvas(), 0, 0, *pic, -1, 10, control.get());
  EXPECT_EQ(window(), before);
  EXPECT_TRUE(control->shots.empty());
  RandomBlocksReveal(canvas(), 0, 0, *pic, 0, 10, control.get());
  EXPECT_EQ(control->shots.size(), 9u);
  expectRevealed(*pic, 0, 0, before, "param 0");
}

TEST_F(CanvasPieceTest, RingsAndShardsPutBackAClipOfTheClipBoxSize) {
  auto pic = Coded(64, 40, 30);
  for (int style : {7, 32}) {
    canvas().selectClip(TRect{100, 100, 300, 200});
    if (style == 7)
      IrisReveal(canvas(), 120, 110, *pic, 8, 0, control.get());
    else
      ShardsReveal(canvas(), 120, 110, *pic, 0, control.get());
    ASSERT_NE(canvas().clip(), nullptr);
    EXPECT_EQ(canvas().clip()->bounds(), (TRect{0, 0, 200, 100})) << style;
    canvas().clearClip();
  }
}

TEST_F(CanvasPieceTest, RingsAndShardsAreCutShortOnlyWithAControl) {
  auto pic = Coded(64, 40, 30);
  for (int style : {7, 32}) {
    auto bg = Coded(640, 480, 7);
    canvas().draw(0, 0, bg->View());
    auto run = [&](Control* c) {
      if (style == 7)
        IrisReveal(canvas(), 10, 20, *pic, 8, 10, c);
      else
        ShardsReveal(canvas(), 10, 20, *pic, 10, c);
    };
    // Without a Control every frame runs, and flag 19 lasts to the end.
    GameFlags->SetOn(gf::AbortAllowed);
    GameFlags->SetOn(gf::LeftDown);
    GameFlags->SetOff(gf::CutShort);
    const std::vector<uint8_t> before = window();
    run(nullptr);
    EXPECT_FALSE(GameFlags->Get(gf::CutShort)) << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
    expectRevealed(*pic, 10, 20, before, "no control");
    // With one, the first frame ends it: the picture, flag 20, and a clip of the window.
    canvas().draw(0, 0, bg->View());
    control->shots.clear();
    GameFlags->SetOn(gf::AbortAllowed);
    run(control.get());
    EXPECT_TRUE(GameFlags->Get(gf::CutShort)) << style;
    EXPECT_TRUE(control->shots.empty()) << style;  // the end state is drawn without a repaint
    expectRevealed(*pic, 10, 20, before, "cut short");
    ASSERT_NE(canvas().clip(), nullptr);
    EXPECT_EQ(canvas().clip()->bounds(), (TRect{0, 0, 640, 480}));
    canvas().clearClip();
    GameFlags->SetOff(gf::LeftDown);
  }
}

TEST_F(CanvasPieceTest, ACutShortTileRevealDrawsThePictureWithoutFlagTwenty) {
  auto pic = Coded(64, 40, 30);
  const std::vector<uint8_t> before = window();
  GameFlags->SetOn(gf::AbortAllowed);
  GameFlags->SetOn(gf::LeftDown);
  RandomBlocksReveal(canvas(), 0, 0, *pic, 8, 10, control.get());
  EXPECT_FALSE(GameFlags->Get(gf::CutShort));
  EXPECT_EQ(control->shots.size(), 1u);
  expectRevealed(*pic, 0, 0, before, "cut short");
}

}  // namespace
}  // namespace kiro
