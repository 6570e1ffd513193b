// The blits and draw modes of TBitmapX, against a slow per-pixel reference written here from
// the rules: for every destination pixel, the source pixel it shows (if any) and the rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/rows.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

constexpr uint8_t kSentinel = 0xA5;

// A picture as plain bytes, top row first.
struct Image {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bgr;    // 3 * w * h
  std::vector<uint8_t> alpha;  // w * h, or nothing
  uint8_t* px(int64_t x, int64_t y) { return bgr.data() + 3 * (y * w + x); }
  const uint8_t* px(int64_t x, int64_t y) const { return bgr.data() + 3 * (y * w + x); }
};

// The bitmap of an image; the bytes that pad each row hold the sentinel.
std::unique_ptr<TBitmapX> ToBitmap(const Image& img) {
  std::unique_ptr<TBitmapX> b;
  if (!img.alpha.empty()) {
    const std::vector<uint8_t> bytes = testkit::WriteZqc(testkit::ZqcImage{img.w, img.h, img.bgr, img.alpha});
    b = TBitmapX::Create();
    b->LoadZqcFromMemory(bytes.data(), bytes.size());
  } else {
    b = TBitmapX::CreateSize(img.w, img.h, 0xFFFFFF);
    for (int32_t y = 0; y < img.h; ++y) std::memcpy(b->GetRow(y), img.px(0, y), 3 * static_cast<size_t>(img.w));
  }
  for (int32_t y = 0; y < b->H(); ++y)
    std::memset(b->GetRow(y) + 3 * b->W(), kSentinel, static_cast<size_t>(b->Stride() - 3 * b->W()));
  return b;
}

// Where the bitmap differs from the image, or the padding lost its sentinel; empty when all is
// as expected.
std::string Compare(const TBitmapX& b, const Image& want) {
  for (int32_t y = 0; y < b.H(); ++y) {
    const uint8_t* row = b.GetRow(y);
    for (int32_t i = 3 * b.W(); i < b.Stride(); ++i)
      if (row[i] != kSentinel) return "padding byte " + std::to_string(i) + " of row " + std::to_string(y);
    for (int32_t x = 0; x < b.W(); ++x)
      for (int c = 0; c < 3; ++c)
        if (row[3 * x + c] != want.px(x, y)[c])
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") byte " + std::to_string(c) + ": " +
                 std::to_string(row[3 * x + c]) + ", expected " + std::to_string(want.px(x, y)[c]);
  }
  return "";
}

// Pictures with the cases that matter in them: key pixels in runs and alone, near-key pixels,
// and alpha values in runs of 0 and 255 (long enough for the fast paths) and at band edges.
Image RandomImage(int32_t w, int32_t h, bool withAlpha, uint32_t seed) {
  std::mt19937 rng(seed);
  Image img{w, h, std::vector<uint8_t>(3 * static_cast<size_t>(w) * h), {}};
  static const uint8_t kNear[][3] = {{255, 0, 254}, {254, 0, 255}, {255, 1, 255}, {0, 255, 0}};
  int run = 0, kind = 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    if (run-- <= 0) run = static_cast<int>(rng() % 40), kind = static_cast<int>(rng() % 4);
    uint8_t* p = img.bgr.data() + 3 * i;
    if (kind == 0 || rng() % 11 == 0) {
      p[0] = 255, p[1] = 0, p[2] = 255;
    } else if (rng() % 13 == 0) {
      std::memcpy(p, kNear[rng() % 4], 3);
    } else {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rng());
    }
  }
  if (withAlpha) {
    static const uint8_t kEdges[] = {1, 32, 33, 64, 65, 95, 96, 97, 128, 129, 159, 160, 161, 192, 193, 254};
    img.alpha.resize(static_cast<size_t>(w) * h);
    run = 0;
    for (auto& a : img.alpha) {
      if (run-- <= 0) run = static_cast<int>(rng() % 70), kind = static_cast<int>(rng() % 4);
      a = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? kEdges[rng() % 16] : static_cast<uint8_t>(rng());
    }
  }
  return img;
}

// The rules, per channel: s source byte, d destination byte, a the source pixel's alpha.
using Rule = int (*)(int s, int d, int a);

int AlphaFull(int s, int d, int a) {
  if (a == 0) return d;
  if (a <= 32) return ((7 * d) >> 3) + (s >> 3);
  if (a <= 64) return ((3 * d) >> 2) + (s >> 2);
  if (a <= 96) return (d >> 1) + (d >> 3) + (s >> 2) + (s >> 3);
  if (a <= 128) return (s >> 1) + (d >> 1);
  if (a <= 160) return (s >> 1) + (s >> 3) + (d >> 2) + (d >> 3);
  if (a <= 192) return ((3 * s) >> 2) + (d >> 2);
  if (a <= 254) return ((7 * s) >> 3) + (d >> 3);
  return s;
}
int AlphaZoom2(int s, int d, int a) {
  if (a >= 129 && a <= 160) return ((5 * s) >> 3) + (d >> 2) + (d >> 3);
  return AlphaFull(s, d, a);
}
int AlphaInvertFull(int s, int d, int a) {
  s = 255 - s;
  if (a == 0) return d;
  if (a <= 32) return ((7 * d) >> 3) + (s >> 3);
  if (a <= 64) return ((3 * d) >> 2) + (s >> 2);
  if (a <= 96) return ((5 * d) >> 3) + ((3 * s) >> 3);
  if (a <= 128) return (s >> 1) + (d >> 1);
  if (a <= 160) return ((5 * s) >> 3) + ((3 * d) >> 3);
  if (a <= 192) return ((3 * s) >> 2) + (d >> 2);
  if (a <= 254) return ((7 * s) >> 3) + (d >> 3);
  return s;
}
int Alpha75(int s, int d, int a) {
  if (a == 0) return d;
  if (a <= 95) return ((3 * s) >> 4) + ((13 * d) >> 4);
  if (a <= 159) return ((5 * d) >> 3) + ((3 * s) >> 3);
  if (a <= 254) return ((3 * d) >> 3) + ((5 * s) >> 3);
  return ((6 * s) >> 3) + (d >> 2);
}
int Alpha50(int s, int d, int a) {
  if (a == 0) return d;
  if (a <= 95) return ((7 * d) >> 3) + (s >> 3);
  if (a <= 159) return ((3 * d) >> 2) + (s >> 2);
  if (a <= 254) return ((5 * d) >> 3) + ((3 * s) >> 3);
  return (s >> 1) + (d >> 1);
}
int Alpha25(int s, int d, int a) {
  if (a == 0) return d;
  if (a <= 159) return ((15 * d) >> 4) + (s >> 4);
  if (a <= 254) return ((13 * d) >> 4) + ((3 * s) >> 4);
  return ((3 * d) >> 2) + (s >> 2);
}

enum class Map { Straight, Mirror, Flip, Rotate, Zoom2 };

struct Family {
  const char* name;
  void (TBitmapX::*blit)(int32_t, int32_t, const TRect&, const TBitmapX&);
  Map map;
  bool keyed;
  bool alpha;
  Rule rule;
};

const Family kFamilies[] = {
    {"BlitCopy", &TBitmapX::BlitCopy, Map::Straight, false, false, [](int s, int, int) { return s; }},
    {"BlitHalf", &TBitmapX::BlitHalf, Map::Straight, false, false, [](int s, int, int) { return s >> 1; }},
    {"BlitBlend50", &TBitmapX::BlitBlend50, Map::Straight, false, false,
     [](int s, int d, int) { return (s >> 1) + (d >> 1); }},
    {"BlitBlend25", &TBitmapX::BlitBlend25, Map::Straight, false, false,
     [](int s, int d, int) { return (s >> 2) + (d >> 1) + (d >> 2); }},
    {"BlitKeyed", &TBitmapX::BlitKeyed, Map::Straight, true, false, [](int s, int, int) { return s; }},
    {"BlitKeyedHalf", &TBitmapX::BlitKeyedHalf, Map::Straight, true, false, [](int s, int, int) { return s >> 1; }},
    {"BlitKeyedDim", &TBitmapX::BlitKeyedDim, Map::Straight, true, false,
     [](int s, int d, int) { return (s >> 2) + (d >> 1); }},
    {"BlitKeyedBlend50", &TBitmapX::BlitKeyedBlend50, Map::Straight, true, false,
     [](int s, int d, int) { return (s >> 1) + (d >> 1); }},
    {"BlitKeyedBlend75", &TBitmapX::BlitKeyedBlend75, Map::Straight, true, false,
     [](int s, int d, int) { return (d >> 2) + (s >> 1) + (s >> 2); }},
    {"BlitKeyedBlend25", &TBitmapX::BlitKeyedBlend25, Map::Straight, true, false,
     [](int s, int d, int) { return (s >> 2) + (d >> 1) + (d >> 2); }},
    {"BlitKeyedAdd", &TBitmapX::BlitKeyedAdd, Map::Straight, true, false,
     [](int s, int d, int) { return d + s > 255 ? 255 : d + s; }},
    {"BlitKeyedXor", &TBitmapX::BlitKeyedXor, Map::Straight, true, false, [](int s, int d, int) { return d ^ s; }},
    {"BlitKeyedMultiply", &TBitmapX::BlitKeyedMultiply, Map::Straight, true, false,
     [](int s, int d, int) { return (s * d) >> 8; }},
    {"BlitKeyedInvert", &TBitmapX::BlitKeyedInvert, Map::Straight, true, false,
     [](int s, int, int) { return 255 - s; }},
    {"BlitKeyedMirror", &TBitmapX::BlitKeyedMirror, Map::Mirror, true, false, [](int s, int, int) { return s; }},
    {"BlitKeyedFlip", &TBitmapX::BlitKeyedFlip, Map::Flip, true, false, [](int s, int, int) { return s; }},
    {"BlitKeyedRotate180", &TBitmapX::BlitKeyedRotate180, Map::Rotate, true, false,
     [](int s, int, int) { return s; }},
    {"BlitKeyedZoom2", &TBitmapX::BlitKeyedZoom2, Map::Zoom2, true, false, [](int s, int, int) { return s; }},
    {"BlitKeyedZoom2Blend50", &TBitmapX::BlitKeyedZoom2Blend50, Map::Zoom2, true, false,
     [](int s, int d, int) { return (s >> 1) + (d >> 1); }},
    {"BlitKeyedZoom2Add", &TBitmapX::BlitKeyedZoom2Add, Map::Zoom2, true, false,
     [](int s, int d, int) { return d + s > 255 ? 255 : d + s; }},
    {"BlitAlphaFull", &TBitmapX::BlitAlphaFull, Map::Straight, false, true, AlphaFull},
    {"BlitAlpha75", &TBitmapX::BlitAlpha75, Map::Straight, false, true, Alpha75},
    {"BlitAlpha50", &TBitmapX::BlitAlpha50, Map::Straight, false, true, Alpha50},
    {"BlitAlpha25", &TBitmapX::BlitAlpha25, Map::Straight, false, true, Alpha25},
    {"BlitAlphaInvertFull", &TBitmapX::BlitAlphaInvertFull, Map::Straight, false, true, AlphaInvertFull},
    {"BlitAlphaZoom2", &TBitmapX::BlitAlphaZoom2, Map::Zoom2, false, true, AlphaZoom2},
};

// The reference: destination pixel (X + k, Y + m) of the requested area shows the source pixel
// the family maps it to; it is drawn when that pixel exists (and, keyed, is not the key).
Image Reference(const Image& dst, int32_t x, int32_t y, const TRect& r, const Image& src, const Family& f) {
  Image out = dst;
  if (f.alpha && src.alpha.empty()) return out;
  const int64_t w = int64_t{r.Right} - r.Left, h = int64_t{r.Bottom} - r.Top;
  for (int64_t dy = 0; dy < dst.h; ++dy) {
    for (int64_t dx = 0; dx < dst.w; ++dx) {
      const int64_t k = dx - x, m = dy - y;
      const int64_t areaW = f.map == Map::Zoom2 ? 2 * w : w, areaH = f.map == Map::Zoom2 ? 2 * h : h;
      if (k < 0 || k >= areaW || m < 0 || m >= areaH) continue;
      int64_t sx = r.Left + k, sy = r.Top + m;
      if (f.map == Map::Mirror || f.map == Map::Rotate) sx = int64_t{r.Right} - 1 - k;
      if (f.map == Map::Flip || f.map == Map::Rotate) sy = int64_t{r.Bottom} - 1 - m;
      if (f.map == Map::Zoom2) sx = r.Left + k / 2, sy = r.Top + m / 2;
      if (sx < 0 || sx >= src.w || sy < 0 || sy >= src.h) continue;
      const uint8_t* s = src.px(sx, sy);
      if (f.keyed && s[0] == 255 && s[1] == 0 && s[2] == 255) continue;
      const int a = src.alpha.empty() ? 0 : src.alpha[static_cast<size_t>(sy * src.w + sx)];
      uint8_t* d = out.px(dx, dy);
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(f.rule(s[c], d[c], a));
    }
  }
  return out;
}

struct Placement {
  int32_t x, y;
  TRect r;
};

// For a 10x7 source on a 23x13 bitmap (rows of 69 bytes padded to 72).
const Placement kPlacements[] = {
    {0, 0, {0, 0, 10, 7}},
    {-3, -4, {0, 0, 10, 7}},                // negative X and Y
    {13, 6, {0, 0, 10, 7}},                 // ends exactly at the right and bottom edges
    {14, 7, {0, 0, 10, 7}},                 // one past them
    {20, 11, {0, 0, 10, 7}},                // mostly off right and bottom
    {-9, 2, {0, 0, 10, 7}},                 // mostly off left
    {5, -6, {0, 0, 10, 7}},                 // mostly off the top
    {-10, 0, {0, 0, 10, 7}},                // fully off each side
    {23, 0, {0, 0, 10, 7}},
    {0, -7, {0, 0, 10, 7}},
    {0, 13, {0, 0, 10, 7}},
    {-1, -1, {0, 0, 10, 7}},                // odd offsets, for the zooms
    {-3, -5, {1, 1, 9, 6}},
    {5, 3, {2, 1, 7, 5}},                   // part of the source
    {4, 2, {-2, -1, 12, 9}},                // a rectangle larger than the source
    {3, 3, {8, 5, 14, 10}},                 // partly outside the source
    {-2, 1, {-3, 0, 4, 7}},
    {2, 2, {5, 5, 5, 9}},                   // no width
    {2, 2, {7, 2, 3, 6}},                   // negative width
    {2, 2, {0, 7, 10, 9}},                  // outside the source
    {INT32_MAX - 5, 0, {0, 0, 10, 7}},      // coordinates that must not overflow
    {INT32_MIN, INT32_MIN, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
    {5, 5, {INT32_MAX - 3, 0, INT32_MAX, 7}},
};

// Both builds of the row kernels, when the processor runs both.
std::vector<bool> KernelBuilds() {
  std::vector<bool> builds{false};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) builds.push_back(true);
#endif
  return builds;
}

class KernelBuild : public ::testing::Test {
 protected:
  void TearDown() override {
#if defined(__x86_64__)
    blit::gAvx2 = __builtin_cpu_supports("avx2") != 0;
#endif
  }
};

// Each blit twice: from a source as drawn into (pixel by pixel), and from the same source
// sealed, whose rows go run by run.
void ExpectFamilyMatchesReference(const Family& f, const Image& src, const Image& dst, const Placement& p,
                                  const std::string& where) {
  for (const bool sealed : {false, true}) {
    const auto s = ToBitmap(src);
    if (sealed) s->Seal();
    const auto d = ToBitmap(dst);
    ((*d).*f.blit)(p.x, p.y, p.r, *s);
    EXPECT_EQ(Compare(*d, Reference(dst, p.x, p.y, p.r, src, f)), "")
        << f.name << " " << where << (sealed ? " (sealed source)" : "");
  }
}

TEST_F(KernelBuild, EveryBlitMatchesTheReferenceOverThePlacements) {
  const Image src = RandomImage(10, 7, true, 1);
  const Image srcNoAlpha = RandomImage(10, 7, false, 1);
  const Image dst = RandomImage(23, 13, false, 2);
  for (const bool avx2 : KernelBuilds()) {
    blit::gAvx2 = avx2;
    for (const Family& f : kFamilies) {
      for (size_t i = 0; i < std::size(kPlacements); ++i) {
        const Placement& p = kPlacements[i];
        ExpectFamilyMatchesReference(f, f.alpha ? src : srcNoAlpha, dst, p,
                                     "placement " + std::to_string(i) + (avx2 ? " (avx2)" : ""));
      }
    }
  }
}

// Rows longer than a kernel's chunk, and widths that leave partial alpha blocks and vectors.
TEST_F(KernelBuild, LongRowsMatchTheReference) {
  const Image src = RandomImage(1100, 3, true, 3);
  const Image dst = RandomImage(1061, 5, false, 4);
  const Placement places[] = {{0, 0, {0, 0, 1100, 3}}, {-37, 1, {0, 0, 1100, 3}}, {5, -1, {3, 0, 1090, 3}},
                              {-1, 0, {0, 0, 600, 3}}};
  for (const bool avx2 : KernelBuilds()) {
    blit::gAvx2 = avx2;
    for (const Family& f : kFamilies)
      for (size_t i = 0; i < std::size(places); ++i)
        ExpectFamilyMatchesReference(f, src, dst, places[i], "long rows " + std::to_string(i));
  }
}

// Every width from 1 to 70 at a few offsets: the ends of every vector and block loop.
TEST_F(KernelBuild, EveryShortWidthMatchesTheReference) {
  const Image src = RandomImage(70, 2, true, 5);
  const Image dst = RandomImage(75, 3, false, 6);
  for (const bool avx2 : KernelBuilds()) {
    blit::gAvx2 = avx2;
    for (const Family& f : kFamilies)
      for (int32_t w = 1; w <= 70; ++w)
        ExpectFamilyMatchesReference(f, src, dst, {w % 3 - 1, 1, {70 - w, 0, 70, 2}}, "width " + std::to_string(w));
  }
}

TEST(Blits, AlphaBlitsOfASourceWithoutAlphaMapDrawNothing) {
  const Image src = RandomImage(10, 7, false, 7);
  const Image dst = RandomImage(23, 13, false, 8);
  for (const Family& f : kFamilies) {
    if (!f.alpha) continue;
    const auto s = ToBitmap(src);
    const auto d = ToBitmap(dst);
    ((*d).*f.blit)(2, 2, TRect{0, 0, 10, 7}, *s);
    EXPECT_EQ(Compare(*d, dst), "") << f.name;
  }
}

// A source that is the destination is read as it was before the blit.
TEST(Blits, ASourceThatIsTheDestinationIsReadAsItWas) {
  const Image img = RandomImage(23, 13, true, 9);
  const Placement places[] = {{5, 3, {2, 1, 15, 9}},  {1, 0, {2, 1, 15, 9}}, {2, 2, {2, 1, 15, 9}},
                              {0, 0, {2, 1, 15, 9}},  {3, 0, {0, 3, 20, 13}}, {0, 3, {3, 0, 23, 10}},
                              {-1, -1, {0, 0, 23, 13}}};
  for (const Family& f : kFamilies) {
    for (size_t i = 0; i < std::size(places); ++i) {
      const Placement& p = places[i];
      for (const bool sealed : {false, true}) {
        const auto b = ToBitmap(img);
        if (sealed) b->Seal();
        ((*b).*f.blit)(p.x, p.y, p.r, *b);
        EXPECT_EQ(Compare(*b, Reference(img, p.x, p.y, p.r, img, f)), "")
            << f.name << " placement " << i << (sealed ? " (sealed)" : "");
      }
    }
  }
}

// A sealed picture keeps the runs of its rows for its blits; whatever writes to it afterwards
// must leave its next blits drawing what it holds then.
TEST(Blits, WritingToASealedPictureRenewsWhatItsBlitsDraw) {
  const Image start = RandomImage(200, 4, true, 21);
  const Image dst = RandomImage(210, 6, false, 22);
  // A key pixel inside a long opaque stretch and an opaque one inside a long key stretch, and
  // the alpha the same way, in picture and model alike.
  auto flip = [](Image& m, int32_t x, int32_t y) {
    uint8_t* p = m.px(x, y);
    const bool key = p[0] == 255 && p[1] == 0 && p[2] == 255;
    p[0] = key ? 10 : 255, p[1] = key ? 20 : 0, p[2] = key ? 30 : 255;
    uint8_t& a = m.alpha[static_cast<size_t>(y) * m.w + x];
    a = a == 0 ? 255 : 0;
  };
  auto flipAll = [&](Image& m) {
    for (int32_t y = 0; y < m.h; ++y)
      for (int32_t x = 7; x < m.w; x += 13) flip(m, x, y);
  };
  Image flipped = start;
  flipAll(flipped);
  auto flipPixels = [&](uint8_t* p, uint8_t* a, int32_t x, int32_t y) {
    Image one = start;
    flip(one, x, y);
    std::memcpy(p, one.px(x, y), 3);
    *a = one.alpha[static_cast<size_t>(y) * one.w + x];
  };
  const auto other = ToBitmap(flipped);
  other->Seal();
  struct Case {
    const char* name;
    std::function<void(TBitmapX&)> write;
  };
  const Case cases[] = {
      {"GetRow and AlphaMap", [&](TBitmapX& b) {
         for (int32_t y = 0; y < b.H(); ++y)
           for (int32_t x = 7; x < b.W(); x += 13)
             flipPixels(b.GetRow(y) + 3 * x, b.AlphaMap() + static_cast<size_t>(y) * b.W() + x, x, y);
       }},
      {"PixelAddress and View", [&](TBitmapX& b) {
         uint8_t* a = b.AlphaMap();
         const PixelView v = b.View();
         for (int32_t y = 0; y < b.H(); ++y)
           for (int32_t x = 7; x < b.W(); x += 13) {
             uint8_t* p = (x % 2 ? v.row(y) : b.PixelAddress(0, y)) + 3 * x;
             flipPixels(p, a + static_cast<size_t>(y) * b.W() + x, x, y);
           }
       }},
      {"a blit onto it", [&](TBitmapX& b) {
         b.BlitCopy(0, 0, other->BoundsRect(), *other);
         std::memcpy(b.AlphaMap(), flipped.alpha.data(), flipped.alpha.size());
       }},
      {"Assign", [&](TBitmapX& b) { b.Assign(*other); }},
      {"a new picture loaded", [&](TBitmapX& b) {
         const auto bytes = testkit::WriteZqc(testkit::ZqcImage{flipped.w, flipped.h, flipped.bgr, flipped.alpha});
         b.LoadZqcFromMemory(bytes.data(), bytes.size());
       }},
  };
  for (const Case& c : cases) {
    for (const Family& f : kFamilies) {
      const auto b = ToBitmap(start);
      b->Seal();
      const auto first = ToBitmap(dst);
      ((*first).*f.blit)(3, 1, b->BoundsRect(), *b);  // builds the runs
      ASSERT_EQ(Compare(*first, Reference(dst, 3, 1, {0, 0, 200, 4}, start, f)), "") << f.name;
      c.write(*b);
      const auto second = ToBitmap(dst);
      ((*second).*f.blit)(3, 1, b->BoundsRect(), *b);
      for (int32_t y = 0; y < second->H(); ++y)
        std::memset(second->GetRow(y) + 3 * second->W(), kSentinel, static_cast<size_t>(second->Stride() - 3 * second->W()));
      EXPECT_EQ(Compare(*second, Reference(dst, 3, 1, {0, 0, 200, 4}, flipped, f)), "") << c.name << ": " << f.name;
    }
  }
  // The canvas and the filters write through the same accessors; a canvas fill for all.
  const auto b = ToBitmap(start);
  b->Seal();
  const auto first = ToBitmap(dst);
  first->BlitKeyed(0, 0, b->BoundsRect(), *b);
  b->GetCanvas().brush = Brush{0xFF00FF, BrushStyle::Solid};
  b->GetCanvas().fillRect(TRect{0, 0, 200, 4});
  const auto second = ToBitmap(dst);
  second->BlitKeyed(0, 0, b->BoundsRect(), *b);
  EXPECT_EQ(Compare(*second, dst), "") << "all key after a canvas fill";
  EXPECT_FALSE(b->Sealed());
}

TEST(Blits, ClipBlitCutsToTheVisiblePart) {
  const auto dst = TBitmapX::CreateSize(640, 480, 0);
  const auto src = TBitmapX::CreateSize(10, 10, 0);
  int32_t x = -3, y = -4;
  TRect r{0, 0, 10, 10};
  ASSERT_TRUE(dst->ClipBlit(x, y, *src, r));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(r, (TRect{3, 4, 10, 10}));

  x = 630, y = 470, r = TRect{-2, 0, 20, 20};  // off the source's left, past its end, at the edge
  ASSERT_TRUE(dst->ClipBlit(x, y, *src, r));
  EXPECT_EQ(x, 632);
  EXPECT_EQ(y, 470);
  EXPECT_EQ(r, (TRect{0, 0, 8, 10}));

  x = 640, y = 0, r = TRect{0, 0, 10, 10};
  EXPECT_FALSE(dst->ClipBlit(x, y, *src, r));
  x = 0, y = 0, r = TRect{0, 0, 10, 10};
  EXPECT_FALSE(TBitmapX().ClipBlit(x, y, *src, r));
  EXPECT_FALSE(dst->ClipBlit(x, y, TBitmapX(), r));
}

// Fault mended: after an odd left clip the doubled blocks kept their grid only by luck, and the
// last one landed past the bitmap's right edge (column 19 of a 19-pixel bitmap, in the row's
// padding). Each destination pixel now shows its own source pixel.
TEST(Blits, ZoomAfterAnOddLeftClipKeepsItsBlocksAndStaysInside) {
  Image src{10, 1, std::vector<uint8_t>(30), {}};
  for (int i = 0; i < 30; ++i) src.bgr[i] = static_cast<uint8_t>(10 * (i / 3) + 1);
  const Image dst{19, 2, std::vector<uint8_t>(19 * 2 * 3, 0), {}};
  const auto s = ToBitmap(src);
  const auto d = ToBitmap(dst);
  d->BlitKeyedZoom2(-1, 0, TRect{0, 0, 10, 1}, *s);
  EXPECT_EQ(Compare(*d, Reference(dst, -1, 0, {0, 0, 10, 1}, src, kFamilies[17])), "");
  EXPECT_EQ(d->GetRow(0)[0], 1);       // the second half of block 0
  EXPECT_EQ(d->GetRow(0)[3 * 17], 91);  // block 9 begins at column 17 ...
  EXPECT_EQ(d->GetRow(1)[3 * 18], 91);  // ... and ends at 18, the last column

  int32_t x = -1, y = 0;
  TRect r{0, 0, 10, 1};
  ASSERT_TRUE(d->ClipBlitZoom2(x, y, *s, r));
  EXPECT_EQ(x, -1);  // where block 0 begins, half of it outside
  EXPECT_EQ(r, (TRect{0, 0, 10, 1}));
  x = 3, y = -3, r = TRect{0, 0, 10, 1};
  EXPECT_FALSE(d->ClipBlitZoom2(x, y, *s, r));
  x = 12, y = -1, r = TRect{-1, 0, 10, 3};
  ASSERT_TRUE(d->ClipBlitZoom2(x, y, *s, r));
  EXPECT_EQ(x, 14);  // source column 0 lands where column -1 would have ended
  EXPECT_EQ(y, -1);
  EXPECT_EQ(r, (TRect{0, 0, 3, 1}));
}

// Fault mended: a rectangle wider than the source (a script sets a sprite's width) made the
// reflecting blits read past the source. The rectangle is reflected as a whole and what lies
// outside the source is transparent.
TEST(Blits, ReflectionsOfARectangleLargerThanTheSourceTreatTheRestAsKey) {
  Image src{3, 1, {10, 10, 10, 20, 20, 20, 30, 30, 30}, {}};  // A B C
  const Image dst{5, 2, std::vector<uint8_t>(30, 7), {}};
  const auto s = ToBitmap(src);
  auto d = ToBitmap(dst);
  d->BlitKeyedMirror(0, 0, TRect{0, 0, 5, 2}, *s);
  const uint8_t want[] = {7, 7, 30, 20, 10};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d->GetRow(0)[3 * x], want[x]) << x;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d->GetRow(1)[3 * x], 7) << x;

  d = ToBitmap(dst);
  d->BlitKeyedRotate180(0, 0, TRect{0, 0, 5, 2}, *s);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d->GetRow(0)[3 * x], 7) << x;
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d->GetRow(1)[3 * x], want[x]) << x;

  d = ToBitmap(dst);
  d->BlitKeyedMirror(0, 0, TRect{0, 0, 3, 1}, *s);
  EXPECT_EQ(d->GetRow(0)[0], 30);
  EXPECT_EQ(d->GetRow(0)[3], 20);
  EXPECT_EQ(d->GetRow(0)[6], 10);
}

// Fault mended: copies within one bitmap where the areas overlap.
TEST(Blits, CopyWithinOneBitmapCopesWithOverlap) {
  const Image img = RandomImage(40, 30, false, 10);
  const Placement places[] = {{3, 2, {0, 0, 30, 20}}, {0, 0, {3, 2, 33, 22}}, {3, 0, {0, 2, 30, 22}},
                              {0, 2, {3, 0, 33, 20}}, {1, 0, {0, 0, 40, 30}}};
  for (const Placement& p : places) {
    const auto b = ToBitmap(img);
    b->BlitCopy(p.x, p.y, p.r, *b);
    EXPECT_EQ(Compare(*b, Reference(img, p.x, p.y, p.r, img, kFamilies[0])), "") << p.x << "," << p.y;
  }
}

// One pixel of each: the rules at the edges of their bands, the opacity levels and the values
// the rules are known by.
struct RuleCase {
  const char* what;
  uint8_t s, d, a;
  int32_t opacity;  // for BlitAlpha; -1000 for the named blit
  uint8_t want;
};

TEST(Blits, RuleValuesAtTheBandEdges) {
  const auto one = [](uint8_t v, int alpha) {
    Image img{1, 1, {v, v, v}, {}};
    if (alpha >= 0) img.alpha = {static_cast<uint8_t>(alpha)};
    return ToBitmap(img);
  };
  const RuleCase cases[] = {
      {"opacity 11", 200, 100, 255, 11, 100},      {"opacity -5", 200, 100, 255, -5, 100},
      {"opacity 12", 200, 100, 255, 12, 125},      {"opacity 37", 200, 100, 255, 37, 125},
      {"opacity 38", 200, 100, 255, 38, 150},      {"opacity 64", 200, 100, 255, 64, 150},
      {"opacity 65", 200, 100, 255, 65, 175},      {"opacity 88", 200, 100, 255, 88, 175},
      {"opacity 89", 200, 100, 255, 89, 200},      {"opacity 100", 200, 100, 255, 100, 200},
      {"full a 0", 200, 100, 0, 100, 100},         {"full a 1", 200, 100, 1, 100, 112},
      {"full a 32", 200, 100, 32, 100, 112},       {"full a 33", 200, 100, 33, 100, 125},
      {"full a 64", 200, 100, 64, 100, 125},       {"full a 65", 200, 100, 65, 100, 137},
      {"full a 96", 200, 100, 96, 100, 137},       {"full a 97", 200, 100, 97, 100, 150},
      {"full a 128", 200, 100, 128, 100, 150},     {"full a 129", 200, 100, 129, 100, 162},
      {"full a 160", 200, 100, 160, 100, 162},     {"full a 161", 200, 100, 161, 100, 175},
      {"full a 192", 200, 100, 192, 100, 175},     {"full a 193", 200, 100, 193, 100, 187},
      {"full a 254", 200, 100, 254, 100, 187},     {"full a 255", 200, 100, 255, 100, 200},
      {"full a 80, 255 on 0", 255, 0, 80, 100, 94}, {"full a 200, 255 on 0", 255, 0, 200, 100, 223},
      {"full a 140, 7 on 0", 7, 0, 140, 100, 3},   {"75 a 1", 200, 100, 1, 75, 118},
      {"75 a 95", 200, 100, 95, 75, 118},          {"75 a 96", 200, 100, 96, 75, 137},
      {"75 a 159", 200, 100, 159, 75, 137},        {"75 a 160", 200, 100, 160, 75, 162},
      {"75 a 254", 200, 100, 254, 75, 162},        {"50 a 0", 200, 100, 0, 50, 100},
      {"50 a 1", 200, 100, 1, 50, 112},            {"50 a 95", 200, 100, 95, 50, 112},
      {"50 a 96", 200, 100, 96, 50, 125},          {"50 a 159", 200, 100, 159, 50, 125},
      {"50 a 160", 200, 100, 160, 50, 137},        {"50 a 254", 200, 100, 254, 50, 137},
      {"25 a 1", 200, 100, 1, 25, 105},            {"25 a 96", 200, 100, 96, 25, 105},
      {"25 a 159", 200, 100, 159, 25, 105},        {"25 a 160", 200, 100, 160, 25, 118},
  };
  for (const RuleCase& c : cases) {
    const auto s = one(c.s, c.a);
    const auto d = one(c.d, -1);
    d->BlitAlpha(0, 0, TRect{0, 0, 1, 1}, *s, c.opacity);
    EXPECT_EQ(d->GetRow(0)[1], c.want) << c.what;
  }

  struct Named {
    const char* what;
    void (TBitmapX::*blit)(int32_t, int32_t, const TRect&, const TBitmapX&);
    uint8_t s, d;
    int a;
    uint8_t want;
  };
  const Named named[] = {
      {"invert a 255", &TBitmapX::BlitAlphaInvertFull, 10, 100, 255, 245},
      {"invert a 80", &TBitmapX::BlitAlphaInvertFull, 200, 100, 80, 82},
      {"invert a 140", &TBitmapX::BlitAlphaInvertFull, 200, 100, 140, 71},
      {"invert a 0", &TBitmapX::BlitAlphaInvert, 200, 100, 0, 100},
      {"invert wrapper", &TBitmapX::BlitAlphaInvert, 10, 100, 255, 245},
      {"zoom2 a 140, 7 on 0", &TBitmapX::BlitAlphaZoom2, 7, 0, 140, 4},
      {"add 200 on 100", &TBitmapX::BlitKeyedAdd, 200, 100, -1, 255},
      {"multiply 255 on 255", &TBitmapX::BlitKeyedMultiply, 255, 255, -1, 254},
      {"invert 0", &TBitmapX::BlitKeyedInvert, 0, 100, -1, 255},
      {"dim 200 on 100", &TBitmapX::BlitKeyedDim, 200, 100, -1, 100},
      {"blend75 200 on 100", &TBitmapX::BlitKeyedBlend75, 200, 100, -1, 175},
      {"blend25 200 on 100", &TBitmapX::BlitBlend25, 200, 100, -1, 125},
  };
  for (const Named& n : named) {
    const auto s = one(n.s, n.a);
    const auto d = one(n.d, -1);
    ((*d).*n.blit)(0, 0, TRect{0, 0, 1, 1}, *s);
    EXPECT_EQ(d->GetRow(0)[1], n.want) << n.what;
  }
}

TEST(Blits, KeyedBlitsTestTheWholePixel) {
  Image src{4, 1, {255, 0, 255, 255, 0, 254, 254, 0, 255, 255, 1, 255}, {}};
  const Image dst{4, 1, std::vector<uint8_t>(12, 9), {}};
  const auto s = ToBitmap(src);
  const auto d = ToBitmap(dst);
  d->BlitKeyed(0, 0, TRect{0, 0, 4, 1}, *s);
  const uint8_t want[] = {9, 9, 9, 255, 0, 254, 254, 0, 255, 255, 1, 255};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d->GetRow(0)[i], want[i]) << i;
}

class Draws : public ::testing::Test {
 protected:
  struct Counter : Control {
    void Repaint() override { ++count; }
    int count = 0;
  };
  testkit::HeadlessApp app_;
  Counter control_;
};

// The draw modes over one source pixel 200 (all channels) on a destination pixel 100, and over
// a key pixel; modes 6 and 7 with and without an alpha map (alpha 255).
TEST_F(Draws, DrawBitmapFollowsTheModeTable) {
  struct ModeCase {
    TDrawMode mode;
    uint8_t plain, withAlpha, overKey;
  };
  const ModeCase cases[] = {{0, 200, 200, 255}, {1, 255, 255, 100}, {2, 78, 78, 100},    {3, 55, 55, 100},
                            {4, 172, 172, 100}, {5, 150, 150, 100}, {6, 100, 200, 100},  {7, 100, 55, 100},
                            {8, 200, 200, 255}, {9, 200, 200, 255}, {255, 200, 200, 255}};
  const auto make = [](uint8_t v, bool alpha) {
    Image img{1, 1, {v, v, v}, {}};
    if (alpha) img.alpha = {255};
    return ToBitmap(img);
  };
  const auto key = ToBitmap(Image{1, 1, {255, 0, 255}, {}});
  for (const ModeCase& c : cases) {
    auto d = make(100, false);
    d->DrawBitmap(0, 0, *make(200, false), c.mode);
    EXPECT_EQ(d->GetRow(0)[1], c.plain) << "mode " << int{c.mode};
    d = make(100, false);
    d->DrawBitmap(0, 0, *make(200, true), c.mode);
    EXPECT_EQ(d->GetRow(0)[1], c.withAlpha) << "mode " << int{c.mode} << " with alpha";
    d = make(100, false);
    d->DrawBitmap(0, 0, *key, c.mode);
    EXPECT_EQ(d->GetRow(0)[0], c.overKey) << "mode " << int{c.mode} << " over the key";
  }
}

TEST_F(Draws, DrawsRepaintAndConsumeTheAbortFlag) {
  const auto dst = TBitmapX::CreateSize(8, 8, 0);
  const auto src = TBitmapX::CreateSize(2, 2, 0x00FF00);
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(dst->DrawBitmap(1, 1, *src, 0, &control_));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  EXPECT_EQ(control_.count, 1);
  EXPECT_EQ(dst->GetPixelColor(1, 1), 0x00FF00u);
  EXPECT_FALSE(dst->DrawBitmap(1, 1, *src, 0, &control_));
  EXPECT_EQ(control_.count, 2);

  // An empty source draws and repaints nothing, but the flag is still consumed.
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(dst->DrawBitmap(0, 0, TBitmapX(), 0, &control_));
  EXPECT_EQ(control_.count, 2);
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));

  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(dst->DrawKeyed(4, 4, *src, &control_));
  EXPECT_EQ(control_.count, 3);
  EXPECT_EQ(dst->GetPixelColor(5, 5), 0x00FF00u);
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(dst->DrawBlend50(6, 6, *src, &control_));
  EXPECT_EQ(control_.count, 4);
  EXPECT_EQ(dst->GetPixelColor(6, 6), 0x007F00u);
  EXPECT_FALSE(dst->DrawBitmap(0, 0, *src, 3));  // no control: nothing to repaint
  EXPECT_EQ(control_.count, 4);
}

// Fault mended: a negative width or height made a bitmap of a negative size; it gives none.
TEST(Blits, CopyRegionCopiesAndLeavesTheOutsideBlack) {
  const Image img = RandomImage(12, 9, false, 11);
  const auto b = ToBitmap(img);
  EXPECT_EQ(b->CopyRegion(TRect{5, 5, 5, 20}), nullptr);
  EXPECT_EQ(b->CopyRegion(TRect{5, 5, 2, 20}), nullptr);
  EXPECT_EQ(b->CopyRegion(TRect{5, 5, 9, -3}), nullptr);
  EXPECT_EQ(b->CopyRegion(TRect{INT32_MIN, 0, INT32_MAX, 1}), nullptr);  // larger than any picture

  const auto c = b->CopyRegion(TRect{-2, 6, 4, 11});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->W(), 6);
  ASSERT_EQ(c->H(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int sx = x - 2, sy = y + 6;
      const TColor want = sx >= 0 && sy < 9 ? b->GetPixelColor(sx, sy) : 0;
      EXPECT_EQ(c->GetPixelColor(x, y), want) << x << "," << y;
    }
}

// The form draws: the bitmap gets the blit, the window the source's pixels at once.
TEST_F(Draws, DrawBitmapToFormCopiesOntoTheWindowAtOnce) {
  const Image img = RandomImage(12, 9, false, 12);
  const auto src = ToBitmap(img);
  const auto back = TBitmapX::CreateSize(640, 480, 0);
  PixelView surface = app_.app().surface();
  for (int32_t y = 0; y < 480; ++y) std::memset(surface.row(y), 0x11, 640 * 3);
  const uint64_t presents = app_.backend().presents();
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(back->DrawBitmapToForm(-2, 470, *src, app_.app().canvas()));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool inside = x < 10 && y >= 470 && y < 479;
      const uint8_t* want = inside ? img.px(x + 2, y - 470) : nullptr;
      const uint8_t* got = surface.row(y) + 3 * x;
      if (inside) {
        ASSERT_EQ(std::memcmp(got, want, 3), 0) << x << "," << y;
        ASSERT_EQ(back->GetPixelColor(x, y), src->GetPixelColor(x + 2, y - 470));
      } else {
        ASSERT_EQ(got[0], 0x11) << x << "," << y;
      }
    }
  app_.app().processMessages();
  EXPECT_GT(app_.backend().presents(), presents);

  // A part of the source, which may reach outside it: only what exists is copied.
  for (int32_t y = 0; y < 480; ++y) std::memset(surface.row(y), 0x11, 640 * 3);
  EXPECT_FALSE(back->DrawBitmapRectToForm(100, 50, TRect{8, 6, 14, 11}, *src, app_.app().canvas()));
  for (int32_t y = 50; y < 55; ++y)
    for (int32_t x = 100; x < 106; ++x) {
      const bool inside = x < 104 && y < 53;
      const uint8_t* got = surface.row(y) + 3 * x;
      if (inside) {
        ASSERT_EQ(std::memcmp(got, img.px(x - 92, y - 44), 3), 0) << x << "," << y;
      } else {
        ASSERT_EQ(got[0], 0x11) << x << "," << y;
      }
    }
  EXPECT_EQ(surface.row(50)[3 * 99], 0x11);
  back->DrawBitmapRectToForm(INT32_MAX - 1, 0, TRect{0, 0, 5, 5}, *src, app_.app().canvas());
  back->DrawBitmapRectToForm(0, 0, TRect{5, 0, 2, 5}, *src, app_.app().canvas());
  back->DrawBitmapToForm(0, 0, TBitmapX(), app_.app().canvas());
  EXPECT_EQ(surface.row(0)[0], 0x11);
}

class ArchivePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kiro_blit_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    testkit::NafWriter w;
    testkit::ZqcImage keyed{2, 1, {255, 0, 255, 40, 40, 40}, {}};
    testkit::ZqcImage alpha{2, 1, {200, 200, 200, 200, 200, 200}, {255, 0}};
    w.add("KEYED", "ZQC", testkit::WriteZqc(keyed));
    w.add("ALPHA", "ZQA", testkit::WriteZqc(alpha));
    ASSERT_TRUE(w.write(dir_ + "/CG.NAF"));
    naf_ = std::make_unique<TNAF>(dir_ + "/CG.NAF");
    ASSERT_TRUE(naf_->Opened());
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
  std::unique_ptr<TNAF> naf_;
};

TEST_F(ArchivePicture, DrawsKeyedOrByAlpha) {
  const auto dst = TBitmapX::CreateSize(4, 1, 0x646464);  // 100 in every byte
  dst->DrawArchivePicture(0, 0, naf_.get(), "KEYED", 100);
  EXPECT_EQ(dst->GetPixelColor(0, 0), 0x646464u);
  EXPECT_EQ(dst->GetPixelColor(1, 0), 0x282828u);
  dst->DrawArchivePicture(2, 0, naf_.get(), "ALPHA", 50);  // alpha 255 at 50 %: (200 + 100) / 2
  EXPECT_EQ(dst->GetPixelColor(2, 0), 0x969696u);
  EXPECT_EQ(dst->GetPixelColor(3, 0), 0x646464u);
  dst->DrawArchivePicture(0, 0, naf_.get(), "ALPHA", 11);
  dst->DrawArchivePicture(0, 0, naf_.get(), "MISSING", 100);
  dst->DrawArchivePicture(0, 0, nullptr, "KEYED", 100);
  EXPECT_EQ(dst->GetPixelColor(0, 0), 0x646464u);
}

}  // namespace
}  // namespace kiro
