// The glyph drawers: each reads the canvas under the cell into a work bitmap, draws there and
// writes the cell back through the canvas, so clipping and the canvas's own clip region hold.
#include <algorithm>
#include <cstring>

#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "presentation/FontEx/internal.h"

namespace kiro {

namespace {

using fontex::RasterStyle;

// The rectangle (x, y, w, h) when it can be formed in 32 bits.
bool CellRect(int32_t x, int32_t y, int32_t w, int32_t h, TRect& r) {
  // The sums are made in 64 bits because they may pass INT32_MAX: x = 2147483640 with w = 25 is
  // refused and r stays as it was.
  if (int64_t{x} + w > INT32_MAX || int64_t{y} + h > INT32_MAX) return false;
  r = RectLTWH(x, y, w, h);
  return true;
}

// Only the low byte of v counts, so callers can shift a channel down without masking it.
uint8_t AddClamped(uint32_t v, int32_t d) { return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(v & 0xFF) + d, 0, 255)); }

// Each of red, green and blue moved by d, within 0..255.
TColor Shifted(TColor c, int32_t d) {
  // For example 0x204060 moved by 128 becomes 0xA0C0E0; the top byte comes out zero.
  return AddClamped(c, d) | uint32_t{AddClamped(c >> 8, d)} << 8 | uint32_t{AddClamped(c >> 16, d)} << 16;
}

}  // namespace

// Copies only the part of the rectangle that lies on the canvas, at its own place in the cell:
// with x = -3, canvas column 0 goes to cell column 3. Cell pixels with no canvas pixel under them
// keep their earlier contents.
void TFONT24::readCell(kiro::Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TBitmapX& cell) {
  const PixelView v = canvas.pixels();
  if (v.empty()) return;
  const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
  const int64_t r = std::min<int64_t>({int64_t{x} + std::min(w, cell.W()), v.width});
  const int64_t b = std::min<int64_t>({int64_t{y} + std::min(h, cell.H()), v.height});
  if (l >= r || t >= b) return;
  for (int64_t row = t; row < b; ++row)
    std::memcpy(cell.GetRow(static_cast<int32_t>(row - y)) + 3 * (l - x), v.row(static_cast<int32_t>(row)) + 3 * l,
                static_cast<size_t>(3 * (r - l)));
}

void TFONT24::writeCell(kiro::Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TBitmapX& cell) {
  TRect dst;
  if (!CellRect(x, y, w, h, dst)) return;
  canvas.copyRect(dst, cell.View(), TRect{0, 0, w, h});
}

// A space returns before the canvas is touched. The cell is one pixel wider and taller than the 24
// x 24 glyph.
void TFONT24::DrawWideGlyph(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  if (code == kWideSpace) return;
  readCell(canvas, x, y, 25, 25, *GlyphCell);
  RasterWideGlyph(code, color);
  writeCell(canvas, x, y, 25, 25, *GlyphCell);
}

// The cell is exactly as wide as the glyph, so whatever is rasterised into GlyphCell beyond column
// 15 is not written back.
void TFONT24::DrawNarrowGlyph(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  if (code == kNarrowSpace) return;
  readCell(canvas, x, y, 16, 25, *GlyphCell);
  RasterNarrowGlyph(code, color);
  writeCell(canvas, x, y, 16, 25, *GlyphCell);
}

// Does not look at the Shadow flag itself: the caller chooses between this and the plain drawer.
void TFONT24::DrawWideGlyphShadow(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  if (code == kWideSpace) return;
  readCell(canvas, x, y, 25, 25, *GlyphCell);
  RasterWideGlyphShadow(code, color);
  writeCell(canvas, x, y, 25, 25, *GlyphCell);
}

void TFONT24::DrawNarrowGlyphShadow(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  if (code == kNarrowSpace) return;
  readCell(canvas, x, y, 16, 25, *GlyphCell);
  RasterNarrowGlyphShadow(code, color);
  writeCell(canvas, x, y, 16, 25, *GlyphCell);
}

void TFONT24::DrawWideGlyphHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  drawHalo(canvas, code, x, y, color, true);
}

void TFONT24::DrawNarrowGlyphHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  drawHalo(canvas, code, x, y, color, false);
}

void TFONT24::DrawWideGlyphScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  drawScaled(canvas, code, x, y, color, true);
}

void TFONT24::DrawNarrowGlyphScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color) {
  drawScaled(canvas, code, x, y, color, false);
}

// The glyph in a lighter or darker colour, blurred, laid over the background (multiplied for a
// light halo, added for a dark one), then the glyph itself on top. Spaces go through the same
// steps: the halo alone still touches the background.
void TFONT24::drawHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color, bool wide) {
  const int32_t w = wide ? 25 : 16;
  const bool space = wide ? code == kWideSpace : code == kNarrowSpace;
  // Null when the font data is too short; the steps below still run, so the halo ground is laid
  // over the background even then.
  const uint8_t* glyph = wide ? glyphBytes(WideGlyphOffset(code), kWideGlyphBytes)
                              : glyphBytes(NarrowGlyphOffset(code), kNarrowGlyphBytes);
  // A channel of 200 becomes 255 for a light halo (328 clamped) and 136 for a dark one.
  const TColor halo = HaloLight ? Shifted(color, 128) : Shifted(color, -64);
  // White is the neutral factor for multiplying and black the neutral addend, so the background is
  // hardly touched away from the blurred ink.
  HaloCell->Clear(HaloLight ? 0xFFFFFF : 0x000000);
  // The offset (1, 1) is undone by the (-1, -1) of DrawBitmap below, which puts the halo right
  // under its glyph. Row 0 and column 0 of HaloCell fall outside GlyphCell and serve only as a
  // border for the blur.
  if (!space) fontex::Raster(*HaloCell, 1, 1, glyph, wide, Bold ? RasterStyle::Bold : RasterStyle::Plain, halo);
  // Any mode other than 1 takes Blur4.
  if (HaloMode == 1)
    HaloCell->Blur5(HaloCell->BoundsRect());
  else
    HaloCell->Blur4(HaloCell->BoundsRect());
  readCell(canvas, x, y, w, 25, *GlyphCell);
  GlyphCell->DrawBitmap(-1, -1, *HaloCell, HaloLight ? 2 : 1);
  if (!space) {
    // Shadow wins over Bold for the glyph on top, while the halo beneath follows Bold alone.
    const RasterStyle style = Shadow ? RasterStyle::Shadow : Bold ? RasterStyle::Bold : RasterStyle::Plain;
    fontex::Raster(*GlyphCell, 0, 0, glyph, wide, style, color);
  }
  writeCell(canvas, x, y, w, 25, *GlyphCell);
}

// SizeDouble is tested first, and with neither size flag set nothing is drawn. ScaleBack holds the
// background in both branches, since GlyphCell is needed for the glyph at its normal size.
void TFONT24::drawScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color, bool wide) {
  if (wide ? code == kWideSpace : code == kNarrowSpace) return;
  const uint8_t* glyph = wide ? glyphBytes(WideGlyphOffset(code), kWideGlyphBytes)
                              : glyphBytes(NarrowGlyphOffset(code), kNarrowGlyphBytes);
  if (SizeDouble) {
    // A wide glyph doubles the whole 25 x 25 cell; a narrow one keeps 16 columns and 24 rows of
    // it, giving 32 x 48.
    const int32_t cw = wide ? 50 : 32, ch = wide ? 50 : 48;
    readCell(canvas, x, y, cw, ch, *ScaleBack);
    // Everything that gets no ink stays in the key colour, which the keyed blit below leaves out,
    // so the background shows there.
    GlyphCell->FillRect(GlyphCell->BoundsRect(), ColorKey);
    const RasterStyle style = Shadow ? RasterStyle::Shadow : Bold ? RasterStyle::Bold : RasterStyle::Plain;
    fontex::Raster(*GlyphCell, 0, 0, glyph, wide, style, color);
    // Every pixel of the cell becomes a 2 x 2 block.
    for (int32_t sy = 0; sy < GlyphCell->H(); ++sy) {
      const uint8_t* s = GlyphCell->GetRow(sy);
      uint8_t* d0 = ScaleGlyph->GetRow(2 * sy);
      uint8_t* d1 = ScaleGlyph->GetRow(2 * sy + 1);
      // A pixel is 3 bytes, so source column 3 (bytes 9 to 11) fills bytes 18 to 23, which are
      // columns 6 and 7.
      for (int32_t sx = 0; sx < GlyphCell->W(); ++sx) {
        std::memcpy(d0 + 6 * sx, s + 3 * sx, 3);
        std::memcpy(d0 + 6 * sx + 3, s + 3 * sx, 3);
      }
      // The second row of the blocks equals the first: 6 x 25 = 150 bytes, one full row of
      // ScaleGlyph.
      std::memcpy(d1, d0, 6 * static_cast<size_t>(GlyphCell->W()));
    }
    ScaleBack->BlitKeyed(0, 0, TRect{0, 0, cw, ch}, *ScaleGlyph);
    writeCell(canvas, x, y, cw, ch, *ScaleBack);
  } else if (SizeHalf) {
    // Half of the 24 x 24 or 16 x 24 glyph, without the spare row and column of the cell. This
    // branch ignores Shadow.
    const int32_t cw = wide ? 12 : 8, ch = 12;
    readCell(canvas, x, y, cw, ch, *ScaleBack);
    // HaloLight picks the ground here too, and with it the blend below: white is multiplied into
    // the background, black is added to it.
    GlyphCell->Clear(HaloLight ? 0xFFFFFF : 0x000000);
    fontex::Raster(*GlyphCell, 0, 0, glyph, wide, Bold ? RasterStyle::Bold : RasterStyle::Plain, color);
    // The reduced copy is a bitmap of its own, freed when this branch ends.
    const std::unique_ptr<TBitmapX> half = GlyphCell->HalfSize(true);
    if (HaloLight)
      ScaleBack->BlitKeyedMultiply(0, 0, TRect{0, 0, cw, ch}, *half);
    else
      ScaleBack->BlitKeyedAdd(0, 0, TRect{0, 0, cw, ch}, *half);
    writeCell(canvas, x, y, cw, ch, *ScaleBack);
  }
}

}  // namespace kiro
