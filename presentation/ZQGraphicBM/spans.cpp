// Building the runs of a sealed picture, once, on the first blit that asks for them.
#include "presentation/ZQGraphicBM/spans.h"

#include <algorithm>
#include <memory>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "presentation/ZQGraphicBM.h"

namespace kiro {
namespace blit {

namespace {

// Rows are looked at in blocks of this many pixels: a block all of whose pixels are skipped is
// skipped, one whose pixels are all solid is solid, any other block is mixed; neighbouring
// blocks of one kind make one run. The per-pixel kernels then see whole blocks, whose length
// the compiler knows, rather than the few pixels of an edge.
constexpr int32_t kBlock = 16;

enum class Kind : uint8_t { Skip, Solid, Mixed };

// The kind of each block of a row, then the runs.
template <class KindOf>
void buildRow(std::vector<Run>& out, int32_t w, KindOf&& kindOf) {
  bool open = false;
  Run run{};
  for (int32_t x = 0; x < w; x += kBlock) {
    const int32_t e = std::min(x + kBlock, w);
    const Kind k = kindOf(x, e - x);
    if (k == Kind::Skip) {
      if (open) out.push_back(run);
      open = false;
      continue;
    }
    const bool solid = k == Kind::Solid;
    if (open && run.solid == solid) {
      run.end = e;
      continue;
    }
    if (open) out.push_back(run);
    run = Run{x, e, solid};
    open = true;
  }
  if (open) out.push_back(run);
}

template <class RowRuns>
Spans build(const TBitmapX& b, RowRuns&& rowRuns) {
  Spans s;
  s.first.reserve(static_cast<size_t>(b.H()) + 1);
  for (int32_t y = 0; y < b.H(); ++y) {
    s.first.push_back(static_cast<uint32_t>(s.runs.size()));
    rowRuns(s.runs, y);
  }
  s.first.push_back(static_cast<uint32_t>(s.runs.size()));
  return s;
}

// The kinds of whole blocks by SSE2, which every x86-64 processor has; of the short last block
// of a row (and elsewhere) pixel by pixel.
Kind keyKindBytes(const uint8_t* p, int32_t n) {
  int32_t keys = 0;
  for (int32_t i = 0; i < n; ++i) keys += (p[3 * i] == 0xFF) & (p[3 * i + 1] == 0) & (p[3 * i + 2] == 0xFF);
  return keys == n ? Kind::Skip : keys == 0 ? Kind::Solid : Kind::Mixed;
}

Kind alphaKindBytes(const uint8_t* a, int32_t n) {
  int32_t zero = 0, full = 0;
  for (int32_t i = 0; i < n; ++i) {
    zero += a[i] == 0;
    full += a[i] == 255;
  }
  return zero == n ? Kind::Skip : full == n ? Kind::Solid : Kind::Mixed;
}

#if defined(__x86_64__)
static_assert(kBlock == 16);

// 48 bytes against the key's bytes (255, 0, 255 from each pixel's start): one bit a byte that
// matches, then a bit a pixel whose three bytes match.
Kind keyKind16(const uint8_t* p) {
  const __m128i k0 = _mm_setr_epi8(-1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1);
  const __m128i k1 = _mm_setr_epi8(0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0);
  const __m128i k2 = _mm_setr_epi8(-1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1);
  const auto bits = [](const uint8_t* q, __m128i k) {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), k))));
  };
  const uint64_t match = bits(p, k0) | bits(p + 16, k1) << 16 | bits(p + 32, k2) << 32;
  constexpr uint64_t kStarts = 0x249249249249ull;  // bits 0, 3, ..., 45
  const uint64_t keys = match & (match >> 1) & (match >> 2) & kStarts;
  return keys == kStarts ? Kind::Skip : keys == 0 ? Kind::Solid : Kind::Mixed;
}

Kind alphaKind16(const uint8_t* a) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF) return Kind::Skip;
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) == 0xFFFF) return Kind::Solid;
  return Kind::Mixed;
}
#else
Kind keyKind16(const uint8_t* p) { return keyKindBytes(p, kBlock); }
Kind alphaKind16(const uint8_t* a) { return alphaKindBytes(a, kBlock); }
#endif

}  // namespace

Spans BuildKeySpans(const TBitmapX& b) {
  return build(b, [&](std::vector<Run>& out, int32_t y) {
    const uint8_t* p = b.GetRow(y);
    buildRow(out, b.W(), [p](int32_t x, int32_t n) {
      const uint8_t* q = p + 3 * static_cast<ptrdiff_t>(x);
      return n == kBlock ? keyKind16(q) : keyKindBytes(q, n);
    });
  });
}

Spans BuildAlphaSpans(const TBitmapX& b) {
  const uint8_t* alpha = b.AlphaMap();
  return build(b, [&](std::vector<Run>& out, int32_t y) {
    const uint8_t* a = alpha + static_cast<ptrdiff_t>(y) * b.W();
    buildRow(out, b.W(), [a](int32_t x, int32_t n) { return n == kBlock ? alphaKind16(a + x) : alphaKindBytes(a + x, n); });
  });
}

}  // namespace blit

const blit::Spans* TBitmapX::KeySpans() const {
  if (!sealed_) return nullptr;
  if (!keySpans_) keySpans_ = std::make_shared<const blit::Spans>(blit::BuildKeySpans(*this));
  return keySpans_.get();
}

const blit::Spans* TBitmapX::AlphaSpans() const {
  if (!sealed_ || !HasAlpha()) return nullptr;
  if (!alphaSpans_) alphaSpans_ = std::make_shared<const blit::Spans>(blit::BuildAlphaSpans(*this));
  return alphaSpans_.get();
}

}  // namespace kiro
