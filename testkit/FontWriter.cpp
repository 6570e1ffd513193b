/*
 * Builds the font file by asking a callback for each glyph in file order and packing its rows with
 * PutGlyph. NarrowSlotCode and WideGlyphCode fix that order, and IndexFont inverts both to draw
 * each glyph's own place. ReadIndexGlyph must match the pattern IndexFont draws, so the two have
 * to change together.
 */
#include "testkit/FontWriter.h"

#include <algorithm>

namespace kiro::testkit {

namespace {

// The double-byte codes in file order: per lead byte the trail bytes 0x40..0x7E and
// 0x80..0xFC; lead 0x84 stops after 0x8491, lead 0x88 runs from 0x889F to 0x88FC.
const std::vector<uint32_t>& WideCodes() {
  static const std::vector<uint32_t> codes = [] {
    std::vector<uint32_t> c;
    auto run = [&c](uint32_t first, uint32_t last) {
      for (uint32_t v = first; v <= last; ++v) c.push_back(v);
    };
    auto lead = [&](uint32_t b) {
      run(b << 8 | 0x40, b << 8 | 0x7E);
      run(b << 8 | 0x80, b == 0x84 ? 0x8491 : (b << 8 | 0xFC));
    };
    for (uint32_t b = 0x81; b <= 0x84; ++b) lead(b);
    run(0x889F, 0x88FC);
    for (uint32_t b = 0x89; b <= 0x9F; ++b) lead(b);
    for (uint32_t b = 0xE0; b <= 0xEA; ++b) lead(b);
    // The runs above give 7131 codes, the last lead going on to 0xEAFC; cutting the last 88 leaves
    // 0xEAA4 as the final code.
    c.resize(kFontWideGlyphs);  // the font ends at 0xEAA4
    return c;
  }();
  return codes;
}

// Starts from a byte of all ones and clears a bit for each ink pixel: pixel 9 is bit 1 of byte 1,
// which becomes 0xBF. Ink beyond bytesPerRow * 8 pixels is dropped.
void PutGlyph(std::vector<uint8_t>& out, const GlyphRows& rows, int32_t bytesPerRow) {
  for (int32_t k = 0; k < 24; ++k) {
    const uint32_t ink = rows[23 - k];
    for (int32_t j = 0; j < bytesPerRow; ++j) {
      uint8_t b = 0xFF;
      for (int32_t bit = 0; bit < 8; ++bit)
        if (ink & (1u << (8 * j + bit))) b = static_cast<uint8_t>(b & ~(0x80 >> bit));
      out.push_back(b);
    }
  }
}

bool IsSpace(uint32_t code, bool wide) { return wide ? code == 0x8140 : code == 0x20; }

const uint8_t* Pixel(const PixelView& v, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= v.width || y >= v.height) return nullptr;
  return v.row(y) + 3 * x;
}

bool IsInk(const PixelView& v, int32_t x, int32_t y, TColor ink) {
  const uint8_t* p = Pixel(v, x, y);
  // The highest of the three colour bytes is compared with the pixel's first byte, so ink 0x123456
  // matches 12 34 56. A position outside the view is never ink.
  return p && p[0] == static_cast<uint8_t>(ink >> 16) && p[1] == static_cast<uint8_t>(ink >> 8) &&
         p[2] == static_cast<uint8_t>(ink);
}

}  // namespace

uint32_t NarrowSlotCode(int32_t slot) {
  if (slot < 95) return 0x20 + static_cast<uint32_t>(slot);
  if (slot == 95) return 0x7F;
  // Slot 94 is 0x7E, slot 96 jumps to 0xA0 and slot 159 ends at 0xDF.
  return 0x40 + static_cast<uint32_t>(slot);
}

// at() throws for an index out of range, a negative one included, since it turns into a huge
// size_t.
uint32_t WideGlyphCode(int32_t index) { return WideCodes().at(static_cast<size_t>(index)); }

std::vector<uint8_t> WriteFont(const GlyphFn& glyph, size_t size) {
  std::vector<uint8_t> out(16, 0);
  out.reserve(kFontFileSize);
  for (int32_t s = 0; s < kFontNarrowSlots; ++s) {
    GlyphRows rows{};
    glyph(NarrowSlotCode(s), false, rows);
    PutGlyph(out, rows, 2);
  }
  for (int32_t i = 0; i < kFontWideGlyphs; ++i) {
    GlyphRows rows{};
    glyph(WideGlyphCode(i), true, rows);
    PutGlyph(out, rows, 3);
  }
  // The callback still runs for all glyphs when size is small; a size beyond the full 514792 bytes
  // adds nothing.
  out.resize(std::min(size, out.size()));
  return out;
}

std::vector<uint8_t> DotFont() {
  return WriteFont([](uint32_t code, bool wide, GlyphRows& rows) {
    if (!IsSpace(code, wide)) rows[0] = 1;
  });
}

// Row 0: pixel 0 always, pixel 1 for a double-byte glyph; row 2: the index in binary, bit x at
// pixel x; pixel 15 of row 4 closes the pattern so that a glyph cut short shows.
std::vector<uint8_t> IndexFont() {
  // The callback is given a code, not a place, so both orders are turned into tables looked up by
  // code.
  std::vector<uint32_t> narrowIndex(256, 0);
  for (int32_t s = 0; s < kFontNarrowSlots; ++s) narrowIndex[NarrowSlotCode(s)] = static_cast<uint32_t>(s);
  std::vector<uint32_t> wideIndex(0x10000, 0);
  for (int32_t i = 0; i < kFontWideGlyphs; ++i) wideIndex[WideGlyphCode(i)] = static_cast<uint32_t>(i);
  return WriteFont([&](uint32_t code, bool wide, GlyphRows& rows) {
    rows[0] = wide ? 3u : 1u;
    rows[2] = wide ? wideIndex[code] : narrowIndex[code];
    rows[4] = 1u << 15;
  });
}

bool ReadIndexGlyph(const PixelView& view, int32_t x, int32_t y, TColor ink, bool& wide, int32_t& index) {
  if (!IsInk(view, x, y, ink) || !IsInk(view, x + 15, y + 4, ink)) return false;
  wide = IsInk(view, x + 1, y, ink);
  index = 0;
  // 8 bits hold slots up to 159 and 13 bits hold glyphs up to 7042. Index 5 is ink at pixels 0 and
  // 2.
  for (int32_t b = 0; b < (wide ? 13 : 8); ++b)
    if (IsInk(view, x + b, y + 2, ink)) index |= 1 << b;
  return true;
}

std::vector<TPoint> FindInk(const PixelView& view, TColor ink) {
  std::vector<TPoint> out;
  for (int32_t y = 0; y < view.height; ++y)
    for (int32_t x = 0; x < view.width; ++x)
      if (IsInk(view, x, y, ink)) out.push_back(TPoint{x, y});
  return out;
}

}  // namespace kiro::testkit
