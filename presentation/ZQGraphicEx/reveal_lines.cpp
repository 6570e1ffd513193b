// Putting down the lines and bands of the line reveals on a TBitmapX and on a canvas.
#include "presentation/ZQGraphicEx/reveal_lines.h"

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::fxl {

namespace {

PixelView view(const TBitmapX& b) { return const_cast<TBitmapX&>(b).View(); }

// A line's rectangle of the source from its span across the lines and its span along them.
TRect lineRect(bool columns, int64_t a, int64_t b, const Span& along) {
  const auto i = [](int64_t v) { return static_cast<int32_t>(v); };
  return columns ? TRect{i(a), i(along.lo), i(b), i(along.hi)} : TRect{i(along.lo), i(a), i(along.hi), i(b)};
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
  if (columns_ && b - a == 1) {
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
  if (pending_.empty()) return;
  for (int64_t r = along_.lo; r < along_.hi; ++r) {
    uint8_t* d = self_.GetRow(static_cast<int32_t>(y_ + r));
    const uint8_t* s = src_.GetRow(static_cast<int32_t>(r));
    for (const int32_t c : pending_) {
      uint8_t* dp = d + 3 * (static_cast<ptrdiff_t>(x_) + c);
      const uint8_t* sp = s + 3 * static_cast<ptrdiff_t>(c);
      for (int k = 0; k < 3; ++k) dp[k] = blend_ ? static_cast<uint8_t>((sp[k] >> 1) + (dp[k] >> 1)) : sp[k];
    }
  }
  pending_.clear();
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
  if (a >= b || along_.lo >= along_.hi) return;
  const TRect r = lineRect(columns_, a, b, along_);
  canvas_.copyRect(TRect{x_ + r.Left, y_ + r.Top, x_ + r.Right, y_ + r.Bottom}, src_, r);
}

}  // namespace kiro::fxl
