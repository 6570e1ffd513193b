// The graphics utility unit: the message band composed onto the screen, short texts and
// numbers drawn from strips of glyph cells, one saved copy of a picture, and colour averages.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace kiro {

class Canvas;
class Control;
class TBitmapX;

// The one saved copy: filled only by SaveScreenCopy, emptied only by RestoreScreenCopy.
extern std::unique_ptr<TBitmapX> SavedScreenCopy;

// The largest magnitude that fits in 1..10 digits.
inline constexpr int32_t DigitLimits[10] = {9,      99,      999,      9999,      99999,
                                            999999, 9999999, 99999999, 999999999, 2147483647};

// Each of the byte lanes 0-7, 8-15 and 16-23 averaged, rounding down; bits 24-31 are 0.
TColor AverageColor2(TColor a, TColor b);
TColor AverageColor4(TColor a, TColor b, TColor c, TColor d);

// Composes screen rows top .. bottom - 1 in bands of work.H() rows: each pixel from the back
// buffer's pixel, the add layer's and the key layer's (layer rows from addTop and keyTop) by
// the key layer's colour code:
//   green   $00FF00  the back buffer's pixel
//   magenta $FF00FF  (back shr 2) + add, per channel, saturating
//   cyan    $FFFF00  back + add, saturating
//   yellow  $00FFFF  (back shr 2) + add, saturating
//   other            the key layer's pixel
// Each band is composed into work and copied to dc at (0, its screen row); dc may be the back
// buffer's own canvas, since a band's rows are read before they are written. Rows past the
// last whole band are left, as is a band that would reach outside any of the bitmaps; an
// empty work strip composes nothing. Only the columns that all four bitmaps have are composed.
void CompositeKeyedBands(Canvas& dc, TBitmapX& work, const TBitmapX& back, int32_t top, int32_t bottom,
                         const TBitmapX& addLayer, int32_t addTop, const TBitmapX& keyLayer, int32_t keyTop);

// Draw rules of the glyph strips, cell by cell: 0 BlitKeyed, 1 BlitKeyedAdd, 2 BlitKeyedMultiply,
// 3 BlitKeyedInvert, 4 BlitKeyedXor, 5 BlitKeyedBlend50, 6 BlitAlpha at 100 (BlitKeyed when the
// strip has no alpha map), 7 BlitAlphaInvert (the same); 8..255 draw nothing.
//
// Text from a strip of 95 cells, the characters 32..126. Character i lands at
// (X + i * (spacing + cell width), Y + i * yStep); bytes outside 32..126 draw nothing but keep
// their place. After each character form is repainted when given. Nothing when the cells are
// narrower than 3 pixels.
void DrawFontText(TBitmapX& dest, const TBitmapX& font, int32_t x, int32_t y, const std::string& text, uint8_t mode,
                  int32_t spacing, int32_t yStep, Control* form = nullptr);
// A number from a strip of glyphCount cells: 0-9, ".", "-", a blank, "%", then "A".."F"; any
// other character (the spaces before a number) takes the blank. The text is, with dashes,
// `digits` minus signs; else with zeroPad exactly `digits` digits of |value|; else value right
// aligned in `digits` places, a minus sign before a negative one; "%" follows with percent.
// False, drawing nothing, for digits outside 1..10, a value too large for its digits (unless
// dashes), or cells narrower than 3 pixels.
bool DrawFontNumber(TBitmapX& dest, const TBitmapX& font, int32_t x, int32_t y, int32_t digits, int32_t value,
                    bool zeroPad, bool percent, uint8_t mode, bool dashes, int32_t spacing, int32_t yStep,
                    int32_t glyphCount, Control* form = nullptr);

// Keeps a copy of the bitmap; false, keeping the first copy, while one is held.
bool SaveScreenCopy(const TBitmapX& bitmap);
// Draws the copy back at (0, 0), repaints form when given and lets the copy go; false when
// there is none.
bool RestoreScreenCopy(TBitmapX& bitmap, Control* form = nullptr);

}  // namespace kiro
