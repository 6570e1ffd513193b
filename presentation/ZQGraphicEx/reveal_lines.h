// The reveals that uncover a picture line by line or band by band (combs, blinds, meets,
// random bands, curtain, interlace), on both surfaces: which lines each frame brings, and the
// two ways of putting them down, onto a TBitmapX or onto a canvas.
//
// A line or band is always a rectangle of the source put at the same offset from (x, y) on the
// surface. Indexes are worked out in 64 bits and only the lines that land on the surface are
// visited, so no Param or corner a script passes overflows or costs time.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Types.h"
#include "presentation/ZQGraphicEx/geometry.h"

namespace kiro {
class Canvas;
class TBitmapX;
}  // namespace kiro

namespace kiro::fxl {

// Line indexes lo .. hi - 1.
struct Span {
  int64_t lo = 0;
  int64_t hi = 0;
};

// The source indexes i, 0 <= i < srcLen, whose line lands on the surface (0 <= at + i < dstLen).
inline Span visible(int64_t at, int64_t srcLen, int64_t dstLen) {
  return Span{std::max<int64_t>(0, -at), std::min<int64_t>(srcLen, dstLen - at)};
}

// fn(first + step * j) for j = 0 .. count - 1, for the values inside s only.
template <class Fn>
void forStep(int64_t first, int64_t step, int64_t count, Span s, Fn&& fn) {
  if (count <= 0 || s.hi <= s.lo) return;
  if (step == 0) {
    if (first >= s.lo && first < s.hi)
      for (int64_t j = 0; j < count; ++j) fn(first);
    return;
  }
  int64_t jLo, jHi;
  if (step > 0) {
    jLo = fxg::floorDiv(s.lo - first + step - 1, step);
    jHi = fxg::floorDiv(s.hi - 1 - first, step);
  } else {
    jLo = fxg::floorDiv(first - s.hi, -step) + 1;
    jHi = fxg::floorDiv(first - s.lo, -step);
  }
  jLo = std::max<int64_t>(jLo, 0);
  jHi = std::min(jHi, count - 1);
  for (int64_t j = jLo; j <= jHi; ++j) fn(first + step * j);
}

// Combs: frame t brings lines t + p * j for j = 0..n.
template <class Put>
void combLines(int64_t t, int64_t p, int64_t n, Span s, Put&& put) {
  forStep(t, p, n + 1, s, put);
}

// Staggered blinds over `extent` lines in strips of p: frame t brings, for k = 0..p-1, index
// j = p * (t - k) + k, which is line j going forward and line extent - j going backward.
inline int64_t blindFrames(int64_t p, int64_t extent) { return p + fxg::cells(extent, p); }
template <class Put>
void blindLines(int64_t t, int64_t p, int64_t extent, bool forward, Span s, Put&& put) {
  if (forward)
    fxg::blindLines(t, p, s.lo, s.hi, put);
  else
    fxg::blindLines(t, p, extent - s.hi + 1, extent - s.lo + 1, [&](int64_t j) { put(extent - j); });
}

// Double blinds: for g = 0 .. p div 2 with h = p * (t - g), lines h + g and h - g - 1, so each
// strip edge grows one line each way per frame. Frames as for the blinds.
template <class Put>
void splitLines(int64_t t, int64_t p, Span s, Put&& put) {
  const int64_t h = p * t, n = p / 2 + 1;
  forStep(h, -(p - 1), n, s, put);
  forStep(h - 1, -(p + 1), n, s, put);
}

// Meets: the blind index l of each k; line l when it lies in the first half (below
// extent div 2), line extent - l when that lies in the second. The columns stop once the
// halves have met; the rows run the frames of a whole sweep.
inline int64_t meetFrames(int64_t p, int64_t extent, bool columns) {
  return columns ? p + (fxg::cells(extent, p) + 1) / 2 : blindFrames(p, extent);
}
template <class Put>
void meetLines(int64_t t, int64_t p, int64_t extent, Span s, Put&& put) {
  const int64_t half = extent / 2;
  fxg::blindLines(t, p, s.lo, std::min(s.hi, half), put);
  const int64_t lo = std::max(s.lo, half);
  fxg::blindLines(t, p, extent - s.hi + 1, extent - lo + 1, [&](int64_t l) { put(extent - l); });
}

// Bands of p lines: band b is lines p * b .. p * b + p - 1.
// The curtain: frame f brings the bands p * f out from the centre line (extent div 2), one on
// each side.
inline int64_t curtainFrames(int64_t p, int64_t extent) { return fxg::cells(extent / 2, p); }
template <class Put>
void curtainBands(int64_t f, int64_t p, int64_t extent, Put&& put) {
  const int64_t m = extent / 2, h = p * f;
  put(m + h, p);
  put(m - p - h, p);
}
// The interlaced bands: each pass has E = (ceil(extent / p) + 1) div 2 frames. Meeting in the
// middle, frame f brings band 2f from the top and band 2(E - f - 1) + 1 from the bottom; in
// two passes, the even bands go down and then the odd ones come up.
inline int64_t interlaceFrames(int64_t p, int64_t extent) { return (fxg::cells(extent, p) + 1) / 2; }
template <class Put>
void interlaceMeetBands(int64_t f, int64_t p, int64_t e, Put&& put) {
  put(p * 2 * f, p);
  put(p * (2 * (e - f - 1) + 1), p);
}
// The band of frame i of the even pass (pass 0) or the odd pass (pass 1), and the frame's
// number as that pass counts it (the odd pass counts down).
inline int64_t interlacePassNumber(int pass, int64_t i, int64_t e) { return pass == 0 ? i : e - 1 - i; }
template <class Put>
void interlacePassBand(int pass, int64_t i, int64_t p, int64_t e, Put&& put) {
  put(p * (2 * interlacePassNumber(pass, i, e) + pass), p);
}

// The lines of a frame on a TBitmapX: rows or columns of the source, each `length` long from
// the source's first column (row), copied or blended 50 % to the same offset from (x, y).
// Single lines are gathered and put down at flush() as runs of neighbours, columns row by row,
// so a comb of hundreds of lines costs one pass over the rows. Blending a line twice in a
// frame blends it twice.
class BitmapLines {
 public:
  BitmapLines(TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src, bool columns, int64_t length,
              bool blend = false);
  // The line indexes that show.
  Span lines() const { return lines_; }
  // Lines first .. first + count - 1: one line, or a band (drawn at once).
  void put(int64_t first, int64_t count = 1);
  void flush();

 private:
  void drawRuns();

  TBitmapX& self_;
  const TBitmapX& src_;
  int32_t x_, y_;
  bool columns_, blend_;
  Span lines_, along_;
  std::vector<int32_t> pending_, pass_, rest_;
  std::vector<Span> runs_;
  std::vector<uint8_t> mask_;
};

// The same onto a canvas, each run of neighbouring lines, or band, one rectangle copy from the
// bitmap (clipped by the canvas's clip region; outside the bitmap nothing is drawn).
class CanvasLines {
 public:
  CanvasLines(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, bool columns, int64_t length);
  Span lines() const { return lines_; }
  void put(int64_t first, int64_t count = 1);
  void flush();

 private:
  Canvas& canvas_;
  PixelView src_;
  int32_t x_, y_;
  bool columns_;
  Span lines_, along_;
  std::vector<Span> pending_;
  std::vector<uint8_t> mask_;
};

// Random bands: `count` bands, each frame one not yet drawn.
class BandPicker {
 public:
  explicit BandPicker(int64_t count) : used_(static_cast<size_t>(std::max<int64_t>(count, 0)), 0) {}
  int64_t next() {
    const int64_t b = fxg::pick(static_cast<int64_t>(used_.size()), [&](int64_t t) { return used_[t] == 0; });
    used_[b] = 1;
    return b;
  }

 private:
  std::vector<uint8_t> used_;
};

}  // namespace kiro::fxl
