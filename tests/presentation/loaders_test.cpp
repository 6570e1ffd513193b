// The loaders: loose files by extension, program resources by type, and the program's own
// digit and letter strips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/Resources.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes SmallZqc(bool alpha) {
  testkit::ZqcImage img{2, 1, {1, 2, 3, 4, 5, 6}, {}};
  if (alpha) img.alpha = {10, 20};
  return testkit::WriteZqc(img);
}

Bytes SmallBmp() { return testkit::WriteBmp(1, 1, {7, 8, 9}, {}); }

class Loaders : public ::testing::Test {
 protected:
  testkit::TempDir dir_{"load"};
};

TEST_F(Loaders, LooseFilesByExtension) {
  struct Case {
    const char* name;
    Bytes data;
    int32_t width;  // 0: empty
    bool alpha;
  } cases[] = {
      {"a.zqc", SmallZqc(false), 2, false},
      {"b.ZQA", SmallZqc(true), 2, true},
      {"c.Zqa", SmallZqc(false), 2, false},  // the magic decides what it holds
      {"d.bmp", SmallBmp(), 1, false},
      {"e.zqw", SmallBmp(), 1, false},        // any other extension is a bitmap
      {"noext", SmallBmp(), 1, false},
      {"f.zqc.bmp", SmallBmp(), 1, false},
      {"g.bmp", SmallZqc(false), 0, false},  // a picture of ours under another name: no bitmap
      {"h.zqc", SmallBmp(), 0, false},
      {"i.bmp", {}, 0, false},
  };
  for (const Case& c : cases) {
    auto b = TBitmapX::CreateFromFile(dir_.write(c.name, c.data));
    EXPECT_EQ(b->W(), c.width) << c.name;
    EXPECT_EQ(b->HasAlpha(), c.alpha) << c.name;
  }
  EXPECT_TRUE(TBitmapX::CreateFromFile(dir_.file("missing.zqc"))->Empty());
  EXPECT_TRUE(TBitmapX::CreateFromFile(dir_.path())->Empty());
  ASSERT_EQ(mkdir(dir_.file("dir.zqc").c_str(), 0700), 0);
  EXPECT_TRUE(TBitmapX::CreateFromFile(dir_.file("dir.zqc"))->Empty());

  // LoadZqcFromFile on a bitmap with a picture: a missing file changes nothing.
  auto b = TBitmapX::CreateSize(3, 3, 0x00FF00);
  b->LoadZqcFromFile(dir_.file("missing.zqc"));
  EXPECT_EQ(b->W(), 3);
  b->LoadZqcFromFile(dir_.file("b.ZQA"));
  EXPECT_EQ(b->W(), 2);
  EXPECT_TRUE(b->HasAlpha());
}

// A resource registered for the test, removed again at the end.
struct ScopedResource {
  std::string name, type;
  ScopedResource(std::string n, std::string t, Bytes b) : name(std::move(n)), type(std::move(t)) {
    RegisterResource(name, type, std::move(b));
  }
  ~ScopedResource() { UnregisterResource(name, type); }
};

TEST(Resources, TypeDecidesTheDecoder) {
  // A bitmap resource holds no file header: the info header comes first.
  testkit::BmpOptions dib;
  dib.fileHeader = false;
  ScopedResource zqa("PICA", "ZQC", SmallZqc(true));
  ScopedResource bitmap("PICB", RT_BITMAP, testkit::WriteBmp(1, 1, {1, 2, 3}, {}, dib));
  ScopedResource file("PICC", "ZQBMP", SmallBmp());
  ScopedResource other("PICC", "OTHER", SmallBmp());
  struct Case {
    const char* name;
    std::string type;
    int32_t width;
    bool alpha;
  } cases[] = {
      {"PICA", "ZQC", 2, true},
      {"PICA", "ZQA", 2, true},   // both read the resource of type ZQC
      {"pica", "ZQC", 2, true},   // names are found whatever their case
      {"PICA", "zqc", 0, false},  // not the ZQC type: read as a bitmap file, which it is not
      {"PICB", RT_BITMAP, 1, false},
      {"PICB", "ZQBMP", 0, false},
      {"PICC", "ZQBMP", 1, false},
      {"PICC", "zqbmp", 1, false},
      {"PICC", "OTHER", 1, false},  // any other type is a bitmap file
      {"PICC", RT_BITMAP, 0, false},
      {"NONE", "ZQBMP", 0, false},  // a resource the program lacks: an empty bitmap
      {"NONE", "ZQC", 0, false},
      {"NONE", RT_BITMAP, 0, false},
  };
  for (const Case& c : cases) {
    auto b = TBitmapX::CreateFromResource(c.name, c.type);
    EXPECT_EQ(b->W(), c.width) << c.name << " " << c.type;
    EXPECT_EQ(b->HasAlpha(), c.alpha) << c.name << " " << c.type;
  }
  EXPECT_EQ(TBitmapX::CreateFromResource("PICB", RT_BITMAP)->GetPixelColor(0, 0), 0x010203u);
  EXPECT_TRUE(HasResource("picc", "zqBMP"));
  auto s = OpenResourceStream("PICC", "ZQBMP");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Bytes(), SmallBmp());
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(OpenResourceStream("PICC", "NONE"), nullptr);
}

// ------------------------------------------------------------------------------------------
// The program's own strips

struct Strip {
  const char* name;
  int32_t cells, cellW, cellH;
};
// Cell widths follow from the strip width as the text and number routines divide it: NUM35 by
// the 14 glyphs the battle asks for, MANW78 by the 95 characters 32..126.
constexpr Strip kStrips[] = {{"NUM35", 14, 4, 5}, {"MANW78", 95, 7, 8}};

TEST(Strips, SizedForWhereTheGameDrawsThem) {
  for (const Strip& s : kStrips) {
    auto b = TBitmapX::CreateFromResource(s.name, "ZQBMP");
    ASSERT_FALSE(b->Empty()) << s.name;
    EXPECT_EQ(b->W(), s.cells * s.cellW) << s.name;
    EXPECT_EQ(b->W() / s.cells, s.cellW) << s.name;
    EXPECT_EQ(b->H(), s.cellH) << s.name;
    EXPECT_FALSE(b->HasAlpha());
    // Two palette colours only: the key around the glyphs and white glyphs.
    std::set<TColor> colours;
    for (int32_t y = 0; y < b->H(); ++y)
      for (int32_t x = 0; x < b->W(); ++x) colours.insert(b->GetPixelColor(x, y));
    EXPECT_EQ(colours, (std::set<TColor>{ColorKey, 0xFFFFFF})) << s.name;
    // Every cell but the blanks has ink, and the last column of each cell is key, so glyphs
    // drawn side by side never touch.
    for (int32_t k = 0; k < s.cells; ++k) {
      int ink = 0;
      for (int32_t y = 0; y < b->H(); ++y) {
        EXPECT_EQ(b->GetPixelColor(k * s.cellW + s.cellW - 1, y), ColorKey) << s.name << " cell " << k;
        for (int32_t x = 0; x < s.cellW; ++x) ink += b->GetPixelColor(k * s.cellW + x, y) != ColorKey;
      }
      const bool blank = std::string(s.name) == "NUM35" ? k == 12 : k == 0;
      EXPECT_EQ(ink == 0, blank) << s.name << " cell " << k;
    }
  }
  // Three digits from x 1 of the battle's 13 x 13 label end inside it, and the HP line at y 6
  // clears the MP line at y 0.
  auto num = TBitmapX::CreateFromResource("NUM35", "ZQBMP");
  EXPECT_LE(1 + 3 * (num->W() / 14), 13);
  EXPECT_LE(num->H(), 6);
}

TEST(Strips, DigitsReadAsDrawn) {
  auto b = TBitmapX::CreateFromResource("NUM35", "ZQBMP");
  const char* eight[] = {"###", "#.#", "###", "#.#", "###"};
  const char* minus[] = {"...", "...", "###", "...", "..."};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(b->GetPixelColor(8 * 4 + x, y) == 0xFFFFFF, eight[y][x] == '#') << x << "," << y;
      EXPECT_EQ(b->GetPixelColor(11 * 4 + x, y) == 0xFFFFFF, minus[y][x] == '#') << x << "," << y;
    }
}

// The built-in bytes are the files in resources/strips, and those are what the generator
// writes (when Python is at hand to run it).
TEST_F(Loaders, StripsAreTheGeneratorsOutput) {
  for (const Strip& s : kStrips) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(FindResourceData(s.name, "ZQBMP", data, size));
    const Bytes file = testkit::ReadFileBytes(std::string(KIRO_TEST_SRC_DIR) + "/resources/strips/" + s.name + ".bmp");
    EXPECT_EQ(Bytes(data, data + size), file) << s.name;
  }
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
  const std::string make = "python3 " + testkit::ShellQuote(KIRO_TEST_SRC_DIR "/resources/strips/make_strips.py") +
                           " " + testkit::ShellQuote(dir_.path());
  ASSERT_EQ(std::system(make.c_str()), 0);
  for (const Strip& s : kStrips)
    EXPECT_EQ(testkit::ReadFileBytes(dir_.file(std::string(s.name) + ".bmp")),
              testkit::ReadFileBytes(std::string(KIRO_TEST_SRC_DIR) + "/resources/strips/" + s.name + ".bmp"))
        << s.name << ": run resources/strips/make_strips.py";
}

// The strips are 4-bit bitmaps: ImageMagick reads them as we do.
TEST_F(Loaders, StripsReadAsImageMagickReadsThem) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
  for (const Strip& s : kStrips) {
    const std::string bmp = std::string(KIRO_TEST_SRC_DIR) + "/resources/strips/" + s.name + ".bmp";
    const Bytes file = testkit::ReadFileBytes(bmp);
    ASSERT_EQ(file[28], 4) << s.name;
    const std::string out = dir_.file(std::string(s.name) + ".rgb");
    const std::string convert = "convert " + testkit::ShellQuote(bmp) + " -depth 8 rgb:" + testkit::ShellQuote(out);
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const Bytes rgb = testkit::ReadFileBytes(out);
    auto b = TBitmapX::CreateFromResource(s.name, "ZQBMP");
    ASSERT_EQ(rgb.size(), static_cast<size_t>(3 * b->W() * b->H()));
    for (int32_t y = 0; y < b->H(); ++y)
      for (int32_t x = 0; x < b->W(); ++x) {
        const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * b->W() + x)];
        ASSERT_EQ(b->GetPixelColor(x, y), static_cast<TColor>(p[0] | p[1] << 8 | p[2] << 16)) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace kiro
