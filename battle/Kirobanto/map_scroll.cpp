// The view origin: centring on a cell, keeping a manual step inside the map, and scrolling to a
// cell one cell per redraw.
#include <algorithm>

#include "battle/Kirobanto.h"

namespace kiro {

namespace {

// Centre column and row of the 13 x 8 view, counted from 1.
constexpr int32_t kCentreColumn = 7;
constexpr int32_t kCentreRow = 5;

// The lower bound first: a map smaller than the view keeps the upper one, a negative origin.
int32_t Clamp(int32_t v, int32_t upper) { return std::min(std::max(v, 0), upper); }

}  // namespace

void TKirobanto::ClampScrollX() { ScrollX = Clamp(ScrollX, MapWidth - kViewColumns); }

void TKirobanto::ClampScrollY() { ScrollY = Clamp(ScrollY, MapHeight - kViewRows); }

void TKirobanto::CenterViewOn(TPoint cell) {
  // Cells come from stage and save data; 64 bits keep the subtraction from wrapping.
  ScrollX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{cell.X} - kCentreColumn, INT32_MIN, INT32_MAX));
  ScrollY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{cell.Y} - kCentreRow, INT32_MIN, INT32_MAX));
  ClampScrollX();
  ClampScrollY();
}

namespace {

// Steps the origin from where it is to the origin that centres the cell, redrawing at each
// value: X from its current value to the target (both drawn), then Y the same way.
template <typename Redraw>
void ScrollTo(TKirobanto& b, TPoint cell, Redraw redraw) {
  const int32_t fromX = b.ScrollX;
  const int32_t fromY = b.ScrollY;
  b.CenterViewOn(cell);
  const int32_t toX = b.ScrollX;
  const int32_t toY = b.ScrollY;
  b.ScrollX = fromX;
  b.ScrollY = fromY;
  if (toX == fromX && toY == fromY) return;
  const auto walk = [&](int32_t& v, int32_t to) {
    for (;;) {
      redraw();
      if (v == to) break;
      v += v < to ? 1 : -1;
    }
  };
  walk(b.ScrollX, toX);
  walk(b.ScrollY, toY);
}

}  // namespace

void TKirobanto::ScrollToPoint(TPoint cell, int32_t frameMs) {
  ScrollTo(*this, cell, [&] { DrawMap(frameMs, false, 0, 0, false, true); });
}

void TKirobanto::ScrollToPointMoveView(TPoint cell, int32_t frameMs) {
  // The cursor sits on the origin cell itself, just outside the view.
  ScrollTo(*this, cell, [&] { DrawMapMoveRange(ScrollX, ScrollY, -1, -1, frameMs, 2, true); });
}

void TKirobanto::ScrollToPointFocusView(TPoint cell) {
  ScrollTo(*this, cell, [&] { DrawMapFocus(-1, -1); });
}

void TKirobanto::ScrollToPointWith(TPoint cell, const std::function<void()>& redraw) {
  ScrollTo(*this, cell, [&] {
    if (redraw) redraw();
  });
}

}  // namespace kiro
