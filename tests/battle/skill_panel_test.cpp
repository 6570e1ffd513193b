// The skill panel: its entries, the three pictures built row by row from the hero's skill
// pictures with the uses text, its place beside the unit, and the real panel chosen by the
// pointer and by keys with the range of the entry under the pointer lit on the map.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "platform/Keys.h"
#include "turn_fixture.h"

namespace kiro::battletest {
namespace {

namespace parts = testkit::parts;

class SkillPanel : public TurnTest {
 protected:
  // Hero 0 (class 0, battle 1: slots 0..3 hold weapons 0, 1, 3, 6; heal item 10, detox 11).
  TBattleUnit& me() { return unit(0); }
  void usable(std::initializer_list<int32_t> slots, bool heal, bool detox) {
    battle->AttackReach.SlotUsable.fill(0);
    for (int32_t s : slots) battle->AttackReach.SlotUsable[static_cast<size_t>(s)] = 1;
    battle->HealReach.SlotUsable[0] = heal;
    battle->DetoxReach.SlotUsable[0] = detox;
  }
  std::unique_ptr<TBitmapX> picture(const std::string& name) {
    return TBitmapX::CreateFromArchive(BattlePartsArchive, name);
  }
};

TEST_F(SkillPanel, EntriesAreTheUsableSlotsThenTheHealAndTheDetoxItem) {
  hero(0, 5, 5);
  me().Uses[2] = 7;
  usable({0, 2, 3}, true, true);
  const std::vector<TSkillEntry> e = battle->SkillEntries(0, parts::kSkillRows);
  ASSERT_EQ(e.size(), 5u);
  // Code, kind, row (weapon number from the slot-0 weapon; the items the last two rows), uses.
  const std::array<std::array<int32_t, 7>, 5> want = {{{0, 0, 0, 10, 40, 1, 1},
                                                        {2, 0, 3, 7, 50, 2, 2},
                                                        {3, 0, 6, 10, 10, 1, 2},
                                                        {1010, 1, 8, 5, 5, 0, 1},
                                                        {2011, 2, 9, 1, 1, 0, 1}}};
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((std::array<int32_t, 7>{e[i].Code, e[i].Kind, e[i].Row, e[i].Uses, e[i].UsesPerBattle, e[i].RangeMin,
                                      e[i].RangeMax}),
              want[i]);
  }
  usable({}, false, true);
  ASSERT_EQ(battle->SkillEntries(0, 4).size(), 1u);
  EXPECT_EQ(battle->SkillEntries(0, 4)[0].Row, 3);
}

TEST_F(SkillPanel, ThePicturesTakeEachEntrysRowAndItsUsesText) {
  hero(0, 5, 5);
  me().Uses[2] = 7;
  usable({0, 2, 3}, true, true);
  const std::vector<TSkillEntry> entries = battle->SkillEntries(0, parts::kSkillRows);
  const auto stem = picture("00REDMenu");
  std::array<std::unique_ptr<TBitmapX>, 7> frames;
  std::array<const TBitmapX*, 7> anims{};
  for (size_t k = 0; k < 7; ++k) {
    frames[k] = picture("00REDMenu0" + std::to_string(k));
    anims[k] = frames[k].get();
  }
  anims[3] = nullptr;  // a missing frame leaves its part black
  const TSkillPanel p = TKirobanto::BuildSkillPanel(entries, *stem, anims, battle->AN12x16.get(), 5, 5);
  ASSERT_EQ(p.Panel->W(), 196);
  ASSERT_EQ(p.Panel->H(), 80);
  EXPECT_EQ(p.Sheet->W(), 784);
  EXPECT_EQ(p.Anim->W(), 1372);
  EXPECT_EQ(p.Pos, (TPoint{240, 192}));

  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const int32_t y = 16 * static_cast<int32_t>(i);
    const int32_t r = entries[i].Row;
    char text[16];
    std::snprintf(text, sizeof text, "%3d/%3d", entries[i].Uses, entries[i].UsesPerBattle);
    // The text's glyphs, 11 pixels apart (a spacing of -1), one pixel down.
    const auto textAt = [&](const TBitmapX& pic, int32_t x) {
      for (int32_t j = 0; j < 7; ++j)
        if (pic.GetPixelColor(x + 116 + 11 * j + 5, y + 9) != parts::Glyph12(text[j])) return false;
      return true;
    };
    EXPECT_EQ(p.Panel->GetPixelColor(5, y + 8), parts::SkillRow(0, r, 0));
    EXPECT_EQ(p.Panel->GetPixelColor(113, y + 8), 0u);  // only the name part comes across
    EXPECT_TRUE(textAt(*p.Panel, 0));
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(p.Sheet->GetPixelColor(196 * k + 5, y + 8), parts::SkillRow(0, r, k)) << k;
      EXPECT_EQ(p.Sheet->GetPixelColor(196 * k + 150, y), parts::SkillRow(0, r, k)) << k;
      EXPECT_TRUE(textAt(*p.Sheet, 196 * k)) << k;
    }
    for (int32_t k = 0; k < 7; ++k) {
      EXPECT_EQ(p.Anim->GetPixelColor(196 * k + 5, y + 8), k == 3 ? 0u : parts::SkillFrame(0, r, k)) << k;
      EXPECT_EQ(p.Anim->GetPixelColor(196 * k + 113, y + 8), 0u) << k;
      EXPECT_TRUE(textAt(*p.Anim, 196 * k)) << k;
    }
  }
}

TEST(SkillPanelPlace, RightOfTheUnitLeftAtTheViewsEdgeAndFlippedAtTheBottom) {
  struct Case {
    int32_t vx, vy, h;
    TPoint pos;
  } const cases[] = {
      {3, 4, 48, {144, 144}}, {8, 4, 48, {384, 144}},  {9, 4, 48, {188, 144}},  {13, 4, 48, {380, 144}},
      {3, 7, 80, {144, 288}}, {3, 8, 48, {144, 336}},  {3, 8, 64, {144, 48}},   {13, 8, 160, {380, 48}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TKirobanto::SkillPanelPos(c.vx, c.vy, c.h), c.pos) << c.vx << "," << c.vy << " h " << c.h;
}

TEST_F(SkillPanel, TheRealPanelByPointerWithItsRangePreviewAndByKeys) {
  hero(0, 5, 5);
  enemy(8, 6, 5);
  ASSERT_TRUE(battle->FindAnyTargets(5, 5));
  // Slots 0, 1 and 3 (weapons 0, 1 and 6) reach the enemy next to the hero; the panel sits
  // right of the hero's view cell (5, 5).
  const TPoint at{240, 192};
  // The cell two rows above the hero: in the range 1-2 of weapon 6, not in 1-1.
  const auto lit = [&] { return backAt(4 * 48 + 24, 2 * 48 + 24) == 0x305030u; };
  std::vector<bool> seen;
  const uint64_t t0 = h.now();
  h.backend().moveAt(t0 + 100, at.X + 50, at.Y + 2 * 16 + 8);
  h.backend().taskAt(t0 + 200, [&] { seen.push_back(lit()); });
  h.backend().moveAt(t0 + 300, at.X + 50, at.Y + 8);
  h.backend().taskAt(t0 + 400, [&] { seen.push_back(lit()); });
  h.backend().clickAt(t0 + 500, MouseButton::Left, at.X + 50, at.Y + 2 * 16 + 8);
  int32_t kind = -5, entry = -5;
  EXPECT_EQ(battle->ChooseSkill(0, kind, entry), 3);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // The pictures went back to the battle.
  EXPECT_EQ(AreaRange.Panel, nullptr);
  EXPECT_EQ(SkillMenu.Panel, nullptr);
  EXPECT_EQ(SkillMenu.AnimStrip, nullptr);

  // Keys: the first arrow enters key mode on the first row, the second moves one down.
  const uint64_t t1 = h.now();
  h.backend().keyPressAt(t1 + 100, vk::Down, 50);
  h.backend().keyPressAt(t1 + 500, vk::Down, 50);
  h.backend().keyPressAt(t1 + 900, vk::Return, 50);
  EXPECT_EQ(battle->ChooseSkill(0, kind, entry), 1);
  EXPECT_EQ(entry, 1);

  // Cancelled by the right button; Kind and Entry say so.
  h.backend().clickAt(h.now() + 100, MouseButton::Right, at.X + 50, at.Y + 8);
  EXPECT_EQ(battle->ChooseSkill(0, kind, entry), -1);
  EXPECT_EQ(entry, -1);

  // The heal item's code comes back as its weapon number.
  TBattleUnit& hurt = hero(2, 5, 6);
  hurt.HP = 50;
  ASSERT_TRUE(battle->FindAnyTargets(5, 5));
  h.backend().clickAt(h.now() + 100, MouseButton::Left, at.X + 50, at.Y + 3 * 16 + 8);
  EXPECT_EQ(battle->ChooseSkill(0, kind, entry), 10);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(entry, 3);

  // The hover state does not outlive its battle.
  EXPECT_EQ(AreaRange.Battle, battle.get());
  battle.reset();
  EXPECT_EQ(AreaRange.Battle, nullptr);
}

}  // namespace
}  // namespace kiro::battletest
