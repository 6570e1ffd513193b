// The bottom panel: the five hero boxes and the sixth box (the acting enemy, the unit under the
// cursor or the terrain under it), the unit box with its face, and the terrain box.
#include <algorithm>
#include <bit>
#include <limits>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "presentation/N2rGraphicUtil.h"

namespace kiro {

namespace {

// FocusPictures by name.
enum Focus : size_t { kInFocus, kOutFocus, kTitle, kPlace, kBlind, kParaInFocus, kParaOutFocus };

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr int32_t kBarWidth = 78;
constexpr int32_t kPoisonCellW = 13;
constexpr int32_t kPoisonCellH = 14;
constexpr int32_t kPoisonCap = 49;
constexpr int32_t kFaceW = 48;
constexpr int32_t kFaceH = 64;

bool Fits(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// The whole of a picture at (X, Y), plainly; nothing for a missing one.
void DrawPlain(TBitmapX& screen, int32_t x, int32_t y, const TBitmapX* pic) {
  if (pic && !pic->Empty()) screen.BlitCopy(x, y, pic->BoundsRect(), *pic);
}

void Recolour(TBitmapX* font, TColor color) {
  if (font && !font->Empty()) font->FillRect(font->BoundsRect(), color);
}

}  // namespace


uint8_t TKirobanto::PanelTerrainIndex(uint16_t attr) {
  const unsigned terrain = attr >> 8;
  if (terrain == 0) return 0;
  if (std::has_single_bit(terrain) && terrain <= 64) return static_cast<uint8_t>(std::countr_zero(terrain) + 1);
  return 8;
}

bool TKirobanto::DrawPanelNumber(int32_t x, int32_t y, int32_t digits, int32_t value, bool percent, bool dashes,
                                 int32_t spacing) {
  TBitmapX* screen = Screen();
  if (!screen || !Num911Alpha) return false;
  return DrawFontNumber(*screen, *Num911Alpha, x, y, digits, value, false, percent, 6, dashes, spacing, 0,
                        kPanelGlyphs);
}

void TKirobanto::DrawPanel() {
  // Tick comes from save data: a tick outside the time lines has nobody acting.
  const bool tickInside = Tick >= 0 && Tick < kTimeLineSize;
  const uint8_t hero = tickInside ? PlayerTimeLine[static_cast<size_t>(Tick)] : kNoUnit;
  for (int32_t i = 0; i < kHeroCount; ++i) {
    if (Units[static_cast<size_t>(i)].Present) {
      DrawPanelSlot(i, false, hero == i, true, 0, 0);
    } else {
      DrawPanelSlot(i, true, true, true, 0, 0);
    }
  }
  const uint8_t u = tickInside && PlayerActing == 0 ? EnemyTimeLine[static_cast<size_t>(Tick)] : kNoUnit;
  const TBattleUnit* enemy = u != kNoUnit ? Unit(u) : nullptr;
  if (enemy) {
    DrawPanelSlot(5, false, true, true, enemy->X, enemy->Y);
  } else {
    DrawPanelSlot(5, true, true, true, 0, 0);
  }
}

void TKirobanto::DrawPanelSlot(int32_t slot, bool empty, bool active, bool showUnit, int32_t x, int32_t y) {
  TBitmapX* screen = Screen();
  if (!screen || slot < 0 || slot > 5) return;
  const int32_t bx = PanelX[static_cast<size_t>(slot)];
  auto background = [&](const TBattleUnit& u) {
    const size_t pic = u.Paralysed ? (active ? kParaInFocus : kParaOutFocus) : (active ? kInFocus : kOutFocus);
    DrawPlain(*screen, bx, kPanelY, FocusPictures[pic].get());
  };
  auto blind = [&] { DrawPlain(*screen, bx, kPanelY, FocusPictures[kBlind].get()); };

  if (slot <= 3) {
    const TBattleUnit& u = Units[static_cast<size_t>(slot)];
    if (showUnit && u.Present) {
      background(u);
      DrawUnitBox(slot, bx, kPanelY);
    } else {
      blind();
    }
  } else if (slot == 4) {
    if (empty) {
      DrawPlain(*screen, bx, kPanelY, FocusPictures[kTitle].get());
    } else if (showUnit) {
      background(Units[4]);
      DrawUnitBox(4, bx, kPanelY);
    }
  } else if (empty) {
    blind();
  } else if (showUnit) {
    // The cell's number comes from the unit grid, which stage and save data fill: a cell off
    // the grid, or a number that is no unit, shows the blank box.
    const int32_t u = UnitGrid.Get(x, y, kNoUnit);
    const TBattleUnit* unit = Unit(u);
    if (!unit) {
      blind();
      return;
    }
    background(*unit);
    DrawUnitBox(u, bx, kPanelY);
  } else {
    DrawTerrainBox(x, y, bx, kPanelY);
  }
}

void TKirobanto::DrawUnitValues(int32_t unit, int32_t x, int32_t y, bool levelLabel) {
  TBitmapX* screen = Screen();
  const TBattleUnit* u = Unit(unit);
  if (!screen || !u) return;
  DrawPlain(*screen, x, y, u->Portrait.get());
  DrawFaceByHP(x + 8, y + 14, unit);

  if (levelLabel) {
    // The level and its label stand on a shadow one pixel to the right; the label is drawn
    // twice in white for a bolder stroke. The fonts stay white for the values below and for
    // whoever draws after the box.
    if (AN911Alpha) {
      Recolour(AN911Alpha.get(), kBlack);
      DrawFontText(*screen, *AN911Alpha, x + 16, y + 70, "Lv", 6, 0, 0);
      Recolour(AN911Alpha.get(), kWhite);
      DrawFontText(*screen, *AN911Alpha, x + 15, y + 70, "Lv", 6, 0, 0);
      DrawFontText(*screen, *AN911Alpha, x + 14, y + 70, "Lv", 6, 0, 0);
    }
    Recolour(Num911Alpha.get(), kBlack);
    DrawPanelNumber(x + 35, y + 70, 2, u->Lv);
    Recolour(Num911Alpha.get(), kWhite);
    DrawPanelNumber(x + 34, y + 70, 2, u->Lv);
  }

  // In 64 bits: HP and MaxHP come from save data. The bar never leaves its 78 pixels, however
  // far HP lies outside 0..MaxHP.
  const int64_t w = u->MaxHP == 0 ? kBarWidth : int64_t{u->HP} * kBarWidth / u->MaxHP;
  if (PLifeBar && w > 0) {
    screen->BlitCopy(x + 21, y + 89, RectLTWH(0, 0, static_cast<int32_t>(std::min<int64_t>(w, kBarWidth)), 3),
                     *PLifeBar);
  }

  DrawPanelNumber(x + 85, y + 21, 2, u->Close);
  DrawPanelNumber(x + 85, y + 32, 2, u->Ranged);
  DrawPanelNumber(x + 85, y + 43, 2, u->Defence);
  DrawPanelNumber(x + 85, y + 54, 2, u->MP);
  DrawPanelNumber(x + 85, y + 65, 2, u->Speed);
  DrawPanelNumber(x + 76, y + 76, 3, u->MaxHP);
  DrawPanelNumber(x + 18, y + 85, 3, u->HP);

  const int32_t p = std::min(u->Poison, kPoisonCap);
  if (p >= 1 && PoisonMark) {
    screen->BlitCopy(x, y + 3, RectLTWH(kPoisonCellW * p, 0, kPoisonCellW, kPoisonCellH), *PoisonMark);
  }
}

void TKirobanto::DrawUnitBox(int32_t unit, int32_t x, int32_t y) { DrawUnitValues(unit, x, y, true); }

void TKirobanto::DrawFaceByHP(int32_t x, int32_t y, int32_t unit) {
  TBitmapX* screen = Screen();
  const TBattleUnit* u = Unit(unit);
  if (!screen || !u || u->SpriteSlot < 0 || u->SpriteSlot >= kSpriteCacheSize) return;
  const TBitmapX* sheet = SpriteCache[static_cast<size_t>(u->SpriteSlot)].Sheet.get();
  if (!sheet) return;
  // A unit without maximum HP (bad data) counts as unhurt, as its HP bar does.
  const int64_t p = u->HP == u->MaxHP || u->MaxHP == 0 ? 100 : int64_t{u->HP} * 100 / u->MaxHP;
  const TPoint cell = p <= 20 ? TPoint{240, 128} : p <= 60 ? TPoint{240, 64} : TPoint{0, 0};
  screen->BlitKeyed(x, y, RectLTWH(cell.X, cell.Y, kFaceW, kFaceH), *sheet);
}

void TKirobanto::DrawTerrainBox(int32_t x, int32_t y, int32_t boxX, int32_t boxY) {
  TBitmapX* screen = Screen();
  if (!screen) return;
  DrawPlain(*screen, boxX, boxY, FocusPictures[kPlace].get());
  if (!Fits(int64_t{x} - 1) || !Fits(int64_t{y} - 1)) return;
  DrawTerrainPart(x - 1, y - 1, boxX, boxY, true);
}

void TKirobanto::DrawTerrainPart(int32_t cellX, int32_t cellY, int32_t x, int32_t y, bool dashes) {
  TBitmapX* screen = Screen();
  if (!screen) return;
  const uint8_t t = PanelTerrainIndex(AttrGrid.Get(cellX, cellY, 0));
  DrawPlain(*screen, x, y, PanelPictures[t].get());

  const int64_t mapLeft = (int64_t{cellX} - 1) * kCellSize;
  const int64_t mapTop = (int64_t{cellY} - 1) * kCellSize;
  if (MapPicture && Fits(mapLeft) && Fits(mapTop) && Fits(mapLeft + kCellSize) && Fits(mapTop + kCellSize)) {
    screen->BlitCopy(x + 3, y + 44,
                     RectLTWH(static_cast<int32_t>(mapLeft), static_cast<int32_t>(mapTop), kCellSize, kCellSize),
                     *MapPicture);
  }
  // The player counts cells from 0.
  if (Fits(int64_t{cellX} - 1)) DrawPanelNumber(x + 26, y + 19, 2, cellX - 1);
  if (Fits(int64_t{cellY} - 1)) DrawPanelNumber(x + 26, y + 30, 2, cellY - 1);

  if (t <= 6) {
    DrawPanelNumber(x + 59, y + 19, 4, TerrainFarAttack[t], true);
    DrawPanelNumber(x + 59, y + 32, 4, TerrainNearAttack[t], true);
    DrawPanelNumber(x + 59, y + 45, 4, TerrainDefence[t], true);
    DrawPanelNumber(x + 59, y + 58, 4, TerrainDisplayBonus[t], true);
    DrawPanelNumber(x + 68, y + 71, 3, TerrainMoveCost[t]);
  } else if (dashes) {
    for (int32_t row : {19, 32, 45, 58}) DrawPanelNumber(x + 59, y + row, 4, 0, true, true);
    DrawPanelNumber(x + 68, y + 71, 3, 0, false, true);
  }
}

}  // namespace kiro
