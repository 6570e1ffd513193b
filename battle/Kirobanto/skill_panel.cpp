// The skill panel: the unit's usable weapons and items with their uses left, built from the
// unit's skill pictures into the three pictures of an animated button menu, placed beside the
// unit, with the range of the entry under the pointer lit on the map.
#include <cstdio>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "presentation/MenuUtility.h"
#include "presentation/N2rGraphicUtil.h"

namespace kiro {

namespace {

// The skill pictures of heroes 0..4; each has seven animation frames named after it.
constexpr std::array<const char*, kHeroCount> kSkillStems = {"00REDMenu", "01BLUEMenu", "02YELLOWMenu", "03PINKMenu",
                                                             "04HARENMenu"};
constexpr int32_t kAnimFrames = 7;
constexpr int32_t kHealCode = 1000;
constexpr int32_t kDetoxCode = 2000;
// Of each row: the name part copied from the pictures, and where the uses text starts.
constexpr int32_t kNameW = 112;
constexpr int32_t kUsesX = 116;
constexpr int32_t kStates = 4;
// The panel opens left of the unit's cell where it would pass the view's right edge.
constexpr int32_t kLeftShift = 244;
// The skill record has twelve rows.
constexpr size_t kMaxEntries = 12;

std::string UsesText(const TSkillEntry& e) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3d/%3d", e.Uses, e.UsesPerBattle);
  return buf;
}

std::shared_ptr<TBitmapX> Black(int32_t w, int32_t h) {
  return std::shared_ptr<TBitmapX>(TBitmapX::CreateSize(w, h, 0));
}

}  // namespace

std::vector<TSkillEntry> TKirobanto::SkillEntries(int32_t unit, int32_t stemRows) const {
  std::vector<TSkillEntry> out;
  const TBattleUnit* u = Unit(unit);
  const TCharaTable* chara = u ? CharaOf(u->ClassId) : nullptr;
  if (!chara || BattleNo < 1 || BattleNo > kBattles) return out;
  const auto& weapons = chara->Weapons[static_cast<size_t>(BattleNo - 1)];
  const auto add = [&](int32_t code, int32_t kind, int32_t row, int32_t uses, const TWeapon& w) {
    if (out.size() < kMaxEntries) out.push_back({code, kind, row, uses, w.UsesPerBattle, w.RangeMin, w.RangeMax});
  };
  for (int32_t s = 0; s < kWeaponSlots; ++s) {
    if (!AttackReach.SlotUsable[static_cast<size_t>(s)]) continue;
    const TWeapon* w = WeaponOf(weapons[static_cast<size_t>(s)]);
    // Rows follow the weapon numbers from the class's first weapon of this battle.
    if (w) add(s, 0, int32_t{weapons[static_cast<size_t>(s)]} - int32_t{weapons[0]}, u->Uses[static_cast<size_t>(s)], *w);
  }
  if (HealReach.SlotUsable[0]) {
    if (const TWeapon* w = WeaponOf(chara->HealItem)) add(kHealCode + chara->HealItem, 1, stemRows - 2, u->HealUses, *w);
  }
  if (DetoxReach.SlotUsable[0]) {
    if (const TWeapon* w = WeaponOf(chara->DetoxItem))
      add(kDetoxCode + chara->DetoxItem, 2, stemRows - 1, u->DetoxUses, *w);
  }
  return out;
}

TPoint TKirobanto::SkillPanelPos(int32_t vx, int32_t vy, int32_t height) {
  int32_t px = vx * kCellSize;
  int32_t py = (vy - 1) * kCellSize;
  if (px + kSkillPanelW > kViewW) px -= kLeftShift;
  if (py + height > kViewH) py = kViewH - py;
  return {px, py};
}

TSkillPanel TKirobanto::BuildSkillPanel(const std::vector<TSkillEntry>& entries, const TBitmapX& stem,
                                        const std::array<const TBitmapX*, 7>& anims, const TBitmapX* font, int32_t vx,
                                        int32_t vy) {
  const int32_t h = kSkillRowH * static_cast<int32_t>(entries.size());
  TSkillPanel p;
  p.Panel = Black(kSkillPanelW, h);
  p.Sheet = Black(kSkillPanelW * kStates, h);
  p.Anim = Black(kSkillPanelW * kAnimFrames, h);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t y = kSkillRowH * static_cast<int32_t>(i);
    // Rows outside the pictures read nothing and leave the row black.
    const int32_t top = entries[i].Row * kSkillRowH;
    const std::string text = UsesText(entries[i]);
    const auto uses = [&](TBitmapX& to, int32_t x) {
      if (font) DrawFontText(to, *font, x + kUsesX, y + 1, text, 6, -1, 0);
    };
    p.Panel->BlitCopy(0, y, RectLTWH(0, top, kNameW, kSkillRowH), stem);
    uses(*p.Panel, 0);
    p.Sheet->BlitCopy(0, y, RectLTWH(0, top, kSkillPanelW * kStates, kSkillRowH), stem);
    for (int32_t k = 0; k < kStates; ++k) uses(*p.Sheet, kSkillPanelW * k);
    for (int32_t k = 0; k < kAnimFrames; ++k) {
      if (const TBitmapX* a = anims[static_cast<size_t>(k)])
        p.Anim->BlitCopy(kSkillPanelW * k, y, RectLTWH(0, top, kNameW, kSkillRowH), *a);
      uses(*p.Anim, kSkillPanelW * k);
    }
  }
  p.Pos = SkillPanelPos(vx, vy, h);
  return p;
}

int32_t TKirobanto::ChooseSkill(int32_t unit, int32_t& kind, int32_t& entry) {
  TBitmapX* screen = Screen();
  Application* window = Window();
  const TBattleUnit* u = Unit(unit);
  if (!screen || !window || !u) return -1;

  const std::string stemName = unit >= 0 && unit < kHeroCount ? kSkillStems[static_cast<size_t>(unit)] : "";
  const std::unique_ptr<TBitmapX> stem = TBitmapX::CreateFromArchive(FindArchive(stemName), stemName);
  std::array<std::unique_ptr<TBitmapX>, kAnimFrames> animPictures;
  std::array<const TBitmapX*, kAnimFrames> anims{};
  for (int32_t k = 0; k < kAnimFrames; ++k) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%2.2d", k);
    const std::string name = stemName + suffix;
    animPictures[static_cast<size_t>(k)] = TBitmapX::CreateFromArchive(FindArchive(name), name);
    anims[static_cast<size_t>(k)] = animPictures[static_cast<size_t>(k)].get();
  }
  const std::vector<TSkillEntry> entries = SkillEntries(unit, stem->H() / kSkillRowH);
  if (entries.empty()) return -1;
  const int32_t n = static_cast<int32_t>(entries.size());
  const TPoint view{u->X - ScrollX, u->Y - ScrollY};
  const TSkillPanel panel = BuildSkillPanel(entries, *stem, anims, AN12x16.get(), view.X, view.Y);

  TBtnMenu& menu = SkillMenu;
  menu.LastItem = static_cast<uint8_t>(n - 1);
  menu.AnimFrames = kAnimFrames;
  menu.Panel = panel.Panel;
  menu.Sheet = panel.Sheet;
  menu.AnimStrip = panel.Anim;
  menu.HitMask.reset();
  for (int32_t i = 0; i < kBtnMenuItems; ++i) menu.Enabled[static_cast<size_t>(i)] = i < n;
  menu.OnHover = DrawMapAreaRange;

  AreaRange.Battle = this;
  AreaRange.Centre = view;
  AreaRange.Ranges.clear();
  for (const TSkillEntry& e : entries) AreaRange.Ranges.emplace_back(e.RangeMin, e.RangeMax);
  AreaRange.Panel = panel.Panel.get();
  AreaRange.PanelPos = panel.Pos;
  DrawMapAreaRange(-1);

  // The pictures are the battle's, lent to the record for the call only.
  const auto giveBack = [&] {
    AreaRange.Panel = nullptr;
    menu.Panel.reset();
    menu.Sheet.reset();
    menu.AnimStrip.reset();
  };
  int32_t result = -1;
  try {
    result = RunAnimButtonMenu(*screen, panel.Pos.X, panel.Pos.Y, menu, *window, 0, -1);
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
  if (GameFlags && GameFlags->Get(gf::Quit)) return result;

  if (result < 0 || result >= n) {
    entry = -1;
    return -1;
  }
  entry = result;
  const TSkillEntry& e = entries[static_cast<size_t>(result)];
  kind = e.Kind;
  if (e.Code >= kDetoxCode) return e.Code - kDetoxCode;
  if (e.Code >= kHealCode) return e.Code - kHealCode;
  return e.Code;
}

}  // namespace kiro
