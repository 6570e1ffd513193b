// The shared service unit: small services (rectangles and points, numbers, raw memory of the
// script buffer, a bounded stack of integers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/LittleEndian.h"
#include "platform/Types.h"

namespace kiro {

// ---------------------------------------------------------------------------------------------
// Small services: rectangles and points (half-open rectangles; sums wrap as 32-bit values)

// r := r intersected with other; an empty intersection leaves r all zero and gives false.
bool IntersectRectInPlace(TRect& r, const TRect& other);
TRect AddRects(const TRect& a, const TRect& b);
inline void AddRects(const TRect& a, const TRect& b, TRect& result) { result = AddRects(a, b); }
TRect OffsetRectBy(const TRect& r, int32_t dx, int32_t dy);
inline void OffsetRectBy(const TRect& r, int32_t dx, int32_t dy, TRect& result) {
  result = OffsetRectBy(r, dx, dy);
}
// Each coordinate shifted right by one as an unsigned value, then widened to at least 1x1;
// r is changed and returned.
TRect HalveRect(TRect& r);
inline void HalveRect(TRect& r, TRect& result) { result = HalveRect(r); }
bool PtInRectEx(const TRect& r, const TPoint& p);
TPoint PointAdd(const TPoint& a, const TPoint& b);
TPoint PointSub(const TPoint& a, const TPoint& b);
TPoint PointOffset(const TPoint& p, int32_t dx, int32_t dy);
inline void PointAdd(const TPoint& a, const TPoint& b, TPoint& result) { result = PointAdd(a, b); }
inline void PointSub(const TPoint& a, const TPoint& b, TPoint& result) { result = PointSub(a, b); }
inline void PointOffset(const TPoint& p, int32_t dx, int32_t dy, TPoint& result) {
  result = PointOffset(p, dx, dy);
}
// |dx| + |dy|, at most MaxInt.
int32_t ManhattanDistance(const TPoint& a, const TPoint& b);

// ---------------------------------------------------------------------------------------------
// Small services: numbers

constexpr int32_t IfThenInt(bool cond, int32_t a, int32_t b) { return cond ? a : b; }
// v + delta (in 64 bits) kept in min..max: past max gives min with wrap, else max; below min
// gives max with wrap, else min.
void StepClamp(int32_t& v, int32_t delta, int32_t min, int32_t max, bool wrap);
// A draw of 0..99 from the game's generator that is at most the low byte of p: Chance(0)
// holds one time in a hundred (the battle counts on it), Chance(99) and above always.
bool Chance(int32_t p);

// ---------------------------------------------------------------------------------------------
// Small services: raw memory of the script buffer, little-endian, unchecked (the script engine
// checks its offsets against the buffer before it peeks)

inline uint8_t PeekByte(const void* p, ptrdiff_t offset) { return static_cast<const uint8_t*>(p)[offset]; }
inline int16_t PeekWord(const void* p, ptrdiff_t offset) {
  return ReadLEInt16(static_cast<const uint8_t*>(p) + offset);
}
inline int32_t PeekDWord(const void* p, ptrdiff_t offset) {
  return ReadLEInt32(static_cast<const uint8_t*>(p) + offset);
}
inline uint8_t* PtrAdd(void* p, ptrdiff_t offset) { return static_cast<uint8_t*>(p) + offset; }
inline const uint8_t* PtrAdd(const void* p, ptrdiff_t offset) { return static_cast<const uint8_t*>(p) + offset; }

// ---------------------------------------------------------------------------------------------
// Small services: a bounded stack of integers (the script engine's call stack)

class TIntStack {
 public:
  explicit TIntStack(int32_t capacity);
  virtual ~TIntStack() = default;

  bool Push(int32_t v);
  int32_t Pop();
  int32_t Peek();

  int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
  int32_t Top() const { return top_; }
  // The last push, pop or peek failed.
  bool Error() const { return error_; }
  const std::vector<int32_t>& Items() const { return items_; }

 private:
  std::vector<int32_t> items_;
  int32_t top_ = 0;
  bool error_ = false;
};

}  // namespace kiro
