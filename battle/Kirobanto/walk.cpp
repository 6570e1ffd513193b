// The walking animation: a unit moves cell by cell along the traced path, each step drawn in a
// few frames over a copy of the map view, with what stands in front of it drawn again on top.
#include <algorithm>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "platform/Platform.h"

namespace kiro {

namespace {

// Cells whose terrain hides a walker's feet ($08 of the terrain byte): steps into them sink.
constexpr uint16_t kHidesFeet = 0x0800;

// The walking tables, by style 1..4 (entry style - 1) and frame 1..6 (entry frame - 1); the
// 4-frame styles use the first four.
constexpr int32_t kWalkFrames = 6;
using WalkTable = std::array<std::array<int32_t, kWalkFrames>, 4>;
constexpr WalkTable WalkFrameMs = {{{50, 50, 50, 50, 50, 50},
                                    {50, 60, 70, 80, 90, 90},
                                    {90, 90, 60, 50, 50, 50},
                                    {90, 90, 90, 90, 90, 90}}};
constexpr WalkTable WalkShadowDrawn = {{{1, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}}};
constexpr WalkTable WalkSink = {{{0, 0, 0, 0, 0, 0}, {0, 2, 4, 7, 7, 7}, {7, 4, 2, 0, 0, 0}, {7, 7, 7, 7, 7, 7}}};
constexpr WalkTable WalkOpaqueRows = {{{64, 64, 64, 64, 64, 64},
                                       {64, 60, 50, 40, 40, 40},
                                       {40, 50, 60, 64, 64, 64},
                                       {40, 40, 40, 40, 40, 40}}};
constexpr WalkTable WalkBlendRows = {{{0, 0, 0, 0, 0, 0}, {0, 0, 10, 17, 17, 17}, {17, 10, 0, 0, 0, 0}, {17, 17, 17, 17, 17, 17}}};
// The sheet column of each frame of a step.
constexpr std::array<int32_t, kWalkFrames> WalkSpriteColumn = {1, 2, 1, 3, 1, 2};

constexpr int32_t kSpriteW = 48;
constexpr int32_t kSpriteH = 64;
// A sprite's top 16 rows cover the cell above; the shadow lies 49 rows below its top.
constexpr int32_t kSpriteRise = 16;
constexpr int32_t kShadowDrop = 49;
constexpr int32_t kShadowOpacity = 50;

const TBitmapX* SheetOf(const TKirobanto& b, const TBattleUnit& u) {
  if (u.SpriteSlot < 0 || u.SpriteSlot >= kSpriteCacheSize) return nullptr;
  const TBitmapX* sheet = b.SpriteCache[static_cast<size_t>(u.SpriteSlot)].Sheet.get();
  return sheet && !sheet->Empty() ? sheet : nullptr;
}

bool Reached(const TKirobanto& b, int32_t x, int32_t y) {
  const int16_t left = b.MoveGrid.Get(x, y, -1);
  return left >= 0 && left <= TKirobanto::kMaxMoveMP;
}

// The facing of a step's direction: same column down or up, else right or left.
uint8_t StepFacing(TPoint a, TPoint b) {
  if (a.X == b.X) return b.Y > a.Y ? 0 : 3;
  return b.X > a.X ? 2 : 1;
}

}  // namespace

TKirobanto::TWalkStep TKirobanto::WalkStepStyle(TPoint from, TPoint to) const {
  const bool fromHidden = (AttrGrid.Get(from.X, from.Y) & kHidesFeet) != 0;
  const bool toHidden = (AttrGrid.Get(to.X, to.Y) & kHidesFeet) != 0;
  if (toHidden) return {fromHidden ? 4 : 2, 6, 8};
  return {fromHidden ? 3 : 1, 4, 12};
}

bool TKirobanto::WalkPath(int32_t unit, TPoint target) {
  TBattleUnit* u = Unit(unit);
  if (!u) return false;
  // The walk follows the last search: a cell it did not reach has no path (tracing one from
  // it could wander off through cells of the search), and the unit stays where it is.
  const int16_t left = MoveGrid.Get(target.X, target.Y, -1);
  if (left < 0 || left > kMaxMoveMP) return false;
  // A trace that fails must not leave an earlier path behind.
  Path.fill(TPoint{-1, -1});
  if (!TracePath(u->Cell(), target, 0)) return false;
  // The start is the last entry before the end mark; a search's path has at most 100 cells
  // and the end mark may stand at index 100, so the whole path is looked through.
  int32_t n = 0;
  while (n + 1 < kPathSize && Path[static_cast<size_t>(n) + 1].X != -1) ++n;

  DrawMapMoveRange(u->X, u->Y, target.X, target.Y, 50, 1, true);
  if (UnitGrid.Get(u->X, u->Y, kNoUnit) == unit) UnitGrid.Set(u->X, u->Y, kNoUnit);

  TBitmapX* screen = Screen();
  Application* window = Window();
  const TBitmapX* sheet = SheetOf(*this, *u);
  for (int32_t i = n; i >= 1; --i) {
    const TPoint a = Path[static_cast<size_t>(i)];
    const TPoint b = Path[static_cast<size_t>(i) - 1];
    // Steps whose start lies outside the view (with a margin) are not shown and take no time.
    if (!OriginInRange() || a.X < ScrollX || a.X > ScrollX + kViewColumns || a.Y < ScrollY ||
        a.Y > ScrollY + kViewRows + 1)
      continue;
    const TWalkStep step = WalkStepStyle(a, b);
    const size_t style = static_cast<size_t>(step.Style - 1);
    const bool vertical = a.X == b.X;
    const uint8_t facing = StepFacing(a, b);
    const TPoint dir = kFacingStep[facing];
    // The area: both cells and the 16 rows above the upper one, in MapView pixels.
    const int32_t left0 = std::min(a.X, b.X);
    const int32_t top0 = std::min(a.Y, b.Y);
    const TRect area = RectLTWH((left0 - ScrollX) * kCellSize, (top0 - ScrollY) * kCellSize - kSpriteRise,
                                vertical ? kCellSize : 2 * kCellSize, vertical ? 112 : 64);
    // A cell's place inside the area, and the walker's place on a.
    const auto inArea = [&](int32_t x, int32_t y) {
      return TPoint{(x - ScrollX) * kCellSize - area.Left, (y - ScrollY) * kCellSize - area.Top};
    };
    const TPoint onA = inArea(a.X, a.Y);
    for (int32_t f = 1; f <= step.Frames; ++f) {
      const size_t fi = static_cast<size_t>(f - 1);
      StartFrameTimer(WalkFrameMs[style][fi]);
      std::unique_ptr<TBitmapX> w = MapView ? MapView->CopyRegion(area) : nullptr;
      if (w) {
        const int32_t px = onA.X + dir.X * f * step.Pixels;
        const int32_t py = onA.Y - kSpriteRise + dir.Y * f * step.Pixels;
        if (WalkShadowDrawn[style][fi] && Shadow)
          w->BlitAlpha(px, py + kShadowDrop, Shadow->BoundsRect(), *Shadow, kShadowOpacity);
        if (sheet) {
          const int32_t sx = WalkSpriteColumn[fi] * kSpriteW;
          const int32_t sy = facing * kSpriteH;
          const int32_t sink = WalkSink[style][fi];
          const int32_t opaque = WalkOpaqueRows[style][fi];
          const int32_t blend = WalkBlendRows[style][fi];
          w->BlitKeyed(px, py + sink, RectLTWH(sx, sy, kSpriteW, opaque), *sheet);
          if (blend > 0) w->BlitKeyedBlend50(px, py + sink + opaque, RectLTWH(sx, sy + opaque, kSpriteW, blend), *sheet);
        }
        // What stands in front of the walker.
        const auto object = [&](int32_t x, int32_t y, bool dim) {
          DrawObjectCell(*w, inArea(x, y), ObjectGrid.Get(x, y, kNoObject), false, dim);
        };
        if (vertical) {
          const int32_t up = top0;
          const int32_t low = top0 + 1;
          object(a.X, up - 1, !Reached(*this, a.X, up - 1));
          object(a.X, up, false);
          object(a.X, low, false);
          const int32_t below = UnitGrid.Get(a.X, low + 1, kNoUnit);
          if (const TBattleUnit* front = Unit(below)) {
            const TPoint p = inArea(a.X, low + 1);
            DrawUnitSprite(*w, p.X, p.Y - kSpriteRise, true, below, front->Facing,
                           (AttrGrid.Get(a.X, low + 1) & kHidesFeet) != 0);
          }
        } else {
          object(a.X, a.Y - 1, !Reached(*this, a.X, a.Y - 1));
          object(b.X, b.Y - 1, !Reached(*this, b.X, b.Y - 1));
          object(a.X, a.Y, false);
          object(b.X, b.Y, false);
        }
        // Only the part inside the map view reaches the back buffer and the window.
        const int32_t vx = area.Left - kCellSize;
        const int32_t vy = area.Top - kCellSize;
        const int32_t l = std::max(vx, 0);
        const int32_t t = std::max(vy, 0);
        const int32_t r = std::min(vx + w->W(), kViewW);
        const int32_t btm = std::min(vy + w->H(), kViewH);
        if (screen && l < r && t < btm) {
          const TRect src{l - vx, t - vy, r - vx, btm - vy};
          if (window)
            screen->DrawBitmapRectToForm(l, t, src, *w, window->canvas());
          else
            screen->BlitCopy(l, t, src, *w);
        }
      }
      WaitFrameTimer(true);
    }
  }

  UnitGrid.Set(target.X, target.Y, unit);
  u->X = target.X;
  u->Y = target.Y;
  u->Facing = ChooseFacing(*u);
  u->MP = left;
  DrawMap(0, false, 0, 0, false, true);
  return true;
}

}  // namespace kiro
