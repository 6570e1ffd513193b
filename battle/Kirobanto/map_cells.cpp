// What a cell of the map view draws: the map objects, the unit standing on it with its shadow
// and, for enemies, the life gauge and the MP and HP label.
#include <algorithm>
#include <cstdint>

#include "battle/Kirobanto.h"
#include "presentation/N2rGraphicUtil.h"

namespace kiro {

namespace {

// Object ids above this are none (255 marks an empty cell).
constexpr int32_t kLastObject = 99;
// Objects 31..33 stand in front of a unit on their own cell.
bool IsFrontObject(int32_t id) { return id >= 31 && id <= 33; }

constexpr int32_t kSpriteW = 48;
constexpr int32_t kSpriteH = 64;
constexpr int32_t kStandColumnX = 144;
// Cell of the guest's sheet, whatever the facing.
constexpr int32_t kGuestSlot = 5;
constexpr TPoint kGuestCell{48, 0};
// A sprite's top 16 rows cover the cell above.
constexpr int32_t kSpriteRise = 16;
// Rows of a sprite shown above and in something that hides its feet.
constexpr int32_t kUpperRows = 40;
constexpr int32_t kLowerRows = 17;
constexpr int32_t kHiddenTop = 7;
// Cells whose terrain hides the feet ($08 of the terrain byte).
constexpr uint16_t kHidesFeet = 0x0800;

constexpr int32_t kNum35Glyphs = 14;
constexpr int32_t kGaugeHeight = 36;

// A cell whose pixel position fits 32 bits with room for a sprite's size.
bool PlaceFits(const TKirobanto& b, int32_t x, int32_t y) {
  constexpr int32_t lim = TKirobanto::kScrollLimit;
  return b.OriginInRange() && x >= -lim && x <= lim && y >= -lim && y <= lim;
}

}  // namespace

void TKirobanto::DrawObjectCell(TBitmapX& target, TPoint pos, int32_t id, bool skipFront, bool dim) const {
  // A negative id from data names no cell of the picture either.
  if (id < 0 || id > kLastObject || (skipFront && IsFrontObject(id)) || !MapParts) return;
  const TRect src = RectLTWH(id * kCellSize, 0, kCellSize, kCellSize);
  if (dim) {
    target.BlitKeyedHalf(pos.X, pos.Y, src, *MapParts);
  } else {
    target.BlitKeyed(pos.X, pos.Y, src, *MapParts);
  }
}

void TKirobanto::DrawMapObject(int32_t x, int32_t y, bool dim, bool skip) {
  if (skip || !MapView || !PlaceFits(*this, x, y)) return;
  DrawObjectCell(*MapView, {(x - ScrollX) * kCellSize, (y - ScrollY) * kCellSize}, ObjectGrid.Get(x, y, kNoObject),
                 false, dim);
}

namespace {

// The cell of the unit's sheet and the sheet itself; null when the unit has none.
const TBitmapX* SheetOf(const TKirobanto& b, const TBattleUnit& u) {
  if (u.SpriteSlot < 0 || u.SpriteSlot >= kSpriteCacheSize) return nullptr;
  const TBitmapX* sheet = b.SpriteCache[static_cast<size_t>(u.SpriteSlot)].Sheet.get();
  return sheet && !sheet->Empty() ? sheet : nullptr;
}

// The sheet row of a facing; a facing outside the sheet's rows reads nothing there.
int32_t FacingRow(int32_t facing) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{facing} * kSpriteH, -kSpriteH, INT32_MAX / 2)); }

using Blit = void (TBitmapX::*)(int32_t, int32_t, const TRect&, const TBitmapX&);

}  // namespace

void TKirobanto::DrawEnemyGauge(int32_t unit) {
  const TBattleUnit* u = Unit(unit);
  if (!u) return;
  const bool boss = unit == Boss;
  TBitmapX* bar = boss ? CLifeBoss2.get() : CLifeBar2.get();
  const TBitmapX* full = boss ? CLifeBoss.get() : CLifeBar.get();
  if (bar && full) {
    bar->Assign(*full);
    // The bars empty from the top by the share lost; 64 bits, since HP comes from save data.
    const auto empty = [&](int32_t x, int32_t value, int32_t max) {
      if (value == max || max == 0) return;
      const int64_t h = (int64_t{max} - value) * kGaugeHeight / max;
      bar->FillRect(RectLTWH(x, 2, 2, static_cast<int32_t>(std::clamp<int64_t>(h, 0, INT32_MAX))), 0);
    };
    empty(2, u->HP, u->MaxHP);
    if (boss) empty(5, u->Barrier, u->BarrierMax);
  }
  if (Work13 && Num35) {
    DrawFontNumber(*Work13, *Num35, 1, 0, 3, u->MP, false, false, 0, false, 0, 0, kNum35Glyphs);
    DrawFontNumber(*Work13, *Num35, 1, 6, 3, u->HP, false, false, 0, false, 0, 0, kNum35Glyphs);
  }
}

void TKirobanto::DrawUnitSprite(TBitmapX& target, int32_t x, int32_t y, bool dim, int32_t unit, int32_t facing,
                                bool hideLower) {
  const TBattleUnit* u = Unit(unit);
  if (!u || !u->Present) return;
  if (Work13) Work13->FillRect(Work13->BoundsRect(), 0);
  const TBitmapX* sheet = SheetOf(*this, *u);
  const TPoint cell = unit == kGuestSlot ? kGuestCell : TPoint{kStandColumnX, FacingRow(facing)};
  if (!hideLower) {
    if (Shadow) target.BlitAlpha(x, y + 49, Shadow->BoundsRect(), *Shadow, 50);
    if (sheet) {
      const Blit draw = dim ? &TBitmapX::BlitKeyedHalf : &TBitmapX::BlitKeyed;
      (target.*draw)(x, y, RectLTWH(cell.X, cell.Y, kSpriteW, kSpriteH), *sheet);
    }
    if (unit >= kFirstEnemy) {
      DrawEnemyGauge(unit);
      const Blit blend = dim ? &TBitmapX::BlitKeyedBlend50 : &TBitmapX::BlitKeyedBlend75;
      const TBitmapX* bar = unit == Boss ? CLifeBoss2.get() : CLifeBar2.get();
      if (bar) (target.*blend)(x + 2, y + 20, bar->BoundsRect(), *bar);
      if (Work13) (target.*blend)(x + 33, y + 48, Work13->BoundsRect(), *Work13);
    }
    return;
  }
  if (!sheet) return;
  const Blit upper = dim ? &TBitmapX::BlitKeyedHalf : &TBitmapX::BlitKeyed;
  const Blit lower = dim ? &TBitmapX::BlitKeyedDim : &TBitmapX::BlitKeyedBlend50;
  (target.*upper)(x, y + kHiddenTop, RectLTWH(cell.X, cell.Y, kSpriteW, kUpperRows), *sheet);
  (target.*lower)(x, y + kHiddenTop + kUpperRows, RectLTWH(cell.X, cell.Y + kUpperRows, kSpriteW, kLowerRows),
                  *sheet);
}

void TKirobanto::DrawUnitSpriteSelected(TBitmapX& target, int32_t x, int32_t y, bool dim, int32_t unit,
                                        int32_t facing, bool hideLower) {
  const TBattleUnit* u = Unit(unit);
  if (!u || !u->Present) return;
  if (Work13) Work13->FillRect(Work13->BoundsRect(), 0);
  const TBitmapX* sheet = SheetOf(*this, *u);
  const TPoint cell{kStandColumnX, FacingRow(facing)};
  const Blit body = dim ? &TBitmapX::BlitKeyedHalf : &TBitmapX::BlitKeyedBlend50;
  if (!hideLower) {
    if (Shadow) target.BlitAlpha(x, y + 49, Shadow->BoundsRect(), *Shadow, 25);
    if (sheet) (target.*body)(x, y, RectLTWH(cell.X, cell.Y, kSpriteW, kSpriteH), *sheet);
    return;
  }
  if (!sheet) return;
  const Blit lower = dim ? &TBitmapX::BlitKeyedDim : &TBitmapX::BlitKeyedBlend25;
  (target.*body)(x, y + kHiddenTop, RectLTWH(cell.X, cell.Y, kSpriteW, kUpperRows), *sheet);
  (target.*lower)(x, y + kHiddenTop + kUpperRows, RectLTWH(cell.X, cell.Y + kUpperRows, kSpriteW, kLowerRows),
                  *sheet);
}

namespace {

template <typename Sprite>
void DrawTile(TKirobanto& b, int32_t x, int32_t y, bool dim, bool aboveDim, Sprite sprite) {
  if (!b.MapView || !PlaceFits(b, x, y)) return;
  TBitmapX& view = *b.MapView;
  const TPoint pos{(x - b.ScrollX) * kCellSize, (y - b.ScrollY) * kCellSize};
  const int32_t u = b.UnitGrid.Get(x, y, kNoUnit);
  if (u != kNoUnit) {
    const TBattleUnit* unit = b.Unit(u);
    if (unit) {
      const bool hide = (b.AttrGrid.Get(x, y) & kHidesFeet) != 0;
      (b.*sprite)(view, pos.X, pos.Y - kSpriteRise, dim, u, unit->Facing, hide);
    }
  }
  const int32_t own = b.ObjectGrid.Get(x, y, kNoObject);
  if (IsFrontObject(own)) b.DrawObjectCell(view, pos, own, false, dim);
  // The object of the cell above goes over the unit's head.
  b.DrawObjectCell(view, {pos.X, pos.Y - kCellSize}, b.ObjectGrid.Get(x, y - 1, kNoObject), true, aboveDim);
}

}  // namespace

void TKirobanto::DrawUnitTile(int32_t x, int32_t y, bool dim, bool aboveDim) {
  DrawTile(*this, x, y, dim, aboveDim, &TKirobanto::DrawUnitSprite);
}

void TKirobanto::DrawUnitTileHighlighted(int32_t x, int32_t y, bool dim, bool aboveDim) {
  DrawTile(*this, x, y, dim, aboveDim, &TKirobanto::DrawUnitSpriteSelected);
}

}  // namespace kiro
