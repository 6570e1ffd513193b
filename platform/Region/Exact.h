// Exact integer helpers for the rasterisers: products of two 33-bit values and more.
#pragma once
#include <cstdint>

namespace kiro::exact {

__extension__ typedef __int128 Int128;

// Floor and ceiling of a / b for b > 0.
inline Int128 floorDiv(Int128 a, Int128 b) {
  Int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
inline Int128 ceilDiv(Int128 a, Int128 b) {
  Int128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

inline int64_t clamp64(Int128 v, int64_t lo, int64_t hi) {
  return v < lo ? lo : (v > hi ? hi : static_cast<int64_t>(v));
}

}  // namespace kiro::exact
