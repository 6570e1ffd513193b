// The blits and filters the drawers use on their small work bitmaps.
#pragma once
#include <cstdint>
#include <memory>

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
// The whole bitmap blurred: every pixel off its border becomes the mean of its four
// neighbours, or with `centre` (4 c + l + r + u + b) shr 3.
void Blur(TBitmapX& b, bool centre);
// A new bitmap of half the size, each pixel the mean of a 2 x 2 block.
std::unique_ptr<TBitmapX> HalfSize(const TBitmapX& b);

}  // namespace kiro::fontex

namespace kiro::fontex {
// Every pixel of the bitmap set to the colour.
void Fill(TBitmapX& b, TColor color);
}  // namespace kiro::fontex

namespace kiro::fontex {
// v + d kept well inside 32 bits: a pen pushed along by huge spacings stops instead of
// wrapping around.
inline int32_t Moved(int32_t v, int64_t d) {
  constexpr int64_t kLimit = int64_t{1} << 30;
  const int64_t r = int64_t{v} + d;
  return static_cast<int32_t>(r < -kLimit ? -kLimit : r > kLimit ? kLimit : r);
}
}  // namespace kiro::fontex
