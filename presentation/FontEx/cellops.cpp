#include "presentation/FontEx/cellops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "presentation/ZQGraphicBM.h"

namespace kiro::fontex {

void BlitKeyed(TBitmapX& dst, int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, KeyedRule rule) {
  if (dst.Empty() || src.Empty()) return;
  int64_t sl = srcRect.Left, st = srcRect.Top, sr = srcRect.Right, sb = srcRect.Bottom;
  int64_t dx = x, dy = y;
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
            d[c] = static_cast<uint8_t>((s[c] * d[c]) >> 8);
            break;
        }
      }
    }
  }
}

void Blur(TBitmapX& b, bool centre) {
  const int32_t w = b.W(), h = b.H();
  if (w <= 2 || h <= 2) return;
  const size_t rowBytes = 3 * static_cast<size_t>(w);
  std::vector<uint8_t> copy(rowBytes * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) std::memcpy(copy.data() + rowBytes * static_cast<size_t>(y), b.GetRow(y), rowBytes);
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint8_t* up = copy.data() + rowBytes * static_cast<size_t>(y - 1);
    const uint8_t* mid = up + rowBytes;
    const uint8_t* down = mid + rowBytes;
    uint8_t* out = b.GetRow(y);
    for (size_t k = 3; k < rowBytes - 3; ++k) {
      const unsigned sum = mid[k - 3] + mid[k + 3] + up[k] + down[k];
      out[k] = static_cast<uint8_t>(centre ? (4u * mid[k] + sum) >> 3 : sum >> 2);
    }
  }
}

std::unique_ptr<TBitmapX> HalfSize(const TBitmapX& b) {
  auto out = TBitmapX::CreateSize(b.W() / 2, b.H() / 2, 0xFFFFFF);
  for (int32_t y = 0; y < out->H(); ++y) {
    const uint8_t* s0 = b.GetRow(2 * y);
    const uint8_t* s1 = b.GetRow(2 * y + 1);
    uint8_t* d = out->GetRow(y);
    for (int32_t x = 0; x < out->W(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int k = 6 * x + c;
        d[3 * x + c] = static_cast<uint8_t>((s0[k] + s0[k + 3] + s1[k] + s1[k + 3]) >> 2);
      }
  }
  return out;
}

}  // namespace kiro::fontex

namespace kiro::fontex {

void Fill(TBitmapX& b, TColor color) {
  const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                         static_cast<uint8_t>(color)};
  for (int32_t y = 0; y < b.H(); ++y) {
    uint8_t* row = b.GetRow(y);
    for (int32_t x = 0; x < b.W(); ++x) std::memcpy(row + 3 * x, px, 3);
  }
}

}  // namespace kiro::fontex
