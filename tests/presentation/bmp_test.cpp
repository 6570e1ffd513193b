// Windows bitmaps: hand-assembled files for each form, the test kit's writer, ImageMagick's
// own bitmaps and its own decode as the reference, and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;
using testkit::BgrEntry;
using testkit::BmpHeader;
using testkit::BmpOptions;

// Little-endian assembly of a file by hand.
struct Asm {
  Bytes b;
  Asm& u8(std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Asm& u16(uint32_t v) { return u8({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF)}); }
  Asm& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // File header for pixel data at `offBits`; the size field is not read.
  Asm& file(uint32_t offBits) { return u8({'B', 'M'}).u32(0).u32(0).u32(offBits); }
  Asm& info(int32_t w, int32_t h, int bpp, uint32_t compression = 0, uint32_t colorsUsed = 0) {
    return u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(bpp).u32(compression)
        .u32(0).u32(0).u32(0).u32(colorsUsed).u32(0);
  }
};

std::unique_ptr<TBitmapX> Load(const Bytes& file) {
  auto b = TBitmapX::Create();
  b->LoadBmpFromMemory(file.data(), file.size());
  return b;
}

// All pixels as blue, green, red, top row first.
Bytes Pixels(const TBitmapX& b) {
  Bytes out;
  for (int32_t y = 0; y < b.H(); ++y) out.insert(out.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  return out;
}

TEST(Bmp, TwentyFourBitsBottomUpAndTopDown) {
  // 2 x 2, rows of 6 bytes padded to 8; the file holds the bottom row first.
  Asm bottomUp;
  bottomUp.file(54).info(2, 2, 24).u8({1, 2, 3, 4, 5, 6, 0, 0}).u8({7, 8, 9, 10, 11, 12, 0, 0});
  auto b = Load(bottomUp.b);
  ASSERT_EQ(b->W(), 2);
  ASSERT_EQ(b->H(), 2);
  EXPECT_EQ(Pixels(*b), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(b->GetPixelColor(0, 0), 0x070809u);  // red 9, green 8, blue 7

  Asm topDown;
  topDown.file(54).info(2, -2, 24).u8({1, 2, 3, 4, 5, 6, 0, 0}).u8({7, 8, 9, 10, 11, 12, 0, 0});
  EXPECT_EQ(Pixels(*Load(topDown.b)), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  // The last row may lack its padding.
  bottomUp.b.resize(bottomUp.b.size() - 2);
  EXPECT_EQ(Load(bottomUp.b)->W(), 2);
}

TEST(Bmp, PalettesOfOneFourAndEightBits) {
  // 1 bit, width 10 (two bytes a row): palette black and a blue-green-red of 10, 20, 30.
  Asm one;
  one.file(62).info(10, 1, 1).u8({0, 0, 0, 0, 10, 20, 30, 0}).u8({0xA5, 0x80, 0, 0});
  auto b1 = Load(one.b);
  const Bytes fg{10, 20, 30}, bg{0, 0, 0};
  const int bits[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0};
  Bytes want;
  for (int v : bits) want.insert(want.end(), (v ? fg : bg).begin(), (v ? fg : bg).end());
  EXPECT_EQ(Pixels(*b1), want);

  // 4 bits, width 3, three palette entries: high nibble first; index 5 lies past the palette
  // and reads black.
  Asm four;
  four.file(54 + 12).info(3, 1, 4, 0, 3).u8({1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0}).u8({0x21, 0x50, 0, 0});
  EXPECT_EQ(Pixels(*Load(four.b)), (Bytes{3, 3, 3, 2, 2, 2, 0, 0, 0}));

  // 8 bits under the core header: 3-byte palette entries (blue, green, red), all 256 of them.
  Asm core;
  core.file(14 + 12 + 768).u32(12).u16(2).u16(1).u16(1).u16(8);
  for (int i = 0; i < 256; ++i) core.u8({i, 255 - i, i / 2});
  core.u8({0, 200, 0, 0});
  EXPECT_EQ(Pixels(*Load(core.b)), (Bytes{0, 255, 0, 200, 55, 100}));
}

TEST(Bmp, SixteenAndThirtyTwoBitsWithAndWithoutBitFields) {
  // 16 bits plain: 5-5-5; 5-bit values widen by repeating their top bits.
  Asm p555;
  p555.file(54).info(3, 1, 16).u16(0x7FFF).u16(0x001F).u16(0x0421).u16(0);
  EXPECT_EQ(Pixels(*Load(p555.b)), (Bytes{255, 255, 255, 255, 0, 0, 8, 8, 8}));
  // 5-6-5 bit fields after a plain info header.
  Asm p565;
  p565.file(66).info(3, 1, 16, 3).u32(0xF800).u32(0x07E0).u32(0x001F).u16(0xF800).u16(0x0020).u16(0x07E0).u16(0);
  EXPECT_EQ(Pixels(*Load(p565.b)), (Bytes{0, 0, 255, 0, 4, 0, 0, 255, 0}));
  // 32 bits plain: blue, green, red and a byte that is not read.
  Asm p32;
  p32.file(54).info(2, 1, 32).u8({1, 2, 3, 99, 4, 5, 6, 0});
  EXPECT_EQ(Pixels(*Load(p32.b)), (Bytes{1, 2, 3, 4, 5, 6}));
  // 32 bits, red in the low byte and a 10-bit green (its top 8 bits count).
  Asm f32;
  f32.file(66).info(1, 1, 32, 3).u32(0xFF).u32(0x3FF00).u32(0xFF000000).u32(0x7B000000u | 0x1F800 | 0x11);
  EXPECT_EQ(Pixels(*Load(f32.b)), (Bytes{0x7B, 0x7E, 0x11}));
  // 16 bits in a V5 header: the masks are part of the header (here 4-4-4).
  Asm v5;
  v5.file(14 + 124).u32(124).u32(1).u32(1).u16(1).u16(16).u32(3).u32(0).u32(0).u32(0).u32(0).u32(0);
  v5.u32(0x0F00).u32(0x00F0).u32(0x000F);
  while (v5.b.size() < 14 + 124) v5.u8({0});
  v5.u16(0x0A5F).u16(0);
  EXPECT_EQ(Pixels(*Load(v5.b)), (Bytes{0xFF, 0x55, 0xAA}));
}

TEST(Bmp, RunLengthCodes) {
  // RLE8, 5 x 3, palette index i is the grey (i, i, i); the first line coded is the bottom row.
  Asm r8;
  r8.file(54 + 256 * 4).info(5, 3, 8, 1);
  for (int i = 0; i < 256; ++i) r8.u8({i, i, i, 0});
  r8.u8({3, 7, 1, 8, 1, 9, 0, 0});        // runs 7 7 7, 8, 9; end of line
  r8.u8({0, 3, 4, 5, 6, 0, 0, 2, 1, 1});  // absolute 4 5 6 (padded to even); delta (+1, +1)
  r8.u8({3, 1, 0, 1});                    // at x 4 of the top row: a run of three 1s; end
  auto b = Load(r8.b);
  ASSERT_EQ(b->W(), 5);
  auto grey = [](std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.insert(out.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x)});
    return out;
  };
  // The run is cut at the row's end; pixels the delta steps over keep index 0.
  EXPECT_EQ(Pixels(*b), grey({0, 0, 0, 0, 1, 4, 5, 6, 0, 0, 7, 7, 7, 8, 9}));

  // RLE4, 7 x 1: a run of 5 alternates the two nibbles; an absolute run of 3 nibbles takes
  // two bytes, padded to four.
  Asm r4;
  r4.file(54 + 16 * 4).info(7, 1, 4, 2);
  for (int i = 0; i < 16; ++i) r4.u8({i * 16, i * 16, i * 16, 0});
  r4.u8({4, 0x12, 0, 3, 0x34, 0x50, 0, 1});
  EXPECT_EQ(Pixels(*Load(r4.b)), Bytes({16, 16, 16, 32, 32, 32, 16, 16, 16, 32, 32, 32, 48, 48, 48, 64, 64, 64,
                                        80, 80, 80}));

  // Codes that run out before the end of the bitmap: refused.
  Asm cut;
  cut.file(54 + 8).info(2, 2, 8, 1, 2).u8({0, 0, 0, 0, 255, 255, 255, 0}).u8({2, 1, 0, 0});
  EXPECT_TRUE(Load(cut.b)->Empty());
  // An end-of-line after the last row ends the bitmap without its end code.
  cut.u8({2, 1, 0, 0});
  EXPECT_EQ(Load(cut.b)->H(), 2);
}

TEST(Bmp, PixelOffsetAndResourceForm) {
  // Offset 0: the pixels follow the palette.
  Asm zero;
  zero.file(0).info(1, 1, 24).u8({5, 6, 7, 0});
  EXPECT_EQ(Pixels(*Load(zero.b)), (Bytes{5, 6, 7}));
  // Gap between palette and pixels: the offset decides.
  Asm gap;
  gap.file(54 + 6).info(1, 1, 24).u8({1, 1, 1, 1, 1, 1}).u8({5, 6, 7, 0});
  EXPECT_EQ(Pixels(*Load(gap.b)), (Bytes{5, 6, 7}));
  // A bitmap resource has no file header; bit fields follow the header, then the pixels.
  Asm dib;
  dib.info(2, 1, 16, 3).u32(0xF800).u32(0x07E0).u32(0x001F).u16(0xFFFF).u16(0x001F);
  auto b = TBitmapX::Create();
  EXPECT_TRUE(b->LoadDibFromMemory(dib.b.data(), dib.b.size()));
  EXPECT_EQ(Pixels(*b), (Bytes{255, 255, 255, 255, 0, 0}));
  // The stream form reads from the stream's position.
  TMemoryStream s;
  const uint8_t junk[3] = {9, 9, 9};
  s.Write(junk, 3);
  s.Write(zero.b.data(), static_cast<int32_t>(zero.b.size()));
  s.SetPosition(3);
  EXPECT_TRUE(b->LoadBmpFromStream(s));
  EXPECT_EQ(Pixels(*b), (Bytes{5, 6, 7}));
}

TEST(Bmp, CorruptBitmapsAreRefused) {
  auto good = [] {
    Asm a;
    a.file(54).info(2, 2, 24).u8({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    return a.b;
  };
  auto with32 = [&](size_t at, uint32_t v) {
    Bytes b = good();
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto with16 = [&](size_t at, uint32_t v) {
    Bytes b = good();
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  const Bytes whole = good();
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no BM", with16(0, 0x4142)},
      {"header size 0", with32(14, 0)},
      {"header size 41", with32(14, 41)},
      {"header past the file", with32(14, 124)},
      {"width 0", with32(18, 0)},
      {"negative width", with32(18, static_cast<uint32_t>(-2))},
      {"height 0", with32(22, 0)},
      {"height INT32_MIN", with32(22, 0x80000000u)},
      {"depth 0", with16(28, 0)},
      {"depth 2", with16(28, 2)},
      {"depth 64", with16(28, 64)},
      {"RLE8 at 24 bits", with32(30, 1)},
      {"bit fields at 24 bits", with32(30, 3)},
      {"JPEG", with32(30, 4)},
      {"PNG", with32(30, 5)},
      {"pixel offset past the file", with32(10, 1000)},
      {"pixel offset inside the header", with32(10, 20)},
      {"pixels cut short", Bytes(whole.begin(), whole.end() - 3)},
      {"width x height over 16 M pixels", with32(18, 8193)},  // with height 2048 below
      {"far too large", with32(18, 0x7FFFFFFF)},
  };
  for (Case& c : cases) {
    if (std::string(c.what) == "width x height over 16 M pixels")
      for (int i = 0; i < 4; ++i) c.file[22 + i] = static_cast<uint8_t>(2048u >> (8 * i));
    auto b = TBitmapX::CreateSize(4, 4, 0x0000FF);
    EXPECT_FALSE(b->LoadBmpFromMemory(c.file.data(), c.file.size())) << c.what;
    EXPECT_TRUE(b->Empty()) << c.what;
  }
  // A palette cut short by the end of the file.
  Asm pal;
  pal.file(0).info(1, 1, 8).u8({1, 2, 3, 0});
  EXPECT_TRUE(Load(pal.b)->Empty());
  // Bit fields whose masks lie past the file.
  Asm masks;
  masks.file(0).info(1, 1, 16, 3).u32(0xF800);
  EXPECT_TRUE(Load(masks.b)->Empty());
  // The resource form refuses the same way.
  auto b = TBitmapX::Create();
  const Bytes g = good();
  EXPECT_FALSE(b->LoadDibFromMemory(g.data(), 10));
  EXPECT_FALSE(b->LoadDibFromMemory(nullptr, 0));
}

// ------------------------------------------------------------------------------------------
// The test kit's writer, and every truncation of its files

struct Picture {
  int32_t w, h;
  Bytes pixels;  // indexes or blue, green, red
  std::vector<BgrEntry> palette;
};

Picture RandomPicture(std::mt19937& rng, int32_t w, int32_t h, int bits) {
  Picture p{w, h, {}, {}};
  if (bits <= 8) {
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i)
      p.palette.push_back({static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    // Runs as well as noise, so the run-length coder uses both of its forms.
    for (int32_t i = 0; i < w * h; ++i)
      p.pixels.push_back(i % 11 < 5 ? static_cast<uint8_t>((i / 11) % n) : static_cast<uint8_t>(rng() % n));
  } else {
    for (int32_t i = 0; i < 3 * w * h; ++i) p.pixels.push_back(static_cast<uint8_t>(rng()));
  }
  return p;
}

// What the picture reads back as, blue, green, red, top row first.
Bytes Expected(const Picture& p, const BmpOptions& o) {
  Bytes out;
  for (int32_t i = 0; i < p.w * p.h; ++i) {
    BgrEntry e;
    if (o.bits <= 8) {
      e = p.palette[p.pixels[static_cast<size_t>(i)]];
    } else {
      e = {p.pixels[3 * static_cast<size_t>(i)], p.pixels[3 * static_cast<size_t>(i) + 1],
           p.pixels[3 * static_cast<size_t>(i) + 2]};
      if (o.bits == 16 || (o.bits == 32 && o.bitFields)) {
        const std::array<uint32_t, 3> m = o.bitFields ? o.masks : std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
        e = testkit::BitFieldRoundTrip(e, m);
      }
    }
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

struct Variant {
  const char* name;
  BmpOptions o;
};

std::vector<Variant> Variants() {
  auto opt = [](int bits, BmpHeader header = BmpHeader::Info) {
    BmpOptions o;
    o.bits = bits;
    o.header = header;
    return o;
  };
  std::vector<Variant> v;
  for (int bits : {1, 4, 8, 24}) v.push_back({"core", opt(bits, BmpHeader::Core)});
  for (BmpHeader h : {BmpHeader::Info, BmpHeader::V4, BmpHeader::V5})
    for (int bits : {1, 4, 8, 16, 24, 32}) v.push_back({"plain", opt(bits, h)});
  for (int bits : {4, 8}) {
    BmpOptions o = opt(bits);
    o.rle = true;
    v.push_back({"rle", o});
  }
  BmpOptions f565 = opt(16);
  f565.bitFields = true;
  v.push_back({"565", f565});
  BmpOptions f555 = f565;
  f555.masks = {0x7C00, 0x03E0, 0x001F};
  f555.header = BmpHeader::V5;
  v.push_back({"555 fields", f555});
  BmpOptions f32 = opt(32, BmpHeader::V4);
  f32.bitFields = true;
  f32.masks = {0xFF, 0xFF00, 0xFF0000};
  v.push_back({"32 fields", f32});
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    BmpOptions o = opt(bits);
    o.topDown = true;
    v.push_back({"top-down", o});
  }
  return v;
}

std::string Describe(const Variant& v) {
  return std::string(v.name) + " " + std::to_string(v.o.bits) + " bits header " +
         std::to_string(static_cast<int>(v.o.header));
}

TEST(BmpRoundTrip, EveryFormOfTheWriter) {
  std::mt19937 rng(61);
  for (const Variant& v : Variants()) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {13, 7}, {32, 4}}) {
      const Picture p = RandomPicture(rng, w, h, v.o.bits);
      for (bool fileHeader : {true, false}) {
        BmpOptions o = v.o;
        o.fileHeader = fileHeader;
        const Bytes file = testkit::WriteBmp(p.w, p.h, p.pixels, p.palette, o);
        auto b = TBitmapX::Create();
        ASSERT_TRUE(fileHeader ? b->LoadBmpFromMemory(file.data(), file.size())
                               : b->LoadDibFromMemory(file.data(), file.size()))
            << Describe(v);
        EXPECT_EQ(b->W(), w);
        EXPECT_EQ(b->H(), h);
        EXPECT_EQ(Pixels(*b), Expected(p, o)) << Describe(v) << " " << w << "x" << h;
      }
    }
  }
}

TEST(BmpRoundTrip, EveryTruncationIsReadQuietly) {
  std::mt19937 rng(62);
  for (const Variant& v : Variants()) {
    const Picture p = RandomPicture(rng, 9, 5, v.o.bits);
    const Bytes file = testkit::WriteBmp(p.w, p.h, p.pixels, p.palette, v.o);
    for (size_t n = 0; n < file.size(); ++n) {
      const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      auto b = TBitmapX::Create();
      b->LoadBmpFromMemory(cut.data(), cut.size());
      if (!b->Empty()) {
        EXPECT_EQ(b->W(), 9);
      }
    }
  }
}

// ------------------------------------------------------------------------------------------
// ImageMagick: its bitmaps and its decode

class ImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
  }
  static bool Run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }
  // ImageMagick's decode, turned into blue, green, red.
  Bytes Reference(const std::string& bmp) {
    const std::string out = bmp + ".rgb";
    if (!Run("convert " + testkit::ShellQuote(bmp) + " -depth 8 rgb:" + testkit::ShellQuote(out))) return {};
    Bytes rgb = testkit::ReadFileBytes(out);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    return rgb;
  }
  testkit::TempDir dir_{"bmp"};
};

// A picture of W x H from 8-bit noise with areas of one colour, as raw RGB for convert.
std::string NoiseRgb(std::mt19937& rng, int w, int h) {
  std::string raw;
  for (int i = 0; i < w * h; ++i) {
    const uint32_t v = (i / 7) % 3 == 0 ? 0x336699u : static_cast<uint32_t>(rng());
    raw += static_cast<char>(v), raw += static_cast<char>(v >> 8), raw += static_cast<char>(v >> 16);
  }
  return raw;
}

TEST_F(ImageMagick, ItsBitmapsReadAsItReadsThem) {
  std::mt19937 rng(63);
  const int w = 37, h = 23;  // odd, so every depth pads its rows
  const std::string src = dir_.file("src.rgb");
  const std::string raw = NoiseRgb(rng, w, h);
  testkit::WriteFileBytes(src, raw);
  const std::string in = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                         " -depth 8 rgb:" + testkit::ShellQuote(src) + " ";
  struct Case {
    const char* name;
    const char* args;
    int bits, header, compression;  // what the file must be, so the case tests what it says
  } cases[] = {
      {"24 info", "-type TrueColor BMP3:", 24, 40, 0},
      {"24 core", "-type TrueColor BMP2:", 24, 12, 0},
      {"24 v5", "-type TrueColor BMP:", 24, 124, 0},
      {"8 core", "-colors 200 -type Palette BMP2:", 8, 12, 0},
      {"8 info", "-colors 200 -type Palette -compress None BMP3:", 8, 40, 0},
      {"8 rle", "-colors 200 -type Palette -compress RLE BMP3:", 8, 40, 1},
      {"4 info", "-colors 12 -type Palette -compress None BMP3:", 4, 40, 0},
      {"4 v5", "-colors 12 -type Palette -compress None BMP:", 4, 124, 0},
      {"1 info", "-colors 2 -type Palette -compress None BMP3:", 1, 40, 0},
      {"16 565", "-define bmp:subtype=RGB565 BMP:", 16, 124, 3},
      {"16 555", "-define bmp:subtype=RGB555 BMP:", 16, 124, 3},
      {"32 info", "-alpha on -define bmp3:alpha=true BMP3:", 32, 40, 0},
      {"32 v5 fields", "-alpha on -type TrueColorAlpha BMP:", 32, 124, 3},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    const std::string bmp = dir_.file(name + ".bmp");
    ASSERT_TRUE(Run(in + c.args + testkit::ShellQuote(bmp))) << c.name;
    const Bytes file = testkit::ReadFileBytes(bmp);
    ASSERT_GT(file.size(), 54u);
    const uint32_t header = file[14] | file[15] << 8;
    ASSERT_EQ(header, static_cast<uint32_t>(c.header)) << c.name;
    ASSERT_EQ(file[header == 12 ? 24 : 28], c.bits) << c.name;
    if (header != 12) {
      ASSERT_EQ(file[30], c.compression) << c.name;
    }
    auto b = TBitmapX::CreateFromFile(bmp);
    ASSERT_EQ(b->W(), w) << c.name;
    ASSERT_EQ(b->H(), h) << c.name;
    EXPECT_EQ(Pixels(*b), Reference(bmp)) << c.name;
  }
}

// The forms ImageMagick does not write (RLE4, V4 headers, top-down rows, plain 16 bits...),
// written by the test kit and read by both.
TEST_F(ImageMagick, ItReadsTheWritersBitmapsAsWeDo) {
  std::mt19937 rng(64);
  int k = 0;
  for (const Variant& v : Variants()) {
    const Picture p = RandomPicture(rng, 29, 11, v.o.bits);
    const std::string bmp = dir_.file("w" + std::to_string(k++) + ".bmp");
    testkit::WriteFileBytes(bmp, testkit::WriteBmp(p.w, p.h, p.pixels, p.palette, v.o));
    auto b = TBitmapX::CreateFromFile(bmp);
    ASSERT_EQ(b->W(), 29) << Describe(v);
    EXPECT_EQ(Pixels(*b), Reference(bmp)) << Describe(v);
  }
}

}  // namespace
}  // namespace kiro
