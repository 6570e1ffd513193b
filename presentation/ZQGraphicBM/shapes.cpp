// The picture's canvas and the shapes drawn through it: outlines, lines and the speech balloon.
#include <algorithm>
#include <array>

#include "platform/Region.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/filters_common.h"

namespace kiro {

using filters::Done;

// The canvas is built on the first call and the same one is returned afterwards, so pen and brush
// settings carry over from one shape to the next, and each shape must set the ones it relies on.
kiro::Canvas& TBitmapX::GetCanvas() {
  canvas_.owner = this;
  if (!canvas_.canvas) canvas_.canvas = std::make_unique<kiro::Canvas>(canvas_);
  return *canvas_.canvas;
}

// The clear brush keeps the inside of the rectangle unpainted, and it stays set on the shared
// canvas after the call.
bool TBitmapX::FrameRect(TRect rect, TColor color, int32_t penWidth, Control* control) {
  kiro::Canvas& c = GetCanvas();
  c.pen = Pen{color, penWidth, PenStyle::Solid};
  c.brush.style = BrushStyle::Clear;
  c.rectangle(rect);
  return Done(true, control);
}

bool TBitmapX::DrawLine(TPoint p1, TPoint p2, TColor color, int32_t penWidth, Control* control) {
  kiro::Canvas& c = GetCanvas();
  c.pen = Pen{color, penWidth, PenStyle::Solid};
  c.moveTo(p1.X, p1.Y);
  c.lineTo(p2.X, p2.Y);
  return Done(true, control);
}

// Builds a rounded body, shortened on the tail's side, joins a triangle to it and fills both as
// one region. A tail style above 12, or a side under 20 (reversed rectangles included), draws
// nothing and leaves textRect zeroed.
bool DrawBalloon(TBitmapX& bitmap, TRect rect, uint8_t tailStyle, TColor color, Control* control, TRect& textRect) {
  textRect = TRect{};
  // 64 bits: the rectangle comes from a script and its sides may be anything.
  const int64_t L = rect.Left, T = rect.Top, Rt = rect.Right, B = rect.Bottom;
  const int64_t w = Rt - L, h = B - T;
  if (tailStyle >= 13 || w < 20 || h < 20) return Done(false, control);
  const int64_t m = std::min(w, h);
  // Taken from the shorter side of the whole rectangle, not of the body: 80 gives 26, 200 gives
  // 38, and anything above 250 gives 50.
  const int64_t R = m <= 100 ? m / 3 : m <= 250 ? (m - 100) / 20 + 33 : 50;  // corner ellipse
  const int64_t I = R < 30 ? 6 : R / 3;                                        // text inset
  const int64_t TW = w > 150 ? 30 : w / 5, TH = h > 150 ? 30 : h / 5;           // tail room

  // Body and text area by the side the tail leaves from; every value lies inside rect.
  int64_t bl = L, bt = T, br = Rt, bb = B;
  switch (tailStyle) {
    case 1: case 2: case 12: br = Rt - TW; break;  // right
    case 3: case 4: case 5: bt = T + TH; break;    // top
    case 6: case 7: case 8: bl = L + TW; break;    // left
    case 9: case 10: case 11: bb = B - TH; break;  // bottom
    default: break;
  }
  using P = std::array<int64_t, 2>;
  std::array<P, 3> tail{};
  // The first point is the tip, on the edge of rect; the other two lie 5 pixels inside the body,
  // so the union leaves no gap. For a 200 by 100 rect at the origin, style 4 has its tip at (100,
  // 0) and its base at y 25, while the body starts at y 20.
  switch (tailStyle) {
    case 1: tail = {P{Rt, B - h / 2}, P{Rt - TW - 5, B - h / 2 - 6}, P{Rt - TW - 5, B - h / 2 + 5}}; break;
    case 2: tail = {P{Rt, T + h / 10}, P{Rt - TW - 5, T + h / 5}, P{Rt - TW - 5, T + h * 12 / 100}}; break;
    case 3: tail = {P{L + w * 9 / 10, T}, P{L + w * 8 / 10, T + TH + 5}, P{L + w * 86 / 100, T + TH + 5}}; break;
    case 4: tail = {P{L + w / 2, T}, P{L + w / 2 - 6, T + TH + 5}, P{L + w / 2 + 5, T + TH + 5}}; break;
    case 5: tail = {P{L + w / 10, T}, P{L + w / 5, T + TH + 5}, P{L + w * 14 / 100, T + TH + 5}}; break;
    case 6: tail = {P{L, T + h / 10}, P{L + TW + 5, T + h / 5}, P{L + TW + 5, T + h * 12 / 100}}; break;
    case 7: tail = {P{L, T + h / 2}, P{L + TW + 5, T + h / 2 - 6}, P{L + TW + 5, T + h / 2 + 6}}; break;
    case 8: tail = {P{L, B - h / 10}, P{L + TW + 5, B - h / 5}, P{L + TW + 5, T + h * 88 / 100}}; break;
    case 9: tail = {P{L + w / 10, B}, P{L + w / 5, B - TH - 5}, P{L + w * 14 / 100, B - TH - 5}}; break;
    case 10: tail = {P{L + w / 2, B}, P{L + w / 2 - 6, B - TH - 5}, P{L + w / 2 + 5, B - TH - 5}}; break;
    case 11: tail = {P{L + w * 9 / 10, B}, P{L + w * 8 / 10, B - TH - 5}, P{L + w * 86 / 100, B - TH - 5}}; break;
    case 12: tail = {P{Rt, B - h / 10}, P{Rt - TW - 5, B - h / 5}, P{Rt - TW - 5, B - h * 12 / 100}}; break;
    default: break;
  }
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  const TRect body{i32(bl), i32(bt), i32(br), i32(bb)};
  Region region = Region::roundRect(body, i32(R), i32(R));
  if (tailStyle != 0) {
    const TPoint points[3] = {{i32(tail[0][0]), i32(tail[0][1])}, {i32(tail[1][0]), i32(tail[1][1])},
                              {i32(tail[2][0]), i32(tail[2][1])}};
    region = region.united(Region::polygon(points, Region::FillRule::Alternate));
  }
  kiro::Canvas& c = bitmap.GetCanvas();
  // Replacing the whole brush also undoes a clear style left by FrameRect.
  c.brush = Brush{color, BrushStyle::Solid};
  c.fillRegion(region);
  // Measured from the body, so text stays out of the tail's strip: the 200 by 100 example has an
  // inset of 11 and gives (11, 31, 189, 89).
  textRect = TRect{i32(bl + I), i32(bt + I), i32(br - I), i32(bb - I)};
  return Done(true, control);
}

}  // namespace kiro
