// The rectangle filters of TBitmapX: pixel rules, keys, clipping, repaint and abort flag, blurs,
// mosaic, noise, drop shadow and the half-size copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/Random.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

using Px = std::array<uint8_t, 3>;  // blue, green, red
constexpr Px kKey{255, 0, 255};

class CountingControl : public Control {
 public:
  void Repaint() override { ++repaints; }
  int repaints = 0;
};

Px At(const TBitmapX& b, int32_t x, int32_t y) {
  const uint8_t* p = b.GetRow(y) + 3 * x;
  return Px{p[0], p[1], p[2]};
}

void Put(TBitmapX& b, int32_t x, int32_t y, Px v) { std::memcpy(b.GetRow(y) + 3 * x, v.data(), 3); }

// A picture of distinct values, so that a pixel read or written in the wrong place shows.
std::unique_ptr<TBitmapX> Numbered(int32_t w, int32_t h) {
  auto b = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      Put(*b, x, y, Px{static_cast<uint8_t>(x * 7 + y * 31), static_cast<uint8_t>(x * 3 + y * 5 + 1),
                       static_cast<uint8_t>(x + y * 11 + 2)});
  return b;
}

std::vector<uint8_t> Bytes(const TBitmapX& b) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < b.H(); ++y) v.insert(v.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  return v;
}

class Filters : public ::testing::Test {
 protected:
  testkit::HeadlessApp app;
  CountingControl control;
};

// ---------------------------------------------------------------------------------------------
// Pixel rules

using KeyedOp = std::function<void(TBitmapX&, TRect, bool keyed)>;

struct RuleCase {
  std::string name;
  Px in;
  KeyedOp op;
  Px out;
};

// Each rule on a row long enough for the vector chunks, the 48-byte patterns and the keyed
// stretches to have tails, with key pixels spread over it (two at a stretch boundary).
TEST_F(Filters, PixelRulesKeyedAndNot) {
  auto bright = [](int32_t pc) { return [pc](TBitmapX& b, TRect r, bool k) { b.Brightness(r, pc, k); }; };
  const std::vector<RuleCase> cases = {
      {"brightness 100 changes nothing", {200, 10, 0}, bright(100), {200, 10, 0}},
      {"brightness 50 halves", {200, 201, 1}, bright(50), {100, 100, 0}},
      {"brightness 46 halves", {200, 255, 3}, bright(46), {100, 127, 1}},
      {"brightness 54 halves", {200, 255, 3}, bright(54), {100, 127, 1}},
      {"brightness 45: F 28", {200, 255, 64}, bright(45), {87, 111, 28}},
      {"brightness 55: F 35", {200, 255, 64}, bright(55), {109, 139, 35}},
      {"brightness 99: F 63", {200, 255, 64}, bright(99), {196, 251, 63}},
      {"brightness 0 is black", {200, 255, 64}, bright(0), {0, 0, 0}},
      {"brightness 1 is black", {200, 255, 64}, bright(1), {0, 0, 0}},
      {"brightness 150 adds 127", {100, 200, 0}, bright(150), {227, 255, 127}},
      {"brightness 101 adds 2", {100, 254, 0}, bright(101), {102, 255, 2}},
      {"brightness 200 adds 255", {100, 0, 1}, bright(200), {255, 255, 255}},
      {"brightness 250 adds 255", {0, 0, 1}, bright(250), {255, 255, 255}},
      // (channel * F) as unsigned 32 bits, shr 6, low byte: F = -32 for -50.
      {"brightness -50 wraps", {200, 1, 0}, bright(-50), {156, 255, 0}},
      {"halve", {201, 1, 255}, [](TBitmapX& b, TRect r, bool k) { b.HalveBrightness(r, k); }, {100, 0, 127}},
      {"add 100", {200, 155, 0}, [](TBitmapX& b, TRect r, bool k) { b.AddBrightness(r, 100, k); }, {255, 255, 100}},
      {"add 0", {200, 155, 0}, [](TBitmapX& b, TRect r, bool k) { b.AddBrightness(r, 0, k); }, {200, 155, 0}},
      {"tint red 128 on black", {0, 0, 0}, [](TBitmapX& b, TRect r, bool k) { b.TintRect(r, 0x0000FF, 128, k); },
       {0, 0, 127}},
      {"tint alpha 0 darkens a little", {255, 128, 0},
       [](TBitmapX& b, TRect r, bool k) { b.TintRect(r, 0xFFFFFF, 0, k); }, {254, 127, 0}},
      {"tint alpha 255 nearly flat", {255, 128, 0},
       [](TBitmapX& b, TRect r, bool k) { b.TintRect(r, 0x102030, 255, k); }, {0x0f, 0x1f, 0x2f}},
      {"tint per channel", {100, 100, 100}, [](TBitmapX& b, TRect r, bool k) { b.TintRect(r, 0x00FFFF, 64, k); },
       {74, 137, 137}},
      // The colour's red byte scales blue: red $0000FF on white gives a blue pixel.
      {"multiply by red scales blue", {255, 255, 255},
       [](TBitmapX& b, TRect r, bool k) { b.MultiplyRect(r, 0x0000FF, k); }, {254, 0, 0}},
      {"multiply by the marked-cell colour", {255, 255, 255},
       [](TBitmapX& b, TRect r, bool k) { b.MultiplyRect(r, 0xFCF894, k); }, {147, 247, 251}},
      {"multiply by the reach colour", {200, 100, 50},
       [](TBitmapX& b, TRect r, bool k) { b.MultiplyRect(r, 0x70F000, k); }, {0, 93, 21}},
      {"fill", {1, 2, 3}, [](TBitmapX& b, TRect r, bool k) { b.FillRectEx(r, 0x123456, k); }, {0x12, 0x34, 0x56}},
      {"fill black", {1, 2, 3}, [](TBitmapX& b, TRect r, bool k) { b.FillRectEx(r, 0, k); }, {0, 0, 0}},
      {"fill white", {1, 2, 3}, [](TBitmapX& b, TRect r, bool k) { b.FillRectEx(r, 0xFFFFFF, k); },
       {255, 255, 255}},
  };
  constexpr int32_t kW = 601;
  const int32_t keys[] = {0, 1, 15, 16, 17, 511, 512, 513, 600};
  for (const RuleCase& c : cases) {
    for (bool keyed : {false, true}) {
      SCOPED_TRACE(c.name + (keyed ? " (keyed)" : ""));
      auto b = TBitmapX::CreateSize(kW, 2, 0xFFFFFF);
      for (int32_t x = 0; x < kW; ++x) Put(*b, x, 0, c.in), Put(*b, x, 1, c.in);
      for (int32_t x : keys) Put(*b, x, 0, kKey);
      c.op(*b, TRect{0, 0, kW, 2}, keyed);
      for (int32_t x = 0; x < kW; ++x) {
        const bool key = std::find(std::begin(keys), std::end(keys), x) != std::end(keys);
        if (key && keyed) {
          ASSERT_EQ(At(*b, x, 0), kKey) << x;
        } else if (!key) {
          ASSERT_EQ(At(*b, x, 0), c.out) << x;
        }
        ASSERT_EQ(At(*b, x, 1), c.out) << x;
      }
    }
  }
}

// A key pixel is an ordinary pixel when the key flag is off.
TEST_F(Filters, KeyPixelsChangeWithoutTheFlag) {
  auto b = TBitmapX::CreateSize(1, 1, ColorKey);
  b->Brightness(TRect{0, 0, 1, 1}, 50, false);
  EXPECT_EQ(At(*b, 0, 0), (Px{127, 0, 127}));
  // Near-keys are opaque for keyed filters.
  for (Px near : {Px{254, 0, 255}, Px{255, 1, 255}, Px{255, 0, 254}}) {
    auto c = TBitmapX::CreateSize(1, 1, 0);
    Put(*c, 0, 0, near);
    c->FillRectEx(TRect{0, 0, 1, 1}, 0x00FF00, true);
    EXPECT_EQ(At(*c, 0, 0), (Px{0, 255, 0}));
  }
}

// The wrapped arithmetic of a negative or huge percent, for every channel value, against the
// rule worked in unsigned 32 bits.
TEST_F(Filters, BrightnessOutsideItsRangeWrapsAsUnsigned) {
  for (int32_t percent : {-1, -50, -100, -12345, INT32_MIN, 45, 2}) {
    auto b = TBitmapX::CreateSize(256, 1, 0xFFFFFF);
    for (int32_t x = 0; x < 256; ++x) Put(*b, x, 0, Px{static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), 7});
    b->Brightness(TRect{0, 0, 256, 1}, percent, false);
    const uint32_t f = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int64_t>(percent) * 64 / 100));
    auto rule = [f](uint32_t c) { return static_cast<uint8_t>((c * f) >> 6); };
    for (int32_t x = 0; x < 256; ++x)
      ASSERT_EQ(At(*b, x, 0), (Px{rule(x), rule(255 - x), rule(7)})) << percent << " at " << x;
  }
}

// Keyed fill of a sprite: the background stays, the figure becomes one colour.
TEST_F(Filters, KeyedFillMakesASilhouette) {
  const char* sprite[] = {
      "..##..",
      ".#oo#.",
      "#oooo#",
      ".#..#.",
  };
  auto b = TBitmapX::CreateSize(6, 4, ColorKey);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      if (sprite[y][x] == '#') Put(*b, x, y, Px{0, 0, 0});
      else if (sprite[y][x] == 'o') Put(*b, x, y, Px{255, 255, 255});
  for (TColor c : {TColor{0}, TColor{0xFFFFFF}, TColor{0x4080C0}}) {
    auto s = TBitmapX::CreateSize(6, 4, 0);
    s->Assign(*b);
    s->FillRectEx(s->BoundsRect(), c, true);
    const Px want{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(At(*s, x, y), sprite[y][x] == '.' ? kKey : want) << x << "," << y;
  }
}

TEST_F(Filters, ClearSetsRowEndsFillLeavesThem) {
  auto b = TBitmapX::CreateSize(1, 3, 0x123456);  // stride 4: one padding byte a row
  ASSERT_EQ(b->Stride(), 4);
  b->Clear(0xFFFFFF, &control);
  for (int32_t y = 0; y < 3; ++y)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b->GetRow(y)[i], 255);
  b->Clear(0, &control);
  for (int32_t y = 0; y < 3; ++y)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b->GetRow(y)[i], 0);
  EXPECT_EQ(control.repaints, 2);
  b->Clear(0x010203, &control);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(At(*b, 0, y), (Px{1, 2, 3}));
    EXPECT_EQ(b->GetRow(y)[3], 0);
  }
  EXPECT_EQ(control.repaints, 3);
}

// ---------------------------------------------------------------------------------------------
// Clipping, repaint and the abort flag

struct Filter {
  const char* name;
  std::function<bool(TBitmapX&, TRect, Control*)> run;
};

const std::vector<Filter>& AllFilters() {
  static const std::vector<Filter> all = {
      {"FillRect", [](TBitmapX& b, TRect r, Control* c) { return b.FillRect(r, 0x123456, c); }},
      {"FillRectEx keyed", [](TBitmapX& b, TRect r, Control* c) { return b.FillRectEx(r, 0x123456, true, c); }},
      {"Brightness 75", [](TBitmapX& b, TRect r, Control* c) { return b.Brightness(r, 75, false, c); }},
      {"Brightness 50", [](TBitmapX& b, TRect r, Control* c) { return b.Brightness(r, 50, true, c); }},
      {"Brightness 175", [](TBitmapX& b, TRect r, Control* c) { return b.Brightness(r, 175, false, c); }},
      {"Brightness -3", [](TBitmapX& b, TRect r, Control* c) { return b.Brightness(r, -3, false, c); }},
      {"HalveBrightness", [](TBitmapX& b, TRect r, Control* c) { return b.HalveBrightness(r, false, c); }},
      {"AddBrightness", [](TBitmapX& b, TRect r, Control* c) { return b.AddBrightness(r, 64, true, c); }},
      {"TintRect", [](TBitmapX& b, TRect r, Control* c) { return b.TintRect(r, 0xFFFF00, 64, false, c); }},
      {"MultiplyRect", [](TBitmapX& b, TRect r, Control* c) { return b.MultiplyRect(r, 0x70F000, true, c); }},
      {"AddNoise", [](TBitmapX& b, TRect r, Control* c) { return b.AddNoise(r, 200, 0, c); }},
      {"Blur4", [](TBitmapX& b, TRect r, Control* c) { return b.Blur4(r, c); }},
      {"Blur5", [](TBitmapX& b, TRect r, Control* c) { return b.Blur5(r, c); }},
      {"Mosaic 1", [](TBitmapX& b, TRect r, Control* c) { return b.Mosaic(r, 1, 3, c); }},
      {"Mosaic 2", [](TBitmapX& b, TRect r, Control* c) { return b.Mosaic(r, 2, 3, c); }},
      {"Mosaic 0", [](TBitmapX& b, TRect r, Control* c) { return b.Mosaic(r, 0, 3, c); }},
  };
  return all;
}

// Rectangles from scripts may be anything: only the pixels inside both the rectangle and the
// picture change (the mosaic's last blocks may reach past the rectangle, never past the
// picture), and empty pictures are never touched.
TEST_F(Filters, EveryFilterStaysInsideThePicture) {
  const TRect rects[] = {
      {-3, -2, 4, 3},  {5, 4, 20, 20},  {7, 0, 9, 6},      {-5, -5, 0, 0},        {9, 6, 12, 8},
      {4, 1, 2, 5},    {0, 0, 9, 6},    {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {INT32_MAX - 1, 0, INT32_MAX, 6}, {2, 3, 3, 4},
  };
  for (const Filter& f : AllFilters()) {
    for (const TRect& r : rects) {
      SCOPED_TRACE(std::string(f.name) + " on " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                   std::to_string(r.Right) + "," + std::to_string(r.Bottom));
      RandomSeed(3);
      auto b = Numbered(9, 6);
      auto before = Numbered(9, 6);
      TRect in = r;
      const bool any = IntersectRectInPlace(in, TRect{0, 0, 9, 6});
      f.run(*b, r, nullptr);
      TRect reach = in;
      if (std::string(f.name).starts_with("Mosaic") && any) {
        reach.Right = std::min(9, in.Left + (in.width() + 2) / 3 * 3);
        reach.Bottom = std::min(6, in.Top + (in.height() + 2) / 3 * 3);
      }
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x) {
          const bool inside = any && x >= reach.Left && x < reach.Right && y >= reach.Top && y < reach.Bottom;
          if (!inside) {
            ASSERT_EQ(At(*b, x, y), At(*before, x, y)) << x << "," << y;
          }
        }
    }
    for (auto [w, h] : {std::pair{0, 0}, {640, 0}}) {
      auto e = TBitmapX::CreateSize(w, h, 0xFFFFFF);
      ASSERT_EQ(e->BoundsRect(), (TRect{0, 0, 1, 1}));
      control.repaints = 0;
      f.run(*e, TRect{0, 0, 640, 480}, &control);
      f.run(*e, e->BoundsRect(), &control);
      EXPECT_EQ(control.repaints, 0) << f.name;
    }
  }
}

// A filter that drew repaints once; one that drew nothing does not. Both clear the abort flag
// and report whether it was set.
TEST_F(Filters, RepaintOnlyWhenDrawnAndConsumeTheAbortFlag) {
  for (const Filter& f : AllFilters()) {
    SCOPED_TRACE(f.name);
    for (TRect r : {TRect{1, 1, 7, 5}, TRect{20, 0, 30, 6}, TRect{3, 3, 3, 5}}) {
      const bool drawn = r.Left < 9 && r.Left < r.Right;
      for (bool flag : {false, true}) {
        auto b = Numbered(9, 6);
        GameFlags->SetValue(gf::AbortAllowed, flag);
        control.repaints = 0;
        EXPECT_EQ(f.run(*b, r, &control), flag);
        EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
        EXPECT_EQ(control.repaints, drawn ? 1 : 0);
        f.run(*b, r, nullptr);  // no control: nothing to repaint
        EXPECT_EQ(control.repaints, drawn ? 1 : 0);
      }
    }
  }
  // Brightness 100 and a mosaic of blocks below 2 draw nothing.
  auto b = Numbered(9, 6);
  GameFlags->SetOn(gf::AbortAllowed);
  control.repaints = 0;
  EXPECT_TRUE(b->Brightness(TRect{0, 0, 9, 6}, 100, false, &control));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  for (int32_t size : {1, 0, -5, INT32_MIN}) b->Mosaic(TRect{0, 0, 9, 6}, 1, size, &control);
  EXPECT_EQ(control.repaints, 0);
  EXPECT_EQ(Bytes(*b), Bytes(*Numbered(9, 6)));
  // Clear repaints even an empty picture; it leaves the flag alone.
  TBitmapX empty;
  GameFlags->SetOn(gf::AbortAllowed);
  empty.Clear(0, &control);
  empty.Clear(0xFFFFFF, &control);
  EXPECT_EQ(control.repaints, 2);
  EXPECT_TRUE(GameFlags->Get(gf::AbortAllowed));
}

// ---------------------------------------------------------------------------------------------
// Blurs

// Per channel: the blurred value of inner pixel (x, y) of the unblurred picture p.
uint8_t Blurred(const TBitmapX& p, int32_t x, int32_t y, int k, bool five) {
  const int c = At(p, x, y)[k], l = At(p, x - 1, y)[k], r = At(p, x + 1, y)[k], u = At(p, x, y - 1)[k],
            d = At(p, x, y + 1)[k];
  return static_cast<uint8_t>(five ? (4 * c + l + r + u + d) >> 3 : (l + r + u + d) >> 2);
}

TEST_F(Filters, BlurThreeByThree) {
  for (bool five : {false, true}) {
    auto b = TBitmapX::CreateSize(3, 3, 0);
    // Distinct values: the centre's result tells which neighbours went into it.
    const uint8_t v[3][3] = {{10, 20, 30}, {40, 200, 60}, {70, 80, 90}};
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 3; ++x)
        Put(*b, x, y, Px{v[y][x], static_cast<uint8_t>(255 - v[y][x]), static_cast<uint8_t>(v[y][x] / 2)});
    auto before = TBitmapX::CreateSize(3, 3, 0);
    before->Assign(*b);
    five ? b->Blur5(TRect{0, 0, 3, 3}) : b->Blur4(TRect{0, 0, 3, 3});
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 3; ++x)
        if (x != 1 || y != 1) {
          EXPECT_EQ(At(*b, x, y), At(*before, x, y));
        }
    // Blur4: (20 + 40 + 60 + 80) / 4 = 50; Blur5: (800 + 200) / 8 = 125.
    const Px centre = At(*b, 1, 1);
    EXPECT_EQ(centre[0], five ? 125 : 50);
    EXPECT_EQ(centre[1], five ? (4 * 55 + 235 + 215 + 195 + 175) >> 3 : (235 + 215 + 195 + 175) >> 2);
    EXPECT_EQ(centre[2], five ? (4 * 100 + 10 + 20 + 30 + 40) >> 3 : (10 + 20 + 30 + 40) >> 2);
  }
}

// Inside a larger picture: every inner pixel from the unblurred neighbours (never from values
// already blurred), the rectangle's border and everything outside unchanged; long rows to
// reach the vector chunks and their tails.
TEST_F(Filters, BlurReadsOnlyUnblurredPixelsAndKeepsTheBorder) {
  for (bool five : {false, true}) {
    for (int32_t w : {4, 13, 40}) {
      auto b = Numbered(w + 4, 9);
      auto before = Numbered(w + 4, 9);
      const TRect r{2, 1, 2 + w, 8};
      five ? b->Blur5(r) : b->Blur4(r);
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < w + 4; ++x) {
          const bool inner = x > r.Left && x < r.Right - 1 && y > r.Top && y < r.Bottom - 1;
          if (!inner) {
            ASSERT_EQ(At(*b, x, y), At(*before, x, y)) << x << "," << y;
            continue;
          }
          for (int k = 0; k < 3; ++k) ASSERT_EQ(At(*b, x, y)[k], Blurred(*before, x, y, k, five)) << x << "," << y;
        }
    }
  }
}

// Two pixels or fewer across: nothing is computed, but the rectangle is drawn back and shown.
TEST_F(Filters, NarrowBlurChangesNothingButRepaints) {
  for (TRect r : {TRect{0, 0, 2, 100}, TRect{0, 0, 100, 2}, TRect{3, 3, 4, 4}, TRect{98, 0, 120, 100}}) {
    auto b = Numbered(100, 100);
    control.repaints = 0;
    b->Blur5(r, &control);
    b->Blur4(r, &control);
    EXPECT_EQ(Bytes(*b), Bytes(*Numbered(100, 100)));
    EXPECT_EQ(control.repaints, 2);
  }
}

// ---------------------------------------------------------------------------------------------
// Mosaic

TEST_F(Filters, MosaicBlocksReachPastTheRectangle) {
  auto b = Numbered(120, 120);
  auto before = Numbered(120, 120);
  b->Mosaic(TRect{100, 100, 110, 110}, 0, 4);
  // 3 x 3 blocks from (100, 100) to (112, 112), each the colour of its corner.
  for (int32_t y = 96; y < 116; ++y)
    for (int32_t x = 96; x < 116; ++x) {
      const bool in = x >= 100 && x < 112 && y >= 100 && y < 112;
      const Px want = in ? At(*before, 100 + (x - 100) / 4 * 4, 100 + (y - 100) / 4 * 4) : At(*before, x, y);
      ASSERT_EQ(At(*b, x, y), want) << x << "," << y;
    }
}

TEST_F(Filters, MosaicMeanOfFourAndTheEdgeOfThePicture) {
  auto b = Numbered(10, 10);
  auto before = Numbered(10, 10);
  b->Mosaic(TRect{1, 1, 10, 10}, 1, 4);
  auto mean4 = [&](int32_t x, int32_t y, int32_t half) {
    Px m{};
    for (int k = 0; k < 3; ++k)
      m[k] = static_cast<uint8_t>((At(*before, x, y)[k] + At(*before, x + half, y + half)[k] +
                                   At(*before, x, y + half)[k] + At(*before, x + half, y)[k]) >> 2);
    return m;
  };
  // Blocks at 1, 5 and 9: the last ones have no sample 2 pixels in (9 + 2 >= 10): their corner.
  for (int32_t by : {1, 5, 9})
    for (int32_t bx : {1, 5, 9}) {
      const Px want = bx + 2 < 10 && by + 2 < 10 ? mean4(bx, by, 2) : At(*before, bx, by);
      for (int32_t y = by; y < std::min(by + 4, 10); ++y)
        for (int32_t x = bx; x < std::min(bx + 4, 10); ++x) ASSERT_EQ(At(*b, x, y), want) << x << "," << y;
    }
  EXPECT_EQ(At(*b, 0, 0), At(*before, 0, 0));
}

// Mode 2: four draws per block, columns of blocks outer, in the order r1..r4.
TEST_F(Filters, MosaicRandomSamplesInDrawOrder) {
  for (int32_t size : {2, 3, 5}) {
    auto b = Numbered(11, 7);
    auto before = Numbered(11, 7);
    RandomSeed(77);
    b->Mosaic(TRect{0, 0, 11, 7}, 2, size);
    RandomSeed(77);
    for (int32_t bx = 0; bx < 11; bx += size)
      for (int32_t by = 0; by < 7; by += size) {
        const int32_t r1 = Random(size - 1) + 1, r2 = Random(size - 1) + 1;
        const int32_t r3 = Random(size - 1) + 1, r4 = Random(size - 1) + 1;
        Px want = At(*before, bx, by);
        if (bx + r1 < 11 && by + r2 < 7 && bx + r3 < 11 && by + r4 < 7)
          for (int k = 0; k < 3; ++k)
            want[k] = static_cast<uint8_t>((At(*before, bx + r1, by + r2)[k] + At(*before, bx + r3, by + r4)[k]) >> 1);
        for (int32_t y = by; y < std::min(by + size, 7); ++y)
          for (int32_t x = bx; x < std::min(bx + size, 11); ++x)
            ASSERT_EQ(At(*b, x, y), want) << size << ": " << x << "," << y;
      }
  }
}

// Block sizes from scripts up to 2^31 - 1: one block, the corner's colour, no overflow.
TEST_F(Filters, MosaicHugeBlocks) {
  for (uint8_t mode : {0, 1, 2}) {
    RandomSeed(mode);
    auto b = Numbered(6, 5);
    const Px corner = At(*b, 2, 1);
    b->Mosaic(TRect{2, 1, 4, 3}, mode, INT32_MAX);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x)
        if (x >= 2 && y >= 1) {
          EXPECT_EQ(At(*b, x, y), corner) << x << "," << y;
        }
  }
}

// ---------------------------------------------------------------------------------------------
// Noise

// The generator scripted by its seed: the same draws, one per byte, row by row.
TEST_F(Filters, NoiseDrawsOncePerByteInOrder) {
  for (int32_t mode : {-1, 0, 1, INT32_MIN, INT32_MAX}) {
    for (int32_t amount : {2, 17, 256, 300, INT32_MAX}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(amount));
      auto b = Numbered(200, 5);  // 600 bytes a row: more than one stretch of draws
      auto before = Numbered(200, 5);
      const TRect r{3, 1, 199, 4};
      RandomSeed(5);
      b->AddNoise(r, amount, mode);
      const int32_t next = Random(1 << 30);
      RandomSeed(5);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 200; ++x) {
          const bool in = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
          for (int k = 0; k < 3; ++k) {
            int v = At(*before, x, y)[k];
            if (in) {
              const int d = Random(amount) & 255;
              const bool down = mode < 0 || (mode == 0 && (d & 1));
              v = down ? std::max(0, v - d) : std::min(255, v + d);
            }
            ASSERT_EQ(At(*b, x, y)[k], v) << x << "," << y << "," << k;
          }
        }
      EXPECT_EQ(Random(1 << 30), next);  // no draw more or less
    }
  }
}

// Amounts of 0 and below draw zeros (Random of them is 0), so they change nothing; so does 1.
TEST_F(Filters, NoiseOfNothing) {
  for (int32_t amount : {1, 0, -1, INT32_MIN})
    for (int32_t mode : {-1, 0, 1}) {
      auto b = Numbered(7, 4);
      b->AddNoise(TRect{0, 0, 7, 4}, amount, mode);
      EXPECT_EQ(Bytes(*b), Bytes(*Numbered(7, 4))) << amount << " " << mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Drop shadow

TEST_F(Filters, DropShadowDarkensTheLShapedStrip) {
  auto b = TBitmapX::CreateSize(12, 12, 0xC8C8C8);
  b->DropShadow(TRect{2, 2, 6, 7}, 3, 50, &control);
  EXPECT_EQ(control.repaints, 1);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // The rectangle moved by (3, 3), less the rectangle itself.
      const bool moved = x >= 5 && x < 9 && y >= 5 && y < 10;
      const bool self = x >= 2 && x < 6 && y >= 2 && y < 7;
      const uint8_t want = moved && !self ? 100 : 200;
      ASSERT_EQ(At(*b, x, y), (Px{want, want, want})) << x << "," << y;
    }
  // 25 % as the cut-in view uses it: F = 16.
  auto c = TBitmapX::CreateSize(4, 4, 0xC8C8C8);
  c->DropShadow(TRect{0, 0, 2, 2}, 2, 25);
  EXPECT_EQ(At(*c, 3, 3), (Px{50, 50, 50}));
  EXPECT_EQ(At(*c, 1, 1), (Px{200, 200, 200}));
}

// A panel at the bottom of the screen has its shadow strip on the right only: still shown.
TEST_F(Filters, DropShadowAlongTheBottomEdgeRepaints) {
  auto b = TBitmapX::CreateSize(10, 10, 0xC8C8C8);
  b->DropShadow(TRect{2, 2, 6, 10}, 2, 50, &control);
  EXPECT_EQ(control.repaints, 1);
  EXPECT_EQ(At(*b, 7, 9), (Px{100, 100, 100}));
  EXPECT_EQ(At(*b, 7, 3), (Px{200, 200, 200}));
  b->DropShadow(TRect{INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX}, INT32_MAX, 50, &control);
  EXPECT_EQ(control.repaints, 1);
}

// ---------------------------------------------------------------------------------------------
// Half size

TEST_F(Filters, HalfSizeDropsTheOddColumnAndRow) {
  auto b = Numbered(5, 3);
  auto before = Numbered(5, 3);
  for (bool smooth : {false, true}) {
    auto h = b->HalfSize(smooth);
    ASSERT_EQ(h->W(), 2);
    ASSERT_EQ(h->H(), 1);
    for (int32_t x = 0; x < 2; ++x) {
      Px want = At(*before, 2 * x, 0);
      if (smooth)
        for (int k = 0; k < 3; ++k)
          want[k] = static_cast<uint8_t>((At(*before, 2 * x, 0)[k] + At(*before, 2 * x + 1, 0)[k] +
                                          At(*before, 2 * x, 1)[k] + At(*before, 2 * x + 1, 1)[k]) >> 2);
      EXPECT_EQ(At(*h, x, 0), want) << smooth << " " << x;
    }
    EXPECT_EQ(Bytes(*b), Bytes(*before));  // the source is left alone
  }
  auto smooth = TBitmapX::CreateSize(2, 2, 0);
  Put(*smooth, 0, 0, Px{255, 0, 3});
  Put(*smooth, 1, 1, Px{255, 255, 0});
  EXPECT_EQ(At(*smooth->HalfSize(true), 0, 0), (Px{127, 63, 0}));
  for (auto [w, h] : {std::pair{1, 9}, {9, 1}, {0, 0}}) {
    auto t = TBitmapX::CreateSize(w, h, 0);
    EXPECT_TRUE(t->HalfSize(true)->Empty());
    EXPECT_TRUE(t->HalfSize(false)->Empty());
  }
}

}  // namespace
}  // namespace kiro
