// The per-pixel work of the fades, cross-fades and dithers, over any 24-bit pixels (a picture
// or the window surface). Each runs once per frame over plain rows the compiler vectorises.
#pragma once
#include <cstdint>

#include "platform/Types.h"
#include "presentation/T256Table.h"

namespace kiro::fx {

// Views of the same size, or the part both have.
// dst := FadeTables[k] of src, every byte.
void FadeBytes(const PixelView& dst, const PixelView& src, int32_t k);
// dst := 255 - FadeTables[k][255 - src], every byte.
void FadeBytesToWhite(const PixelView& dst, const PixelView& src, int32_t k);
// dst := old moved the fraction (k + 1) / 32 of the way to src: with d = src - old,
// old + T[d] for d >= 0, else old - T[-d], T = FadeTables[k].
void CrossFadeBytes(const PixelView& dst, const PixelView& old, const PixelView& src, int32_t k);

// One dither step: in row y of the views the mask row is step[(rowOrigin + y) mod 4] and the
// mask column starts at (width mod 4), advancing by one modulo 4 per pixel. Where the mask is
// 1 the pixel is copied from src (DitherCopy) or made black (DitherBlack).
void DitherCopy(const PixelView& dst, const PixelView& src, const TDitherStep& step, int64_t rowOrigin);
void DitherBlack(const PixelView& dst, const TDitherStep& step, int64_t rowOrigin);
// The same with the mask column of the views' first pixel given (for a part of a picture:
// the column its first pixel has in the whole).
void DitherCopyAt(const PixelView& dst, const PixelView& src, const TDitherStep& step, int64_t rowOrigin,
                  int32_t columnOrigin);

void DitherBlackAt(const PixelView& dst, const TDitherStep& step, int64_t rowOrigin, int32_t columnOrigin);

// Columns of a view set to a colour, row after row: the columns [lo, hi) of the view that the
// mask (one byte per column of that stretch, non-zero for a column to set) picks.
void FillColumns(const PixelView& dst, int32_t lo, const uint8_t* columns, int32_t count, TColor color);

// d := s where the byte mask m is 0xFF, over n bytes (m is 0 or 0xFF).
void CopyMasked(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n);

// The part of a view inside r (cut to the view); empty when nothing is left.
PixelView SubView(const PixelView& v, const TRect& r);
// A cheap checksum of the pixels of a view (tests and benchmarks compare frames with it).
uint64_t Checksum(const PixelView& v);

}  // namespace kiro::fx
