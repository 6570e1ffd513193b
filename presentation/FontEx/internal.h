// What the files of the font unit share.
#pragma once
#include <cstdint>

#include "platform/Types.h"

namespace kiro {
class TBitmapX;
}

namespace kiro::fontex {

constexpr int32_t kGlyphRows = 24;
constexpr int32_t kCellRows = 25;  // a shadow reaches one row below the glyph

enum class RasterStyle : uint8_t { Plain, Bold, Shadow };

// Ink of a glyph, top row first: bit x of entry y is pixel (x, y). Entry 24 is empty. A null
// glyph has no ink.
void InkMasks(const uint8_t* glyph, bool wide, uint32_t (&ink)[kCellRows]);

// Draws the glyph (null: nothing) into the cell with its top-left corner at (ox, oy); what
// falls outside the cell is cut off.
void Raster(TBitmapX& cell, int32_t ox, int32_t oy, const uint8_t* glyph, bool wide, RasterStyle style,
            TColor color);

// v + d kept well inside 32 bits: a pen pushed along by huge spacings stops instead of
// wrapping around.
inline int32_t Moved(int32_t v, int64_t d) {
  constexpr int64_t kLimit = int64_t{1} << 30;
  const int64_t r = int64_t{v} + d;
  return static_cast<int32_t>(r < -kLimit ? -kLimit : r > kLimit ? kLimit : r);
}

}  // namespace kiro::fontex
