// The hover display (the enemy or the terrain under the pointer in the panel's sixth box) and
// the mini-map over the top right of the map view.
#include "battle/Kirobanto.h"
#include "core/CommonEx.h"

namespace kiro {

namespace {

constexpr int32_t kHoverBox = 5;
constexpr int32_t kMiniMapTop = 50;
// The view's frame on the mini-map: 13 x 8 cells of 2 pixels and a 1-pixel rim.
constexpr int32_t kFrameW = 27;
constexpr int32_t kFrameH = 17;
constexpr int32_t kFrameBrightness = 125;

constexpr TColor kKey = 0xFF00FF;
constexpr TColor kBlack = 0x000000;
constexpr TColor kPartyDot = 0xFFFF00;
constexpr TColor kEnemyDot = 0xFF88EE;
constexpr TColor kOtherDot = 0xFFFFFF;
constexpr TColor kRimMiddle = 0x0000FE;
constexpr TColor kRimInner = 0x000080;
constexpr int32_t kLastPartyDot = 6;

bool InView(TPoint p) { return p.X >= 0 && p.Y >= 0 && p.X < kViewW && p.Y < kViewH; }

}  // namespace

void TKirobanto::ShowHoverInfo(TPoint p) {
  if (!InView(MousePos) || !InView(p) || !OriginInRange()) return;
  const TPoint view{p.X / kCellSize, p.Y / kCellSize};
  if (view == HoverCell) return;
  const int32_t x = ScrollX + view.X + 1;
  const int32_t y = ScrollY + view.Y + 1;
  const int32_t u = UnitGrid.Get(x, y, kNoUnit);
  const TBattleUnit* unit = u >= kFirstEnemy && u < kNoUnit ? Unit(u) : nullptr;
  if (unit && unit->Present) {
    DrawPanelSlot(kHoverBox, false, false, true, x, y);
  } else {
    // The terrain box takes the cell's coordinates each plus 1.
    DrawPanelSlot(kHoverBox, false, false, false, x + 1, y + 1);
  }
  HoverCell = view;
}

void TKirobanto::DrawMiniMap() {
  if (!MapView || !MiniMap || MiniMap->Empty() || !OriginInRange()) return;
  const int32_t mw = MiniMap->W();
  const int32_t mh = MiniMap->H();
  const int32_t mx = MapView->W() - kCellSize - mw;
  const int32_t my = kMiniMapTop;
  MapView->HalveBrightness(RectLTWH(mx, my, mw, mh), false);
  MapView->Brightness(RectLTWH(mx + 2 * ScrollX + 2, my + 2 * ScrollY + 2, kFrameW, kFrameH), kFrameBrightness,
                      false);
  MiniMap->FillRect(MiniMap->BoundsRect(), kKey);
  for (int32_t x = 1; x <= MapWidth; ++x) {
    for (int32_t y = 1; y <= MapHeight; ++y) {
      const int32_t u = UnitGrid.Get(x, y, kNoUnit);
      const TBattleUnit* unit = u != kNoUnit ? Unit(u) : nullptr;
      if (!unit || !unit->Present) continue;
      MiniMap->FillRect(RectLTWH(2 * x + 1, 2 * y + 1, 2, 2), kBlack);
      TColor c = kOtherDot;
      if (u <= kLastPartyDot) {
        c = kPartyDot;
      } else if (unit->Kind == kKindEnemy || unit->Kind == kKindTaggedEnemy) {
        c = kEnemyDot;
      }
      MiniMap->FillRect(RectLTWH(2 * x, 2 * y, 2, 2), c);
    }
  }
  MiniMap->FrameRect(RectLTWH(0, 0, mw, mh), kBlack, 1);
  MiniMap->FrameRect(RectLTWH(1, 1, mw - 2, mh - 2), kRimMiddle, 1);
  MiniMap->FrameRect(RectLTWH(2, 2, mw - 4, mh - 4), kRimInner, 1);
  MapView->BlitKeyed(mx, my, MiniMap->BoundsRect(), *MiniMap);
}

}  // namespace kiro
