// Row kernels of the blits: plain loops over the bytes of one row, written so that the
// compiler vectorises them, each built twice (for the baseline instruction set and for AVX2)
// and chosen once per blit by what the processor has. A kernel puts n pixels of s (and of the
// alpha values a) onto n pixels of d; the areas never overlap.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/Types.h"

namespace kiro {
class TBitmapX;
}

namespace kiro::blit {

using RowFn = void (*)(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t n);

// True while the AVX2 builds are used: set at start from the processor; tests clear it to run
// the baseline builds.
extern bool gAvx2;

// Pixels the mirrored and doubled rows are gathered in at a time (on the stack).
inline constexpr int32_t kChunk = 1024;

// Per-channel rules, s the source byte and d the destination byte.
struct CopyRule {
  static uint8_t apply(uint8_t s, uint8_t) { return s; }
};
struct HalfRule {
  static uint8_t apply(uint8_t s, uint8_t) { return static_cast<uint8_t>(s >> 1); }
};
struct Blend50Rule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>((s >> 1) + (d >> 1)); }
};
struct Blend25Rule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>((s >> 2) + (d >> 1) + (d >> 2)); }
};
struct DimRule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>((s >> 2) + (d >> 1)); }
};
struct Blend75Rule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>((d >> 2) + (s >> 1) + (s >> 2)); }
};
struct AddRule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(std::min(255, d + s)); }
};
struct XorRule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>(d ^ s); }
};
struct MultiplyRule {
  static uint8_t apply(uint8_t s, uint8_t d) { return static_cast<uint8_t>((s * d) >> 8); }
};
struct InvertRule {
  static uint8_t apply(uint8_t s, uint8_t) { return static_cast<uint8_t>(255 - s); }
};

// 0xFF on the first byte of every pixel of a chunk (the band compositing's key test uses it).
struct PixelStarts {
  alignas(64) std::array<uint8_t, 3 * kChunk> bytes{};
  constexpr PixelStarts() {
    for (size_t j = 0; j < bytes.size(); j += 3) bytes[j] = 0xFF;
  }
};
inline constexpr PixelStarts kPixelStarts{};

template <class Rule>
[[gnu::always_inline]] inline void plainRow(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  const ptrdiff_t bytes = 3 * static_cast<ptrdiff_t>(n);
  for (ptrdiff_t j = 0; j < bytes; ++j) d[j] = Rule::apply(s[j], d[j]);
}

inline constexpr int32_t kKeyBlock = 32;

// A keyed block in one pass: the key test of each pixel spread over its three bytes, then the
// rule where the pixel is not the key. With the block's length known to the compiler both loops
// become vector code, the key test through its interleaved loads.
template <class Rule>
[[gnu::always_inline]] inline void keyedBlock(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  alignas(32) uint8_t keep[3 * kKeyBlock];
  for (int32_t i = 0; i < n; ++i) {
    const bool key = (s[3 * i] == 0xFF) & (s[3 * i + 1] == 0) & (s[3 * i + 2] == 0xFF);
    const uint8_t k = static_cast<uint8_t>(-static_cast<int>(key));
    keep[3 * i] = keep[3 * i + 1] = keep[3 * i + 2] = k;
  }
  for (int32_t j = 0; j < 3 * n; ++j)
    d[j] = static_cast<uint8_t>((d[j] & keep[j]) | (Rule::apply(s[j], d[j]) & ~keep[j]));
}

template <class Rule>
[[gnu::always_inline]] inline void keyedBlocks(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  int32_t i = 0;
  for (; i + kKeyBlock <= n; i += kKeyBlock) keyedBlock<Rule>(d + 3 * i, s + 3 * i, kKeyBlock);
  if (i + kKeyBlock / 2 <= n) {
    keyedBlock<Rule>(d + 3 * i, s + 3 * i, kKeyBlock / 2);
    i += kKeyBlock / 2;
  }
  if (i < n) keyedBlock<Rule>(d + 3 * i, s + 3 * i, n - i);
}

template <class Rule>
void keyedBlocksBase(uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  keyedBlocks<Rule>(d, s, n);
}

template <class Rule>
void plainRowBase(uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  plainRow<Rule>(d, s, n);
}

#if defined(__x86_64__)
template <class Rule>
[[gnu::target("avx2")]] void plainRowAvx2(uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  plainRow<Rule>(d, s, n);
}
template <class Rule>
[[gnu::target("avx2")]] void keyedBlocksAvx2(uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  keyedBlocks<Rule>(d, s, n);
}
template <class Rule>
RowFn keyedRowFn() {
  return gAvx2 ? &keyedBlocksAvx2<Rule> : &keyedBlocksBase<Rule>;
}
template <class Rule>
RowFn plainRowFn() {
  return gAvx2 ? &plainRowAvx2<Rule> : &plainRowBase<Rule>;
}
#else
template <class Rule>
RowFn plainRowFn() {
  return &plainRowBase<Rule>;
}
template <class Rule>
RowFn keyedRowFn() {
  return &keyedBlocksBase<Rule>;
}
#endif

// The alpha rules. The alpha value picks a band; the band gives the source a share of s and
// the destination the rest of d, each share rounded down on its own:
//   full:     alpha 0, 1..32, 33..64, ..., 193..254, 255 give s k = 0..8 eighths and d the
//             other 8 - k; a share of 3/8 is (x shr 2) + (x shr 3) and one of 5/8 is
//             (x shr 1) + (x shr 3), of s and of d alike;
//   zoom2:    the same, but 5/8 of s is (5 s) shr 3;
//   invert:   255 - s in place of s, and every share a plain (k x) shr 3;
//   75/50/25: alpha 0, 1..95, 96..159, 160..254, 255 with sixteenths of s and of d.
// The share of each pixel is spread over its three bytes first, so that the mixing runs byte
// by byte in vector code.
enum class Level : uint8_t { Full, Zoom2, InvertFull, P75, P50, P25 };

// Sixteenths of s in bands 1..4 of the reduced levels; d gets the rest.
template <Level L>
inline constexpr uint8_t kReducedShare[5] = {0, L == Level::P75 ? 3 : L == Level::P50 ? 2 : 1,
                                             L == Level::P75 ? 6 : L == Level::P50 ? 4 : 1,
                                             L == Level::P75 ? 10 : L == Level::P50 ? 6 : 3,
                                             L == Level::P75 ? 12 : L == Level::P50 ? 8 : 4};

// The source's share for alpha value a: eighths (the band) at the full levels, sixteenths at
// the reduced ones.
template <Level L>
[[gnu::always_inline]] inline uint8_t alphaShare(uint8_t a) {
  if constexpr (L == Level::Full || L == Level::Zoom2 || L == Level::InvertFull) {
    const uint8_t eighths = static_cast<uint8_t>((a >> 5) + ((a & 31) != 0));
    return static_cast<uint8_t>(std::min<uint8_t>(eighths, 7) + (a == 255));
  } else {
    constexpr const uint8_t* c = kReducedShare<L>;
    const auto step = [](bool past, int by) { return static_cast<uint8_t>(past ? by : 0); };
    return static_cast<uint8_t>(step(a != 0, c[1]) + step(a > 95, c[2] - c[1]) + step(a > 159, c[3] - c[2]) +
                                step(a == 255, c[4] - c[3]));
  }
}

template <Level L>
[[gnu::always_inline]] inline uint8_t alphaMix(uint8_t share, uint8_t sb, uint8_t db) {
  const uint16_t k = share, s = sb, d = db;
  if constexpr (L == Level::Full || L == Level::Zoom2) {
    // All ones (-1) where a share is split (3/8, 5/8): its factor drops by one eighth, added
    // back as x shr 3.
    const uint16_t splitD = static_cast<uint16_t>(-static_cast<int>((k == 3) | (k == 5)));
    const uint16_t splitS = L == Level::Full ? splitD : static_cast<uint16_t>(-static_cast<int>(k == 3));
    const uint16_t as = static_cast<uint16_t>(k + splitS), ad = static_cast<uint16_t>(8 - k + splitD);
    return static_cast<uint8_t>(((as * s) >> 3) + ((ad * d) >> 3) + ((s >> 3) & splitS) + ((d >> 3) & splitD));
  } else if constexpr (L == Level::InvertFull) {
    return static_cast<uint8_t>(((k * (255 - s)) >> 3) + (((8 - k) * d) >> 3));
  } else {
    return static_cast<uint8_t>(((k * s) >> 4) + (((16 - k) * d) >> 4));
  }
}

inline constexpr int32_t kAlphaBlock = 32;

template <Level L>
[[gnu::always_inline]] inline void alphaBlock(uint8_t* __restrict d, const uint8_t* __restrict s,
                                              const uint8_t* __restrict a, int32_t n) {
  alignas(32) uint8_t shares[kAlphaBlock];
  alignas(32) uint8_t spread[3 * kAlphaBlock];
  for (int32_t i = 0; i < n; ++i) shares[i] = alphaShare<L>(a[i]);
  for (int32_t i = 0; i < n; ++i) spread[3 * i] = spread[3 * i + 1] = spread[3 * i + 2] = shares[i];
  for (int32_t j = 0; j < 3 * n; ++j) d[j] = alphaMix<L>(spread[j], s[j], d[j]);
}

// Blocks of 32 transparent pixels are skipped and, where alpha 255 copies, blocks of 32
// opaque ones copied, so pictures with soft edges cost little more than their edges.
template <Level L>
[[gnu::always_inline]] inline void alphaRow(uint8_t* __restrict d, const uint8_t* __restrict s,
                                            const uint8_t* __restrict a, int32_t n) {
  constexpr bool opaqueCopies = L == Level::Full || L == Level::Zoom2;
  int32_t i = 0;
  for (; i + kAlphaBlock <= n; i += kAlphaBlock) {
    uint64_t any = 0, all = ~uint64_t{0};
    for (int32_t w = 0; w < kAlphaBlock; w += 8) {
      uint64_t v;
      std::memcpy(&v, a + i + w, 8);
      any |= v;
      all &= v;
    }
    if (any == 0) continue;
    if (opaqueCopies && all == ~uint64_t{0}) {
      std::memcpy(d + 3 * i, s + 3 * i, 3 * kAlphaBlock);
      continue;
    }
    alphaBlock<L>(d + 3 * i, s + 3 * i, a + i, kAlphaBlock);
  }
  if (i < n) alphaBlock<L>(d + 3 * i, s + 3 * i, a + i, n - i);
}

template <Level L>
void alphaRowBase(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t n) {
  alphaRow<L>(d, s, a, n);
}
#if defined(__x86_64__)
template <Level L>
[[gnu::target("avx2")]] void alphaRowAvx2(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t n) {
  alphaRow<L>(d, s, a, n);
}
template <Level L>
RowFn alphaRowFn() {
  return gAvx2 ? &alphaRowAvx2<L> : &alphaRowBase<L>;
}
#else
template <Level L>
RowFn alphaRowFn() {
  return &alphaRowBase<L>;
}
#endif

// The kernels of the runs of a sealed source (spans.h): solid runs of a keyed blit take the
// plain rule (a copy for BlitKeyed), solid runs of BlitAlphaFull are copies, and what is mixed
// goes through the per-pixel kernels without their searches for skippable blocks.
inline void copyRun(uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  std::memcpy(d, s, 3 * static_cast<size_t>(n));
}

template <Level L>
[[gnu::always_inline]] inline void alphaMixed(uint8_t* __restrict d, const uint8_t* __restrict s,
                                              const uint8_t* __restrict a, int32_t n) {
  int32_t i = 0;
  // Whole blocks with their length known to the compiler (runs come in sixteens), then the rest.
  for (; i + kAlphaBlock <= n; i += kAlphaBlock) alphaBlock<L>(d + 3 * i, s + 3 * i, a + i, kAlphaBlock);
  if (i + kAlphaBlock / 2 <= n) {
    alphaBlock<L>(d + 3 * i, s + 3 * i, a + i, kAlphaBlock / 2);
    i += kAlphaBlock / 2;
  }
  if (i < n) alphaBlock<L>(d + 3 * i, s + 3 * i, a + i, n - i);
}

template <Level L>
void alphaMixedBase(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t n) {
  alphaMixed<L>(d, s, a, n);
}
#if defined(__x86_64__)
template <Level L>
[[gnu::target("avx2")]] void alphaMixedAvx2(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t n) {
  alphaMixed<L>(d, s, a, n);
}
template <Level L>
RowFn alphaMixedFn() {
  return gAvx2 ? &alphaMixedAvx2<L> : &alphaMixedBase<L>;
}
#else
template <Level L>
RowFn alphaMixedFn() {
  return &alphaMixedBase<L>;
}
#endif

// How a blit may use the runs of its source, when the source is sealed.
struct SpanFns {
  enum class Kind : uint8_t { None, Key, Alpha };
  Kind kind = Kind::None;
  RowFn solid = nullptr;  // a run without key pixels, or of alpha 255
  RowFn mixed = nullptr;  // a run that needs the per-pixel test
};

template <class Rule>
SpanFns keySpanFns() {
  return SpanFns{SpanFns::Kind::Key, std::is_same_v<Rule, CopyRule> ? &copyRun : plainRowFn<Rule>(),
                 keyedRowFn<Rule>()};
}

template <Level L>
SpanFns alphaSpanFns() {
  return SpanFns{SpanFns::Kind::Alpha, L == Level::Full ? &copyRun : alphaMixedFn<L>(), alphaMixedFn<L>()};
}

// The row drivers (blits.cpp). Each works out, in destination space, which pixels of dst
// show which pixels of src, and hands those rows to the kernel; the alpha values go with the
// pixels when withAlpha (src then has an alpha map). src may be dst.
enum class Reflect : uint8_t { None, Mirror, Flip, Rotate };
// With spans given, the rows of a sealed source go run by run (not for mirrored rows).
void Blit(TBitmapX& dst, int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, RowFn fn,
          Reflect how, bool withAlpha, const SpanFns& spans = SpanFns{});
void BlitZoom2(TBitmapX& dst, int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, RowFn fn,
               bool withAlpha);

}  // namespace kiro::blit
