// The alpha blits of TBitmapX: the source mixed in by its alpha map, at one of four opacity
// levels (the rules are with the row kernels).
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/rows.h"

namespace kiro {
using blit::Level;
using blit::Reflect;

// Turns an opacity into a fixed strength and hands that strength's kernels to blit::Blit, which
// does the clipping and the row loop. The bands are 12 to 37, 38 to 64, 65 to 88 and 89 upwards,
// so 37 takes the 25 level and 38 the 50 level. Below 12, negatives included, the destination
// stays untouched.
void TBitmapX::BlitAlpha(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, int32_t opacity) {
  if (opacity < 12) return;
  if (opacity <= 37) {
    BlitAlpha25(x, y, srcRect, src);
  } else if (opacity <= 64) {
    BlitAlpha50(x, y, srcRect, src);
  } else if (opacity <= 88) {
    BlitAlpha75(x, y, srcRect, src);
  } else {
    BlitAlphaFull(x, y, srcRect, src);
  }
}

void TBitmapX::BlitAlphaInvert(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  BlitAlphaInvertFull(x, y, srcRect, src);
}

void TBitmapX::BlitAlphaFull(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  // Passing true makes Blit return at once when the source has no alpha map. The span kernels
  // serve when the source supplies alpha spans; otherwise the row kernel takes the whole clipped
  // row.
  blit::Blit(*this, x, y, srcRect, src, blit::alphaRowFn<Level::Full>(), Reflect::None, true,
             blit::alphaSpanFns<Level::Full>());
}
void TBitmapX::BlitAlpha75(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::alphaRowFn<Level::P75>(), Reflect::None, true,
             blit::alphaSpanFns<Level::P75>());
}
void TBitmapX::BlitAlpha50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::alphaRowFn<Level::P50>(), Reflect::None, true,
             blit::alphaSpanFns<Level::P50>());
}
void TBitmapX::BlitAlpha25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::alphaRowFn<Level::P25>(), Reflect::None, true,
             blit::alphaSpanFns<Level::P25>());
}
void TBitmapX::BlitAlphaInvertFull(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  blit::Blit(*this, x, y, srcRect, src, blit::alphaRowFn<Level::InvertFull>(), Reflect::None, true,
             blit::alphaSpanFns<Level::InvertFull>());
}
void TBitmapX::BlitAlphaZoom2(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src) {
  // No span kernels here: BlitZoom2 widens each row into a buffer first, so runs counted in source
  // columns would not fit.
  blit::BlitZoom2(*this, x, y, srcRect, src, blit::alphaRowFn<Level::Zoom2>(), true);
}

}  // namespace kiro
