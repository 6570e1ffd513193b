// Putting down the lines and bands of the line reveals on a TBitmapX and on a canvas.
#include "presentation/ZQGraphicEx/reveal_lines.h"

#include <cstring>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "presentation/ZQGraphicEx/scratch.h"

namespace kiro::fxl {

namespace {

PixelView view(const TBitmapX& b) { return b.ReadView(); }

// A line's rectangle of the source from its span across the lines and its span along them.
TRect lineRect(bool columns, int64_t a, int64_t b, const Span& along) {
  const auto i = [](int64_t v) { return static_cast<int32_t>(v); };
  return columns ? TRect{i(a), i(along.lo), i(b), i(along.hi)} : TRect{i(along.lo), i(a), i(along.hi), i(b)};
}

// Sorted indexes as runs of neighbours.
void runsOf(const std::vector<int32_t>& sorted, std::vector<Span>& runs) {
  runs.clear();
  for (const int32_t i : sorted) {
    if (!runs.empty() && runs.back().hi == i)
      ++runs.back().hi;
    else
      runs.push_back(Span{i, int64_t{i} + 1});
  }
}

}  // namespace

BitmapLines::BitmapLines(TBitmapX& self, int32_t x, int32_t y, const TBitmapX& src, bool columns, int64_t length,
                         bool blend)
    : self_(self), src_(src), x_(x), y_(y), columns_(columns), blend_(blend) {
  if (columns) {
    lines_ = visible(x, src.W(), self.W());
    along_ = visible(y, std::min<int64_t>(length, src.H()), self.H());
  } else {
    lines_ = visible(y, src.H(), self.H());
    along_ = visible(x, std::min<int64_t>(length, src.W()), self.W());
  }
}

void BitmapLines::put(int64_t first, int64_t count) {
  const int64_t a = std::max(first, lines_.lo), b = std::min(first + count, lines_.hi);
  if (a >= b || along_.lo >= along_.hi) return;
  if (count == 1) {
    pending_.push_back(static_cast<int32_t>(a));
    return;
  }
  // Inside the surface, so the corner fits.
  const TRect r = lineRect(columns_, a, b, along_);
  if (blend_)
    self_.BlitBlend50(x_ + r.Left, y_ + r.Top, r, src_);
  else
    self_.BlitCopy(x_ + r.Left, y_ + r.Top, r, src_);
}

void BitmapLines::flush() {
  std::sort(pending_.begin(), pending_.end());
  // Each pass puts every line once; a blend's repeats wait for the next pass, while a copy's
  // would change nothing.
  while (!pending_.empty()) {
    pass_.clear();
    rest_.clear();
    for (const int32_t i : pending_) (pass_.empty() || pass_.back() != i ? pass_ : rest_).push_back(i);
    runsOf(pass_, runs_);
    drawRuns();
    if (!blend_) rest_.clear();
    pending_.swap(rest_);
  }
}

void BitmapLines::drawRuns() {
  if (!columns_) {
    for (const Span& run : runs_) {
      const TRect r = lineRect(false, run.lo, run.hi, along_);
      if (blend_)
        self_.BlitBlend50(x_ + r.Left, y_ + r.Top, r, src_);
      else
        self_.BlitCopy(x_ + r.Left, y_ + r.Top, r, src_);
    }
    return;
  }
  // Columns row by row. Many columns (a comb's) go through a byte mask of the frame's columns
  // over the stretch they span, each row one pass the compiler makes vector code of; that
  // writes each destination row once, where one copy per column would come back to the same
  // cache lines again and again.
  if (runs_.empty()) return;
  const int64_t first = runs_.front().lo, last = runs_.back().hi;
  if (&self_ != &src_ && static_cast<int64_t>(runs_.size()) * 16 > last - first) {
    const size_t n = static_cast<size_t>(3 * (last - first));
    mask_.assign(n, 0);
    for (const Span& run : runs_)
      std::memset(mask_.data() + 3 * (run.lo - first), 0xFF, static_cast<size_t>(3 * (run.hi - run.lo)));
    const uint8_t* __restrict m = mask_.data();
    for (int64_t r = along_.lo; r < along_.hi; ++r) {
      uint8_t* __restrict dp = self_.GetRow(static_cast<int32_t>(y_ + r)) + 3 * (x_ + first);
      const uint8_t* __restrict sp = src_.GetRow(static_cast<int32_t>(r)) + 3 * first;
      if (blend_) {
        for (size_t k = 0; k < n; ++k) {
          const uint8_t mixed = static_cast<uint8_t>((sp[k] >> 1) + (dp[k] >> 1));
          dp[k] = static_cast<uint8_t>((mixed & m[k]) | (dp[k] & ~m[k]));
        }
      } else {
        for (size_t k = 0; k < n; ++k) dp[k] = static_cast<uint8_t>((sp[k] & m[k]) | (dp[k] & ~m[k]));
      }
    }
    return;
  }
  // Otherwise run by run; the picture may be its own source, hence memmove, or for short runs
  // a copy through a few bytes of its own (no call per run).
  constexpr int64_t kShort = 4;
  for (int64_t r = along_.lo; r < along_.hi; ++r) {
    uint8_t* d = self_.GetRow(static_cast<int32_t>(y_ + r));
    const uint8_t* s = src_.GetRow(static_cast<int32_t>(r));
    for (const Span& run : runs_) {
      uint8_t* dp = d + 3 * (x_ + run.lo);
      const uint8_t* sp = s + 3 * run.lo;
      const int64_t n = 3 * (run.hi - run.lo);
      if (blend_) {
        for (int64_t k = 0; k < n; ++k) dp[k] = static_cast<uint8_t>((sp[k] >> 1) + (dp[k] >> 1));
      } else if (n <= 3 * kShort) {
        uint8_t bytes[3 * kShort];
        for (int64_t k = 0; k < n; ++k) bytes[k] = sp[k];
        for (int64_t k = 0; k < n; ++k) dp[k] = bytes[k];
      } else {
        std::memmove(dp, sp, static_cast<size_t>(n));
      }
    }
  }
}

CanvasLines::CanvasLines(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, bool columns,
                         int64_t length)
    : canvas_(canvas), src_(view(bitmap)), x_(x), y_(y), columns_(columns) {
  const PixelView out = canvas.pixels();
  if (columns) {
    lines_ = visible(x, bitmap.W(), out.width);
    along_ = visible(y, std::min<int64_t>(length, bitmap.H()), out.height);
  } else {
    lines_ = visible(y, bitmap.H(), out.height);
    along_ = visible(x, std::min<int64_t>(length, bitmap.W()), out.width);
  }
}

void CanvasLines::put(int64_t first, int64_t count) {
  const int64_t a = std::max(first, lines_.lo), b = std::min(first + count, lines_.hi);
  if (a < b && along_.lo < along_.hi) pending_.push_back(Span{a, b});
}

void CanvasLines::flush() {
  // Lines that touch or overlap go out as one copy.
  std::sort(pending_.begin(), pending_.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  size_t n = 0;
  for (const Span& s : pending_) {
    if (n > 0 && s.lo <= pending_[n - 1].hi)
      pending_[n - 1].hi = std::max(pending_[n - 1].hi, s.hi);
    else
      pending_[n++] = s;
  }
  // Many narrow columns (a comb's), where the clip region is not in the way, go straight into
  // the canvas row by row through a byte mask of their columns: one pass a row, where one copy
  // a column would come back to the same cache lines again and again.
  const int64_t first = n ? pending_[0].lo : 0, last = n ? pending_[n - 1].hi : 0;
  if (columns_ && n * 16 > static_cast<size_t>(last - first) &&
      fx::ClipLeaves(canvas_, TRect{static_cast<int32_t>(x_ + first), static_cast<int32_t>(y_ + along_.lo),
                                    static_cast<int32_t>(x_ + last), static_cast<int32_t>(y_ + along_.hi)})) {
    mask_.assign(static_cast<size_t>(3 * (last - first)), 0);
    for (size_t i = 0; i < n; ++i)
      std::memset(mask_.data() + 3 * (pending_[i].lo - first), 0xFF,
                  static_cast<size_t>(3 * (pending_[i].hi - pending_[i].lo)));
    const PixelView out = canvas_.pixels();
    for (int64_t r = along_.lo; r < along_.hi; ++r)
      fx::CopyMasked(out.row(static_cast<int32_t>(y_ + r)) + 3 * (x_ + first), src_.row(static_cast<int32_t>(r)) + 3 * first,
                     mask_.data(), mask_.size());
    canvas_.target().drawn();
    pending_.clear();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const TRect r = lineRect(columns_, pending_[i].lo, pending_[i].hi, along_);
    canvas_.copyRect(TRect{x_ + r.Left, y_ + r.Top, x_ + r.Right, y_ + r.Bottom}, src_, r);
  }
  pending_.clear();
}

}  // namespace kiro::fxl
