// Copies between views: same size row by row, or stretched, nearest or smooth.
//
// A destination pixel i (counted from the destination rectangle's edge) samples the source at
// u = (i + 0.5) * srcLen / dstLen from the source rectangle's edge, in both directions. It is
// written only when the source pixel under u lies inside the source view and the source
// rectangle, so a copy reaching outside its source leaves those destination pixels as they
// were, and no filter tap ever reads outside that part either.
#include <algorithm>
#include <cstring>

#include "platform/Canvas.h"
#include "platform/Canvas/Spans.h"
#include "platform/Region/Exact.h"

namespace kiro {

using canvas::cutToView;
using canvas::forEachSpan;
using exact::Int128;

namespace {

constexpr int kShift = 14;
constexpr int32_t kOne = 1 << kShift;

struct Range {
  uintptr_t lo, hi;
};

Range memoryOf(const PixelView& v) {
  auto a = reinterpret_cast<uintptr_t>(v.row(0));
  auto b = reinterpret_cast<uintptr_t>(v.row(v.height - 1));
  return Range{std::min(a, b), std::max(a, b) + static_cast<uintptr_t>(v.width) * 3};
}

// The source pixel index under the centre of destination index i.
int64_t sampleIndex(int64_t i, int64_t srcLen, int64_t dstLen) {
  return static_cast<int64_t>(
      exact::floorDiv(static_cast<Int128>(2 * i + 1) * srcLen, static_cast<Int128>(2) * dstLen));
}

// The destination indexes [lo, hi) among [from, to) whose sample falls in [validLo, validHi)
// (absolute source indexes; base is the source rectangle's edge, dstBase the destination's).
void writtenRange(int64_t from, int64_t to, int64_t dstBase, int64_t base, int64_t srcLen,
                  int64_t dstLen, int64_t validLo, int64_t validHi, int64_t& lo, int64_t& hi) {
  // The sample index rises with i, so the written indexes are one run; find its ends by
  // bisection.
  auto firstAtLeast = [&](int64_t target) {
    int64_t a = from, b = to;
    while (a < b) {
      int64_t mid = a + (b - a) / 2;
      if (base + sampleIndex(mid - dstBase, srcLen, dstLen) >= target) {
        b = mid;
      } else {
        a = mid + 1;
      }
    }
    return a;
  };
  lo = firstAtLeast(validLo);
  hi = firstAtLeast(validHi);
}

// d = p and q mixed, q weighing w1 of 1 << 14. Eight-bit weights keep each product in 16 bits,
// so that the compiler can work on many bytes at once.
void mix2(uint8_t* __restrict d, const uint8_t* __restrict p, const uint8_t* __restrict q,
          size_t n, uint32_t w1) {
  const auto b1 = static_cast<uint16_t>((w1 + 32) >> 6);
  const auto b0 = static_cast<uint16_t>(256 - b1);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (size_t k = i; k < i + 32; ++k) {
      d[k] = static_cast<uint8_t>(static_cast<uint16_t>(b0 * p[k] + b1 * q[k] + 128) >> 8);
    }
  }
  for (; i < n; ++i) d[i] = static_cast<uint8_t>(static_cast<uint16_t>(b0 * p[i] + b1 * q[i] + 128) >> 8);
}

// Pixel x of d := the pixel at byte offset off[x] of s.
void pick(uint8_t* __restrict d, const uint8_t* __restrict s, const int32_t* __restrict off,
          int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint8_t* p = s + off[x];
    d[3 * x] = p[0];
    d[3 * x + 1] = p[1];
    d[3 * x + 2] = p[2];
  }
}

// Pixel j of o := the pixels at byte offsets off0[j] and off1[j] of s mixed, the second
// weighing w1[j] of 1 << 14.
void mixAcross(uint8_t* __restrict o, const uint8_t* __restrict s, const int32_t* __restrict off0,
               const int32_t* __restrict off1, const int32_t* __restrict w1, int32_t n) {
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t* p = s + off0[j];
    const uint8_t* q = s + off1[j];
    const uint32_t b1 = static_cast<uint32_t>(w1[j]), b0 = kOne - b1;
    o[3 * j] = static_cast<uint8_t>((b0 * p[0] + b1 * q[0] + kOne / 2) >> kShift);
    o[3 * j + 1] = static_cast<uint8_t>((b0 * p[1] + b1 * q[1] + kOne / 2) >> kShift);
    o[3 * j + 2] = static_cast<uint8_t>((b0 * p[2] + b1 * q[2] + kOne / 2) >> kShift);
  }
}

}  // namespace

void Canvas::copyRect(const TRect& dst, const PixelView& srcView, const TRect& srcRect) {
  const int64_t dw = int64_t{dst.Right} - dst.Left, dh = int64_t{dst.Bottom} - dst.Top;
  const int64_t sw = int64_t{srcRect.Right} - srcRect.Left, sh = int64_t{srcRect.Bottom} - srcRect.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || srcView.empty()) return;
  const PixelView out = pixels();
  if (out.empty()) return;
  // The part of the source rectangle that exists.
  const TRect valid = cutToView(srcRect.Left, srcRect.Top, srcRect.Right, srcRect.Bottom, srcView);
  if (valid.Left >= valid.Right) return;

  // A source sharing memory with the destination is read from a copy of its valid part;
  // source pixel (x, y) is then at row y - origin.Y, column x - origin.X of that copy.
  PixelView src = srcView;
  TPoint origin{};
  const Range a = memoryOf(out), b = memoryOf(srcView);
  if (a.lo < b.hi && b.lo < a.hi) {
    const size_t rowBytes = static_cast<size_t>(valid.width()) * 3;
    snapshot_.resize(rowBytes * static_cast<size_t>(valid.height()));
    for (int32_t y = 0; y < valid.height(); ++y) {
      std::memcpy(snapshot_.data() + rowBytes * static_cast<size_t>(y),
                  srcView.row(valid.Top + y) + 3 * static_cast<ptrdiff_t>(valid.Left), rowBytes);
    }
    src = PixelView{snapshot_.data(), valid.width(), valid.height(),
                    static_cast<ptrdiff_t>(rowBytes)};
    origin = TPoint{valid.Left, valid.Top};
  }

  if (dw != sw || dh != sh) {
    stretch(out, dst, src, origin, srcRect, valid);
    return;
  }
  const int64_t ox = int64_t{dst.Left} - srcRect.Left, oy = int64_t{dst.Top} - srcRect.Top;
  const TRect area = cutToView(valid.Left + ox, valid.Top + oy, valid.Right + ox,
                               valid.Bottom + oy, out);
  const bool any = forEachSpan(clip(), area, [&](int32_t y, int32_t x0, int32_t x1) {
    std::memcpy(out.row(y) + 3 * static_cast<ptrdiff_t>(x0),
                src.row(static_cast<int32_t>(y - oy - origin.Y)) + 3 * (x0 - ox - origin.X),
                3 * static_cast<size_t>(x1 - x0));
  });
  if (any) target_->drawn();
}

void Canvas::draw(int32_t x, int32_t y, const PixelView& src) {
  if (src.empty()) return;
  // Past the largest coordinate nothing can be seen, and the rectangle could not be formed.
  if (x > INT32_MAX - src.width || y > INT32_MAX - src.height) return;
  copyRect(RectLTWH(x, y, src.width, src.height), src, TRect{0, 0, src.width, src.height});
}

// Filter taps of destination index i along one axis. Enlarging (or keeping the size): the two
// source pixels around u, weighted by distance; reducing: every source pixel that the
// destination pixel's footprint [i, i + 1) * srcLen / dstLen covers, weighted by the share it
// covers. Taps outside [validLo, validHi) are dropped or moved onto its edge.
void Canvas::axisTaps(int64_t i, int64_t srcLen, int64_t dstLen, int64_t base, int64_t validLo,
                      int64_t validHi, Taps& out) {
  auto push = [&](int64_t src, int64_t weight) {
    out.taps.push_back(Tap{static_cast<int32_t>(src), static_cast<uint16_t>(weight)});
  };
  if (dstLen >= srcLen) {
    // 2 dstLen (u - 0.5) = (2i + 1) srcLen - dstLen.
    const Int128 p = static_cast<Int128>(2 * i + 1) * srcLen - dstLen;
    const Int128 den = static_cast<Int128>(2) * dstLen;
    const Int128 k = exact::floorDiv(p, den);
    const auto rem = static_cast<int64_t>(p - k * den);
    const auto w1 = static_cast<int64_t>((static_cast<Int128>(rem) * kOne + dstLen) / den);
    int64_t c0 = exact::clamp64(base + k, validLo, validHi - 1);
    int64_t c1 = exact::clamp64(base + k + 1, validLo, validHi - 1);
    if (c0 == c1 || w1 == 0) {
      push(c0, kOne);
    } else if (w1 == kOne) {
      push(c1, kOne);
    } else {
      push(c0, kOne - w1);
      push(c1, w1);
    }
  } else {
    // Footprint in units of 1 / dstLen: [i srcLen, (i + 1) srcLen).
    const Int128 f0 = static_cast<Int128>(i) * srcLen, f1 = f0 + srcLen;
    const int64_t k0 = std::max<int64_t>(static_cast<int64_t>(exact::floorDiv(f0, dstLen)),
                                         validLo - base);
    const int64_t k1 = std::min<int64_t>(static_cast<int64_t>(exact::ceilDiv(f1, dstLen)),
                                         validHi - base);
    const size_t start = out.taps.size();
    int64_t total = 0;
    for (int64_t k = k0; k < k1; ++k) {
      const Int128 c0 = static_cast<Int128>(k) * dstLen, c1 = c0 + dstLen;
      total += static_cast<int64_t>(std::min(c1, f1) - std::max(c0, f0));
    }
    int64_t sum = 0;
    size_t big = start;
    for (int64_t k = k0; k < k1; ++k) {
      const Int128 c0 = static_cast<Int128>(k) * dstLen, c1 = c0 + dstLen;
      const auto cover = static_cast<int64_t>(std::min(c1, f1) - std::max(c0, f0));
      const int64_t w = (static_cast<Int128>(cover) * kOne + total / 2) / total;
      push(base + k, w);
      sum += w;
      if (out.taps.back().weight > out.taps[big].weight) big = out.taps.size() - 1;
    }
    // Rounding may leave the weights a little off their total; the largest takes it up.
    out.taps[big].weight = static_cast<uint16_t>(out.taps[big].weight + (kOne - sum));
  }
  out.first.push_back(static_cast<uint32_t>(out.taps.size()));
}

void Canvas::stretch(const PixelView& out, const TRect& dst, const PixelView& src, TPoint origin,
                     const TRect& sr, const TRect& valid) {
  const int64_t dw = int64_t{dst.Right} - dst.Left, dh = int64_t{dst.Bottom} - dst.Top;
  const int64_t sw = int64_t{sr.Right} - sr.Left, sh = int64_t{sr.Bottom} - sr.Top;
  const TRect view = cutToView(dst.Left, dst.Top, dst.Right, dst.Bottom, out);
  if (view.Left >= view.Right) return;
  int64_t cx0, cx1, ry0, ry1;
  writtenRange(view.Left, view.Right, dst.Left, sr.Left, sw, dw, valid.Left, valid.Right, cx0, cx1);
  writtenRange(view.Top, view.Bottom, dst.Top, sr.Top, sh, dh, valid.Top, valid.Bottom, ry0, ry1);
  const TRect area = cutToView(cx0, ry0, cx1, ry1, out);
  if (area.Left >= area.Right) return;
  const int32_t cols = area.width(), rows = area.height();

  if (stretchMode == StretchMode::Nearest) {
    // Source byte offset per written column, source row per written row.
    map_.resize(static_cast<size_t>(cols) + static_cast<size_t>(rows));
    int32_t* colOff = map_.data();
    int32_t* rowOf = map_.data() + cols;
    for (int32_t j = 0; j < cols; ++j) {
      const int64_t sx = sr.Left + sampleIndex(area.Left + j - int64_t{dst.Left}, sw, dw);
      colOff[j] = static_cast<int32_t>(3 * (sx - origin.X));
    }
    for (int32_t j = 0; j < rows; ++j) {
      const int64_t sy = sr.Top + sampleIndex(area.Top + j - int64_t{dst.Top}, sh, dh);
      rowOf[j] = static_cast<int32_t>(sy - origin.Y);
    }
    // A row that samples the same source row over the same columns as the one above it is a
    // copy of that row.
    int32_t lastY = INT32_MIN, lastX0 = 0, lastX1 = 0;
    const bool any = forEachSpan(clip(), area, [&](int32_t y, int32_t x0, int32_t x1) {
      uint8_t* __restrict d = out.row(y) + 3 * static_cast<ptrdiff_t>(x0);
      const int32_t r = rowOf[y - area.Top];
      if (y == lastY + 1 && x0 == lastX0 && x1 == lastX1 && r == rowOf[lastY - area.Top]) {
        std::memcpy(d, out.row(lastY) + 3 * static_cast<ptrdiff_t>(x0), 3 * static_cast<size_t>(x1 - x0));
      } else {
        pick(d, src.row(r), colOff + (x0 - area.Left), x1 - x0);
      }
      lastY = y;
      lastX0 = x0;
      lastX1 = x1;
    });
    if (any) target_->drawn();
    return;
  }

  // Smooth: the needed source rows are first resampled across into rowsBuf_ (cols wide), then
  // each destination row mixes its taps among them.
  colTaps_.first.assign(1, 0);
  colTaps_.taps.clear();
  for (int32_t j = 0; j < cols; ++j) {
    axisTaps(area.Left + j - int64_t{dst.Left}, sw, dw, sr.Left, valid.Left, valid.Right, colTaps_);
  }
  rowTaps_.first.assign(1, 0);
  rowTaps_.taps.clear();
  for (int32_t j = 0; j < rows; ++j) {
    axisTaps(area.Top + j - int64_t{dst.Top}, sh, dh, sr.Top, valid.Top, valid.Bottom, rowTaps_);
  }
  int32_t top = rowTaps_.taps.front().src, bottom = top;
  for (const Tap& t : rowTaps_.taps) {
    top = std::min(top, t.src);
    bottom = std::max(bottom, t.src);
  }
  const size_t rowBytes = static_cast<size_t>(cols) * 3;
  rowsBuf_.resize(rowBytes * static_cast<size_t>(bottom - top + 1));

  // Across. When no column has more than two taps (enlarging), one loop without an inner
  // count does it: byte offsets of both taps and the second one's weight.
  const uint32_t* first = colTaps_.first.data();
  const Tap* taps = colTaps_.taps.data();
  bool twoTaps = true;
  for (int32_t j = 0; j < cols && twoTaps; ++j) twoTaps = first[j + 1] - first[j] <= 2;
  if (twoTaps) {
    map_.resize(3 * static_cast<size_t>(cols));
    int32_t* off0 = map_.data();
    int32_t* off1 = off0 + cols;
    int32_t* w1 = off1 + cols;
    for (int32_t j = 0; j < cols; ++j) {
      const Tap& t0 = taps[first[j]];
      const bool two = first[j + 1] - first[j] == 2;
      const Tap& t1 = two ? taps[first[j] + 1] : t0;
      off0[j] = 3 * (t0.src - origin.X);
      off1[j] = 3 * (t1.src - origin.X);
      w1[j] = two ? t1.weight : 0;
    }
    for (int32_t r = top; r <= bottom; ++r) {
      const uint8_t* __restrict s = src.row(r - origin.Y);
      uint8_t* __restrict o = rowsBuf_.data() + rowBytes * static_cast<size_t>(r - top);
      mixAcross(o, s, off0, off1, w1, cols);
    }
  } else {
    for (int32_t r = top; r <= bottom; ++r) {
      const uint8_t* __restrict s = src.row(r - origin.Y);
      uint8_t* __restrict o = rowsBuf_.data() + rowBytes * static_cast<size_t>(r - top);
      for (int32_t j = 0; j < cols; ++j) {
        uint32_t b = kOne / 2, g = kOne / 2, rr = kOne / 2;
        for (uint32_t k = first[j]; k < first[j + 1]; ++k) {
          const uint8_t* p = s + 3 * (taps[k].src - origin.X);
          const uint32_t w = taps[k].weight;
          b += w * p[0];
          g += w * p[1];
          rr += w * p[2];
        }
        o[3 * j] = static_cast<uint8_t>(b >> kShift);
        o[3 * j + 1] = static_cast<uint8_t>(g >> kShift);
        o[3 * j + 2] = static_cast<uint8_t>(rr >> kShift);
      }
    }
  }

  // Down.
  const bool any = forEachSpan(clip(), area, [&](int32_t y, int32_t x0, int32_t x1) {
    const int32_t j = y - area.Top;
    const size_t from = 3 * static_cast<size_t>(x0 - area.Left);
    const size_t n = 3 * static_cast<size_t>(x1 - x0);
    uint8_t* __restrict d = out.row(y) + 3 * static_cast<ptrdiff_t>(x0);
    const Tap* t = rowTaps_.taps.data() + rowTaps_.first[j];
    const uint32_t count = rowTaps_.first[j + 1] - rowTaps_.first[j];
    auto line = [&](const Tap& tap) {
      return rowsBuf_.data() + rowBytes * static_cast<size_t>(tap.src - top) + from;
    };
    if (count == 1) {
      std::memcpy(d, line(t[0]), n);
    } else if (count == 2) {
      mix2(d, line(t[0]), line(t[1]), n, t[1].weight);
    } else {
      acc_.assign(n, kOne / 2);
      uint32_t* __restrict acc = acc_.data();
      for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* __restrict p = line(t[k]);
        const uint32_t w = t[k].weight;
        for (size_t i = 0; i < n; ++i) acc[i] += w * p[i];
      }
      for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(acc[i] >> kShift);
    }
  });
  if (any) target_->drawn();
}

}  // namespace kiro
