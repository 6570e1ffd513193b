// Whole-picture draws of TBitmapX over the draw modes, the draws that also reach the form's
// canvas, region copies and pictures drawn straight from an archive.
#include <climits>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

// Picks the blit by mode, with 0 and all values outside 1 to 7 falling to the plain copy. An empty
// source draws nothing and skips the repaint, yet the abort permission is still consumed and its
// result returned.
bool TBitmapX::DrawBitmap(int32_t x, int32_t y, const TBitmapX& src, TDrawMode mode, Control* control) {
  if (!src.Empty()) {
    const TRect all{0, 0, src.W(), src.H()};
    switch (mode) {
      case 1: BlitKeyedAdd(x, y, all, src); break;
      case 2: BlitKeyedMultiply(x, y, all, src); break;
      case 3: BlitKeyedInvert(x, y, all, src); break;
      case 4: BlitKeyedXor(x, y, all, src); break;
      case 5: BlitKeyedBlend50(x, y, all, src); break;
      // Mode 6 fixes at 100 the argument that DrawArchivePicture fills with its opacity.
      case 6: BlitAlpha(x, y, all, src, 100); break;
      case 7: BlitAlphaInvert(x, y, all, src); break;
      default: BlitCopy(x, y, all, src); break;
    }
    if (control) control->Repaint();
  }
  return ConsumeEffectAbortAllowed();
}

bool TBitmapX::DrawBlend50(int32_t x, int32_t y, const TBitmapX& src, Control* control) {
  // No test for an empty source here, unlike DrawBitmap: the rectangle is then 0 by 0, and the
  // control still repaints.
  BlitBlend50(x, y, TRect{0, 0, src.W(), src.H()}, src);
  if (control) control->Repaint();
  return ConsumeEffectAbortAllowed();
}

bool TBitmapX::DrawKeyed(int32_t x, int32_t y, const TBitmapX& src, Control* control) {
  BlitKeyed(x, y, TRect{0, 0, src.W(), src.H()}, src);
  if (control) control->Repaint();
  return ConsumeEffectAbortAllowed();
}

bool TBitmapX::DrawBitmapToForm(int32_t x, int32_t y, const TBitmapX& src, kiro::Canvas& form) {
  return DrawBitmapRectToForm(x, y, TRect{0, 0, src.W(), src.H()}, src, form);
}

bool TBitmapX::DrawBitmapRectToForm(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src,
                                    kiro::Canvas& form) {
  // Both targets take their pixels from src, so the form does not depend on what this picture kept
  // of the blit.
  BlitCopy(x, y, srcRect, src);
  // Widened before subtracting, since the corners may lie further apart than 32 bits hold. The
  // sums below widen too: x = 2147483600 with w = 100 gives 2147483700, past INT32_MAX, and the
  // form is skipped.
  const int64_t w = int64_t{srcRect.Right} - srcRect.Left, h = int64_t{srcRect.Bottom} - srcRect.Top;
  // A rectangle that would run past the largest coordinate shows nothing on any form.
  if (w > 0 && h > 0 && x + w <= INT32_MAX && y + h <= INT32_MAX) {
    // The copy only reads the source's pixels.
    form.copyRect(RectLTWH(x, y, static_cast<int32_t>(w), static_cast<int32_t>(h)),
                  src.ReadView(), srcRect);
  }
  return ConsumeEffectAbortAllowed();
}

// Returns null for an empty or inverted rectangle or one above the pixel limit, so callers must
// test the result, which they own.
std::unique_ptr<TBitmapX> TBitmapX::CopyRegion(const TRect& rect) const {
  const int64_t w = int64_t{rect.Right} - rect.Left, h = int64_t{rect.Bottom} - rect.Top;
  if (w <= 0 || h <= 0 || w * h > kMaxPicturePixels) return nullptr;
  auto copy = CreateSize(static_cast<int32_t>(w), static_cast<int32_t>(h), 0xFFFFFF);
  // Column rect.Left lands in column 0 of the copy, and row rect.Top in row 0.
  copy->BlitCopy(0, 0, rect, *this);
  return copy;
}

void TBitmapX::DrawArchivePicture(int32_t x, int32_t y, const TNAF* archive, const std::string& name,
                                  int32_t opacity) {
  // A null archive or an unknown name leaves the picture unchanged. This method never repaints.
  if (!archive) return;
  const int32_t index = archive->IndexOfEntry(name);
  if (index < 0) return;
  const auto picture = CreateFromArchiveIndex(archive, index);
  const TRect all{0, 0, picture->W(), picture->H()};
  // Opacity counts only for pictures with alpha; the others are drawn keyed and ignore it.
  if (picture->HasAlpha()) {
    BlitAlpha(x, y, all, *picture, opacity);
  } else {
    BlitKeyed(x, y, all, *picture);
  }
}

}  // namespace kiro
