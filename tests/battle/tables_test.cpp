/*
 * Checks the battle's fixed data against values written out here: stage names and turn timing,
 * terrain modifiers, hero levels, classes and weapons. Spot checks compare chosen rows, and loops
 * then hold whole tables to general rules, such as ids that match indexes and weapon lists without
 * gaps. Classes refer to weapons by number, so the class test also looks those up through
 * WeaponOf. Names are compared as CP932 bytes, which is why expected text goes through ToCp932.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Cp932.h"

namespace kiro {
namespace {

TEST(BattleTables, StageNamesFacingsAndTimeBases) {
  struct Row {
    int32_t battle;
    const char* map;
    const char* attr;
    const char* comp;
    uint8_t hero, enemy;
    // Divided by a unit's speed this gives the ticks between its turns: at speed 20, 512 gives 25
    // and 2048 gives 102.
    int32_t base;
  };
  // Map names run behind the battle number once the P maps come in: battle 4 is Map4P, battle 5
  // Map4 and battle 9 Map7, so a name cannot be built from the number.
  const Row rows[] = {{1, "Map1", "aMap1", "cMap1", 1, 2, 512},     {2, "Map2", "aMap2", "cMap2", 3, 0, 512},
                      {3, "Map3", "aMap3", "cMap3", 3, 0, 1024},    {4, "Map4P", "aMap4P", "cMap4P", 1, 2, 512},
                      {5, "Map4", "aMap4", "cMap4", 1, 2, 1024},    {6, "Map5", "aMap5", "cMap5", 1, 0, 2048},
                      {7, "Map6", "aMap6", "cMap6", 1, 2, 2048},    {8, "Map7P", "aMap7P", "cMap7P", 2, 0, 768},
                      {9, "Map7", "aMap7", "cMap7", 1, 2, 2048},    {10, "Map8", "aMap8", "cMap8", 3, 0, 2048}};
  for (const Row& r : rows) {
    const TBattleMap* m = BattleMapOf(r.battle);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->Map, r.map);
    EXPECT_STREQ(m->Attributes, r.attr);
    EXPECT_STREQ(m->Composition, r.comp);
    EXPECT_EQ(m->HeroFacing, r.hero);
    EXPECT_EQ(m->EnemyFacing, r.enemy);
    EXPECT_EQ(TimeBaseOf(r.battle), r.base);
  }
  // 0 and 11 are the nearest numbers outside 1 to 10. A time base of 0 makes the interval 0 as
  // well, and a unit with that interval gets no turns.
  for (int32_t bad : {0, 11, -1, 32, 65}) {
    EXPECT_EQ(BattleMapOf(bad), nullptr);
    EXPECT_EQ(TimeBaseOf(bad), 0);
  }
}

// Each table has one entry per terrain class 0 to 8, the values TerrainClass gives, so the class
// can serve as the index.
TEST(BattleTables, Terrain) {
  EXPECT_EQ(TerrainFarAttack, (std::array<int32_t, 9>{20, 20, 10, -15, -20, 0, 25, 0, 0}));
  EXPECT_EQ(TerrainNearAttack, (std::array<int32_t, 9>{15, 15, 20, -10, -30, -10, 20, 0, 0}));
  EXPECT_EQ(TerrainDefence, (std::array<int32_t, 9>{-15, -15, -10, -20, 40, 20, -30, 0, 0}));
  // Kept apart from the three tables above: class 4 has a defence of 40 but a display bonus of
  // -40.
  EXPECT_EQ(TerrainDisplayBonus, (std::array<int32_t, 9>{0, 5, -5, -10, -40, 0, -20, 0, 0}));
  EXPECT_EQ(TerrainMoveCost, (std::array<int32_t, 9>{1, 2, 3, 3, 5, 3, 4, 99, 99}));
  // No terrain takes a defence of 0 or below: the defence percentage divides the damage.
  for (int32_t v : TerrainDefence) EXPECT_GT(100 + v, 0);
}

TEST(BattleTables, HeroLevelRows) {
  const TStatRow told[kHeroCount][2] = {
      {{1, 100, 22, 23, 25, 12, 10, 80}, {31, 243, 42, 37, 50, 19, 32, 80}},
      {{0, 80, 15, 18, 23, 13, 8, 0}, {31, 231, 43, 30, 45, 17, 33, 0}},
      {{2, 110, 23, 22, 26, 13, 11, 160}, {31, 223, 35, 35, 55, 17, 29, 160}},
      {{1, 90, 17, 22, 22, 13, 10, 80}, {31, 199, 30, 34, 50, 17, 41, 80}},
      {{28, 196, 39, 35, 24, 17, 30, 2240}, {31, 214, 42, 38, 26, 18, 34, 2240}},
  };
  // These equal the start level times 80, for example 28 * 80 = 2240, and stay the same in all of
  // a hero's rows.
  const int32_t startExp[kHeroCount] = {80, 0, 160, 80, 2240};
  EXPECT_EQ(HeroStartLevels, (std::array<int32_t, kHeroCount>{1, 0, 2, 1, 28}));
  for (int32_t h = 0; h < kHeroCount; ++h) {
    SCOPED_TRACE(h);
    const auto& rows = HeroLevelTable[static_cast<size_t>(h)];
    EXPECT_EQ(rows[static_cast<size_t>(HeroStartLevels[static_cast<size_t>(h)])], told[h][0]);
    EXPECT_EQ(rows[31], told[h][1]);
    for (int32_t l = 0; l < kLevels; ++l) {
      const TStatRow& r = rows[static_cast<size_t>(l)];
      EXPECT_EQ(r.Lv, l);
      EXPECT_EQ(r.EXP, startExp[h]);
      // The ranged value divides a hero's ranged damage.
      EXPECT_GE(r.Ranged, 15);
      if (l == 0) continue;
      const TStatRow& p = rows[static_cast<size_t>(l - 1)];
      // Equal values are allowed, since the last hero's stats stand still below level 20.
      EXPECT_GE(r.MaxHP, p.MaxHP);
      EXPECT_GE(r.Ranged, p.Ranged);
      EXPECT_GE(r.Close, p.Close);
      EXPECT_GE(r.Defence, p.Defence);
      EXPECT_GE(r.MaxMP, p.MaxMP);
      EXPECT_GE(r.Speed, p.Speed);
    }
  }
  for (int32_t l = 0; l <= 19; ++l)
    EXPECT_EQ(HeroLevelTable[4][static_cast<size_t>(l)], (TStatRow{l, 150, 33, 31, 20, 13, 21, 2240}));
  // Neither value may fall from one level to the next, so a larger sum proves that at least one of
  // them rose at level 20.
  EXPECT_GT(HeroLevelTable[4][20].MaxHP + HeroLevelTable[4][20].Speed, 150 + 21);
}

TEST(BattleTables, ClassRows) {
  EXPECT_EQ(CharaOf(-1), nullptr);
  EXPECT_EQ(CharaOf(52), nullptr);
  for (int32_t c = 0; c < kClassCount; ++c) {
    SCOPED_TRACE(c);
    const TCharaTable& row = CharaTable[static_cast<size_t>(c)];
    EXPECT_EQ(CharaOf(c), &row);
    EXPECT_EQ(row.Id, c);
    EXPECT_TRUE(row.Name->converted());
    // The outer index is the battle number minus 1, the inner one the slot; 255 marks an empty
    // slot because 0 is a real weapon.
    for (const auto& battle : row.Weapons) {
      // Filled from slot 0 without gaps, and every weapon in the weapon table.
      bool ended = false;
      for (uint8_t w : battle) {
        if (w == kNoWeapon) {
          // From here on a further weapon fails the check, so a reader of the list may stop at the
          // first empty slot.
          ended = true;
          continue;
        }
        EXPECT_FALSE(ended);
        ASSERT_NE(WeaponOf(w), nullptr);
        EXPECT_NE(WeaponOf(w)->Name->str(), "");
      }
    }
    // Both items are optional: class 8 heals but has no detox item, and class 21 has no healing
    // item.
    for (uint8_t item : {row.HealItem, row.DetoxItem})
      if (item != kNoWeapon) {
        EXPECT_NE(WeaponOf(item), nullptr);
      }
  }

  const auto& red = CharaTable[0];
  EXPECT_EQ(red.Name->str(), ToCp932("キロバレッド"));
  EXPECT_STREQ(red.SpriteSheet, "R_BASIC");
  EXPECT_STREQ(red.StatusPicture, "00RedMenuS");
  EXPECT_EQ(red.Weapons[0], (std::array<uint8_t, 10>{0, 1, 3, 6, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(red.Weapons[9], (std::array<uint8_t, 10>{0, 2, 3, 4, 6, 8, 9, 255, 255, 255}));
  EXPECT_EQ(red.HealItem, 10);
  EXPECT_EQ(red.DetoxItem, 11);
  EXPECT_EQ(CharaTable[1].Weapons[3][0], kNoWeapon);  // blue has nothing in battle 4
  EXPECT_EQ(CharaTable[2].Weapons[9], (std::array<uint8_t, 10>{26, 27, 29, 30, 32, 34, 35, 255, 255, 255}));
  EXPECT_EQ(CharaTable[3].Weapons[4], (std::array<uint8_t, 10>{39, 40, 41, 42, 43, 44, 45, 255, 255, 255}));
  // Indexes 0 to 7 are battles 1 to 8; this hero's first weapons come at index 8, battle 9.
  for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(CharaTable[4].Weapons[static_cast<size_t>(b)][0], kNoWeapon);
  EXPECT_EQ(CharaTable[4].Weapons[8], (std::array<uint8_t, 10>{52, 53, 255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(CharaTable[5].Name->str(), ToCp932("牛久　藍"));
  // Weapon 0 in the tenth slot means, with no gaps allowed, that the list is full and has no end
  // marker, so a loop over it needs the slot count as its limit.
  EXPECT_EQ(CharaTable[5].Weapons[0][9], 0);
  // These ids have a row, so CharaOf accepts them, but it holds default stats and names no sprite
  // sheet.
  for (int32_t c : {6, 7, 30, 31, 39, 50, 51}) {
    EXPECT_EQ(CharaTable[static_cast<size_t>(c)].Stats, TStatRow{});
    EXPECT_STREQ(CharaTable[static_cast<size_t>(c)].SpriteSheet, "");
  }

  EXPECT_EQ(CharaTable[8].Stats, (TStatRow{1, 50, 12, 12, 16, 9, 9, 20}));
  EXPECT_EQ(CharaTable[8].Weapons[4][0], 64);
  EXPECT_EQ(CharaTable[8].HealItem, 68);
  EXPECT_EQ(CharaTable[8].DetoxItem, kNoWeapon);
  EXPECT_EQ(CharaTable[11].Name->str(), ToCp932("ミィ Ｇ"));
  EXPECT_EQ(CharaTable[21].HealItem, kNoWeapon);
  EXPECT_STREQ(CharaTable[21].StatusPicture, "21CPMye");
  EXPECT_EQ(CharaTable[34].Stats, (TStatRow{28, 650, 40, 40, 60, 14, 32, 200}));
  EXPECT_EQ(CharaTable[34].Weapons[7], (std::array<uint8_t, 10>{149, 150, 151, 152, 153, 154, 255, 255, 255, 255}));
  EXPECT_EQ(CharaTable[36].Weapons[0][4], 225);
  // The number in a picture name is not the class: class 38 uses one that starts with 47.
  EXPECT_STREQ(CharaTable[38].StatusPicture, "47LylicaMenuS");
  EXPECT_EQ(CharaTable[43].HealItem, 184);
  EXPECT_EQ(CharaTable[49].Stats, (TStatRow{30, 700, 45, 45, 70, 9, 35, 2}));
  EXPECT_STREQ(CharaTable[49].SpriteSheet, "Act_basic");
  EXPECT_EQ(CharaTable[49].Name->str(), ToCp932("アクト・コ・アクトー"));
  // Enemies fight with the same weapons in every battle.
  for (int32_t c = 8; c < kClassCount; ++c)
    for (int32_t b = 1; b < kBattles; ++b)
      EXPECT_EQ(CharaTable[static_cast<size_t>(c)].Weapons[static_cast<size_t>(b)], CharaTable[static_cast<size_t>(c)].Weapons[0]);
}

TEST(BattleTables, WeaponRows) {
  EXPECT_EQ(WeaponOf(-1), nullptr);
  EXPECT_EQ(WeaponOf(227), nullptr);
  struct Told {
    int32_t number;
    const char* name;
    int32_t ap, rangeMin, rangeMax, uses, mp, hit, poison, para;
  };
  const Told told[] = {
      {0, "キロバパンチ", 160, 1, 1, 40, 2, 99, 0, 2},       {1, "キロバキック", 100, 1, 1, 200, 1, 99, 0, 0},
      {3, "キロバロープ", 105, 2, 2, 50, 1, 90, 0, 0},       {5, "キロバブレッド", 110, 2, 2, 200, 1, 90, 0, 50},
      {6, "レッドブレイカー", 140, 1, 2, 10, 2, 88, 0, 0},   {8, "キロバブレッドＥＸ", 160, 2, 4, 30, 1, 90, 0, 50},
      {9, "ライオニックファング", 240, 1, 2, 3, 2, 95, 0, 0}, {10, "リチャージ", 0, 0, 1, 5, 1, 0, 0, 0},
      {11, "ディタクシ", 0, 0, 1, 1, 1, 0, 0, 0},            {57, "電光トリプルシュート", 1000, 1, 99, 1, 1, 100, 0, 0},
  };
  for (const Told& t : told) {
    SCOPED_TRACE(t.number);
    const TWeapon& w = WeaponTable[static_cast<size_t>(t.number)];
    EXPECT_EQ(w.Name->str(), ToCp932(t.name));
    EXPECT_EQ(w.AP, t.ap);
    EXPECT_EQ(w.RangeMin, t.rangeMin);
    EXPECT_EQ(w.RangeMax, t.rangeMax);
    EXPECT_EQ(w.UsesPerBattle, t.uses);
    EXPECT_EQ(w.MPCost, t.mp);
    EXPECT_EQ(w.HitPercent, t.hit);
    EXPECT_EQ(w.PoisonPercent, t.poison);
    EXPECT_EQ(w.ParalysePercent, t.para);
  }
  const std::pair<int32_t, const char*> names[] = {
      {12, "DIDIT"}, {20, "アイスコフィン"}, {58, ""}, {63, ""}, {64, "まさかりアタック"}, {65, ""},
      {83, "愛慕Ｄｉｔｔｏ"}, {137, "青島ポワゾン"}, {220, "ヒーリングＥＸ"}, {221, "キロバパンチ"}, {226, "DIDIT"}};
  for (const auto& [n, name] : names) EXPECT_EQ(WeaponTable[static_cast<size_t>(n)].Name->str(), ToCp932(name)) << n;

  const std::set<std::string> heal = {ToCp932("ヒーリング"), ToCp932("リチャージ"), ToCp932("ヒーリングＥＸ")};
  for (int32_t n = 0; n < kWeaponCount; ++n) {
    SCOPED_TRACE(n);
    const TWeapon& w = WeaponTable[static_cast<size_t>(n)];
    EXPECT_EQ(WeaponOf(n), &w);
    EXPECT_TRUE(w.Name->converted());
    char tag[32];
    // Padded to three digits: weapon 7 has Btltag007.
    std::snprintf(tag, sizeof tag, "Btltag%03d", n);
    EXPECT_STREQ(w.TitleTag, tag);
    const std::string& name = w.Name->str();
    if (name.empty()) {
      // A row without a name holds id 0 in place of its index, so the id alone cannot tell it from
      // weapon 0.
      EXPECT_EQ(w.Id, 0);
      continue;
    }
    EXPECT_EQ(w.Id, n);
    // The finisher, with 1000 and a reach of 99, lies far outside the limits below, so it is left
    // out; the DIDIT rows get only the checks above.
    if (name == "DIDIT" || n == kBossFinisher) continue;
    if (heal.count(name) || name == ToCp932("ディタクシ")) {
      EXPECT_EQ(w.AP, 0);
      // A minimum of 0 puts the user's own cell in range, while attacks start at 1.
      EXPECT_EQ(w.RangeMin, 0);
      EXPECT_EQ(w.ItemKind, heal.count(name) ? 1 : 2);
      continue;
    }
    // Attacks stay within the ranges of the game's data.
    EXPECT_EQ(w.ItemKind, 0);
    EXPECT_GE(w.AP, 20);
    EXPECT_LE(w.AP, 300);
    EXPECT_GE(w.RangeMin, 1);
    EXPECT_LE(w.RangeMin, w.RangeMax);
    EXPECT_LE(w.RangeMax, 5);
    EXPECT_GE(w.UsesPerBattle, 2);
    EXPECT_LE(w.UsesPerBattle, 900);
    EXPECT_GE(w.MPCost, 1);
    EXPECT_LE(w.MPCost, 4);
    EXPECT_GE(w.HitPercent, 70);
    EXPECT_LE(w.HitPercent, 100);
    EXPECT_GE(w.PoisonPercent, 0);
    EXPECT_LE(w.PoisonPercent, 100);
    EXPECT_GE(w.ParalysePercent, 0);
    EXPECT_LE(w.ParalysePercent, 100);
  }
}

TEST(BattleTables, FocusPictureNames) {
  // The order matters, as FocusPictures uses the same index: entry 5, between the last two names
  // here, is ParaInFocus.
  EXPECT_STREQ(FocusPictureNames[0], "PInFocus");
  EXPECT_STREQ(FocusPictureNames[4], "BlindPanel");
  EXPECT_STREQ(FocusPictureNames[6], "ParaOutFocus");
}

}  // namespace
}  // namespace kiro
