// The rectangle filters of TBitmapX: fills, brightness, tint, multiply, drop shadow, noise, the
// two blurs and the mosaic.
//
// Every loop works on whole rows from GetRow. The per-byte rules run in fixed-size chunks so
// that the compiler turns them into vector code; keyed variants run the same rule over a saved
// stretch of the row and put the key pixels back afterwards, so each rule is written once.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/CommonEx.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/filters_common.h"

namespace kiro {

namespace {

using filters::Done;

// rect cut to the picture's real size (never to a BoundsRect that outlived the pixels).
bool Clip(const TBitmapX& b, TRect& rect) { return IntersectRectInPlace(rect, TRect{0, 0, b.W(), b.H()}); }

int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool IsKey(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

uint8_t* RowAt(TBitmapX& b, int32_t y, int32_t x) { return b.GetRow(y) + 3 * static_cast<ptrdiff_t>(x); }

// f over every byte, 32 at a time.
template <class F>
inline void ForBytes(uint8_t* __restrict p, size_t n, F f) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (size_t k = 0; k < 32; ++k) p[i + k] = f(p[i + k]);
  for (; i < n; ++i) p[i] = f(p[i]);
}

// Per-channel factors and addends, repeated over 16 pixels: chunks of 48 bytes keep the
// channels in step with the pattern.
struct ChannelPattern {
  uint16_t mul[48];
  uint8_t add[48];
  ChannelPattern(const uint16_t m[3], const uint8_t a[3]) {
    for (int k = 0; k < 48; ++k) mul[k] = m[k % 3], add[k] = a[k % 3];
  }
};

// byte := (byte * mul) shr 8 + add, channel by channel; n is a multiple of 3 and p starts on
// a blue byte.
void MulShiftAdd(uint8_t* __restrict p, size_t n, const ChannelPattern& c) {
  size_t i = 0;
  for (; i + 48 <= n; i += 48)
    for (size_t k = 0; k < 48; ++k) p[i + k] = static_cast<uint8_t>(((p[i + k] * c.mul[k]) >> 8) + c.add[k]);
  for (size_t k = 0; i < n; ++i, ++k) p[i] = static_cast<uint8_t>(((p[i] * c.mul[k]) >> 8) + c.add[k]);
}

// Runs op (which rewrites a run of whole pixels) over the rectangle; with keyed, the key pixels
// come back from a copy taken before. The stretches are a multiple of 48 bytes, so patterns
// stay aligned.
constexpr size_t kStretch = 48 * 32;

template <class Op>
void ForRect(TBitmapX& b, const TRect& r, bool keyed, Op op) {
  const size_t n = 3 * static_cast<size_t>(r.width());
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = RowAt(b, y, r.Left);
    if (!keyed) {
      op(row, n);
      continue;
    }
    for (size_t s = 0; s < n; s += kStretch) {
      const size_t len = std::min(kStretch, n - s);
      uint8_t keep[kStretch];
      std::memcpy(keep, row + s, len);
      op(row + s, len);
      for (size_t i = 0; i < len; i += 3)
        if (IsKey(keep + i)) std::memcpy(row + s + i, keep + i, 3);
    }
  }
}

void Halve(TBitmapX& b, const TRect& r, bool keyed) {
  ForRect(b, r, keyed, [](uint8_t* p, size_t n) {
    ForBytes(p, n, [](uint8_t c) { return static_cast<uint8_t>(c >> 1); });
  });
}

void Add(TBitmapX& b, const TRect& r, uint8_t amount, bool keyed) {
  ForRect(b, r, keyed, [amount](uint8_t* p, size_t n) {
    ForBytes(p, n, [amount](uint8_t c) { return static_cast<uint8_t>(std::min(255, c + amount)); });
  });
}

// Changes the clipped rectangle by the brightness rules; false when no pixel was touched.
bool BrightnessPixels(TBitmapX& b, TRect r, int32_t percent, bool keyed) {
  if (percent == 100 || !Clip(b, r)) return false;
  if (percent > 100) {
    Add(b, r, static_cast<uint8_t>(percent > 200 ? 255 : (percent - 100) * 255 / 100), keyed);
  } else if (percent >= 46 && percent <= 54) {
    Halve(b, r, keyed);
  } else {
    // (channel * F) shr 6 in unsigned 32 bits keeps bits 6..13 of the product, which 16-bit
    // arithmetic gives as well: F's low 16 bits are all that matter.
    const auto f = static_cast<uint16_t>(static_cast<int64_t>(percent) * 64 / 100);
    ForRect(b, r, keyed, [f](uint8_t* p, size_t n) {
      ForBytes(p, n, [f](uint8_t c) { return static_cast<uint8_t>(static_cast<uint16_t>(c * f) >> 6); });
    });
  }
  return true;
}

// The mean of the channels of two or four pixels.
void Mean2(const uint8_t* a, const uint8_t* b, uint8_t out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((a[k] + b[k]) >> 1);
}
void Mean4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, uint8_t out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) >> 2);
}

// Paints the pixels [x0, x1) x [y0, y1), already inside the picture.
void FillPixels(TBitmapX& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t px[3]) {
  const size_t n = 3 * static_cast<size_t>(x1 - x0);
  uint8_t* first = RowAt(b, y0, x0);
  for (size_t i = 0; i < n; i += 3) std::memcpy(first + i, px, 3);
  for (int32_t y = y0 + 1; y < y1; ++y) std::memcpy(RowAt(b, y, x0), first, n);
}

// One inner row of a blur: bytes 3 .. n - 4 of out from the unblurred rows around them.
void BlurRow(uint8_t* __restrict out, const uint8_t* __restrict up, const uint8_t* __restrict mid,
             const uint8_t* __restrict down, size_t n, bool five) {
  const size_t end = n - 3;
  size_t i = 3;
  // The left neighbour is (m - 3)[k]: m[k - 3] would index with a wrapped unsigned value.
  if (five) {
    for (; i + 32 <= end; i += 32) {
      const uint8_t *m = mid + i, *u = up + i, *d = down + i;
      uint8_t* o = out + i;
      for (size_t k = 0; k < 32; ++k) o[k] = static_cast<uint8_t>((4 * m[k] + (m - 3)[k] + m[k + 3] + u[k] + d[k]) >> 3);
    }
    for (; i < end; ++i) out[i] = static_cast<uint8_t>((4 * mid[i] + mid[i - 3] + mid[i + 3] + up[i] + down[i]) >> 3);
  } else {
    for (; i + 32 <= end; i += 32) {
      const uint8_t *m = mid + i, *u = up + i, *d = down + i;
      uint8_t* o = out + i;
      for (size_t k = 0; k < 32; ++k) o[k] = static_cast<uint8_t>(((m - 3)[k] + m[k + 3] + u[k] + d[k]) >> 2);
    }
    for (; i < end; ++i) out[i] = static_cast<uint8_t>((mid[i - 3] + mid[i + 3] + up[i] + down[i]) >> 2);
  }
}

bool Blur(TBitmapX& b, TRect r, bool five, Control* control) {
  if (!Clip(b, r)) return Done(false, control);
  const int32_t w = r.width(), h = r.height();
  const size_t n = 3 * static_cast<size_t>(w);
  // The blurred rectangle is built in a copy, reading only the picture, then put back whole.
  std::vector<uint8_t> copy(n * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) std::memcpy(copy.data() + n * y, RowAt(b, r.Top + y, r.Left), n);
  if (w > 2 && h > 2) {
    for (int32_t y = 1; y < h - 1; ++y) {
      const uint8_t* up = RowAt(b, r.Top + y - 1, r.Left);
      const uint8_t* mid = RowAt(b, r.Top + y, r.Left);
      const uint8_t* down = RowAt(b, r.Top + y + 1, r.Left);
      uint8_t* out = copy.data() + n * y;
      BlurRow(out, up, mid, down, n, five);
    }
  }
  for (int32_t y = 0; y < h; ++y) std::memcpy(RowAt(b, r.Top + y, r.Left), copy.data() + n * y, n);
  return Done(true, control);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fills

void TBitmapX::Clear(TColor color, Control* control) {
  if (color == 0 || color == 0xFFFFFF) {
    Unseal();
    std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(color == 0 ? 0 : 255));
    if (control) control->Repaint();
    return;
  }
  FillRect(BoundsRect(), color, control);
}

bool TBitmapX::FillRect(TRect rect, TColor color, Control* control) { return FillRectEx(rect, color, false, control); }

bool TBitmapX::FillRectEx(TRect rect, TColor color, bool keyedOnly, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                         static_cast<uint8_t>(color)};
  if (!keyedOnly) {
    FillPixels(*this, rect.Left, rect.Top, rect.Right, rect.Bottom, px);
  } else {
    const int32_t w = rect.width();
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
      uint8_t* p = RowAt(*this, y, rect.Left);
      for (int32_t x = 0; x < w; ++x, p += 3)
        if (!IsKey(p)) std::memcpy(p, px, 3);
    }
  }
  return Done(true, control);
}

// ---------------------------------------------------------------------------------------------
// Brightness, tint and multiply

bool TBitmapX::Brightness(TRect rect, int32_t percent, bool keyFlag, Control* control) {
  return Done(BrightnessPixels(*this, rect, percent, keyFlag), control);
}

bool TBitmapX::HalveBrightness(TRect rect, bool keyFlag, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  Halve(*this, rect, keyFlag);
  return Done(true, control);
}

bool TBitmapX::AddBrightness(TRect rect, uint8_t amount, bool keyFlag, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  Add(*this, rect, amount, keyFlag);
  return Done(true, control);
}

bool TBitmapX::TintRect(TRect rect, TColor color, uint8_t alpha, bool keyFlag, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  const uint16_t keep = static_cast<uint16_t>(255 - alpha);
  const uint16_t mul[3] = {keep, keep, keep};
  const uint8_t add[3] = {static_cast<uint8_t>((alpha * ((color >> 16) & 255)) >> 8),
                          static_cast<uint8_t>((alpha * ((color >> 8) & 255)) >> 8),
                          static_cast<uint8_t>((alpha * (color & 255)) >> 8)};
  const ChannelPattern pattern(mul, add);
  ForRect(*this, rect, keyFlag, [&pattern](uint8_t* p, size_t n) { MulShiftAdd(p, n, pattern); });
  return Done(true, control);
}

bool TBitmapX::MultiplyRect(TRect rect, TColor color, bool keyFlag, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  // Swapped on purpose: the colour's red byte scales blue and its blue byte red.
  const uint16_t mul[3] = {static_cast<uint16_t>(color & 255), static_cast<uint16_t>((color >> 8) & 255),
                           static_cast<uint16_t>((color >> 16) & 255)};
  const uint8_t add[3] = {0, 0, 0};
  const ChannelPattern pattern(mul, add);
  ForRect(*this, rect, keyFlag, [&pattern](uint8_t* p, size_t n) { MulShiftAdd(p, n, pattern); });
  return Done(true, control);
}

bool TBitmapX::DropShadow(TRect rect, int32_t offset, int32_t percent, Control* control) {
  // The strip right of rect, then the one below it reaching as far right; they do not overlap.
  const TRect right{rect.Right, WrapAdd(rect.Top, offset), WrapAdd(rect.Right, offset), rect.Bottom};
  const TRect below{WrapAdd(rect.Left, offset), rect.Bottom, WrapAdd(rect.Right, offset), WrapAdd(rect.Bottom, offset)};
  const bool a = BrightnessPixels(*this, right, percent, false);
  const bool b = BrightnessPixels(*this, below, percent, false);
  // Either strip alone is worth showing (a shadow along the bottom edge of the screen).
  return Done(a || b, control);
}

// ---------------------------------------------------------------------------------------------
// Noise, blurs, mosaic

bool TBitmapX::AddNoise(TRect rect, int32_t amount, int32_t mode, Control* control) {
  if (!Clip(*this, rect)) return Done(false, control);
  const size_t n = 3 * static_cast<size_t>(rect.width());
  // The draws of a stretch go into a table of their own first (16-bit, so that its stores
  // cannot alias the generator's state), then are applied without branches, one loop per mode
  // so that the compiler vectorises each (saturating byte adds and subtractions).
  constexpr size_t kDraws = 512;
  uint16_t r[kDraws];
  auto apply = [mode](uint8_t* __restrict p, const uint16_t* __restrict d, size_t len) {
    auto sub = [](uint8_t v, uint8_t x) { return static_cast<uint8_t>(v > x ? v - x : 0); };
    auto add = [](uint8_t v, uint8_t x) { return static_cast<uint8_t>(v + x > 255 ? 255 : v + x); };
    if (mode < 0) {
      for (size_t i = 0; i < len; ++i) p[i] = sub(p[i], static_cast<uint8_t>(d[i]));
    } else if (mode > 0) {
      for (size_t i = 0; i < len; ++i) p[i] = add(p[i], static_cast<uint8_t>(d[i]));
    } else {
      for (size_t i = 0; i < len; ++i) {
        const auto x = static_cast<uint8_t>(d[i]);
        p[i] = (x & 1) ? sub(p[i], x) : add(p[i], x);
      }
    }
  };
  for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
    uint8_t* row = RowAt(*this, y, rect.Left);
    for (size_t s = 0; s < n; s += kDraws) {
      const size_t len = std::min(kDraws, n - s);
      for (size_t i = 0; i < len; ++i) r[i] = static_cast<uint16_t>(Random(amount) & 255);
      apply(row + s, r, len);
    }
  }
  return Done(true, control);
}

bool TBitmapX::Blur4(TRect rect, Control* control) { return Blur(*this, rect, false, control); }

bool TBitmapX::Blur5(TRect rect, Control* control) { return Blur(*this, rect, true, control); }

bool TBitmapX::Mosaic(TRect rect, uint8_t mode, int32_t blockSize, Control* control) {
  if (!Clip(*this, rect) || blockSize < 2) return Done(false, control);
  // 64 bits throughout: a block size from a script may be anything up to 2^31 - 1.
  const int64_t bs = blockSize, half = bs / 2, w = W(), h = H();
  const int64_t nx = (rect.width() + bs - 1) / bs, ny = (rect.height() + bs - 1) / bs;
  // Column by column, as the random samples of mode 2 are drawn in this order.
  for (int64_t i = 0; i < nx; ++i) {
    const int64_t x = rect.Left + i * bs;
    const auto x1 = static_cast<int32_t>(std::min(x + bs, w));
    for (int64_t j = 0; j < ny; ++j) {
      const int64_t y = rect.Top + j * bs;
      const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      const uint8_t* corner = RowAt(*this, yi, xi);
      uint8_t px[3] = {corner[0], corner[1], corner[2]};
      if (mode == 1) {
        if (x + half < w && y + half < h) {
          const auto xh = static_cast<int32_t>(x + half), yh = static_cast<int32_t>(y + half);
          Mean4(corner, RowAt(*this, yh, xh), RowAt(*this, yh, xi), RowAt(*this, yi, xh), px);
        }
      } else if (mode == 2) {
        const int64_t r1 = Random(blockSize - 1) + 1, r2 = Random(blockSize - 1) + 1;
        const int64_t r3 = Random(blockSize - 1) + 1, r4 = Random(blockSize - 1) + 1;
        if (x + r1 < w && y + r2 < h && x + r3 < w && y + r4 < h)
          Mean2(RowAt(*this, static_cast<int32_t>(y + r2), static_cast<int32_t>(x + r1)),
                RowAt(*this, static_cast<int32_t>(y + r4), static_cast<int32_t>(x + r3)), px);
      }
      FillPixels(*this, xi, yi, x1, static_cast<int32_t>(std::min(y + bs, h)), px);
    }
  }
  return Done(true, control);
}

}  // namespace kiro
