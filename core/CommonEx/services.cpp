// Rectangles and points, clamped steps, chances and the integer stack.
#include <algorithm>

#include "core/CommonEx.h"
#include "core/Random.h"

namespace kiro {
namespace {

// Coordinates wrap as 32-bit values instead of overflowing.
constexpr int32_t wrapAdd(int32_t a, int32_t b) {
  // Unsigned addition is defined modulo 2^32, where signed overflow would be undefined: MaxInt + 1
  // becomes -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

bool IntersectRectInPlace(TRect& r, const TRect& other) {
  TRect x{std::max(r.Left, other.Left), std::max(r.Top, other.Top), std::min(r.Right, other.Right),
          std::min(r.Bottom, other.Bottom)};
  // Rectangles that merely touch count as empty: spans 0..10 and 10..20 give Left = Right = 10.
  if (x.Left >= x.Right || x.Top >= x.Bottom) {
    r = TRect{};
    return false;
  }
  r = x;
  return true;
}

TRect AddRects(const TRect& a, const TRect& b) {
  return TRect{wrapAdd(a.Left, b.Left), wrapAdd(a.Top, b.Top), wrapAdd(a.Right, b.Right),
               wrapAdd(a.Bottom, b.Bottom)};
}

TRect OffsetRectBy(const TRect& r, int32_t dx, int32_t dy) {
  return TRect{wrapAdd(r.Left, dx), wrapAdd(r.Top, dy), wrapAdd(r.Right, dx), wrapAdd(r.Bottom, dy)};
}

TRect HalveRect(TRect& r) {
  auto half = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) >> 1); };
  TRect h{half(r.Left), half(r.Top), half(r.Right), half(r.Bottom)};
  // Halving can collapse a side: Left 4 and Right 5 both become 2, so Right is moved to 3.
  if (h.Left == h.Right) h.Right = wrapAdd(h.Right, 1);
  if (h.Top == h.Bottom) h.Bottom = wrapAdd(h.Bottom, 1);
  r = h;
  return h;
}

bool PtInRectEx(const TRect& r, const TPoint& p) {
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

TPoint PointAdd(const TPoint& a, const TPoint& b) { return TPoint{wrapAdd(a.X, b.X), wrapAdd(a.Y, b.Y)}; }
TPoint PointSub(const TPoint& a, const TPoint& b) { return TPoint{wrapSub(a.X, b.X), wrapSub(a.Y, b.Y)}; }
TPoint PointOffset(const TPoint& p, int32_t dx, int32_t dy) { return TPoint{wrapAdd(p.X, dx), wrapAdd(p.Y, dy)}; }

int32_t ManhattanDistance(const TPoint& a, const TPoint& b) {
  // The difference of two 32-bit coordinates may need 33 bits, so it is taken in 64 and only the
  // final sum is capped.
  int64_t dx = static_cast<int64_t>(a.X) - b.X;
  int64_t dy = static_cast<int64_t>(a.Y) - b.Y;
  return static_cast<int32_t>(std::min<int64_t>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy), MaxInt));
}

void StepClamp(int32_t& v, int32_t delta, int32_t min, int32_t max, bool wrap) {
  // In 64 bits: a large step must not wrap round to the other end.
  const int64_t n = static_cast<int64_t>(v) + delta;
  // Wrapping lands on the opposite end and drops the excess: in 0..9, 8 plus 5 gives 0, not 3.
  if (n >= min)
    v = n <= max ? static_cast<int32_t>(n) : (wrap ? min : max);
  else
    v = wrap ? max : min;
}

// The comparison includes p itself, so Chance(30) holds for draws 0..30, 31 in a hundred. Only the
// low byte counts: 256 acts as 0, and -1 as 255.
bool Chance(int32_t p) { return Random(100) <= (p & 0xFF); }

// The size is fixed here and serves as the capacity. A negative capacity becomes zero, and then
// each Push fails.
TIntStack::TIntStack(int32_t capacity) : items_(static_cast<size_t>(std::max(capacity, 0)), 0) {}

// A full stack is left unchanged. top_ is the next free slot, so it equals the number of values
// held.
bool TIntStack::Push(int32_t v) {
  if (top_ >= Capacity()) {
    error_ = true;
    return false;
  }
  items_[static_cast<size_t>(top_++)] = v;
  error_ = false;
  return true;
}

// The 0 returned for an empty stack is also a legal value; Error() tells them apart, but only
// until the next operation resets it.
int32_t TIntStack::Pop() {
  if (top_ <= 0) {
    error_ = true;
    return 0;
  }
  error_ = false;
  return items_[static_cast<size_t>(--top_)];
}

int32_t TIntStack::Peek() {
  if (top_ <= 0) {
    error_ = true;
    return 0;
  }
  error_ = false;
  return items_[static_cast<size_t>(top_ - 1)];
}

}  // namespace kiro
