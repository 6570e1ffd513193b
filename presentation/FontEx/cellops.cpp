/*
 * Merges a rectangle of one bitmap into another pixel by pixel under the chosen rule, once the
 * clipping has been settled for the whole rectangle.
 */
#include "presentation/FontEx/cellops.h"

#include <algorithm>

#include "presentation/ZQGraphicBM.h"

namespace kiro::fontex {

void BlitKeyed(TBitmapX& dst, int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, KeyedRule rule) {
  if (dst.Empty() || src.Empty()) return;
  int64_t sl = srcRect.Left, st = srcRect.Top, sr = srcRect.Right, sb = srcRect.Bottom;
  int64_t dx = x, dy = y;
  // Cutting the source at the left or top moves the destination by the same amount, and the
  // reverse below, so pixels keep their pairing: x = -5 with a source starting at 0 reads from
  // source column 5 into column 0.
  if (sl < 0) dx -= sl, sl = 0;
  if (st < 0) dy -= st, st = 0;
  sr = std::min<int64_t>(sr, src.W());
  sb = std::min<int64_t>(sb, src.H());
  if (dx < 0) sl -= dx, dx = 0;
  if (dy < 0) st -= dy, dy = 0;
  sr = std::min<int64_t>(sr, sl + dst.W() - dx);
  sb = std::min<int64_t>(sb, st + dst.H() - dy);
  if (sr <= sl || sb <= st) return;
  const int32_t w = static_cast<int32_t>(sr - sl);
  for (int64_t j = 0; j < sb - st; ++j) {
    const uint8_t* s = src.GetRow(static_cast<int32_t>(st + j)) + 3 * sl;
    uint8_t* d = dst.GetRow(static_cast<int32_t>(dy + j)) + 3 * dx;
    for (int32_t i = 0; i < w; ++i, s += 3, d += 3) {
      if (s[0] == 0xFF && s[1] == 0x00 && s[2] == 0xFF) continue;
      for (int c = 0; c < 3; ++c) {
        switch (rule) {
          case KeyedRule::Copy:
            d[c] = s[c];
            break;
          case KeyedRule::Add:
            d[c] = static_cast<uint8_t>(std::min(255, d[c] + s[c]));
            break;
          case KeyedRule::Multiply:
            // The shift divides by 256, not 255, so a source of 255 over 200 gives 199.
            d[c] = static_cast<uint8_t>((s[c] * d[c]) >> 8);
            break;
        }
      }
    }
  }
}

}  // namespace kiro::fontex

