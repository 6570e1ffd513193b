// The four views of the map: the plain map with its units and objects, the movement range,
// the focus view of an attack and the skill panel's range preview. Each recomposes the whole
// view in MapView cell by cell and copies it once to the back buffer.
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "presentation/N2rGraphicUtil.h"

namespace kiro {

TAreaRangeState AreaRange;

namespace {

constexpr TColor kMoveMark = 0xFCF894;
constexpr TColor kFocusMark = 0x70F000;
constexpr TColor kCursorTint = 0xFFFF00;
constexpr uint8_t kCursorAlpha = 64;
// Reach map values up to this are lit in the focus view.
constexpr uint16_t kFocusLit = 127;

TPoint CellPos(const TKirobanto& b, int32_t x, int32_t y) {
  return {(x - b.ScrollX) * kCellSize, (y - b.ScrollY) * kCellSize};
}

// The map picture's square of the cell; outside the picture nothing is read.
TRect MapSquare(int32_t x, int32_t y) { return RectLTWH((x - 1) * kCellSize, (y - 1) * kCellSize, kCellSize, kCellSize); }

// The map square keyed, or at half brightness.
void DrawGround(TKirobanto& b, int32_t x, int32_t y, bool lit) {
  if (!b.MapPicture) return;
  const TPoint p = CellPos(b, x, y);
  if (lit) {
    b.MapView->BlitKeyed(p.X, p.Y, MapSquare(x, y), *b.MapPicture);
  } else {
    b.MapView->BlitKeyedHalf(p.X, p.Y, MapSquare(x, y), *b.MapPicture);
  }
}

bool Reachable(const TKirobanto& b, int32_t x, int32_t y) {
  const int16_t mp = b.MoveGrid.Get(x, y, -1);
  return mp >= 0 && mp != kBlocked;
}

// The reach map's word as stored: -1 is the largest value, never lit.
uint16_t ReachWord(const TKirobanto& b, int32_t x, int32_t y) {
  return static_cast<uint16_t>(b.AttackReach.Map.Get(x, y, -1));
}

}  // namespace

void TKirobanto::FinishMapView() {
  DrawMiniMap();
  TBitmapX* screen = Screen();
  if (screen && MapView) {
    screen->BlitCopy(0, 0, RectLTWH(kCellSize, kCellSize, kViewW, kViewH), *MapView);
  }
}

void TKirobanto::DrawMap(int32_t frameMs, bool dimOthers, int32_t cx, int32_t cy, bool skipMap, bool repaint) {
  if (frameMs != 0) StartFrameTimer(frameMs);
  DrawTurnStrip();
  DrawPanel();
  if (!skipMap && MapView && OriginInRange()) {
    for (int32_t y = ScrollY + 1; y <= ScrollY + kViewRows; ++y) {
      for (int32_t x = ScrollX + 1; x <= ScrollX + kViewColumns; ++x) {
        if (MapPicture) {
          const TPoint p = CellPos(*this, x, y);
          MapView->BlitCopy(p.X, p.Y, MapSquare(x, y), *MapPicture);
        }
        // Without a unit on the cell, what its tile draws again (its front object, the object
        // of the cell above) lies keyed on the same pixels drawn the same way: only a unit in
        // between makes it show.
        const TBattleUnit* standing = Unit(UnitGrid.Get(x, y, kNoUnit));
        if (standing && standing->Present) DrawUnitTile(x, y, dimOthers && (x != cx || y != cy), false);
        DrawMapObject(x, y, false, false);
      }
    }
    FinishMapView();
  }
  if (repaint) RepaintWindow();
  if (frameMs != 0) WaitFrameTimer(true);
}

void TKirobanto::DrawMapMoveRange(int32_t cursorX, int32_t cursorY, int32_t markX, int32_t markY, int32_t frameMs,
                                  int32_t mode, bool repaint) {
  if (frameMs != 0) StartFrameTimer(frameMs);
  DrawPanel();
  DrawMoveRangeTiles(cursorX, cursorY, markX, markY, mode);
  if (repaint) RepaintWindow();
  if (frameMs != 0) WaitFrameTimer(true);
}

void TKirobanto::DrawMoveRangeTiles(int32_t cursorX, int32_t cursorY, int32_t markX, int32_t markY, int32_t mode) {
  if (!MapView || !OriginInRange()) return;
  // One row more than the view: the objects of the last visible row are drawn by the row below.
  for (int32_t y = ScrollY + 1; y <= ScrollY + kViewRows + 1; ++y) {
    for (int32_t x = ScrollX + 1; x <= ScrollX + kViewColumns; ++x) {
      const bool reachable = Reachable(*this, x, y);
      const bool aboveDim = !Reachable(*this, x, y - 1);
      const TPoint p = CellPos(*this, x, y);
      const TRect cell = RectLTWH(p.X, p.Y, kCellSize, kCellSize);
      DrawGround(*this, x, y, reachable);
      if (x == markX && y == markY) MapView->MultiplyRect(cell, kMoveMark, false);
      const bool cursor = x == cursorX && y == cursorY;
      if (cursor) {
        MapView->TintRect(cell, kCursorTint, kCursorAlpha, false);
        if (mode == 1) {
          DrawUnitTileHighlighted(x, y, !reachable, aboveDim);
        } else if (mode == 2) {
          DrawUnitTile(x, y, !reachable, aboveDim);
        }
      } else {
        DrawUnitTile(x, y, !reachable, aboveDim);
      }
      if (reachable && !cursor && Num911Alpha) {
        const int32_t mp = MoveGrid.Get(x, y, -1);
        DrawFontNumber(*MapView, *Num911Alpha, p.X + 1, p.Y + 1, 2, mp, false, false, 7, false, 0, 0, kPanelGlyphs);
        DrawFontNumber(*MapView, *Num911Alpha, p.X, p.Y, 2, mp, false, false, 6, false, 0, 0, kPanelGlyphs);
      }
    }
  }
  FinishMapView();
}

void TKirobanto::DrawMapFocus(int32_t markX, int32_t markY) {
  DrawPanel();
  if (!MapView || !OriginInRange()) return;
  for (int32_t y = ScrollY + 1; y <= ScrollY + kViewRows; ++y) {
    for (int32_t x = ScrollX + 1; x <= ScrollX + kViewColumns; ++x) {
      const bool lit = ReachWord(*this, x, y) <= kFocusLit;
      const bool aboveDim = ReachWord(*this, x, y - 1) > kFocusLit;
      DrawGround(*this, x, y, lit);
      if (x == markX && y == markY) {
        const TPoint p = CellPos(*this, x, y);
        MapView->MultiplyRect(RectLTWH(p.X, p.Y, kCellSize, kCellSize), kFocusMark, false);
      }
      DrawUnitTile(x, y, !lit, aboveDim);
      if (y == ScrollY + kViewRows) DrawMapObject(x, y, !lit, false);
    }
  }
  FinishMapView();
  RepaintWindow();
}

void DrawMapAreaRange(int32_t index) {
  TKirobanto* b = AreaRange.Battle;
  if (!b || !b->MapView || !b->OriginInRange()) return;
  const bool any = index >= 0 && static_cast<size_t>(index) < AreaRange.Ranges.size();
  const auto inRange = [&](int32_t vx, int32_t vy) {
    if (!any) return false;
    const auto [lo, hi] = AreaRange.Ranges[static_cast<size_t>(index)];
    const int32_t d = CellDistance(AreaRange.Centre, {vx, vy});
    return d >= lo && d <= hi;
  };
  for (int32_t vy = 1; vy <= kViewRows; ++vy) {
    for (int32_t vx = 1; vx <= kViewColumns; ++vx) {
      const int32_t x = b->ScrollX + vx;
      const int32_t y = b->ScrollY + vy;
      const bool lit = inRange(vx, vy);
      const bool centre = vx == AreaRange.Centre.X && vy == AreaRange.Centre.Y;
      DrawGround(*b, x, y, lit);
      b->DrawUnitTile(x, y, centre ? false : !lit, !inRange(vx, vy - 1));
      if (vy == kViewRows) b->DrawMapObject(x, y, !lit, false);
    }
  }
  b->FinishMapView();
  TBitmapX* screen = b->Screen();
  if (AreaRange.Panel && screen) {
    screen->BlitCopy(AreaRange.PanelPos.X, AreaRange.PanelPos.Y, AreaRange.Panel->BoundsRect(), *AreaRange.Panel);
  }
  b->RepaintWindow();
}

}  // namespace kiro
