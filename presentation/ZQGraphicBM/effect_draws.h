// The blits and fills the transitions draw with, in the forms the transitions call them:
// clipped on both sides, so nothing outside either picture is read or written.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::fxd {

// The part of srcRect (of a w x h source) that lands inside a dw x dh target at (x, y):
// false when nothing does. Arithmetic in 64 bits, so no script value overflows.
struct Clip {
  int32_t dx, dy, sx, sy, w, h;
};
inline bool clip(int64_t x, int64_t y, TRect srcRect, int32_t sw, int32_t sh, int32_t dw, int32_t dh, Clip& c) {
  int64_t l = srcRect.Left, t = srcRect.Top, r = srcRect.Right, b = srcRect.Bottom;
  if (l < 0) { x -= l; l = 0; }
  if (t < 0) { y -= t; t = 0; }
  r = std::min<int64_t>(r, sw);
  b = std::min<int64_t>(b, sh);
  if (x < 0) { l -= x; x = 0; }
  if (y < 0) { t -= y; y = 0; }
  r = std::min<int64_t>(r, l + (dw - x));
  b = std::min<int64_t>(b, t + (dh - y));
  if (r <= l || b <= t) return false;
  c = Clip{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(l), static_cast<int32_t>(t),
           static_cast<int32_t>(r - l), static_cast<int32_t>(b - t)};
  return true;
}

template <class Op>
void blitOp(TBitmapX& dst, int64_t x, int64_t y, TRect srcRect, const TBitmapX& src, Op&& op) {
  if (dst.Empty() || src.Empty()) return;
  Clip c;
  if (!clip(x, y, srcRect, src.W(), src.H(), dst.W(), dst.H(), c)) return;
  for (int32_t j = 0; j < c.h; ++j) {
    uint8_t* d = dst.GetRow(c.dy + j) + 3 * static_cast<ptrdiff_t>(c.dx);
    const uint8_t* s = src.GetRow(c.sy + j) + 3 * static_cast<ptrdiff_t>(c.sx);
    op(d, s, c.w);
  }
}

// A source picture's pixels for reading.
inline PixelView view(const TBitmapX& b) { return const_cast<TBitmapX&>(b).View(); }

inline bool isKey(const uint8_t* s) { return s[0] == 255 && s[1] == 0 && s[2] == 255; }

template <class Px>
void keyedOp(TBitmapX& dst, int64_t x, int64_t y, TRect srcRect, const TBitmapX& src, Px&& px) {
  blitOp(dst, x, y, srcRect, src, [&](uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t i = 0; i < w; ++i, d += 3, s += 3)
      if (!isKey(s))
        for (int k = 0; k < 3; ++k) d[k] = px(d[k], s[k]);
  });
}

inline void BlitCopy(TBitmapX& dst, int64_t x, int64_t y, TRect srcRect, const TBitmapX& src) {
  blitOp(dst, x, y, srcRect, src, [](uint8_t* d, const uint8_t* s, int32_t w) {
    std::copy(s, s + 3 * static_cast<ptrdiff_t>(w), d);
  });
}
inline void BlitKeyed(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  keyedOp(d, x, y, r, s, [](uint8_t, uint8_t v) { return v; });
}
inline void BlitKeyedAdd(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  keyedOp(d, x, y, r, s, [](uint8_t a, uint8_t v) { return static_cast<uint8_t>(std::min(255, a + v)); });
}
inline void BlitKeyedMultiply(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  keyedOp(d, x, y, r, s, [](uint8_t a, uint8_t v) { return static_cast<uint8_t>((a * v) >> 8); });
}
inline void BlitKeyedInvert(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  keyedOp(d, x, y, r, s, [](uint8_t, uint8_t v) { return static_cast<uint8_t>(255 - v); });
}
inline void BlitKeyedXor(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  keyedOp(d, x, y, r, s, [](uint8_t a, uint8_t v) { return static_cast<uint8_t>(a ^ v); });
}
inline void BlitBlend50(TBitmapX& d, int64_t x, int64_t y, TRect r, const TBitmapX& s) {
  blitOp(d, x, y, r, s, [](uint8_t* dp, const uint8_t* sp, int32_t w) {
    for (int32_t i = 0; i < 3 * w; ++i) dp[i] = static_cast<uint8_t>((sp[i] >> 1) + (dp[i] >> 1));
  });
}

// The whole of src at (x, y) by draw mode (0 copy, 1 keyed add, 2 keyed multiply, 3 keyed
// invert, 4 keyed xor, others copy), Control repainted when src is not empty; ends with
// ConsumeEffectAbortAllowed.
inline bool DrawBitmap(TBitmapX& dst, int64_t x, int64_t y, const TBitmapX& src, uint8_t mode, Control* control) {
  if (!src.Empty()) {
    const TRect r = src.BoundsRect();
    switch (mode) {
      case 1: BlitKeyedAdd(dst, x, y, r, src); break;
      case 2: BlitKeyedMultiply(dst, x, y, r, src); break;
      case 3: BlitKeyedInvert(dst, x, y, r, src); break;
      case 4: BlitKeyedXor(dst, x, y, r, src); break;
      default: BlitCopy(dst, x, y, r, src); break;
    }
    if (control) control->Repaint();
  }
  return ConsumeEffectAbortAllowed();
}

inline bool DrawBlend50(TBitmapX& dst, int64_t x, int64_t y, const TBitmapX& src, Control* control) {
  BlitBlend50(dst, x, y, src.BoundsRect(), src);
  if (control) control->Repaint();
  return ConsumeEffectAbortAllowed();
}

// A copy of rect of the picture (black where rect leaves it); null for a rect of no width or
// height.
inline std::unique_ptr<TBitmapX> CopyRegion(const TBitmapX& self, TRect rect) {
  if (rect.Right - rect.Left <= 0 || rect.Bottom - rect.Top <= 0) return nullptr;
  auto out = TBitmapX::CreateSize(rect.Right - rect.Left, rect.Bottom - rect.Top, 0xFFFFFF);
  BlitCopy(*out, 0, 0, rect, self);
  return out;
}

// rect cut to the picture; false when nothing is left.
inline bool cutRect(const TBitmapX& b, TRect& r) {
  const int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  const int32_t rr = std::min(r.Right, b.W()), bb = std::min(r.Bottom, b.H());
  if (rr <= l || bb <= t) return false;
  r = TRect{l, t, rr, bb};
  return true;
}

}  // namespace kiro::fxd
