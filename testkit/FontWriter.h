// Writes the game's bitmap font file "FONT" from a code-to-glyph callback, for tests and the
// demo data, and two fonts made for tests:
//   - the dot font: one ink pixel at the top-left corner of every glyph but the two spaces, so
//     a text drawn with it leaves one dot at each pen position;
//   - the index font: every glyph draws its own place in the file, which ReadIndexGlyph reads
//     back from a canvas, so a test sees which glyph a code found.
//
// File layout: 16 header bytes (zero), 160 single-byte glyphs of 16 x 24 (2 bytes a row), then
// 7043 double-byte glyphs of 24 x 24 (3 bytes a row); rows bottom first, bit 7 leftmost, a 0
// bit is ink. The glyph order is worked out here on its own, not taken from the engine.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace kiro::testkit {

constexpr int32_t kFontNarrowSlots = 160;
constexpr int32_t kFontWideGlyphs = 7043;
constexpr size_t kFontFileSize = 16 + 48 * kFontNarrowSlots + 72 * size_t{kFontWideGlyphs};

// A glyph's ink, top row first: bit x of row y is pixel (x, y); x below 16 for a single-byte
// glyph, below 24 for a double-byte one.
using GlyphRows = std::array<uint32_t, 24>;

// Fills the rows (clear when called) of the glyph for `code`; `wide` tells which kind.
using GlyphFn = std::function<void(uint32_t code, bool wide, GlyphRows& rows)>;

// The code whose glyph sits in single-byte slot 0..159 (slot 95 belongs to no code: 0x7F is
// given), and the double-byte code of glyph 0..7042.
uint32_t NarrowSlotCode(int32_t slot);
uint32_t WideGlyphCode(int32_t index);

// The whole file, or its first `size` bytes (a short file for tests).
std::vector<uint8_t> WriteFont(const GlyphFn& glyph, size_t size = kFontFileSize);

std::vector<uint8_t> DotFont();
std::vector<uint8_t> IndexFont();

// The index glyph whose top-left corner is at (x, y) of the view, drawn in `ink`: whether it is
// a double-byte glyph and its slot or glyph index. False when no index glyph is there.
bool ReadIndexGlyph(const PixelView& view, int32_t x, int32_t y, TColor ink, bool& wide, int32_t& index);

// The positions of every pixel of colour `ink`, row by row from the top.
std::vector<TPoint> FindInk(const PixelView& view, TColor ink);

}  // namespace kiro::testkit
