// The four drawing routines the canvas transitions show their frames with.
#include <algorithm>

#include "platform/Canvas.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/capture.h"

namespace kiro {

namespace {
// Script rectangles: larger copies are refused.
constexpr int64_t kMaxCaptureSide = 16384;
}  // namespace

std::unique_ptr<TBitmapX> fx::CaptureArea(Canvas& canvas, int64_t x, int64_t y, int64_t w, int64_t h) {
  // The sides are checked while still 64 bits wide, so the casts to int32_t below can't wrap.
  if (w < 0 || h < 0 || w > kMaxCaptureSide || h > kMaxCaptureSide) return nullptr;
  auto out = TBitmapX::CreateSize(static_cast<int32_t>(w), static_cast<int32_t>(h), 0xFFFFFF);
  if (out->Empty()) return out;
  const PixelView src = canvas.pixels();
  const PixelView dst = out->View();
  if (src.empty()) return out;
  // Rows and columns of the area that lie on the canvas; the rest stays black.
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, src.width);
  // A start above or left of the canvas moves the copy's target, not its size: with y = -5 and h =
  // 20, rows 0 to 14 are read and canvas row 0 lands on row 5 of the copy.
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, src.height);
  // A rect wholly beside the canvas gives x0 >= x1, and the test keeps that negative length from
  // std::copy.
  for (int64_t r = y0; r < y1 && x0 < x1; ++r) {
    const uint8_t* s = src.row(static_cast<int32_t>(r)) + 3 * x0;
    uint8_t* d = dst.row(static_cast<int32_t>(r - y)) + 3 * (x0 - x);
    std::copy(s, s + 3 * (x1 - x0), d);
  }
  return out;
}

std::unique_ptr<TBitmapX> CaptureRect(Canvas& canvas, const TRect& rect) {
  // Widened before subtracting, since Right - Left of two int32_t can overflow.
  return fx::CaptureArea(canvas, rect.Left, rect.Top, int64_t{rect.Right} - rect.Left,
                         int64_t{rect.Bottom} - rect.Top);
}

bool DrawBitmapAt(Canvas& canvas, int32_t x, int32_t y, const TBitmapX& bitmap, Control* control) {
  if (!bitmap.Empty()) {
    canvas.draw(x, y, bitmap.ReadView());
    if (control) control->Repaint();
  }
  // Flag 19 is consumed for an empty picture too, though nothing is drawn or repainted.
  return ConsumeEffectAbortAllowed();
}

bool FillRectColor(Canvas& canvas, const TRect& rect, TColor color, Control* control) {
  const Brush saved = canvas.brush;
  canvas.brush = Brush{color, BrushStyle::Solid};
  canvas.fillRect(rect);
  // The brush is back before the repaint, so nothing the repaint runs finds the temporary one.
  canvas.brush = saved;
  if (control) control->Repaint();
  return ConsumeEffectAbortAllowed();
}

bool DrawLineColor(Canvas& canvas, TPoint p1, TPoint p2, TColor color, int32_t width, Control* control) {
  const Pen saved = canvas.pen;
  canvas.pen = Pen{color, width, PenStyle::Solid};
  canvas.moveTo(p1.X, p1.Y);
  canvas.lineTo(p2.X, p2.Y);
  canvas.pen = saved;
  if (control) control->Repaint();
  return ConsumeEffectAbortAllowed();
}

}  // namespace kiro
