// Clipping, the row drivers, and the opaque and keyed blits of TBitmapX.
//
// Every placement is worked out in destination space: for each destination pixel, the source
// pixel it shows. A pixel is drawn when both exist, so no blit reads outside its source or
// writes outside this bitmap, whatever rectangle or position it is given.
#include <algorithm>
#include <cstring>

#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/rows.h"
#include "presentation/ZQGraphicBM/spans.h"

namespace kiro {
namespace blit {

bool gAvx2 = [] {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}();

namespace {

// One direction of a placement: destination indexes dst .. dst + len - 1 show source indexes
// src, src + 1, ... (or src, src - 1, ... when reversed).
struct Axis {
  int32_t dst = 0;
  int32_t src = 0;
  int32_t len = 0;
};

// Destination index at + k, for k in [0, to - from), shows source index from + k, or
// to - 1 - k when reversed; keeps the k for which both indexes exist.
bool fitAxis(int64_t at, int64_t from, int64_t to, bool reversed, int64_t srcLen, int64_t dstLen, Axis& out) {
  int64_t k0 = 0, k1 = to - from;
  if (reversed) {
    k0 = std::max(k0, to - srcLen);
    k1 = std::min(k1, to);
  } else {
    k0 = std::max(k0, -from);
    k1 = std::min(k1, srcLen - from);
  }
  k0 = std::max(k0, -at);
  k1 = std::min(k1, dstLen - at);
  if (k0 >= k1) return false;
  out.dst = static_cast<int32_t>(at + k0);
  out.src = static_cast<int32_t>(reversed ? to - 1 - k0 : from + k0);
  out.len = static_cast<int32_t>(k1 - k0);
  return true;
}

// Doubled: destination index at + k, for k in [0, 2 * (to - from)), shows source index
// from + k div 2. Destination index dst + i then shows source index src + (phase + i) div 2.
struct ZoomAxis {
  int32_t dst = 0;
  int32_t src = 0;
  int32_t phase = 0;
  int32_t len = 0;
};

bool fitZoomAxis(int64_t at, int64_t from, int64_t to, int64_t srcLen, int64_t dstLen, ZoomAxis& out) {
  int64_t k0 = std::max<int64_t>(0, -2 * from), k1 = std::min(2 * (to - from), 2 * (srcLen - from));
  k0 = std::max(k0, -at);
  k1 = std::min(k1, dstLen - at);
  if (k0 >= k1) return false;
  out.dst = static_cast<int32_t>(at + k0);
  out.src = static_cast<int32_t>(from + k0 / 2);
  out.phase = static_cast<int32_t>(k0 & 1);
  out.len = static_cast<int32_t>(k1 - k0);
  return true;
}

// The source as it was before the blit, when the blit also writes it.
const TBitmapX& readable(const TBitmapX& dst, const TBitmapX& src, TBitmapX& copy) {
  if (&dst != &src) return src;
  copy.Assign(src);
  return copy;
}

}  // namespace

namespace {

// The runs of source row sy that meet source columns [from, from + n), each put at its place
// in the destination row d (which shows source column `from` first).
void runsOfRow(const Spans& sp, int32_t sy, int32_t from, int32_t n, uint8_t* d, const uint8_t* s, const uint8_t* a,
               const SpanFns& fns) {
  const Run* first = sp.runs.data() + sp.first[static_cast<size_t>(sy)];
  const Run* last = sp.runs.data() + sp.first[static_cast<size_t>(sy) + 1];
  const int32_t to = from + n;
  // The first run that ends past `from`.
  const Run* run = std::partition_point(first, last, [from](const Run& r) { return r.end <= from; });
  for (; run != last && run->x < to; ++run) {
    const int32_t x0 = std::max(run->x, from), x1 = std::min(run->end, to);
    (run->solid ? fns.solid : fns.mixed)(d + 3 * static_cast<ptrdiff_t>(x0 - from), s + 3 * static_cast<ptrdiff_t>(x0),
                                          a ? a + x0 : nullptr, x1 - x0);
  }
}

}  // namespace

void Blit(TBitmapX& dst, int32_t x, int32_t y, const TRect& r, const TBitmapX& original, RowFn fn, Reflect how,
          bool withAlpha, const SpanFns& fns) {
  const bool mirror = how == Reflect::Mirror || how == Reflect::Rotate;
  const bool flip = how == Reflect::Flip || how == Reflect::Rotate;
  if (withAlpha && !original.HasAlpha()) return;
  Axis ax, ay;
  if (!fitAxis(x, r.Left, r.Right, mirror, original.W(), dst.W(), ax) ||
      !fitAxis(y, r.Top, r.Bottom, flip, original.H(), dst.H(), ay))
    return;
  TBitmapX copy;
  const TBitmapX& src = readable(dst, original, copy);
  const uint8_t* alpha = withAlpha ? src.AlphaMap() : nullptr;
  const Spans* spans = mirror ? nullptr
                       : fns.kind == SpanFns::Kind::Key ? src.KeySpans()
                       : fns.kind == SpanFns::Kind::Alpha ? src.AlphaSpans()
                                                          : nullptr;
  alignas(64) uint8_t pixels[3 * kChunk];
  alignas(64) uint8_t alphas[kChunk];
  for (int32_t j = 0; j < ay.len; ++j) {
    const int32_t sy = flip ? ay.src - j : ay.src + j;
    uint8_t* d = dst.GetRow(ay.dst + j) + 3 * static_cast<ptrdiff_t>(ax.dst);
    const uint8_t* s = src.GetRow(sy);
    const uint8_t* a = alpha ? alpha + static_cast<ptrdiff_t>(sy) * src.W() : nullptr;
    if (spans) {
      runsOfRow(*spans, sy, ax.src, ax.len, d, s, a, fns);
      continue;
    }
    if (!mirror) {
      fn(d, s + 3 * static_cast<ptrdiff_t>(ax.src), a ? a + ax.src : nullptr, ax.len);
      continue;
    }
    // Reversed rows go through a buffer, so the kernels only ever read forward.
    for (int32_t i = 0; i < ax.len; i += kChunk) {
      const int32_t n = std::min(kChunk, ax.len - i);
      const int32_t first = ax.src - i;
      for (int32_t t = 0; t < n; ++t) std::memcpy(pixels + 3 * t, s + 3 * static_cast<ptrdiff_t>(first - t), 3);
      if (a)
        for (int32_t t = 0; t < n; ++t) alphas[t] = a[first - t];
      fn(d + 3 * static_cast<ptrdiff_t>(i), pixels, a ? alphas : nullptr, n);
    }
  }
}

void BlitZoom2(TBitmapX& dst, int32_t x, int32_t y, const TRect& r, const TBitmapX& original, RowFn fn,
               bool withAlpha) {
  if (withAlpha && !original.HasAlpha()) return;
  ZoomAxis ax, ay;
  if (!fitZoomAxis(x, r.Left, r.Right, original.W(), dst.W(), ax) ||
      !fitZoomAxis(y, r.Top, r.Bottom, original.H(), dst.H(), ay))
    return;
  TBitmapX copy;
  const TBitmapX& src = readable(dst, original, copy);
  const uint8_t* alpha = withAlpha ? src.AlphaMap() : nullptr;
  alignas(64) uint8_t pixels[3 * kChunk];
  alignas(64) uint8_t alphas[kChunk];
  for (int32_t j = 0; j < ay.len; ++j) {
    const int32_t sy = ay.src + (ay.phase + j) / 2;
    uint8_t* d = dst.GetRow(ay.dst + j) + 3 * static_cast<ptrdiff_t>(ax.dst);
    const uint8_t* s = src.GetRow(sy);
    const uint8_t* a = alpha ? alpha + static_cast<ptrdiff_t>(sy) * src.W() : nullptr;
    // Each row is first widened into a buffer: every destination pixel gets its own source
    // pixel, and the kernels stay the plain ones.
    for (int32_t i = 0; i < ax.len; i += kChunk) {
      const int32_t n = std::min(kChunk, ax.len - i);
      for (int32_t t = 0; t < n; ++t) {
        const int32_t col = ax.src + (ax.phase + i + t) / 2;
        std::memcpy(pixels + 3 * t, s + 3 * static_cast<ptrdiff_t>(col), 3);
        if (a) alphas[t] = a[col];
      }
      fn(d + 3 * static_cast<ptrdiff_t>(i), pixels, a ? alphas : nullptr, n);
    }
  }
}

}  // namespace blit

using blit::Reflect;

bool TBitmapX::ClipBlit(int32_t& x, int32_t& y, const TBitmapX& src, TRect& srcRect) const {
  blit::Axis ax, ay;
  if (!blit::fitAxis(x, srcRect.Left, srcRect.Right, false, src.W(), w_, ax) ||
      !blit::fitAxis(y, srcRect.Top, srcRect.Bottom, false, src.H(), h_, ay))
    return false;
  x = ax.dst;
  y = ay.dst;
  srcRect = TRect{ax.src, ay.src, ax.src + ax.len, ay.src + ay.len};
  return true;
}

bool TBitmapX::ClipBlitZoom2(int32_t& x, int32_t& y, const TBitmapX& src, TRect& srcRect) const {
  blit::ZoomAxis ax, ay;
  if (!blit::fitZoomAxis(x, srcRect.Left, srcRect.Right, src.W(), w_, ax) ||
      !blit::fitZoomAxis(y, srcRect.Top, srcRect.Bottom, src.H(), h_, ay))
    return false;
  x = ax.dst - ax.phase;
  y = ay.dst - ay.phase;
  srcRect = TRect{ax.src, ay.src, ax.src + (ax.phase + ax.len + 1) / 2, ay.src + (ay.phase + ay.len + 1) / 2};
  return true;
}

void TBitmapX::BlitCopy(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  TRect r = srcRect;
  if (!ClipBlit(x, y, src, r)) return;
  const size_t bytes = 3 * static_cast<size_t>(r.width());
  const int32_t h = r.height();
  // Within one bitmap the rows are taken in the order that reads each before it is written.
  const bool upward = &src == this && y > r.Top;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t j = upward ? h - 1 - i : i;
    std::memmove(GetRow(y + j) + 3 * static_cast<ptrdiff_t>(x),
                 src.GetRow(r.Top + j) + 3 * static_cast<ptrdiff_t>(r.Left), bytes);
  }
}

void TBitmapX::BlitHalf(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::plainRowFn<blit::HalfRule>(), Reflect::None, false);
}
void TBitmapX::BlitBlend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::plainRowFn<blit::Blend50Rule>(), Reflect::None, false);
}
void TBitmapX::BlitBlend25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::plainRowFn<blit::Blend25Rule>(), Reflect::None, false);
}

void TBitmapX::BlitKeyed(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::CopyRule>(), Reflect::None, false,
             blit::keySpanFns<blit::CopyRule>());
}
void TBitmapX::BlitKeyedHalf(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::HalfRule>(), Reflect::None, false,
             blit::keySpanFns<blit::HalfRule>());
}
void TBitmapX::BlitKeyedDim(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::DimRule>(), Reflect::None, false,
             blit::keySpanFns<blit::DimRule>());
}
void TBitmapX::BlitKeyedBlend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::Blend50Rule>(), Reflect::None, false,
             blit::keySpanFns<blit::Blend50Rule>());
}
void TBitmapX::BlitKeyedBlend75(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::Blend75Rule>(), Reflect::None, false,
             blit::keySpanFns<blit::Blend75Rule>());
}
void TBitmapX::BlitKeyedBlend25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::Blend25Rule>(), Reflect::None, false,
             blit::keySpanFns<blit::Blend25Rule>());
}
void TBitmapX::BlitKeyedAdd(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::AddRule>(), Reflect::None, false,
             blit::keySpanFns<blit::AddRule>());
}
void TBitmapX::BlitKeyedXor(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::XorRule>(), Reflect::None, false,
             blit::keySpanFns<blit::XorRule>());
}
void TBitmapX::BlitKeyedMultiply(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::MultiplyRule>(), Reflect::None, false,
             blit::keySpanFns<blit::MultiplyRule>());
}
void TBitmapX::BlitKeyedInvert(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::InvertRule>(), Reflect::None, false,
             blit::keySpanFns<blit::InvertRule>());
}

void TBitmapX::BlitKeyedMirror(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::CopyRule>(), Reflect::Mirror, false);
}
void TBitmapX::BlitKeyedFlip(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::CopyRule>(), Reflect::Flip, false,
             blit::keySpanFns<blit::CopyRule>());
}
void TBitmapX::BlitKeyedRotate180(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::keyedRowFn<blit::CopyRule>(), Reflect::Rotate, false);
}

void TBitmapX::BlitKeyedZoom2(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::BlitZoom2(*this, x, y, srcRect, src, blit::keyedRowFn<blit::CopyRule>(), false);
}
void TBitmapX::BlitKeyedZoom2Blend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::BlitZoom2(*this, x, y, srcRect, src, blit::keyedRowFn<blit::Blend50Rule>(), false);
}
void TBitmapX::BlitKeyedZoom2Add(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::BlitZoom2(*this, x, y, srcRect, src, blit::keyedRowFn<blit::AddRule>(), false);
}

}  // namespace kiro
