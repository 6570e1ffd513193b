// Resampled copies of a TBitmapX: the half-size copy of the font's glyphs and the stretched
// copy of the battle's cut-in view.
#include <cstring>

#include "presentation/ZQGraphicBM.h"

namespace kiro {

std::unique_ptr<TBitmapX> TBitmapX::HalfSize(bool smooth) const {
  const int32_t w = W() / 2, h = H() / 2;
  auto out = CreateSize(w, h, 0xFFFFFF);
  if (out->Empty()) return out;
  // An odd last column or row of the source has no partner and is left out.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* a = GetRow(2 * y);
    const uint8_t* b = GetRow(2 * y + 1);
    uint8_t* d = out->GetRow(y);
    if (smooth) {
      for (int32_t x = 0; x < w; ++x, a += 6, b += 6, d += 3)
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((a[k] + a[k + 3] + b[k] + b[k + 3]) >> 2);
    } else {
      for (int32_t x = 0; x < w; ++x, a += 6, d += 3) std::memcpy(d, a, 3);
    }
  }
  return out;
}

std::unique_ptr<TBitmapX> TBitmapX::Resized(int32_t width, int32_t height, bool smooth) const {
  // Negative sizes are refused with the too-large ones.
  if (width == 0 || height == 0 || static_cast<uint32_t>(width) > 4095 || static_cast<uint32_t>(height) > 4095)
    return nullptr;
  auto out = CreateSize(width, height, 0xFFFFFF);
  kiro::Canvas& c = out->GetCanvas();
  const StretchMode before = c.stretchMode;
  c.stretchMode = smooth ? StretchMode::Smooth : StretchMode::Nearest;
  // Only read: the canvas wants a view, which the picture hands out from its mutable side.
  c.copyRect(TRect{0, 0, width, height}, ReadView(), TRect{0, 0, W(), H()});
  c.stretchMode = before;
  return out;
}

}  // namespace kiro
