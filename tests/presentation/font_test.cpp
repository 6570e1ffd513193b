// The font: glyph offsets, loading, the rasterisers and the glyph drawers.
#include <map>
#include <set>
#include <utility>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "platform/Text.h"
#include "tests/presentation/font_fixture.h"
#include "testkit/BmpWriter.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"

namespace kiro {
namespace {

using fonttest::Bytes;
using fonttest::LoadFont;
using fonttest::Rgb;
using fonttest::Surface;
using testkit::GlyphRows;
using Pixels = std::set<std::pair<int32_t, int32_t>>;

// The pixels of the bitmap that have the colour.
Pixels Having(const TBitmapX& b, TColor c) {
  Pixels out;
  for (int32_t y = 0; y < b.H(); ++y)
    for (int32_t x = 0; x < b.W(); ++x)
      if (b.GetPixelColor(x, y) == c) out.emplace(x, y);
  return out;
}

// A font whose glyphs are blank except the ones `ink` gives for one code of each kind.
Bytes FontWith(uint32_t narrowCode, const Pixels& narrowInk, uint32_t wideCode, const Pixels& wideInk) {
  return testkit::WriteFont([&](uint32_t code, bool wide, GlyphRows& rows) {
    if (code != (wide ? wideCode : narrowCode)) return;
    for (auto [x, y] : wide ? wideInk : narrowInk) rows[static_cast<size_t>(y)] |= 1u << x;
  });
}

// Every pixel of every glyph is ink, the spaces' too.
Bytes SolidFont() {
  return testkit::WriteFont([](uint32_t, bool wide, GlyphRows& rows) { rows.fill(wide ? 0xFFFFFFu : 0xFFFFu); });
}

class Font : public ::testing::Test {
 protected:
  testkit::HeadlessApp app_;
};

TEST(FontOffsets, Table) {
  struct Case {
    int32_t code;
    int32_t index;  // glyph index; 0 is also where codes without a glyph go
  } wide[] = {
      {0x8140, 0},    {0x8141, 1},    {0x817E, 62},
      {0x817F, 63},   // trail byte 0x7F is not tested: it addresses the glyph after 0x817E
      {0x8180, 63},   {0x81FC, 187},  {0x8240, 188},  {0x82A0, 283},  {0x8480, 627},  {0x8491, 644},
      {0x8492, 645},  // past the 18 glyphs of 0x8480: the glyphs that follow, those of 0x889F on
      {0x889F, 645},  {0x88FC, 738},  {0x8940, 739},  {0x9F80, 4938}, {0x9FFC, 5062}, {0xE040, 5063},
      {0xEA40, 6943}, {0xEA80, 7006}, {0xEAA4, 7042},
      // No glyph: the ideographic space.
      {0xEAA5, 0},    {0xEAFC, 0},    {0xEB40, 0},    {0xFC4B, 0},    {0xFFFF, 0},    {0x10000, 0},
      {0x813F, 0},    {0x8100, 0},    {0x41, 0},      {0, 0},         {-1, 0},        {INT32_MIN, 0},
  };
  for (const Case& c : wide)
    EXPECT_EQ(TFONT24::WideGlyphOffset(c.code), 7696 + 72 * c.index) << std::hex << c.code;
  EXPECT_EQ(TFONT24::WideGlyphOffset(0xEAA4), 514720);

  struct NarrowCase {
    int32_t code;
    int32_t slot;
  } narrow[] = {
      {0x20, 0}, {0x21, 1}, {0x41, 33}, {0x7E, 94}, {0x7F, 0}, {0x80, 0},  {0x9F, 0},  {0xA0, 96},
      {0xA1, 97}, {0xDF, 159}, {0xE0, 0}, {0xFD, 0}, {0xFF, 0}, {0x1F, 0}, {0, 0}, {-1, 0}, {0x141, 0},
  };
  for (const NarrowCase& c : narrow)
    EXPECT_EQ(TFONT24::NarrowGlyphOffset(c.code), 16 + 48 * c.slot) << std::hex << c.code;
}

// The test kit works out the glyph order on its own: both must agree on every glyph.
TEST(FontOffsets, AgreeWithTheTestKitsOrder) {
  for (int32_t i = 0; i < testkit::kFontWideGlyphs; ++i)
    ASSERT_EQ(TFONT24::WideGlyphOffset(static_cast<int32_t>(testkit::WideGlyphCode(i))), 7696 + 72 * i) << i;
  for (int32_t s = 0; s < testkit::kFontNarrowSlots; ++s)
    if (s != 95) {
      EXPECT_EQ(TFONT24::NarrowGlyphOffset(static_cast<int32_t>(testkit::NarrowSlotCode(s))), 16 + 48 * s);
    }
  EXPECT_EQ(static_cast<size_t>(TFONT24::kFileSize), testkit::kFontFileSize);
  EXPECT_EQ(TFONT24::kFileSize, 514792);
}

// iconv's CP932 table says which codes are characters: every JIS X 0208 character gets a glyph
// of its own, except the box-drawing characters of lead byte 0x84, for which the file has no
// room (they address glyphs of lead byte 0x88).
TEST(FontOffsets, EveryJisCharacterThatIconvDecodesHasItsOwnGlyph) {
  std::map<int32_t, int32_t> owner;  // offset -> code
  int decoded = 0, shared = 0;
  auto leads = {std::pair{0x81, 0x84}, std::pair{0x88, 0x9F}, std::pair{0xE0, 0xEA}};
  for (auto [first, last] : leads) {
    for (int lead = first; lead <= last; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const std::string s{static_cast<char>(lead), static_cast<char>(trail)};
        std::string utf8;
        if (!Cp932ToUtf8(s, utf8)) continue;
        ++decoded;
        const int32_t code = lead << 8 | trail;
        const int32_t offset = TFONT24::WideGlyphOffset(code);
        if (code > 0x8491 && code < 0x8500) {
          ++shared;
          EXPECT_GE(offset, TFONT24::WideGlyphOffset(0x889F)) << std::hex << code;
          EXPECT_LT(offset, TFONT24::WideGlyphOffset(0x8940)) << std::hex << code;
          continue;
        }
        if (code != 0x8140) {
          EXPECT_NE(offset, TFONT24::kWideGlyphBase) << std::hex << code;
        }
        auto [it, fresh] = owner.emplace(offset, code);
        EXPECT_TRUE(fresh) << std::hex << code << " has the glyph of " << it->second;
      }
    }
  }
  EXPECT_EQ(shared, 32);  // 0x849F..0x84BE
  EXPECT_EQ(decoded, 6879);
}

TEST_F(Font, LoadsFromTheArchiveOrAsALooseFile) {
  testkit::TempDir dir("font");
  const Bytes index = testkit::IndexFont(), dot = testkit::DotFont();
  std::vector<uint8_t> icons(48 * 24 * 3, 0x40), cursor(192 * 24 * 3, 0x80);
  testkit::NafWriter w;
  w.add("FONT", "DAT", index);
  w.add("ICONS", "BMP", testkit::WriteBmp(48, 24, icons, {}));
  w.add("CURSOR", "BMP", testkit::WriteBmp(192, 24, cursor, {}));
  ASSERT_TRUE(w.write(dir.file("BasicCG.NAF")));
  TNAF naf(dir.file("BasicCG.NAF"));

  TFONT24 fromArchive("font", &naf, "", "");
  EXPECT_EQ(fromArchive.FontData->Bytes(), index);
  EXPECT_EQ(fromArchive.IconStrip, nullptr);
  EXPECT_EQ(fromArchive.CursorStrip, nullptr);
  EXPECT_FALSE(fromArchive.Busy);
  const std::pair<TBitmapX*, int32_t> cells[] = {{fromArchive.GlyphCell.get(), 25}, {fromArchive.ScaleBack.get(), 50},
                                                 {fromArchive.ScaleGlyph.get(), 50}, {fromArchive.HaloCell.get(), 26},
                                                 {fromArchive.CursorCell.get(), 24}};
  for (auto [b, side] : cells) {
    EXPECT_EQ(b->W(), side);
    EXPECT_EQ(b->H(), side);
  }

  // The archive has no such entry: the loose file of that name.
  const std::string loose = dir.write("loose", dot);
  EXPECT_EQ(TFONT24(loose, &naf, "", "").FontData->Bytes(), dot);
  EXPECT_EQ(TFONT24(loose, nullptr, "", "").FontData->Bytes(), dot);
  EXPECT_THROW(TFONT24(dir.file("missing"), &naf, "", ""), EFOpenError);
  EXPECT_THROW(TFONT24(dir.path(), nullptr, "", ""), EFOpenError);

  TFONT24 withStrips("FONT", &naf, "CURSOR", "ICONS");
  ASSERT_NE(withStrips.IconStrip, nullptr);
  EXPECT_EQ(withStrips.IconStrip->W(), 48);
  ASSERT_NE(withStrips.CursorStrip, nullptr);
  EXPECT_EQ(withStrips.CursorStrip->W(), 192);
  // A picture the archive does not hold is an empty strip.
  TFONT24 noPicture("FONT", &naf, "NONE", "");
  ASSERT_NE(noPicture.CursorStrip, nullptr);
  EXPECT_TRUE(noPicture.CursorStrip->Empty());
}

// Hand-made bytes: bit 7 is the leftmost pixel, a 0 bit is ink, the first stored row is the
// bottom row of the cell.
TEST_F(Font, RasterBitOrderAndRowOrder) {
  Bytes file(TFONT24::kFileSize, 0xFF);
  const size_t a = 16 + 48 * 33;  // 'A'
  file[a + 0] = 0x7F;             // stored row 0: pixel 0 of the bottom row
  file[a + 2 * 23 + 1] = 0xFE;    // stored row 23: pixel 15 of the top row
  file[a + 2 * 12] = 0xEF;        // stored row 12: pixel 3 of row 11
  const size_t w = 7696 + 72 * 283;  // 0x82A0
  file[w + 2] = 0xFE;                // pixel 23 of the bottom row
  file[w + 3 * 23] = 0x7F;           // pixel 0 of the top row
  file[w + 3 * 5 + 1] = 0xBF;        // pixel 9 of row 18
  auto font = LoadFont(file);
  const TColor red = Rgb(255, 0, 0), grey = Rgb(9, 9, 9);
  TBitmapX& cell = *font->GlyphCell;

  cell.Assign(*TBitmapX::CreateSize(25, 25, grey));
  font->RasterNarrowGlyph('A', red);
  EXPECT_EQ(Having(cell, red), (Pixels{{0, 23}, {15, 0}, {3, 11}}));
  EXPECT_EQ(Having(cell, grey).size(), 625u - 3);

  cell.Assign(*TBitmapX::CreateSize(25, 25, grey));
  font->RasterWideGlyph(0x82A0, red);
  EXPECT_EQ(Having(cell, red), (Pixels{{23, 23}, {0, 0}, {9, 18}}));
}

TEST_F(Font, BoldWidths) {
  auto font = LoadFont(FontWith('A', {{0, 0}, {15, 0}, {7, 3}}, 0x8250, {{0, 0}, {23, 0}, {10, 5}}));
  const TColor c = Rgb(1, 2, 3), bg = Rgb(200, 200, 200);
  TBitmapX& cell = *font->GlyphCell;
  cell.Assign(*TBitmapX::CreateSize(25, 25, bg));
  font->RasterWideGlyphBold(0x8250, c);
  // The double-byte glyph takes a 25th column.
  EXPECT_EQ(Having(cell, c), (Pixels{{0, 0}, {1, 0}, {23, 0}, {24, 0}, {10, 5}, {11, 5}}));
  cell.Assign(*TBitmapX::CreateSize(25, 25, bg));
  font->RasterNarrowGlyphBold('A', c);
  // The single-byte glyph is cut at its 16 columns.
  EXPECT_EQ(Having(cell, c), (Pixels{{0, 0}, {1, 0}, {15, 0}, {7, 3}, {8, 3}}));
  // The plain rasterisers hand over while Bold is set.
  font->Bold = true;
  cell.Assign(*TBitmapX::CreateSize(25, 25, bg));
  font->RasterWideGlyph(0x8250, c);
  EXPECT_EQ(Having(cell, c).size(), 6u);
  cell.Assign(*TBitmapX::CreateSize(25, 25, bg));
  font->RasterNarrowGlyph('A', c);
  EXPECT_EQ(Having(cell, c).size(), 5u);
}

TEST_F(Font, ShadowShape) {
  const Pixels ink{{5, 5}, {23, 23}, {10, 10}, {11, 10}, {15, 2}, {15, 3}};
  auto font = LoadFont(FontWith('A', {{15, 23}, {2, 2}}, 0x8250, ink));
  const TColor c = Rgb(250, 240, 230), bg = Rgb(90, 90, 90);
  TBitmapX& cell = *font->GlyphCell;
  font->Bold = true;  // the shadow ignores it
  cell.Assign(*TBitmapX::CreateSize(25, 25, bg));
  font->RasterWideGlyphShadow(0x8250, c);
  EXPECT_EQ(Having(cell, c), ink);
  EXPECT_EQ(Having(cell, 0), (Pixels{{6, 5}, {5, 6}, {6, 6}, {24, 23}, {23, 24}, {24, 24}, {12, 10}, {10, 11},
                                     {11, 11}, {12, 11}, {16, 2}, {16, 3}, {15, 4}, {16, 4}}));

  // The single-byte shadow's cell is 16 x 25: its bottom row is drawn, a 17th column is not.
  Surface s(40, 40, bg);
  font->DrawNarrowGlyphShadow(s.canvas, 'A', 4, 4, c);
  EXPECT_EQ(Having(*s.bm, c), (Pixels{{19, 27}, {6, 6}}));
  EXPECT_EQ(Having(*s.bm, 0), (Pixels{{7, 6}, {6, 7}, {7, 7}, {19, 28}}));
}

TEST_F(Font, DoubleAndHalfSize) {
  const TColor c = Rgb(200, 100, 40), grey = Rgb(100, 100, 100);
  auto font = LoadFont(FontWith('A', {{15, 23}}, 0x8250, {{3, 4}, {0, 0}, {1, 0}, {0, 1}, {1, 1}}));

  font->SizeDouble = true;
  {
    Surface s(200, 200, grey);
    font->DrawWideGlyphScaled(s.canvas, 0x8250, 100, 100, c);
    // Every pixel a 2 x 2 block; the key pixels around the glyph leave the picture alone.
    EXPECT_EQ(Having(*s.bm, c), (Pixels{{106, 108}, {107, 108}, {106, 109}, {107, 109}, {100, 100}, {101, 100}, {102, 100},
                                        {103, 100}, {100, 101}, {101, 101}, {102, 101}, {103, 101}, {100, 102}, {101, 102},
                                        {102, 102}, {103, 102}, {100, 103}, {101, 103}, {102, 103}, {103, 103}}));
    EXPECT_EQ(Having(*s.bm, grey).size(), 200u * 200 - 20);
    font->Shadow = true;
    s.paint(grey);
    font->DrawWideGlyphScaled(s.canvas, 0x8250, 100, 100, c);
    EXPECT_EQ(s.at(108, 108), 0u);  // the shadow of (3, 4), doubled
    EXPECT_EQ(s.at(109, 111), 0u);
    font->Shadow = false;
    // The single-byte cell is 32 x 48: its last column and row are doubled, nothing past them.
    s.paint(grey);
    font->Shadow = true;
    font->DrawNarrowGlyphScaled(s.canvas, 'A', 100, 100, c);
    EXPECT_EQ(Having(*s.bm, c), (Pixels{{130, 146}, {131, 146}, {130, 147}, {131, 147}}));
    EXPECT_TRUE(Having(*s.bm, 0).empty());  // its shadow lies outside the cell
    font->Shadow = false;
  }

  font->SizeDouble = false;
  font->SizeHalf = true;
  {
    // Dark: the halved glyph on black is added.
    Surface s(40, 40, Rgb(10, 10, 10));
    font->DrawWideGlyphScaled(s.canvas, 0x8250, 4, 4, c);
    EXPECT_EQ(s.at(4, 4), Rgb(210, 110, 50));    // a whole block of ink
    EXPECT_EQ(s.at(5, 6), Rgb(60, 35, 20));      // one pixel of four: (3, 4)
    EXPECT_EQ(s.at(15, 15), Rgb(10, 10, 10));    // last pixel of the 12 x 12 cell
    // Light: on white, multiplied; the white around the glyph takes one level off.
    s.paint(grey);
    font->HaloLight = true;
    font->DrawWideGlyphScaled(s.canvas, 0x8250, 4, 4, c);
    EXPECT_EQ(s.at(4, 4), Rgb(78, 39, 15));
    EXPECT_EQ(s.at(5, 6), Rgb(94, 84, 78));
    EXPECT_EQ(s.at(15, 15), Rgb(99, 99, 99));
    EXPECT_EQ(s.at(16, 4), grey);
    EXPECT_EQ(s.at(4, 16), grey);
    // The single-byte cell is 8 x 12.
    s.paint(grey);
    font->DrawNarrowGlyphScaled(s.canvas, 'A', 4, 4, c);
    EXPECT_EQ(s.at(10, 15), Rgb(99, 99, 99));
    EXPECT_EQ(s.at(11, 15), Rgb(94, 84, 78));  // the ink of (15, 23)
    EXPECT_EQ(s.at(12, 4), grey);
  }
}

// The spaces draw nothing with the plain, shadow and scaled drawers, whatever their glyphs
// hold; a code without a glyph draws the ideographic space's glyph.
TEST_F(Font, SpacesDrawNothing) {
  auto font = LoadFont(SolidFont());
  const TColor c = Rgb(1, 200, 3), grey = Rgb(50, 50, 50);
  Surface s(80, 80, grey);
  for (int mode = 0; mode < 4; ++mode) {
    font->SizeDouble = mode == 2;
    font->SizeHalf = mode == 3;
    if (mode == 0) {
      font->DrawWideGlyph(s.canvas, 0x8140, 10, 10, c);
      font->DrawNarrowGlyph(s.canvas, 0x20, 10, 10, c);
    } else if (mode == 1) {
      font->DrawWideGlyphShadow(s.canvas, 0x8140, 10, 10, c);
      font->DrawNarrowGlyphShadow(s.canvas, 0x20, 10, 10, c);
    } else {
      font->DrawWideGlyphScaled(s.canvas, 0x8140, 10, 10, c);
      font->DrawNarrowGlyphScaled(s.canvas, 0x20, 10, 10, c);
    }
    EXPECT_EQ(Having(*s.bm, grey).size(), 80u * 80) << mode;
  }
  font->SizeHalf = false;
  font->DrawWideGlyph(s.canvas, 0xEB40, 10, 10, c);
  font->DrawNarrowGlyph(s.canvas, 0x7F, 50, 10, c);
  EXPECT_EQ(Having(*s.bm, c).size(), 24u * 24 + 16 * 24);
}

// Halo steps: halo colour, blur, laid over the background, glyph on top.
TEST_F(Font, HaloDarkAdds) {
  auto font = LoadFont(FontWith('A', {}, 0x8250, {{10, 10}}));
  const TColor white = 0xFFFFFF, bg = Rgb(50, 60, 70);
  Surface s(200, 200, bg);
  font->HaloMode = 2;  // four neighbours: (191 >> 2) beside the ink, nothing on it
  font->DrawWideGlyphHalo(s.canvas, 0x8250, 100, 100, white);
  EXPECT_EQ(s.at(110, 110), white);
  EXPECT_EQ(s.at(111, 110), Rgb(97, 107, 117));
  EXPECT_EQ(s.at(110, 109), Rgb(97, 107, 117));
  EXPECT_EQ(s.at(111, 111), bg);
  EXPECT_EQ(Having(*s.bm, bg).size(), 200u * 200 - 5);
  s.paint(bg);
  font->HaloMode = 1;  // centre-weighted: 191 >> 3 beside the ink
  font->DrawWideGlyphHalo(s.canvas, 0x8250, 100, 100, white);
  EXPECT_EQ(s.at(111, 110), Rgb(73, 83, 93));
  EXPECT_EQ(Having(*s.bm, bg).size(), 200u * 200 - 5);
  // A dark halo is black where there is no glyph: a space changes nothing.
  s.paint(bg);
  font->DrawWideGlyphHalo(s.canvas, 0x8140, 100, 100, white);
  font->DrawNarrowGlyphHalo(s.canvas, 0x20, 100, 100, white);
  EXPECT_EQ(Having(*s.bm, bg).size(), 200u * 200);
}

// The light halo multiplies: the white around the glyph takes the background one level down,
// as the multiply rule does everywhere ((255 * d) shr 8), also under a space.
TEST_F(Font, HaloLightMultipliesAndDarkensByOneLevel) {
  auto font = LoadFont(FontWith('A', {{3, 3}}, 0x8250, {{10, 10}}));
  const TColor bg = Rgb(100, 150, 200), one = Rgb(99, 149, 199);
  Surface s(200, 200, bg);
  font->HaloMode = 1;
  font->HaloLight = true;
  font->DrawWideGlyphHalo(s.canvas, 0x8140, 100, 100, 0);
  for (int32_t y = 95; y < 130; ++y)
    for (int32_t x = 95; x < 130; ++x) {
      const bool inCell = x >= 100 && x < 125 && y >= 100 && y < 125;
      ASSERT_EQ(s.at(x, y), inCell ? one : bg) << x << "," << y;
    }
  s.paint(bg);
  font->DrawWideGlyphHalo(s.canvas, 0x8250, 100, 100, 0);
  EXPECT_EQ(s.at(110, 110), 0u);
  // Halo colour 128 beside the ink: (255 * 7 + 128) shr 3 = 239.
  EXPECT_EQ(s.at(111, 110), Rgb(100 * 239 >> 8, 150 * 239 >> 8, 200 * 239 >> 8));
  EXPECT_EQ(s.at(124, 124), one);
  EXPECT_EQ(s.at(125, 124), bg);
  // The single-byte cell is 16 wide.
  s.paint(bg);
  font->DrawNarrowGlyphHalo(s.canvas, 'A', 100, 100, 0);
  EXPECT_EQ(s.at(103, 103), 0u);
  EXPECT_EQ(s.at(115, 124), one);
  EXPECT_EQ(s.at(116, 124), bg);
}

TEST_F(Font, HaloWithShadowAndBold) {
  auto font = LoadFont(FontWith('A', {}, 0x8250, {{10, 10}}));
  const TColor c = Rgb(255, 255, 0), bg = Rgb(40, 40, 40);
  Surface s(200, 200, bg);
  font->HaloMode = 2;
  font->Shadow = true;
  font->DrawWideGlyphHalo(s.canvas, 0x8250, 100, 100, c);
  EXPECT_EQ(s.at(110, 110), c);
  EXPECT_EQ(s.at(111, 111), 0u);
  font->Shadow = false;
  font->Bold = true;
  s.paint(bg);
  font->DrawWideGlyphHalo(s.canvas, 0x8250, 100, 100, c);
  EXPECT_EQ(Having(*s.bm, c), (Pixels{{110, 110}, {111, 110}}));
}

// Cells that reach past the canvas are cut, on every side, by every drawer; nothing outside
// the canvas is read or written (the sanitizer build watches).
TEST_F(Font, DrawersClipAtTheCanvasEdges) {
  auto font = LoadFont(SolidFont());
  const TColor c = Rgb(7, 77, 177), bg = 0;  // black: the half size adds
  const TPoint places[] = {{-5, -5}, {630, 470}, {639, 479}, {-30, -30}, {640, 480}, {-24, 300}, {300, -24},
                           {INT32_MAX - 10, 5}, {5, INT32_MAX}, {INT32_MIN, INT32_MIN}};
  for (int style = 0; style < 6; ++style) {
    font->SizeDouble = style == 4;
    font->SizeHalf = style == 5;
    font->HaloMode = style == 2 || style == 3 ? 1 : 0;
    font->HaloLight = style == 3;
    for (TPoint p : places) {
      for (bool wide : {true, false}) {
        Surface s(640, 480, bg);
        const int32_t code = wide ? 0x82A0 : 'A';
        switch (style) {
          case 0:
            wide ? font->DrawWideGlyph(s.canvas, code, p.X, p.Y, c) : font->DrawNarrowGlyph(s.canvas, code, p.X, p.Y, c);
            break;
          case 1:
            wide ? font->DrawWideGlyphShadow(s.canvas, code, p.X, p.Y, c)
                 : font->DrawNarrowGlyphShadow(s.canvas, code, p.X, p.Y, c);
            break;
          case 2:
          case 3:
            wide ? font->DrawWideGlyphHalo(s.canvas, code, p.X, p.Y, c)
                 : font->DrawNarrowGlyphHalo(s.canvas, code, p.X, p.Y, c);
            break;
          default:
            wide ? font->DrawWideGlyphScaled(s.canvas, code, p.X, p.Y, c)
                 : font->DrawNarrowGlyphScaled(s.canvas, code, p.X, p.Y, c);
            break;
        }
        // The glyph covers its 24 x 24 or 16 x 24 (doubled, halved) from the corner; what of
        // it lies on the canvas is ink.
        const int32_t h = style == 4 ? 48 : style == 5 ? 12 : 24;
        const int32_t w = wide ? h : h * 2 / 3;
        size_t expect = 0;
        for (int64_t y = p.Y; y < int64_t{p.Y} + h; ++y)
          for (int64_t x = p.X; x < int64_t{p.X} + w; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480) ++expect;
        EXPECT_EQ(Having(*s.bm, c).size(), expect) << style << (wide ? " wide at " : " narrow at ") << p.X << "," << p.Y;
        if (p.X == -5 && p.Y == -5) {
          EXPECT_EQ(s.at(0, 0), c);
          EXPECT_EQ(s.at(w - 6, h - 6), c) << style;
        }
      }
    }
  }
}

TEST_F(Font, DrawersKeepToTheCanvasClipRegion) {
  auto font = LoadFont(SolidFont());
  const TColor c = Rgb(200, 0, 0), bg = Rgb(0, 0, 90);
  Surface s(100, 100, bg);
  s.canvas.selectClip(TRect{10, 10, 20, 20});
  font->DrawWideGlyph(s.canvas, 0x82A0, 0, 0, c);
  font->HaloMode = 1;
  font->DrawWideGlyphHalo(s.canvas, 0x82A0, 30, 0, c);
  Pixels inClip;
  for (int32_t y = 10; y < 20; ++y)
    for (int32_t x = 10; x < 20; ++x) inClip.emplace(x, y);
  EXPECT_EQ(Having(*s.bm, c), inClip);
}

// A file too short for a glyph's bytes draws that glyph blank.
TEST_F(Font, ShortFilesDrawMissingGlyphsBlank) {
  const Bytes full = SolidFont();
  const TColor c = Rgb(255, 255, 255), bg = Rgb(20, 20, 20);
  const size_t sizes[] = {0, 15, 16 + 48 + 20, 7696, 7696 + 72 * 2, TFONT24::kFileSize - 1};
  for (size_t size : sizes) {
    auto font = LoadFont(Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(size)));
    Surface s(200, 100, bg);
    font->DrawNarrowGlyph(s.canvas, '!', 0, 0, c);       // slot 1
    font->DrawWideGlyph(s.canvas, 0x8141, 30, 0, c);     // glyph 1
    font->DrawWideGlyph(s.canvas, 0xEAA4, 60, 0, c);     // the last glyph
    font->HaloMode = 1;
    font->DrawWideGlyphHalo(s.canvas, 0x82A0, 90, 0, c);
    font->HaloMode = 0;
    font->SizeDouble = true;
    font->DrawWideGlyphScaled(s.canvas, 0x82A0, 120, 0, c);
    font->SizeDouble = false;
    EXPECT_EQ(s.at(0, 0) == c, size >= 16 + 96) << size;
    EXPECT_EQ(s.at(30, 0) == c, size >= 7696 + 144) << size;
    EXPECT_EQ(s.at(60, 0) == c, size == TFONT24::kFileSize) << size;
    EXPECT_EQ(s.at(90, 0) == c, size >= 7696 + 72 * 284) << size;
    EXPECT_EQ(s.at(120, 0) == c, size >= 7696 + 72 * 284) << size;
  }
}

}  // namespace
}  // namespace kiro
