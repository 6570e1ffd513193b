// TBitmapX geometry, pixel access, alpha map and the empty bitmap.
#include <gtest/gtest.h>

#include <cstring>

#include "presentation/ZQGraphicBM.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

// A picture with an alpha map, through the ZQA decoder (the only maker of one besides Assign).
std::unique_ptr<TBitmapX> WithAlpha(int32_t w, int32_t h, uint8_t base) {
  testkit::ZqcImage img{w, h, std::vector<uint8_t>(static_cast<size_t>(3 * w * h)),
                        std::vector<uint8_t>(static_cast<size_t>(w * h))};
  for (size_t i = 0; i < img.bgr.size(); ++i) img.bgr[i] = static_cast<uint8_t>(base + i);
  for (size_t i = 0; i < img.alpha.size(); ++i) img.alpha[i] = static_cast<uint8_t>(base * 3 + i);
  const std::vector<uint8_t> bytes = testkit::WriteZqc(img);
  auto b = TBitmapX::Create();
  b->LoadZqcFromMemory(bytes.data(), bytes.size());
  return b;
}

// Writes every byte of every row and reads it back: with a stale row table this writes outside
// the storage (ASan) or into the wrong rows.
void ExpectRowsCoverStorage(TBitmapX& b) {
  for (int32_t y = 0; y < b.H(); ++y) std::memset(b.GetRow(y), y + 1, static_cast<size_t>(3 * b.W()));
  for (int32_t y = 0; y < b.H(); ++y)
    for (int32_t i = 0; i < 3 * b.W(); ++i) ASSERT_EQ(b.GetRow(y)[i], y + 1) << "row " << y;
  if (b.H() > 1) {
    EXPECT_EQ(b.GetRow(1) - b.GetRow(0), b.Stride());
  }
}

TEST(TBitmapX, NeverSizedIsEmptyWithZeroBounds) {
  TBitmapX b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.W(), 0);
  EXPECT_EQ(b.H(), 0);
  EXPECT_EQ(b.BoundsRect(), (TRect{0, 0, 0, 0}));
  EXPECT_FALSE(b.HasAlpha());
  EXPECT_EQ(b.AlphaMap(), nullptr);
  EXPECT_TRUE(b.View().empty());
}

TEST(TBitmapX, CreateSizeFills) {
  struct Case {
    TColor fill;
    uint8_t b, g, r;
  } cases[] = {
      {0xFFFFFF, 0, 0, 0},        // white is left as new storage comes: black
      {0x000000, 0, 0, 0},
      {0x0000FF, 0, 0, 255},      // red
      {0x123456, 0x12, 0x34, 0x56},
      {0xFF00FF, 255, 0, 255},    // the key colour
  };
  for (const Case& c : cases) {
    auto b = TBitmapX::CreateSize(3, 2, c.fill);
    ASSERT_EQ(b->W(), 3);
    ASSERT_EQ(b->H(), 2);
    EXPECT_EQ(b->BoundsRect(), (TRect{0, 0, 3, 2}));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        const uint8_t* p = b->PixelAddress(x, y);
        EXPECT_EQ(p[0], c.b) << std::hex << c.fill;
        EXPECT_EQ(p[1], c.g) << std::hex << c.fill;
        EXPECT_EQ(p[2], c.r) << std::hex << c.fill;
        EXPECT_EQ(b->GetPixelColor(x, y), c.fill == 0xFFFFFF ? 0u : c.fill);
      }
  }
}

// Sized to nothing, the bitmap reports bounds (0, 0, 1, 1) but has no pixel that a fill could
// write: the fill is cut to the real size.
TEST(TBitmapX, EmptySizesAreNeverWritten) {
  for (auto [w, h] : {std::pair{640, 0}, {0, 480}, {0, 0}}) {
    auto b = TBitmapX::CreateSize(w, h, 0x0000FF);
    EXPECT_TRUE(b->Empty());
    EXPECT_EQ(b->W(), 0);
    EXPECT_EQ(b->H(), 0);
    EXPECT_EQ(b->BoundsRect(), (TRect{0, 0, 1, 1}));
    EXPECT_EQ(b->GetRow(0), nullptr);
    EXPECT_EQ(b->RowAddress(0), nullptr);
    EXPECT_TRUE(b->View().empty());
    EXPECT_EQ(b->GetPixelColor(0, 0), 0u);
  }
}

TEST(TBitmapX, StrideAndRowAccess) {
  const int32_t strides[] = {0, 4, 8, 12, 12, 16, 20, 24};
  for (int32_t w = 1; w <= 7; ++w) {
    auto b = TBitmapX::CreateSize(w, 3, 0);
    EXPECT_EQ(b->Stride(), strides[w]) << w;
    EXPECT_EQ(b->View().stride, strides[w]);
  }
  auto b = TBitmapX::CreateSize(5, 4, 0);
  // Outside 0..H-1 GetRow gives row 0, RowAddress nothing.
  EXPECT_EQ(b->GetRow(-1), b->GetRow(0));
  EXPECT_EQ(b->GetRow(4), b->GetRow(0));
  EXPECT_EQ(b->GetRow(INT32_MIN), b->GetRow(0));
  EXPECT_EQ(b->RowAddress(-1), nullptr);
  EXPECT_EQ(b->RowAddress(4), nullptr);
  EXPECT_EQ(b->RowAddress(3), b->GetRow(3));
  EXPECT_EQ(b->FirstRow(), b->GetRow(0));
  EXPECT_EQ(b->LastRow(), b->GetRow(3));
  EXPECT_EQ(b->PixelAddress(2, 3), b->GetRow(3) + 6);
  const PixelView v = b->View();
  EXPECT_EQ(v.data, b->GetRow(0));
  EXPECT_EQ(v.row(3), b->GetRow(3));
  EXPECT_EQ(v.width, 5);
  EXPECT_EQ(v.height, 4);

  uint8_t* p = b->PixelAddress(4, 2);
  p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;
  EXPECT_EQ(b->GetPixelColor(4, 2), 0x112233u);
  EXPECT_EQ(b->GetPixelColor(5, 2), 0u);
  EXPECT_EQ(b->GetPixelColor(4, -1), 0u);
}

// Rows follow every change of storage: sizes up, down, by one dimension, through Assign.
TEST(TBitmapX, RowsFollowEveryChangeOfSize) {
  TBitmapX b;
  b.SetSize(2, 2);
  ExpectRowsCoverStorage(b);
  b.SetSize(40, 30);
  EXPECT_EQ(b.W(), 40);
  EXPECT_EQ(b.H(), 30);
  ExpectRowsCoverStorage(b);
  b.SetWidth(3);
  EXPECT_EQ(b.W(), 3);
  EXPECT_EQ(b.H(), 30);
  ExpectRowsCoverStorage(b);
  b.SetHeight(50);
  EXPECT_EQ(b.H(), 50);
  ExpectRowsCoverStorage(b);
  auto big = TBitmapX::CreateSize(64, 64, 0x101010);
  b.Assign(*big);
  EXPECT_EQ(b.W(), 64);
  EXPECT_EQ(b.BoundsRect(), (TRect{0, 0, 64, 64}));
  ExpectRowsCoverStorage(b);
  EXPECT_EQ(big->GetPixelColor(0, 0), 0x101010u);  // a copy, not shared storage
}

TEST(TBitmapX, SetSizeKeepsOverlapAndNegativeKeepsADimension) {
  auto b = TBitmapX::CreateSize(3, 3, 0x00FF00);
  b->SetSize(4, 2);
  EXPECT_EQ(b->GetPixelColor(2, 1), 0x00FF00u);
  EXPECT_EQ(b->GetPixelColor(3, 1), 0u);  // new pixels are black
  b->SetSize(-1, 5);
  EXPECT_EQ(b->W(), 4);
  EXPECT_EQ(b->H(), 5);
  b->SetSize(6, -7);
  EXPECT_EQ(b->W(), 6);
  EXPECT_EQ(b->H(), 5);
  b->SetSize(0, 5);
  EXPECT_TRUE(b->Empty());
  EXPECT_EQ(b->BoundsRect(), (TRect{0, 0, 1, 1}));
  // One dimension set to nothing empties the picture; the other is kept for later.
  TBitmapX c;
  c.SetWidth(7);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(c.BoundsRect(), (TRect{0, 0, 0, 0}));
  c.SetHeight(2);
  EXPECT_EQ(c.W(), 7);
  EXPECT_EQ(c.H(), 2);
  c.SetWidth(0);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(c.BoundsRect(), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(c.GetRow(0), nullptr);
}

TEST(TBitmapX, AlphaMapGoesWithThePicture) {
  auto src = WithAlpha(3, 2, 10);
  ASSERT_TRUE(src->HasAlpha());

  TBitmapX a;
  a.Assign(*src);
  ASSERT_TRUE(a.HasAlpha());
  EXPECT_EQ(0, std::memcmp(a.AlphaMap(), src->AlphaMap(), 6));
  EXPECT_NE(a.AlphaMap(), src->AlphaMap());
  EXPECT_EQ(a.GetPixelColor(2, 1), src->GetPixelColor(2, 1));

  // Changing the size in any way drops the map.
  a.SetWidth(4);
  EXPECT_FALSE(a.HasAlpha());
  a.Assign(*src);
  a.SetHeight(2);  // even to the same value
  EXPECT_FALSE(a.HasAlpha());
  a.Assign(*src);
  a.SetSize(3, 2);
  EXPECT_FALSE(a.HasAlpha());

  // A source without a map leaves none behind (an old map would be read past by alpha blits).
  auto big = WithAlpha(8, 8, 1);
  auto plain = TBitmapX::CreateSize(16, 16, 0);
  big->Assign(*plain);
  EXPECT_FALSE(big->HasAlpha());
  EXPECT_EQ(big->AlphaMap(), nullptr);
  EXPECT_EQ(big->W(), 16);

  a.Assign(a);  // to itself: unchanged
  EXPECT_EQ(a.W(), 3);
  big->FreeAlpha();
  EXPECT_FALSE(big->HasAlpha());
}

}  // namespace
}  // namespace kiro
