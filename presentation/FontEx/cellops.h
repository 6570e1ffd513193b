// The keyed blits the drawers use on their small work bitmaps.
#pragma once
#include <cstdint>

#include "platform/Types.h"

namespace kiro {
class TBitmapX;
}

namespace kiro::fontex {

enum class KeyedRule : uint8_t { Copy, Add, Multiply };

// srcRect of src with its top-left corner at (x, y) of dst, clipped to both; source pixels of
// the key colour are left out; the others are copied, added (saturating) or multiplied
// ((s * d) shr 8).
void BlitKeyed(TBitmapX& dst, int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, KeyedRule rule);

// v + d kept well inside 32 bits: a pen pushed along by huge spacings stops instead of
// wrapping around.
inline int32_t Moved(int32_t v, int64_t d) {
  constexpr int64_t kLimit = int64_t{1} << 30;
  const int64_t r = int64_t{v} + d;
  return static_cast<int32_t>(r < -kLimit ? -kLimit : r > kLimit ? kLimit : r);
}
}  // namespace kiro::fontex
