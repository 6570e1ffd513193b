// The status window: a unit's values, the terrain of its cell and its weapon list, in the short
// form of the briefing or the long form of the character window.
#include <cstdio>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/PrjUtils.h"
#include "presentation/N2rGraphicUtil.h"

namespace kiro {

namespace {

constexpr int32_t kNameCellW = 56;
constexpr int32_t kNameCellH = 16;
constexpr int32_t kLineHeight = 17;
constexpr int32_t kHeavyHealerClass = 49;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

}  // namespace

std::vector<TWeaponLine> WeaponLines(const TBattleUnit& u, int32_t unit, const TCharaTable& chara, int32_t battleNo,
                                     bool longForm, int32_t stripHeight) {
  std::vector<TWeaponLine> lines;
  // A resumed battle's number is the save slot's until the resume reads the real one.
  if (battleNo >= 1 && battleNo <= kBattles) {
    const auto& row = chara.Weapons[static_cast<size_t>(battleNo - 1)];
    for (size_t i = 0; i < row.size() && row[i] != kNoWeapon; ++i) {
      const TWeapon* w = WeaponOf(row[i]);
      if (!w) continue;
      TWeaponLine line;
      line.CellTop = (int32_t{row[i]} - int32_t{row[0]}) * kNameCellH;
      if (longForm) {
        line.Text1 = Format("AP=%3d Range=%d-%d Remain=%3d/%3d", w->AP, w->RangeMin, w->RangeMax, u.Uses[i],
                            w->UsesPerBattle);
        line.Text2 = Format("MP=%d Poison=%d%% Para=%d%%", w->MPCost, w->PoisonPercent, w->ParalysePercent);
      } else {
        line.Text1 = Format("AP=%3d Rang=%d-%d", w->AP, w->RangeMin, w->RangeMax);
        line.Text2 = Format("Remain=%3d MP=%d", u.Uses[i], w->MPCost);
      }
      lines.push_back(std::move(line));
    }
  }
  // The items' names are the last cells of the strip: the detox item's the last one, the heal
  // item's the one above it in the strips of units 0..6 and class 49, else the last one.
  auto item = [&](uint8_t number, int32_t cellTop, int32_t uses) {
    const TWeapon* w = WeaponOf(number);
    if (number == kNoWeapon || !w) return;
    TWeaponLine line;
    line.CellTop = cellTop;
    if (longForm) {
      line.Text1 = Format("       Range=%d-%d Remain=%3d/%3d", w->RangeMin, w->RangeMax, uses, w->UsesPerBattle);
      line.Text2 = Format("MP=%d", w->MPCost);
    } else {
      line.Text1 = Format("       Rang=%d-%d", w->RangeMin, w->RangeMax);
      line.Text2 = Format("Remain=%3d MP=%d", uses, w->MPCost);
    }
    lines.push_back(std::move(line));
  };
  const bool raised = (unit >= 0 && unit <= 6) || chara.Id == kHeavyHealerClass;
  item(chara.HealItem, stripHeight - (raised ? 2 : 1) * kNameCellH, u.HealUses);
  if (battleNo > 1 || unit == 1) item(chara.DetoxItem, stripHeight - kNameCellH, u.DetoxUses);
  return lines;
}

void TKirobanto::DrawStatusWindow(int32_t x, int32_t y, int32_t unit, bool terrainPart, bool longForm) {
  TBitmapX* screen = Screen();
  const TBattleUnit* u = Unit(unit);
  if (!screen || !u) return;
  // The numbers keep the colour the last unit box left in the font.
  DrawUnitValues(unit, x, y, false);
  DrawPanelNumber(x + 31, y + 97, 2, u->Lv);
  DrawPanelNumber(x + 73, y + 97, 4, u->EXP, false, false, -2);

  if (terrainPart) DrawTerrainPart(u->X, u->Y, x, y + 114, false);

  if (!longForm && unit == 4) return;
  const TCharaTable* chara = CharaOf(u->ClassId);
  if (!chara) return;
  const std::string name = chara->StatusPicture;
  const std::unique_ptr<TBitmapX> strip = TBitmapX::CreateFromArchive(FindArchive(name), name);
  const std::unique_ptr<TBitmapX> font = TBitmapX::CreateFromResource("MANW78", "ZQBMP");
  const std::vector<TWeaponLine> lines = WeaponLines(*u, unit, *chara, BattleNo, longForm, strip->H());
  for (size_t n = 0; n < lines.size(); ++n) {
    const int32_t top = y + 21 + kLineHeight * static_cast<int32_t>(n);
    screen->BlitKeyedAdd(x + 103, top, RectLTWH(0, lines[n].CellTop, kNameCellW, kNameCellH), *strip);
    DrawFontText(*screen, *font, x + 163, top, lines[n].Text1, 0, 0, 0);
    DrawFontText(*screen, *font, x + 163, top + 8, lines[n].Text2, 0, 0, 0);
  }
}

}  // namespace kiro
