// These loops run once per frame over the whole screen: let GCC vectorise them at any level.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include "presentation/ZQGraphicEx/kernels.h"

#include "presentation/ZQGraphicBM/rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kiro::fx {

namespace {

// The size both views have, in pixels; callers multiply the width by 3 to get bytes. Nothing past
// it is read or written, so views of different sizes may be passed.
int32_t commonWidth(const PixelView& a, const PixelView& b) { return std::min(a.width, b.width); }
int32_t commonHeight(const PixelView& a, const PixelView& b) { return std::min(a.height, b.height); }

// FadeTables[k][v] is (v * (k + 1)) shr 5: the rows below compute it rather than look it up, so
// the loops vectorise; the tests hold the two equal.
inline uint8_t scale(uint16_t v, uint16_t m) { return static_cast<uint8_t>(static_cast<uint16_t>(v * m) >> 5); }

}  // namespace

namespace {

// The rows of the fades, each built for the baseline instruction set and for AVX2 (chosen by
// what the processor has, as the blits' rows are).
[[gnu::always_inline]] inline void fadeRow(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n, uint16_t m) {
  // A factor m of 32 copies the byte (255 * 32 shr 5 is 255) and 1 leaves 7 of 255. The product is
  // at most 8160, so 16 bits hold it. The __restrict pointers require that source and target do
  // not overlap.
  for (int32_t i = 0; i < n; ++i) d[i] = scale(s[i], m);
}

[[gnu::always_inline]] inline void fadeRowToWhite(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n,
                                                  uint16_t m) {
  // The same scaling applied to the distance from white: for a byte of 0 and m = 16, 255 becomes
  // 127 and the result is 128.
  for (int32_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(255 - scale(static_cast<uint16_t>(255 - s[i]), m));
}

[[gnu::always_inline]] inline void crossRow(uint8_t* __restrict d, const uint8_t* __restrict o,
                                            const uint8_t* __restrict s, int32_t n, int16_t m) {
  for (int32_t i = 0; i < n; ++i) {
    // T[|d|] moved toward the new byte; |d| * m stays below 2^13.
    const int16_t diff = static_cast<int16_t>(s[i] - o[i]);
    // The size is shifted before the sign is applied, so both directions round toward the old
    // byte. Shifting a negative difference would round the other way: -1 * 16 shr 5 is -1, not 0.
    // From 200 to 100 with m = 16 the step is 50 and the result 150.
    const int16_t mag = static_cast<int16_t>(((diff < 0 ? -diff : diff) * m) >> 5);
    d[i] = static_cast<uint8_t>(diff >= 0 ? o[i] + mag : o[i] - mag);
  }
}

[[gnu::always_inline]] inline void maskedRow(uint8_t* __restrict d, const uint8_t* __restrict p,
                                             const uint8_t* __restrict m, size_t n) {
  // A bitwise choice without a branch, which lets the loop vectorise; it picks whole bytes only if
  // each mask byte is 0 or 0xFF.
  for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>((p[k] & m[k]) | (d[k] & ~m[k]));
}

// One set of row functions for an instruction set. The first three take whole views, so the
// indirect call happens once per picture instead of once per row.
struct Rows {
  void (*fade)(const PixelView&, const PixelView&, int32_t, int32_t, uint16_t);
  void (*fadeToWhite)(const PixelView&, const PixelView&, int32_t, int32_t, uint16_t);
  void (*cross)(const PixelView&, const PixelView&, const PixelView&, int32_t, int32_t, int16_t);
  void (*masked)(uint8_t*, const uint8_t*, const uint8_t*, size_t);
};

// Builds the four functions from the same row bodies. Those are always inlined, so they are
// compiled with the attribute of the function around them, and both sets give the same bytes. Here
// n counts bytes, not pixels.
#define KIRO_FADE_ROWS(attr, name)                                                                             \
  attr void name##Fade(const PixelView& dst, const PixelView& src, int32_t n, int32_t h, uint16_t m) {          \
    for (int32_t y = 0; y < h; ++y) fadeRow(dst.row(y), src.row(y), n, m);                                     \
  }                                                                                                             \
  attr void name##FadeToWhite(const PixelView& dst, const PixelView& src, int32_t n, int32_t h, uint16_t m) {   \
    for (int32_t y = 0; y < h; ++y) fadeRowToWhite(dst.row(y), src.row(y), n, m);                              \
  }                                                                                                             \
  attr void name##Cross(const PixelView& dst, const PixelView& old, const PixelView& src, int32_t n, int32_t h, \
                        int16_t m) {                                                                            \
    for (int32_t y = 0; y < h; ++y) crossRow(dst.row(y), old.row(y), src.row(y), n, m);                        \
  }                                                                                                             \
  attr void name##Masked(uint8_t* d, const uint8_t* p, const uint8_t* m, size_t n) { maskedRow(d, p, m, n); }

KIRO_FADE_ROWS(, base)
#if defined(__x86_64__)
KIRO_FADE_ROWS([[gnu::target("avx2")]], avx2)
#endif
#undef KIRO_FADE_ROWS

const Rows& rows() {
  static const Rows base{baseFade, baseFadeToWhite, baseCross, baseMasked};
#if defined(__x86_64__)
  static const Rows avx2{avx2Fade, avx2FadeToWhite, avx2Cross, avx2Masked};
  // The AVX2 set may be handed out only where the processor has it; its instructions would fault
  // elsewhere.
  if (blit::gAvx2) return avx2;
#endif
  return base;
}

}  // namespace

void FadeBytes(const PixelView& dst, const PixelView& src, int32_t k) {
  if (dst.empty() || src.empty()) return;
  // k is held to 0..31, so the factor runs from 1/32 to 32/32; k = 31 copies the source, and no k
  // gives full black.
  const uint16_t m = static_cast<uint16_t>(std::clamp(k, 0, 31) + 1);
  rows().fade(dst, src, 3 * commonWidth(dst, src), commonHeight(dst, src), m);
}

// With k = 31 the source comes out unchanged, and with k = 0 a black byte becomes 248.
void FadeBytesToWhite(const PixelView& dst, const PixelView& src, int32_t k) {
  if (dst.empty() || src.empty()) return;
  const uint16_t m = static_cast<uint16_t>(std::clamp(k, 0, 31) + 1);
  rows().fadeToWhite(dst, src, 3 * commonWidth(dst, src), commonHeight(dst, src), m);
}

void CrossFadeBytes(const PixelView& dst, const PixelView& old, const PixelView& src, int32_t k) {
  if (dst.empty() || src.empty() || old.empty()) return;
  const int16_t m = static_cast<int16_t>(std::clamp(k, 0, 31) + 1);
  // Cut to the smallest of the three views, as the row loop reads old and src at the same offsets
  // it writes in dst.
  const int32_t n = 3 * std::min(commonWidth(dst, src), old.width);
  const int32_t h = std::min(commonHeight(dst, src), old.height);
  rows().cross(dst, old, src, n, h, m);
}

namespace {

// Calls put(pixel, y, i) for the masked pixels, stepping by 4 through each set mask column instead
// of testing each pixel. c0 must already be in 0..3; both callers reduce it first.
template <class Put>
void ditherRows(const PixelView& dst, int32_t w, int32_t h, const TDitherStep& step, int64_t rowOrigin,
                Put&& put, int32_t c0) {
  for (int32_t y = 0; y < h; ++y) {
    // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
    // again: row -3 gives 1.
    const int64_t r = ((rowOrigin + y) % 4 + 4) % 4;
    const uint8_t* mask = step[r];
    uint8_t* d = dst.row(y);
    // Only the pixels whose mask column is set: pixel i has column (c0 + i) mod 4.
    for (int32_t c = 0; c < 4; ++c) {
      if (!mask[c]) continue;
      // The first pixel with mask column c: for c = 1 and c0 = 3 it is pixel 2, since (3 + 2) mod
      // 4 = 1.
      for (int32_t i = (c - c0 + 4) % 4; i < w; i += 4) put(d + 3 * static_cast<ptrdiff_t>(i), y, i);
    }
  }
}

}  // namespace

void DitherCopyAt(const PixelView& dst, const PixelView& src, const TDitherStep& step, int64_t rowOrigin,
                  int32_t columnOrigin) {
  if (dst.empty() || src.empty()) return;
  const int32_t w = commonWidth(dst, src), h = commonHeight(dst, src);
  ditherRows(
      dst, w, h, step, rowOrigin,
      [&](uint8_t* d, int32_t y, int32_t i) {
        const uint8_t* s = src.row(y) + 3 * static_cast<ptrdiff_t>(i);
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      },
      ((columnOrigin % 4) + 4) % 4);
}

void DitherCopy(const PixelView& dst, const PixelView& src, const TDitherStep& step, int64_t rowOrigin) {
  if (dst.empty() || src.empty()) return;
  // The column comes from the full width of dst, even when src is narrower and fewer pixels are
  // copied.
  DitherCopyAt(dst, src, step, rowOrigin, dst.width % 4);
}

void DitherBlack(const PixelView& dst, const TDitherStep& step, int64_t rowOrigin) {
  DitherBlackAt(dst, step, rowOrigin, dst.width % 4);
}

void DitherBlackAt(const PixelView& dst, const TDitherStep& step, int64_t rowOrigin, int32_t columnOrigin) {
  if (dst.empty()) return;
  ditherRows(
      dst, dst.width, dst.height, step, rowOrigin,
      [](uint8_t* d, int32_t, int32_t) {
        d[0] = 0;
        d[1] = 0;
        d[2] = 0;
      },
      ((columnOrigin % 4) + 4) % 4);
}

// Neither lo nor count is cut to the view: the caller must keep lo at 0 or more and lo + count
// within the width, or the rows are written out of bounds.
void FillColumns(const PixelView& dst, int32_t lo, const uint8_t* columns, int32_t count, TColor color) {
  if (dst.empty() || count <= 0) return;
  // The colour and the mask spread over the bytes of the stretch, then one masked pass a row.
  const size_t n = 3 * static_cast<size_t>(count);
  std::vector<uint8_t> paint(n), mask(n);
  // The colour's bits 16 to 23 go into the first byte of the pixel: 0x112233 is stored as 11, 22,
  // 33.
  const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
  for (int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      paint[3 * static_cast<size_t>(i) + c] = px[c];
      // Widened to 0xFF because the mask works bit by bit; a plain 1 would let through only the
      // lowest bit.
      mask[3 * static_cast<size_t>(i) + c] = columns[i] ? 0xFF : 0;
    }
  const auto masked = rows().masked;
  for (int32_t y = 0; y < dst.height; ++y) masked(dst.row(y) + 3 * static_cast<ptrdiff_t>(lo), paint.data(), mask.data(), n);
}

void CopyMasked(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) { rows().masked(d, s, m, n); }

PixelView SubView(const PixelView& v, const TRect& r) {
  if (v.empty()) return {};
  const int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  const int32_t rr = std::min(r.Right, v.width), b = std::min(r.Bottom, v.height);
  if (rr <= l || b <= t) return {};
  // Shares the pixels and keeps the stride of the whole view, so writes go to the original and the
  // result is usable only as long as its memory is.
  return PixelView{v.row(t) + 3 * static_cast<ptrdiff_t>(l), rr - l, b - t, v.stride};
}

// Depends on the order of the bytes but not on the view's shape: 2 x 3 and 3 x 2 pixels with the
// same byte sequence give the same sum. Bytes between the end of a row and the next are left out,
// and an empty view gives the starting value.
uint64_t Checksum(const PixelView& v) {
  uint64_t h = 1469598103934665603ull;
  if (v.empty()) return h;
  for (int32_t y = 0; y < v.height; ++y) {
    const uint8_t* p = v.row(y);
    for (int32_t i = 0; i < 3 * v.width; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

}  // namespace kiro::fx
