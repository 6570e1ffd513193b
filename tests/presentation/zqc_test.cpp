// The ZQC/ZQA decoder: hand-assembled records for each rule, round trips through the test kit's
// encoder for every row mode, and damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/zqc.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;

// Hand assembly: the 32-byte header, then whatever the test appends.
struct Zqc {
  Bytes b;
  Zqc(const char* magic, int32_t w, int32_t h, int32_t maskBytes = -1) {
    b.assign(magic, magic + 4);
    for (int i = 0; i < 7; ++i) i32(0);
    set(12, 32);
    set(20, w);
    set(24, h);
    set(28, maskBytes >= 0 ? maskBytes : (3 * w + 7) / 8);
  }
  Zqc& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Zqc& bytes(std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  void set(size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  }
  // Starts the alpha block here: raw size, then the packed bytes given.
  Zqc& alpha(int32_t rawSize, std::initializer_list<int> packed) {
    set(4, static_cast<int32_t>(b.size()));
    set(8, static_cast<int32_t>(packed.size()));
    i32(rawSize);
    return bytes(packed);
  }
};

std::unique_ptr<TBitmapX> Decode(const Bytes& data) {
  auto bmp = TBitmapX::Create();
  bmp->LoadZqcFromMemory(data.data(), data.size());
  return bmp;
}

Bytes Pixel(const TBitmapX& b, int32_t x, int32_t y) {
  const uint8_t* p = b.GetRow(y) + 3 * x;
  return Bytes(p, p + 3);
}

Bytes RowBytes(const TBitmapX& b, int32_t y) { return Bytes(b.GetRow(y), b.GetRow(y) + 3 * b.W()); }

TEST(Zqc, RawPixel) {
  auto b = Decode(Zqc("ZQC1", 1, 1).bytes({1, 10, 20, 30}).b);
  ASSERT_EQ(b->W(), 1);
  ASSERT_EQ(b->H(), 1);
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{10, 20, 30}));
  EXPECT_EQ(b->GetPixelColor(0, 0), 0x0A141Eu);
  EXPECT_FALSE(b->HasAlpha());
}

TEST(Zqc, DeltaAgainstTheRowBelow) {
  // Bottom row raw 1 2 3; top row mask $A0: bytes 0 and 2 from the literals 7 and 9.
  auto b = Decode(Zqc("ZQC1", 1, 2).bytes({1, 1, 2, 3}).bytes({2, 0xA0, 7, 9}).b);
  EXPECT_EQ(Pixel(*b, 0, 1), (Bytes{1, 2, 3}));
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{7, 2, 9}));
}

TEST(Zqc, DeltaIgnoresMaskBitsPastTheRow) {
  // Width 1 needs 3 mask bits; the five more set bits take no literals, so the next record
  // (a copy) follows the third literal, and the top row repeats the middle one.
  auto b = Decode(Zqc("ZQC1", 1, 3).bytes({1, 1, 2, 3}).bytes({2, 0xFF, 4, 5, 6}).bytes({0}).b);
  EXPECT_EQ(Pixel(*b, 0, 1), (Bytes{4, 5, 6}));
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{4, 5, 6}));
  // A mask that spans several bytes, with a partial last byte (width 3: 9 bits).
  auto c = Decode(Zqc("ZQC1", 3, 2)
                      .bytes({1, 1, 2, 3, 4, 5, 6, 7, 8, 9})
                      .bytes({2, 0x81, 0xFF, 10, 11, 12})  // bytes 0, 7 and 8 change; the 7 low bits of byte 2 are past
                      .b);
  EXPECT_EQ(RowBytes(*c, 0), (Bytes{10, 2, 3, 4, 5, 6, 7, 11, 12}));
}

TEST(Zqc, PlanesWithRunsAndLiteralRuns) {
  auto b = Decode(Zqc("ZQC1", 4, 1)
                      .bytes({3})
                      .bytes({4, 16, 0, 0})              // blue: a run of 4
                      .bytes({0, 4, 1, 2, 3, 4, 0, 0})   // green: a literal run of 4
                      .bytes({2, 0, 2, 255, 0, 0})       // red: two runs
                      .b);
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{16, 1, 0}));
  EXPECT_EQ(Pixel(*b, 1, 0), (Bytes{16, 2, 0}));
  EXPECT_EQ(Pixel(*b, 2, 0), (Bytes{16, 3, 255}));
  EXPECT_EQ(Pixel(*b, 3, 0), (Bytes{16, 4, 255}));
}

TEST(Zqc, EveryOtherModeByteCopiesTheRowBelowInOneByte) {
  for (int mode : {0, 4, 5, 128, 255}) {
    auto b = Decode(Zqc("ZQC1", 2, 3)
                        .bytes({1, 1, 2, 3, 4, 5, 6})
                        .bytes({mode})
                        .bytes({1, 9, 9, 9, 8, 8, 8})
                        .b);
    EXPECT_EQ(RowBytes(*b, 2), (Bytes{1, 2, 3, 4, 5, 6})) << mode;
    EXPECT_EQ(RowBytes(*b, 1), (Bytes{1, 2, 3, 4, 5, 6})) << mode;
    EXPECT_EQ(RowBytes(*b, 0), (Bytes{9, 9, 9, 8, 8, 8})) << mode;
  }
}

// The first record has no row below: a delta or a copy there reads a zero row.
TEST(Zqc, FirstRecordRefersToAZeroRow) {
  auto d = Decode(Zqc("ZQC1", 2, 1).bytes({2, 0x44, 7, 8}).b);  // bytes 1 and 5 from literals
  EXPECT_EQ(RowBytes(*d, 0), (Bytes{0, 7, 0, 0, 0, 8}));
  auto c = Decode(Zqc("ZQC1", 2, 2).bytes({0}).bytes({2, 0x80, 5}).b);
  EXPECT_EQ(RowBytes(*c, 1), (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RowBytes(*c, 0), (Bytes{5, 0, 0, 0, 0, 0}));
}

TEST(Zqc, AlphaRowsRunFromTheTop) {
  auto b = Decode(Zqc("ZQA1", 2, 2)
                      .bytes({0}).bytes({0})
                      .alpha(4, {2, 255, 0, 0, 1, 128, 0, 0})
                      .b);
  ASSERT_TRUE(b->HasAlpha());
  const uint8_t* a = b->AlphaMap();
  EXPECT_EQ(Bytes(a, a + 4), (Bytes{255, 255, 128, 0}));
}

TEST(Zqc, EachAlphaRowStartsAtItsOwnRow) {
  // Row 0 writes one value of three, row 1 a literal run of three, row 2 nothing.
  auto b = Decode(Zqc("ZQA1", 3, 3)
                      .bytes({0, 0, 0})
                      .alpha(9, {1, 50, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0})
                      .b);
  ASSERT_TRUE(b->HasAlpha());
  const uint8_t* a = b->AlphaMap();
  EXPECT_EQ(Bytes(a, a + 9), (Bytes{50, 0, 0, 1, 2, 3, 0, 0, 0}));
}

TEST(Zqc, IncompleteAlphaBlockGivesNoMap) {
  struct Case {
    const char* what;
    int32_t rawSize;
    int32_t packedSize;  // -1: the true one
    int32_t offset;      // -1: the true one
  } cases[] = {
      {"raw size not W*H", 5, -1, -1},
      {"raw size 0", 0, -1, -1},
      {"packed size past the data", 4, 9, -1},
      {"negative packed size", 4, -1, -1},
      {"offset past the data", 4, -1, 1000},
      {"negative offset", 4, -1, -5},
      {"offset leaves no room for the raw size", 4, -1, 49},
  };
  for (const Case& c : cases) {
    Zqc z("ZQA1", 2, 2);
    z.bytes({1, 1, 2, 3, 4, 5, 6}).bytes({0}).alpha(c.rawSize, {2, 255, 0, 0, 2, 7, 0, 0});
    if (std::string(c.what) == "negative packed size") z.set(8, -1);
    if (c.packedSize >= 0) z.set(8, c.packedSize);
    if (c.offset != -1) z.set(4, c.offset);
    ASSERT_EQ(z.b.size(), 52u);
    auto b = Decode(z.b);
    EXPECT_FALSE(b->HasAlpha()) << c.what;
    EXPECT_EQ(RowBytes(*b, 0), (Bytes{1, 2, 3, 4, 5, 6})) << c.what;  // the pixels still decode
  }
}

TEST(Zqc, WrongMagicLeavesTheBitmapAsItWas) {
  auto b = TBitmapX::CreateSize(3, 3, 0x00FF00);
  for (const char* magic : {"ZQC2", "zqc1", "ZQA0", "BM\0\0"}) {
    const Bytes data = Zqc(magic, 1, 1).bytes({1, 10, 20, 30}).b;
    b->LoadZqcFromMemory(data.data(), data.size());
    EXPECT_EQ(b->W(), 3) << magic;
    EXPECT_EQ(b->GetPixelColor(2, 2), 0x00FF00u) << magic;
  }
  b->LoadZqcFromMemory(nullptr, 0);
  const uint8_t three[] = {'Z', 'Q', 'C'};
  b->LoadZqcFromMemory(three, 3);
  EXPECT_EQ(b->W(), 3);
}

TEST(Zqc, AZqcPictureDropsAnOldAlphaMap) {
  auto b = Decode(Zqc("ZQA1", 1, 1).bytes({1, 1, 2, 3}).alpha(1, {1, 9, 0, 0}).b);
  ASSERT_TRUE(b->HasAlpha());
  const Bytes plain = Zqc("ZQC1", 1, 1).bytes({1, 4, 5, 6}).b;
  b->LoadZqcFromMemory(plain.data(), plain.size());
  EXPECT_FALSE(b->HasAlpha());
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{4, 5, 6}));
  // The stream form reads the same memory.
  TMemoryStream s(Zqc("ZQA1", 1, 1).bytes({1, 7, 8, 9}).alpha(1, {1, 77, 0, 0}).b);
  s.SetPosition(20);
  b->LoadZqcFromStream(s);
  ASSERT_TRUE(b->HasAlpha());
  EXPECT_EQ(b->AlphaMap()[0], 77);
  EXPECT_EQ(Pixel(*b, 0, 0), (Bytes{7, 8, 9}));
  EXPECT_EQ(s.Position(), 20);
}

// A header that does not fit the data is refused: the bitmap comes out empty.
TEST(Zqc, HeaderThatDoesNotFitTheDataIsRefused) {
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  } cases[] = {
      {"negative width", 20, -1},
      {"negative height", 24, -2},
      {"width x height wraps 32 bits", 20, 65536},  // with height 65536 below
      {"over 16 M pixels", 20, 4097},               // with height 4096 below
      {"pixel offset past the data", 12, 1000},
      {"negative pixel offset", 12, -1},
  };
  for (const Case& c : cases) {
    Zqc z("ZQC1", 1, 1);
    z.bytes({1, 10, 20, 30});
    z.set(c.at, c.value);
    if (c.value == 65536) z.set(24, 65536);
    if (c.value == 4097) z.set(24, 4096);
    auto b = TBitmapX::CreateSize(2, 2, 0x0000FF);
    b->LoadZqcFromMemory(z.b.data(), z.b.size());
    EXPECT_TRUE(b->Empty()) << c.what;
    EXPECT_FALSE(b->HasAlpha()) << c.what;
  }
  // Magic, then less than a header.
  const Bytes shortHeader = {'Z', 'Q', 'A', '1', 0, 0, 0, 0, 0, 0};
  auto b = TBitmapX::CreateSize(2, 2, 0x0000FF);
  b->LoadZqcFromMemory(shortHeader.data(), shortHeader.size());
  EXPECT_TRUE(b->Empty());
  // Exactly 16 M pixels is a picture.
  Zqc big("ZQC1", 4096, 4096);
  auto c = Decode(big.b);
  EXPECT_EQ(c->W(), 4096);
  EXPECT_EQ(c->H(), 4096);
  // A zero dimension is an empty picture, not a fault.
  auto e = Decode(Zqc("ZQC1", 0, 5).b);
  EXPECT_TRUE(e->Empty());
}

// Decoding stops at the first record that would leave the data or its row; the rows decoded
// before it stay, the rest are black.
TEST(Zqc, StopsAtTheFirstRecordThatLeavesTheDataOrTheRow) {
  struct Case {
    const char* what;
    Bytes top;      // the record of the middle row, after a good bottom row of 1 2 3 4 5 6
    bool dataEnds;  // the data ends after it; else a raw record of 8s follows
    Bytes want;     // the middle row
    bool reached;   // the record after it was decoded
  } cases[] = {
      {"raw row cut short", {1, 9, 9, 9, 9}, true, Bytes(6, 0), false},
      {"delta without its literals", {2, 0xFC, 7, 7}, true, Bytes(6, 0), false},
      {"delta without its mask", {2}, true, Bytes(6, 0), false},
      {"literal run past the data", {3, 0, 2, 1}, true, Bytes(6, 0), false},
      {"plane without its end token", {3, 2, 5}, true, {5, 0, 0, 5, 0, 0}, false},
      {"run past the width", {3, 3, 5, 0, 0}, false, Bytes(6, 0), false},
      {"literal run past the width", {3, 0, 3, 1, 2, 3, 0, 0}, false, Bytes(6, 0), false},
      {"green plane past the width", {3, 2, 5, 0, 0, 1, 6, 2, 6}, false, {5, 6, 0, 5, 0, 0}, false},
      {"short plane is left black", {3, 1, 5, 0, 0, 0, 0, 2, 7, 0, 0}, false, {5, 0, 7, 0, 0, 7}, true},
  };
  for (const Case& c : cases) {
    Zqc z("ZQC1", 2, 3);
    z.bytes({1, 1, 2, 3, 4, 5, 6});
    z.b.insert(z.b.end(), c.top.begin(), c.top.end());
    if (!c.dataEnds) z.bytes({1, 8, 8, 8, 8, 8, 8});
    auto b = Decode(z.b);
    ASSERT_EQ(b->H(), 3) << c.what;
    EXPECT_EQ(RowBytes(*b, 2), (Bytes{1, 2, 3, 4, 5, 6})) << c.what;
    EXPECT_EQ(RowBytes(*b, 1), c.want) << c.what;
    EXPECT_EQ(RowBytes(*b, 0), c.reached ? Bytes(6, 8) : Bytes(6, 0)) << c.what;
  }
  // A mask shorter than the row (MaskBytes 0 for width 2) cannot be decoded.
  auto m = Decode(Zqc("ZQC1", 2, 2, 0).bytes({1, 1, 2, 3, 4, 5, 6}).bytes({2, 0xFF}).b);
  EXPECT_EQ(RowBytes(*m, 1), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(RowBytes(*m, 0), Bytes(6, 0));
  // A longer MaskBytes than needed is stepped over.
  auto l = Decode(Zqc("ZQC1", 1, 1, 3).bytes({2, 0xE0, 0xEE, 0xEE, 1, 2, 3}).b);
  EXPECT_EQ(RowBytes(*l, 0), (Bytes{1, 2, 3}));
}

// A load is a new picture even at the same size: rows a damaged picture leaves undecoded are
// black, not what the bitmap showed before.
TEST(Zqc, LoadAtTheSameSizeStartsFromBlack) {
  auto b = TBitmapX::CreateSize(2, 3, 0x0000FF);
  const Bytes cut = Zqc("ZQC1", 2, 3).bytes({1, 1, 2, 3, 4, 5, 6}).bytes({1, 9}).b;
  b->LoadZqcFromMemory(cut.data(), cut.size());
  EXPECT_EQ(RowBytes(*b, 2), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(RowBytes(*b, 1), Bytes(6, 0));
  EXPECT_EQ(RowBytes(*b, 0), Bytes(6, 0));
}

TEST(Zqc, AlphaRowPastTheWidthStopsTheAlpha) {
  auto b = Decode(Zqc("ZQA1", 2, 3)
                      .bytes({0, 0, 0})
                      .alpha(6, {2, 10, 0, 0, 3, 20, 0, 0, 2, 30, 0, 0})
                      .b);
  ASSERT_TRUE(b->HasAlpha());
  const uint8_t* a = b->AlphaMap();
  EXPECT_EQ(Bytes(a, a + 6), (Bytes{10, 10, 0, 0, 0, 0}));
  // A row that runs out of packed bytes: the map keeps what came.
  auto c = Decode(Zqc("ZQA1", 2, 2).bytes({0, 0}).alpha(4, {2, 10, 0, 0, 1}).b);
  ASSERT_TRUE(c->HasAlpha());
  EXPECT_EQ(Bytes(c->AlphaMap(), c->AlphaMap() + 4), (Bytes{10, 10, 0, 0}));
}

// ------------------------------------------------------------------------------------------
// Round trips through the encoder

testkit::ZqcImage RandomImage(std::mt19937& rng, int32_t w, int32_t h, bool alpha, int colours) {
  testkit::ZqcImage img;
  img.width = w;
  img.height = h;
  img.bgr.resize(static_cast<size_t>(3 * w * h));
  // Few values make runs; rows sometimes repeat or differ in a few bytes.
  std::uniform_int_distribution<int> value(0, colours - 1), pick(0, 9);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = img.bgr.data() + static_cast<size_t>(y) * 3 * w;
    const int kind = pick(rng);
    if (y > 0 && kind < 2) {
      std::memcpy(row, row - 3 * w, static_cast<size_t>(3 * w));
      if (kind == 1) row[static_cast<size_t>(rng() % (3 * w))] ^= 0x5A;
      continue;
    }
    for (int32_t i = 0; i < 3 * w; ++i) row[i] = static_cast<uint8_t>(value(rng) * (255 / std::max(colours - 1, 1)));
    if (kind < 5) {
      const int32_t from = static_cast<int32_t>(rng() % w), len = static_cast<int32_t>(rng() % (w - from + 1));
      for (int32_t x = from; x < from + len; ++x) std::memcpy(row + 3 * x, row + 3 * from, 3);
    }
  }
  if (alpha) {
    img.alpha.resize(static_cast<size_t>(w * h));
    for (auto& a : img.alpha) a = static_cast<uint8_t>(value(rng) * 40);
  }
  return img;
}

void ExpectSame(const TBitmapX& b, const testkit::ZqcImage& img, const std::string& what) {
  ASSERT_EQ(b.W(), img.width) << what;
  ASSERT_EQ(b.H(), img.height) << what;
  for (int32_t y = 0; y < img.height; ++y)
    ASSERT_EQ(0, std::memcmp(b.GetRow(y), img.bgr.data() + static_cast<size_t>(y) * 3 * img.width,
                             static_cast<size_t>(3 * img.width)))
        << what << " row " << y;
  ASSERT_EQ(b.HasAlpha(), !img.alpha.empty()) << what;
  if (b.HasAlpha()) {
    ASSERT_EQ(0, std::memcmp(b.AlphaMap(), img.alpha.data(), img.alpha.size())) << what;
  }
}

// The decoder's two ways with delta rows: byte shuffles where the processor has them, and the
// portable code.
class DeltaCode : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = zqc::gVectorDelta;
    if (GetParam() && !saved_) GTEST_SKIP() << "the processor has no SSSE3 and POPCNT";
    zqc::gVectorDelta = GetParam();
  }
  void TearDown() override { zqc::gVectorDelta = saved_; }

 private:
  bool saved_ = false;
};
INSTANTIATE_TEST_SUITE_P(Zqc, DeltaCode, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Shuffles" : "Portable"; });

// Delta rows of every density, at widths that end inside a mask byte, with the literals at the
// very end of the data (where the shuffles must not read eight bytes).
TEST_P(DeltaCode, DeltaRowsOfEveryDensity) {
  using testkit::ZqcRow;
  std::mt19937 rng(11);
  for (int32_t w : {1, 2, 3, 5, 8, 11, 64, 213}) {
    testkit::ZqcImage img;
    img.width = w;
    img.height = 6;
    img.bgr.resize(static_cast<size_t>(3 * w * 6));
    for (auto& v : img.bgr) v = static_cast<uint8_t>(rng() % 3);
    for (int32_t y = 4; y >= 0; --y)
      for (int32_t i = 0; i < 3 * w; ++i) {
        uint8_t& v = img.bgr[static_cast<size_t>(y * 3 * w + i)];
        // Row y keeps a share of the bytes below it: none, some, most or all.
        if (static_cast<int32_t>(rng() % 4) < y % 4) v = img.bgr[static_cast<size_t>((y + 1) * 3 * w + i)];
      }
    testkit::ZqcOptions opt;
    opt.mode = ZqcRow::Delta;
    const Bytes data = testkit::WriteZqc(img, opt);
    ExpectSame(*Decode(data), img, "width " + std::to_string(w));
  }
}

// Every byte of a decoded picture is set, whatever the storage held before: rows the data does
// not reach, planes that break off and the padding of each row are black.
TEST_P(DeltaCode, EveryByteOfTheStorageIsSet) {
  using testkit::ZqcRow;
  std::mt19937 rng(12);
  const testkit::ZqcImage img = RandomImage(rng, 31, 40, true, 4);
  for (ZqcRow mode : {ZqcRow::Raw, ZqcRow::Delta, ZqcRow::Planes}) {
    testkit::ZqcOptions opt;
    opt.mode = mode;
    const Bytes data = testkit::WriteZqc(img, opt);
    for (size_t cut : {data.size() / 3, data.size() / 2 + 1, data.size() - 1}) {
      // Storage of the same size freed just before, full of a bright colour, is likely reused.
      { TBitmapX::CreateSize(31, 40, 0xEEEEEE); }
      const Bytes part(data.begin(), data.begin() + static_cast<ptrdiff_t>(cut));
      const auto b = Decode(part);
      const auto again = Decode(part);
      ASSERT_EQ(b->H(), 40);
      for (int32_t y = 0; y < 40; ++y) {
        ASSERT_EQ(0, std::memcmp(b->GetRow(y), again->GetRow(y), static_cast<size_t>(b->Stride())))
            << "mode " << static_cast<int>(mode) << " cut " << cut << " row " << y;
        for (int32_t i = 3 * 31; i < b->Stride(); ++i) ASSERT_EQ(b->GetRow(y)[i], 0) << "padding of row " << y;
      }
      // A cut inside the rows leaves the top row, the last record, black.
      const size_t alphaAt = static_cast<size_t>(data[4] | data[5] << 8 | data[6] << 16);
      if (cut < alphaAt) {
        EXPECT_EQ(RowBytes(*b, 0), Bytes(93, 0)) << "mode " << static_cast<int>(mode) << " cut " << cut;
      }
    }
  }
}

TEST_P(DeltaCode, EveryForcedModeAndAlpha) {
  using testkit::ZqcRow;
  std::mt19937 rng(6);
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 5}, {2, 3}, {7, 4}, {33, 9}, {300, 3}, {640, 2}};
  for (ZqcRow mode : {ZqcRow::Auto, ZqcRow::Raw, ZqcRow::Delta, ZqcRow::Planes}) {
    for (auto [w, h] : sizes) {
      for (bool alpha : {false, true}) {
        for (int colours : {2, 5, 256}) {
          const testkit::ZqcImage img = RandomImage(rng, w, h, alpha, colours);
          testkit::ZqcOptions opt;
          opt.mode = mode;
          const Bytes data = testkit::WriteZqc(img, opt);
          ExpectSame(*Decode(data), img,
                     "mode " + std::to_string(static_cast<int>(mode)) + " " + std::to_string(w) + "x" +
                         std::to_string(h) + " colours " + std::to_string(colours));
        }
      }
    }
  }
}

TEST(ZqcRoundTrip, CopiesAndMixedRows) {
  using testkit::ZqcRow;
  std::mt19937 rng(7);
  // Rows 1 and 2 repeat row 3 (the row below them), row 0 is different.
  testkit::ZqcImage img = RandomImage(rng, 20, 4, true, 3);
  for (int y : {2, 1}) std::memcpy(&img.bgr[static_cast<size_t>(y) * 60], &img.bgr[static_cast<size_t>(y + 1) * 60], 60);
  for (uint8_t copyByte : {0, 4, 200, 255}) {
    testkit::ZqcOptions opt;
    opt.rows = {ZqcRow::Planes, ZqcRow::Copy, ZqcRow::Copy, ZqcRow::Delta};
    opt.copyByte = copyByte;
    const Bytes data = testkit::WriteZqc(img, opt);
    ExpectSame(*Decode(data), img, "copy byte " + std::to_string(copyByte));
  }
  // Runs and literal runs longer than a token holds.
  testkit::ZqcImage wide;
  wide.width = 700;
  wide.height = 2;
  wide.bgr.assign(3 * 700 * 2, 0x33);
  for (int i = 0; i < 3 * 700; ++i) wide.bgr[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
  wide.alpha.assign(1400, 0);
  for (int i = 0; i < 700; ++i) wide.alpha[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  testkit::ZqcOptions planes;
  planes.mode = ZqcRow::Planes;
  ExpectSame(*Decode(testkit::WriteZqc(wide, planes)), wide, "wide");
}

TEST_P(DeltaCode, EveryTruncationDecodesQuietly) {
  std::mt19937 rng(8);
  const testkit::ZqcImage img = RandomImage(rng, 9, 7, true, 4);
  for (testkit::ZqcRow mode : {testkit::ZqcRow::Auto, testkit::ZqcRow::Delta, testkit::ZqcRow::Planes}) {
    testkit::ZqcOptions opt;
    opt.mode = mode;
    const Bytes data = testkit::WriteZqc(img, opt);
    for (size_t n = 0; n <= data.size(); ++n) {
      // An exact-size copy, so ASan sees a read past the end.
      const Bytes cut(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
      auto b = TBitmapX::Create();
      b->LoadZqcFromMemory(cut.data(), cut.size());
      if (n >= 32) {
        EXPECT_EQ(b->W(), 9);
        EXPECT_EQ(b->H(), 7);
      }
      if (n == data.size()) ExpectSame(*b, img, "whole");
    }
  }
}

}  // namespace
}  // namespace kiro
