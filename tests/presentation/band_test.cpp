// The graphics utility unit: the message band's compositing, text and numbers from glyph strips,
// the saved screen copy and the colour averages.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

struct Counter : Control {
  void Repaint() override { ++count; }
  int count = 0;
};

TEST(AverageColor, AveragesEachLaneAndClearsTheTopByte) {
  EXPECT_EQ(AverageColor2(0xFF00FF, 0x00FF00), 0x7F7F7Fu);
  EXPECT_EQ(AverageColor2(0x030201, 0x010203), 0x020202u);
  EXPECT_EQ(AverageColor2(0xFF000000u | 0x10, 0xFF000000u | 0x20), 0x18u);
  EXPECT_EQ(AverageColor4(0xFFFFFF, 0, 0, 0), 0x3F3F3Fu);
  EXPECT_EQ(AverageColor4(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF), 0xFFFFFFu);
  EXPECT_EQ(AverageColor4(0xFF000004u, 0x08, 0x0C, 0x10), 0x0Au);
}

// ---------------------------------------------------------------------------------------------
// Band compositing

std::unique_ptr<TBitmapX> Filled(int32_t w, int32_t h, uint32_t seed) {
  auto b = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < 3 * w; ++i) b->GetRow(y)[i] = static_cast<uint8_t>(rng());
  return b;
}

// A key layer with every code in runs and alone, and colours one byte away from them.
std::unique_ptr<TBitmapX> KeyLayer(int32_t w, int32_t h, uint32_t seed) {
  static const uint8_t kCodes[][3] = {{0, 255, 0},   {255, 0, 255}, {255, 255, 0}, {0, 255, 255},
                                      {0, 255, 1},   {255, 1, 255}, {254, 255, 0}, {0, 254, 255},
                                      {10, 20, 30}, {255, 255, 255}};
  auto b = Filled(w, h, seed);
  std::mt19937 rng(seed);
  int run = 0, code = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (run-- <= 0) run = static_cast<int>(rng() % 30), code = static_cast<int>(rng() % 10);
      if (code < 9 || rng() % 3 == 0) std::memcpy(b->GetRow(y) + 3 * x, kCodes[rng() % 2 ? code : rng() % 10], 3);
    }
  }
  return b;
}

// The colour-code table, pixel by pixel.
void ReferencePixel(const uint8_t* k, const uint8_t* a, const uint8_t* g, uint8_t* out) {
  const auto is = [&](uint8_t b, uint8_t gr, uint8_t r) { return k[0] == b && k[1] == gr && k[2] == r; };
  for (int c = 0; c < 3; ++c) {
    if (is(0, 255, 0)) {
      out[c] = g[c];
    } else if (is(255, 0, 255) || is(0, 255, 255)) {
      out[c] = static_cast<uint8_t>(std::min(255, (g[c] >> 2) + a[c]));
    } else if (is(255, 255, 0)) {
      out[c] = static_cast<uint8_t>(std::min(255, g[c] + a[c]));
    } else {
      out[c] = k[c];
    }
  }
}

// The screen as it should be after composing rows top .. top + bands * rows - 1.
std::vector<uint8_t> Expected(const TBitmapX& screen, const TBitmapX& back, int32_t top, int32_t rows, int32_t bands,
                              const TBitmapX& add, int32_t addTop, const TBitmapX& key, int32_t keyTop) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < screen.H(); ++y) {
    const uint8_t* row = screen.GetRow(y);
    std::vector<uint8_t> line(row, row + screen.Stride());
    if (y >= top && y < top + bands * rows) {
      for (int32_t x = 0; x < screen.W(); ++x)
        ReferencePixel(key.GetRow(keyTop + y - top) + 3 * x, add.GetRow(addTop + y - top) + 3 * x,
                       back.GetRow(y) + 3 * x, line.data() + 3 * x);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

std::vector<uint8_t> Bytes(const TBitmapX& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.H(); ++y) out.insert(out.end(), b.GetRow(y), b.GetRow(y) + b.Stride());
  return out;
}

// Counts the band copies that reach a target.
struct CountingTarget : CanvasTarget {
  explicit CountingTarget(TBitmapX& b) : bitmap(b) {}
  PixelView pixels() override { return bitmap.View(); }
  void drawn() override { ++copies; }
  TBitmapX& bitmap;
  int copies = 0;
};

TEST(CompositeKeyedBands, FollowsTheColourCodesAndWritesOnlyWholeBands) {
  // 37 pixels a row: the rows are padded, and no vector loop ends evenly.
  const auto back = Filled(37, 30, 1);
  const auto add = Filled(37, 20, 2);
  const auto key = KeyLayer(37, 24, 3);
  const auto work = TBitmapX::CreateSize(37, 4, 0);
  const auto screen = Filled(37, 30, 4);
  const auto backBefore = Bytes(*back);
  const auto want = Expected(*screen, *back, 7, 4, 4, *add, 2, *key, 3);

  CountingTarget target(*screen);
  Canvas dc(target);
  CompositeKeyedBands(dc, *work, *back, 7, 25, *add, 2, *key, 3);  // 18 rows: 4 bands, 2 rows left
  EXPECT_EQ(target.copies, 4);
  EXPECT_TRUE(Bytes(*screen) == want);
  EXPECT_TRUE(Bytes(*back) == backBefore);

  // Into the back buffer itself, through its own canvas: the same rows, the same pixels.
  CompositeKeyedBands(back->GetCanvas(), *work, *back, 7, 25, *add, 2, *key, 3);
  const auto inPlace = Bytes(*back);
  for (int32_t y = 0; y < 30; ++y) {
    const size_t at = static_cast<size_t>(y) * back->Stride();
    const auto& from = y >= 7 && y < 23 ? want : backBefore;
    EXPECT_TRUE(std::equal(inPlace.begin() + at, inPlace.begin() + at + back->Stride(), from.begin() + at))
        << "row " << y;
  }
}

// The codes of the key layer's rows are kept between calls: a changed pixel, a whole other key
// layer of another width, and a key layer read from other rows are all followed at once.
TEST(CompositeKeyedBands, FollowsAKeyLayerThatChanges) {
  const auto back = Filled(37, 30, 11);
  const auto add = Filled(37, 30, 12);
  auto key = KeyLayer(37, 30, 13);
  const auto work = TBitmapX::CreateSize(37, 4, 0);
  const auto compose = [&](const TBitmapX& k, int32_t keyTop, int32_t width) {
    const auto screen = Filled(width, 30, 14);
    const auto want = Expected(*screen, *back, 0, 4, 2, *add, 0, k, keyTop);
    CompositeKeyedBands(screen->GetCanvas(), *work, *back, 0, 8, *add, 0, k, keyTop);
    return Bytes(*screen) == want;
  };
  EXPECT_TRUE(compose(*key, 0, 37));
  const uint8_t codes[][3] = {{0, 255, 0}, {255, 255, 0}, {255, 0, 255}, {1, 2, 3}};
  for (const uint8_t* code : codes) {
    std::memcpy(key->GetRow(5) + 3 * 20, code, 3);  // one pixel of the second band
    std::memcpy(key->GetRow(0), code, 3);           // the first pixel of all
    EXPECT_TRUE(compose(*key, 0, 37));
  }
  EXPECT_TRUE(compose(*key, 9, 37));
  const auto narrow = KeyLayer(21, 30, 15);
  EXPECT_TRUE(compose(*narrow, 0, 21));
  EXPECT_TRUE(compose(*key, 0, 37));
}

TEST(CompositeKeyedBands, SaturatesAsTheTableSays) {
  struct Case {
    uint8_t key[3];
    uint8_t back, add, want;
  };
  const Case cases[] = {
      {{255, 0, 255}, 200, 250, 255}, {{255, 0, 255}, 200, 0, 50},    {{255, 0, 255}, 3, 254, 254},
      {{0, 255, 255}, 200, 250, 255}, {{0, 255, 255}, 200, 0, 50},    {{255, 255, 0}, 200, 100, 255},
      {{255, 255, 0}, 100, 100, 200}, {{255, 255, 0}, 0, 255, 255},   {{0, 255, 0}, 200, 250, 200},
      {{0, 255, 1}, 200, 250, 0},     {{77, 77, 77}, 200, 250, 77},
  };
  for (const Case& c : cases) {
    const auto back = TBitmapX::CreateSize(1, 1, 0xFFFFFF);
    const auto add = TBitmapX::CreateSize(1, 1, 0xFFFFFF);
    const auto key = TBitmapX::CreateSize(1, 1, 0xFFFFFF);
    const auto work = TBitmapX::CreateSize(1, 1, 0xFFFFFF);
    std::memset(back->GetRow(0), c.back, 3);
    std::memset(add->GetRow(0), c.add, 3);
    std::memcpy(key->GetRow(0), c.key, 3);
    CompositeKeyedBands(back->GetCanvas(), *work, *back, 0, 1, *add, 0, *key, 0);
    const uint8_t* p = back->GetRow(0);
    if (c.key[0] == 0 && c.key[1] == 255 && c.key[2] == 1) {
      EXPECT_EQ(p[2], 1) << "a colour next to green is opaque";
    } else {
      EXPECT_EQ(p[1], c.want) << int{c.key[0]} << "," << int{c.key[1]} << "," << int{c.key[2]} << " back "
                              << int{c.back} << " add " << int{c.add};
    }
  }
}

TEST(CompositeKeyedBands, CountsWholeBandsOfTheWorkStrip) {
  const auto back = Filled(8, 490, 5);
  const auto add = Filled(8, 200, 6);
  const auto key = KeyLayer(8, 200, 7);
  const auto work = TBitmapX::CreateSize(8, 4, 0);
  for (const int32_t bottom : {480, 482, 483}) {
    const auto screen = Filled(8, 490, 8);
    CountingTarget target(*screen);
    Canvas dc(target);
    const auto want = Expected(*screen, *back, 344, 4, 34, *add, 0, *key, 0);
    CompositeKeyedBands(dc, *work, *back, 344, bottom, *add, 0, *key, 0);
    EXPECT_EQ(target.copies, 34) << bottom;
    EXPECT_TRUE(Bytes(*screen) == want) << bottom;
  }
}

// Fault mended: a work strip without rows divided by zero; it composes nothing. Bands that
// would reach outside a bitmap, or nothing to compose, write nothing either.
TEST(CompositeKeyedBands, RefusesWhatCannotBeComposed) {
  const auto back = Filled(8, 20, 9);
  const auto add = Filled(8, 8, 10);
  const auto key = KeyLayer(8, 8, 11);
  const auto screen = Filled(8, 20, 12);
  const auto before = Bytes(*screen);
  CountingTarget target(*screen);
  Canvas dc(target);
  TBitmapX noRows;
  CompositeKeyedBands(dc, noRows, *back, 0, 8, *add, 0, *key, 0);
  const auto narrow = TBitmapX::CreateSize(8, 4, 0);
  CompositeKeyedBands(dc, *narrow, *back, 8, 4, *add, 0, *key, 0);          // bottom above top
  CompositeKeyedBands(dc, *narrow, *back, 20, 28, *add, 0, *key, 0);        // below the back buffer
  CompositeKeyedBands(dc, *narrow, *back, -4, 0, *add, 0, *key, 0);         // above it
  CompositeKeyedBands(dc, *narrow, *back, 0, 8, *add, 6, *key, 0);          // past the add layer
  CompositeKeyedBands(dc, *narrow, *back, 0, 4, *add, 0, *key, -1);         // before the key layer
  CompositeKeyedBands(dc, *narrow, *back, INT32_MIN, INT32_MAX, *add, 0, *key, 0);
  CompositeKeyedBands(dc, *narrow, *back, 0, 8, TBitmapX(), 0, *key, 0);    // nothing to add
  EXPECT_EQ(target.copies, 0);
  EXPECT_TRUE(Bytes(*screen) == before);

  // A band partly above the back buffer is left, the next one composed.
  const auto want = Expected(*screen, *back, 2, 4, 1, *add, 4, *key, 4);
  CompositeKeyedBands(dc, *narrow, *back, -2, 6, *add, 0, *key, 0);
  EXPECT_EQ(target.copies, 1);
  EXPECT_TRUE(Bytes(*screen) == want);
}

TEST(CompositeKeyedBands, ComposesOntoTheWindow) {
  testkit::HeadlessApp app;
  const auto back = Filled(640, 480, 13);
  const auto add = Filled(640, 136, 14);
  const auto key = KeyLayer(640, 136, 15);
  const auto work = TBitmapX::CreateSize(640, 4, 0);
  PixelView surface = app.app().surface();
  for (int32_t y = 0; y < 480; ++y) std::memset(surface.row(y), 0x5A, 640 * 3);
  const uint64_t presents = app.backend().presents();
  CompositeKeyedBands(app.app().canvas(), *work, *back, 344, 480, *add, 0, *key, 0);
  for (int32_t y : {0, 343}) EXPECT_EQ(surface.row(y)[100], 0x5A);
  for (int32_t y : {344, 400, 479}) {
    for (int32_t x = 0; x < 640; x += 7) {
      uint8_t want[3];
      ReferencePixel(key->GetRow(y - 344) + 3 * x, add->GetRow(y - 344) + 3 * x, back->GetRow(y) + 3 * x, want);
      ASSERT_EQ(std::memcmp(surface.row(y) + 3 * x, want, 3), 0) << x << "," << y;
    }
  }
  app.app().processMessages();
  EXPECT_GT(app.backend().presents(), presents);
}

// ---------------------------------------------------------------------------------------------
// Glyph strips

// A strip of `cells` cells, 3 rows high: cell k is (k + 1) in every byte, but for a key pixel
// in its top-left corner.
std::unique_ptr<TBitmapX> Strip(int32_t width, int32_t cells, bool alpha = false) {
  testkit::ZqcImage img{width, 3, std::vector<uint8_t>(3 * static_cast<size_t>(width) * 3), {}};
  const int32_t cellW = width / cells;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = img.bgr.data() + 3 * (static_cast<size_t>(y) * width + x);
      const int32_t k = cellW > 0 ? x / cellW : 0;
      if (cellW > 0 && x % cellW == 0 && y == 0) {
        p[0] = 255, p[1] = 0, p[2] = 255;
      } else {
        std::memset(p, k + 1, 3);
      }
    }
  if (alpha) {
    img.alpha.resize(static_cast<size_t>(width) * 3);
    for (size_t i = 0; i < img.alpha.size(); ++i) {
      const uint8_t* p = img.bgr.data() + 3 * i;
      img.alpha[i] = p[0] == 255 && p[1] == 0 && p[2] == 255 ? 0 : 255;
    }
  }
  const std::vector<uint8_t> bytes = testkit::WriteZqc(img);
  auto b = TBitmapX::Create();
  b->LoadZqcFromMemory(bytes.data(), bytes.size());
  return b;
}

// The cell drawn with its top-left corner at (x, y) of a destination that was all 200: its
// number, from the pixel right of the corner; -1 when nothing is there.
int CellAt(const TBitmapX& dest, int32_t x, int32_t y) {
  const uint8_t v = dest.GetRow(y)[3 * (x + 1)];
  EXPECT_EQ(dest.GetRow(y)[3 * x], 200) << "the key corner of the cell at " << x;
  return v == 200 ? -1 : v - 1;
}

class GlyphStrips : public ::testing::Test {
 protected:
  std::unique_ptr<TBitmapX> Dest() { return TBitmapX::CreateSize(80, 30, 0xC8C8C8); }
  testkit::HeadlessApp app_;
  Counter form_;
};

TEST_F(GlyphStrips, TextCellsAdvanceByCellAndSpacing) {
  const auto font = Strip(665, 95);  // cells of 7
  auto dest = Dest();
  DrawFontText(*dest, *font, 3, 2, "A b", 0, 1, 0, &form_);
  EXPECT_EQ(CellAt(*dest, 3, 2), 'A' - 32);
  EXPECT_EQ(CellAt(*dest, 11, 2), 0);  // the space draws its own cell
  EXPECT_EQ(CellAt(*dest, 19, 2), 'b' - 32);
  EXPECT_EQ(form_.count, 3);

  // Bytes outside 32..126 keep their place and repaint; a vertical step moves each character.
  dest = Dest();
  DrawFontText(*dest, *font, 0, 0, std::string("~\x81\x7F!"), 0, 2, 5, &form_);
  EXPECT_EQ(CellAt(*dest, 0, 0), '~' - 32);
  EXPECT_EQ(CellAt(*dest, 9, 5), -1);
  EXPECT_EQ(CellAt(*dest, 18, 10), -1);
  EXPECT_EQ(CellAt(*dest, 27, 15), '!' - 32);
  EXPECT_EQ(form_.count, 7);
}

TEST_F(GlyphStrips, TextNeedsCellsOfThreePixels) {
  auto dest = Dest();
  const auto before = dest->GetPixelColor(1, 1);
  DrawFontText(*dest, *Strip(190, 95), 0, 0, "AB", 0, 0, 0, &form_);
  EXPECT_EQ(dest->GetPixelColor(1, 1), before);
  EXPECT_EQ(form_.count, 0);
  DrawFontText(*dest, *Strip(285, 95), 0, 0, "A", 0, 0, 0, &form_);  // cells of 3
  EXPECT_EQ(CellAt(*dest, 0, 0), 'A' - 32);
}

// The draw rules of the strips: cell 33 ("A", all 34 but for its key corner) over 200. Mode 0
// is keyed, and 8..255 draw nothing.
TEST_F(GlyphStrips, DrawModes) {
  struct ModeCase {
    uint8_t mode;
    int plain, withAlpha;
  };
  const ModeCase cases[] = {{0, 34, 34},   {1, 234, 234}, {2, 26, 26},   {3, 221, 221},  {4, 234, 234},
                            {5, 117, 117}, {6, 34, 34},   {7, 34, 221},  {8, 200, 200},  {255, 200, 200}};
  for (const ModeCase& c : cases) {
    for (const bool alpha : {false, true}) {
      auto dest = Dest();
      DrawFontText(*dest, *Strip(665, 95, alpha), 0, 0, "A", c.mode, 0, 0, &form_);
      EXPECT_EQ(dest->GetRow(1)[0], alpha ? c.withAlpha : c.plain) << "mode " << int{c.mode} << " alpha " << alpha;
      EXPECT_EQ(dest->GetRow(0)[0], 200) << "the key pixel, mode " << int{c.mode};
    }
  }
  EXPECT_EQ(form_.count, 20);  // every draw repaints, also those that draw nothing
}

struct NumberCase {
  const char* what;
  int32_t digits, value;
  bool zeroPad, percent, dashes;
  bool drawn;
  std::vector<int> cells;
};

TEST_F(GlyphStrips, NumbersByDigitsPaddingSignAndPercent) {
  const auto font = Strip(20 * 4, 20);  // 20 cells of 4: digits, ".", "-", blank, "%", A..F
  const NumberCase cases[] = {
      {"7 in 3", 3, 7, false, false, false, true, {12, 12, 7}},
      {"zero padded", 3, 7, true, false, false, true, {0, 0, 7}},
      {"per cent", 3, 7, false, true, false, true, {12, 12, 7, 13}},
      {"too large", 3, 1000, false, false, false, false, {}},
      {"largest", 3, 999, false, false, false, true, {9, 9, 9}},
      {"dashes", 3, 123456, false, false, true, true, {11, 11, 11}},
      {"negative", 2, -99, false, false, false, true, {11, 9, 9}},
      {"negative padded", 2, -99, true, false, false, true, {9, 9}},
      {"too negative", 2, -100, false, false, false, false, {}},
      {"zero digits", 0, 1, false, false, false, false, {}},
      {"eleven digits", 11, 1, false, false, false, false, {}},
      {"dashes need digits", 0, 1, false, false, true, false, {}},
      {"ten digits", 10, INT32_MAX, false, false, false, true, {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
      {"ten padded", 10, -2147483647, true, false, false, true, {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
      // Fault mended: the magnitude of the smallest value overflowed 32 bits and passed the
      // limit test.
      {"smallest value", 10, INT32_MIN, false, false, false, false, {}},
      {"smallest value padded", 10, INT32_MIN, true, true, false, false, {}},
      {"smallest value dashed", 2, INT32_MIN, false, true, true, true, {11, 11, 13}},
  };
  for (const NumberCase& c : cases) {
    auto dest = Dest();
    const int before = form_.count;
    EXPECT_EQ(DrawFontNumber(*dest, *font, 1, 2, c.digits, c.value, c.zeroPad, c.percent, 0, c.dashes, 1, 0, 20,
                             &form_),
              c.drawn)
        << c.what;
    EXPECT_EQ(form_.count - before, static_cast<int>(c.cells.size())) << c.what;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(CellAt(*dest, 1 + 5 * static_cast<int32_t>(i), 2), c.cells[i]) << c.what << " cell " << i;
    }
    EXPECT_EQ(CellAt(*dest, 1 + 5 * static_cast<int32_t>(c.cells.size()), 2), -1) << c.what << " past the end";
  }
}

TEST_F(GlyphStrips, NumbersStepAndRefuseNarrowCells) {
  const auto font = Strip(14 * 4, 14);
  auto dest = Dest();
  EXPECT_TRUE(DrawFontNumber(*dest, *font, 10, 1, 2, 42, false, false, 0, false, 3, 4, 14));
  EXPECT_EQ(CellAt(*dest, 10, 1), 4);
  EXPECT_EQ(CellAt(*dest, 17, 5), 2);
  EXPECT_FALSE(DrawFontNumber(*dest, *font, 0, 0, 2, 42, false, false, 0, false, 0, 0, 20));  // cells of 2
  EXPECT_FALSE(DrawFontNumber(*dest, *font, 0, 0, 2, 42, false, false, 0, false, 0, 0, 0));
  EXPECT_FALSE(DrawFontNumber(*dest, *font, 0, 0, 2, 42, false, false, 0, false, 0, 0, -3));
  // Mode 8 draws nothing, but the number counts as drawn.
  dest = Dest();
  EXPECT_TRUE(DrawFontNumber(*dest, *font, 0, 0, 2, 42, false, false, 8, false, 0, 0, 14, &form_));
  EXPECT_EQ(CellAt(*dest, 0, 0), -1);
  EXPECT_EQ(form_.count, 2);
  // Positions far past the bitmap draw nothing and do not overflow.
  EXPECT_TRUE(DrawFontNumber(*dest, *font, INT32_MAX - 2, INT32_MAX, 3, 7, true, true, 0, false, INT32_MAX,
                             INT32_MAX, 14));
}

// The program's own strips: 14 cells of 4 x 5 and 95 cells of 7 x 8.
TEST_F(GlyphStrips, TheBuiltInStrips) {
  const auto num = TBitmapX::CreateFromResource("NUM35", "ZQBMP");
  ASSERT_EQ(num->W(), 56);
  ASSERT_EQ(num->H(), 5);
  const auto text = TBitmapX::CreateFromResource("MANW78", "ZQBMP");
  ASSERT_EQ(text->W(), 665);
  ASSERT_EQ(text->H(), 8);

  // "7" drawn keyed is cell 7 of the strip over the background.
  auto dest = TBitmapX::CreateSize(20, 10, 0x102030);
  ASSERT_TRUE(DrawFontNumber(*dest, *num, 2, 3, 1, 7, false, false, 0, false, 0, 0, 14));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const TColor glyph = num->GetPixelColor(28 + x, y);
      EXPECT_EQ(dest->GetPixelColor(2 + x, 3 + y), glyph == ColorKey ? 0x102030u : glyph) << x << "," << y;
    }
  dest = TBitmapX::CreateSize(20, 10, 0x102030);
  DrawFontText(*dest, *text, 1, 1, "g", 0, 0, 0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const TColor glyph = text->GetPixelColor(('g' - 32) * 7 + x, y);
      EXPECT_EQ(dest->GetPixelColor(1 + x, 1 + y), glyph == ColorKey ? 0x102030u : glyph) << x << "," << y;
    }
}

// ---------------------------------------------------------------------------------------------
// The saved screen copy

TEST(ScreenCopy, OneCopyAtATime) {
  testkit::HeadlessApp app;
  Counter form;
  auto screen = TBitmapX::CreateSize(6, 4, 0x112233);
  EXPECT_FALSE(RestoreScreenCopy(*screen, &form));
  EXPECT_EQ(form.count, 0);

  EXPECT_TRUE(SaveScreenCopy(*screen));
  screen->FillRect(TRect{0, 0, 6, 4}, 0x445566);
  EXPECT_FALSE(SaveScreenCopy(*screen));  // the first copy stays
  screen->FillRect(TRect{0, 0, 3, 2}, 0x778899);

  EXPECT_TRUE(RestoreScreenCopy(*screen, &form));
  EXPECT_EQ(form.count, 1);
  EXPECT_EQ(SavedScreenCopy, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(screen->GetPixelColor(x, y), 0x112233u) << x << "," << y;
  EXPECT_FALSE(RestoreScreenCopy(*screen, &form));
  EXPECT_EQ(form.count, 1);
}

}  // namespace
}  // namespace kiro
