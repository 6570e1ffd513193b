// The ten stages of the demo: small maps drawn as text, one character a cell, and who stands
// where. Each stage gives the battle's rules what they read: the party its briefing shows (the
// guest and the absent hero of battle 1, the heroes of battle 4, the captive of battle 7, the
// fifth hero of the last two), the enemies of the classes the stage events look for, and a boss.
#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "demo/DemoData.h"
#include "testkit/StageWriter.h"

namespace kiro::demo {
namespace {

// Terrain bytes (bits 8..15 of the word): one set bit is one terrain class; $40 and up cannot be
// entered. Bit 3 ($08, the shallows) also hides a unit's feet.
uint8_t TerrainOf(char c) {
  switch (c) {
    case ',': return 0x00;  // road
    case '.': return 0x01;  // grass
    case 'T': return 0x02;  // wood
    case '=': return 0x04;  // bridge
    case '~': return 0x08;  // shallows
    case 'B': return 0x10;  // ruins
    case '^': return 0x20;  // hill
    case 'W': return 0x40;  // deep water
    default: return 0x80;   // rock
  }
}

// AI types: 0 goes for the heroes, 11 holds its place while the boss's barrier lasts, 13 (the
// boss) the same.
constexpr int32_t kCharge = 0, kGuard = 11, kBossGuard = 13;

struct Hero {
  int32_t slot, x, y;
  bool absent = false;
};
struct Enemy {
  int32_t cls, x, y;
  int32_t ai = kCharge;
  bool boss = false;
};
struct Stage {
  std::vector<const char*> rows;
  std::vector<Hero> heroes;  // in line order: an absent hero before the guest on its cell
  std::vector<Enemy> enemies;
};

const std::array<Stage, kBattles>& Stages() {
  static const std::array<Stage, kBattles> s = {{
      // 1: a river with two crossings; the heroes and the guest on the right bank, Blue waits
      // on the guest's cell until the rules bring him in.
      {{"..TT....W...~~..", ".TTT....W...~~..", "..T.....W..T....", ",,,,,,,,=,,,,,,,", "........W.......",
        "..^^....W.......", ".^^^....W.......", "........W...T...", ",,,,,,,,=,,,,,,,", "...TT...W..TTT..",
        "..TTT...W...T...", "........W......."},
       {{0, 14, 6}, {2, 14, 8}, {3, 15, 7}, {1, 16, 7, true}, {5, 16, 7}},
       {{8, 5, 5}, {8, 5, 8}, {12, 6, 7}, {37, 4, 3}, {41, 2, 7, kBossGuard, true}}},
      // 2: a ruined village across a moat; Harlene keeps her place in the far north-east corner,
      // out of the fight, and leaves once the enemies thin out.
      {{"##....TT....##..", "#......T.....#..", "...BB.....BB....", "...BB..,,.BB....", ".......,,.......",
        "..TT...,,...TT..", ".TTT...,,...TTT.", "WWWW===,,===WWWW", ".......,,.......", "..~~...,,...~~..",
        ".~~~...,,...~~~.", ".......,,......."},
       {{0, 7, 11}, {1, 9, 11}, {2, 6, 12}, {3, 10, 12}},
       {{8, 4, 4}, {12, 6, 5}, {21, 3, 3}, {22, 7, 3}, {23, 5, 6}, {46, 16, 1, kGuard}, {42, 8, 1, kBossGuard, true}}},
      // 3: a pass between hills.
      {{"^^^^..TTTT..^^^^", "^^....T..T....^^", "......,,,,......", "..TT..,..,..TT..", "..TT..,..,..TT..",
        "~~~~..,..,..~~~~", "WWWW==,..,==WWWW", "......,..,......", "..T...,,,,...T..", "................"},
       {{0, 8, 9}, {1, 10, 9}, {2, 7, 10}, {3, 11, 10}},
       {{9, 6, 3}, {12, 11, 3}, {13, 8, 4}, {24, 4, 2}, {25, 13, 2}, {45, 9, 1, kBossGuard, true}}},
      // 4: two heroes hold a crossroads until the enemy turns back.
      {{"##....TT......", "#.....T....~~.", "......,,,,,~~.", "..BB..,.......", "..BB..,,,,,,,,", "......,.......",
        "..TT..,,,,,...", ".TTT......~~..", "##........~~.."},
       {{0, 12, 4}, {2, 12, 6}},
       {{12, 6, 3}, {12, 6, 7}, {21, 5, 5}, {22, 4, 4}, {23, 3, 2}, {24, 3, 8}, {42, 1, 5, kBossGuard, true}}},
      // 5: Harlene leads; she stays on her hill while her guard stands.
      {{"^^^....TTT......", "^^.....TTT...##.", "^........,....#.", ".........,......", "..TT.....,..~~..",
        ".TTTT....,..~~~.", "..TT.....,...~~.", "WWWWW====,WWWWWW", ".........,......", "...BB....,..TT..",
        "...BB....,..TT..", ".........,,,,,,,"},
       {{0, 14, 4}, {1, 14, 6}, {2, 15, 5}, {3, 15, 7}},
       {{13, 6, 4}, {18, 6, 7}, {25, 4, 2}, {26, 4, 9}, {9, 6, 11}, {46, 2, 6, kBossGuard, true}}},
      // 6: marsh and hills; Lilica watches from the north-east corner, away from the fight.
      {{"..TTT.....^^^.....", ".TTTT.....^^^^....", "..TT......,,^^..##", "..........,.....##", "...~~~....,.......",
        "..~~~~~...,...TT..", "...~~~....,..TTTT.", "WWWWW=====,WWWWWWW", "..........,.......", "..BB......,...TT..",
        "..BB......,,,,,,,,", ".................."},
       {{0, 15, 10}, {1, 16, 11}, {2, 14, 11}, {3, 15, 12}},
       {{13, 4, 4}, {18, 8, 3}, {27, 6, 5}, {28, 10, 4}, {38, 17, 2, kGuard}, {43, 3, 2, kBossGuard, true}}},
      // 7: Pink, turned, stands in the pond; she comes back on her own cell.
      {{"##..............", "#...TT.....BB...", "...TTTT....BB...", "....TT..........", ",,,,,,,,,,,,,,,,",
        "......~~~.......", ".....~~~~~..^^..", "......~~~..^^^^.", "TT..........^^..", "TTT.....TT......",
        "TT.....TTTT.....", "........TT......"},
       {{0, 14, 5}, {1, 15, 7}, {2, 14, 9}, {3, 8, 6, true}},
       {{14, 6, 3}, {18, 5, 9}, {29, 4, 5}, {21, 2, 7}, {36, 8, 6}, {47, 2, 3, kBossGuard, true}}},
      // 8: a costume festival in the town square; the crowd scatters when two fall.
      {{"..BBBB....BBBB....", "..BBBB....BBBB....", "..................", ",,,,,,,,,,,,,,,,,,", "..TT....~~....TT..",
        "..TT...~~~~...TT..", "........~~........", ",,,,,,,,,,,,,,,,,,", "..................", "..BBBB....BBBB...."},
       {{0, 2, 5}, {1, 2, 7}, {2, 1, 6}, {3, 3, 9}},
       {{21, 8, 1},
        {22, 12, 2},
        {23, 10, 4},
        {24, 13, 5},
        {25, 15, 3},
        {26, 16, 7},
        {27, 12, 9},
        {28, 17, 9},
        {29, 9, 8},
        {41, 18, 1, kBossGuard, true}}},
      // 9: Romanse's hills; the fifth hero stands with the party on the second route.
      {{"^^^^......TTTT....", "^^^.......TTTT....", "^^....,,,,,,......", "......,....,..~~..", "..TT..,....,.~~~~.",
        "..TT..,....,..~~..", "......,,,,,,......", "WWWW=====WWWWW==WW", "..................", "..TT....BB....TT..",
        "..TT....BB....TT..", ".................."},
       {{0, 14, 10}, {1, 16, 10}, {2, 15, 11}, {3, 13, 11}, {4, 17, 11}},
       {{14, 6, 3}, {15, 9, 5}, {22, 7, 2}, {35, 13, 4}, {26, 4, 5}, {48, 2, 2, kBossGuard, true}}},
      // 10: the last fortress.
      {{"####....^^....####", "##......^^......##", "#....BB....BB....#", ".....BB,,,,BB.....", ".......,..,.......",
        "..TT...,..,...TT..", "..TT...,..,...TT..", "WWW====,..,====WWW", ".......,..,.......", "...~~..,,,,..~~...",
        "...~~.........~~..", ".................."},
       {{0, 8, 11}, {1, 10, 11}, {2, 7, 12}, {3, 11, 12}, {4, 9, 12}},
       {{15, 6, 3}, {18, 12, 3}, {27, 9, 4}, {28, 3, 5}, {29, 15, 5}, {49, 9, 1, kBossGuard, true}}},
  }};
  return s;
}

const Stage* StageOf(int32_t battle) {
  return battle >= 1 && battle <= kBattles ? &Stages()[static_cast<size_t>(battle - 1)] : nullptr;
}

char CellChar(const Stage& s, int32_t x, int32_t y) {
  if (y < 1 || y > static_cast<int32_t>(s.rows.size())) return 0;
  const std::string_view row = s.rows[static_cast<size_t>(y - 1)];
  if (x < 1 || x > static_cast<int32_t>(row.size())) return 0;
  return row[static_cast<size_t>(x - 1)];
}

// Map objects: trees in the woods, boulders on the rocks, reeds in some shallows and tufts of
// tall grass here and there (those two stand in front of a unit on their cell).
constexpr int32_t kTree = 0, kPine = 1, kBoulder = 2, kTallGrass = 31, kReeds = 32;

int32_t ObjectAt(const Stage& s, int32_t x, int32_t y) {
  const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  switch (CellChar(s, x, y)) {
    case 'T': return (x + y) % 2 ? kTree : kPine;
    case '#': return kBoulder;
    case '~': return h % 3 == 0 ? kReeds : -1;
    case '.': return h % 13 == 0 ? kTallGrass : -1;
    default: return -1;
  }
}

// The battle whose map table names the entry, and whether it is the attribute file.
int32_t BattleOfEntry(const std::string& name, bool& attributes) {
  for (int32_t b = 1; b <= kBattles; ++b) {
    const TBattleMap& m = BattleMaps[static_cast<size_t>(b - 1)];
    if (name == m.Attributes) {
      attributes = true;
      return b;
    }
    if (name == m.Composition) {
      attributes = false;
      return b;
    }
  }
  return 0;
}

}  // namespace

StageShape StageSize(int32_t battle) {
  const Stage* s = StageOf(battle);
  if (!s || s->rows.empty()) return {};
  return {static_cast<int32_t>(std::string_view(s->rows[0]).size()), static_cast<int32_t>(s->rows.size())};
}

uint16_t StageAttribute(int32_t battle, int32_t x, int32_t y) {
  const Stage* s = StageOf(battle);
  const char c = s ? CellChar(*s, x, y) : 0;
  return c ? static_cast<uint16_t>(TerrainOf(c) << 8) : 0;
}

uint16_t StageAttribute(int32_t x, int32_t y) { return StageAttribute(1, x, y); }

std::vector<uint8_t> BuildStage(const std::string& name) {
  bool attributes = false;
  const int32_t b = BattleOfEntry(name, attributes);
  const Stage* s = StageOf(b);
  if (!s) return {};
  const StageShape size = StageSize(b);
  if (attributes)
    return testkit::AttributeFile(size.width, size.height, [b](int32_t x, int32_t y) { return StageAttribute(b, x, y); });
  testkit::CompositionWriter c;
  c.title = "demo stage " + std::to_string(b);
  for (int32_t x = 1; x <= size.width; ++x)
    for (int32_t y = 1; y <= size.height; ++y)
      if (const int32_t o = ObjectAt(*s, x, y); o >= 0) c.object(x, y, static_cast<uint32_t>(o));
  for (const Hero& h : s->heroes) c.player(h.x, h.y, testkit::PlayerValue(h.slot, h.slot, 0, h.absent));
  // Enemy unit numbers from 8 up, one per line.
  int32_t id = kFirstEnemy;
  for (const Enemy& e : s->enemies) c.enemy(e.x, e.y, testkit::EnemyValue(e.cls, id++, 0, e.ai, e.boss));
  return c.bytes();
}

std::vector<int32_t> StageClasses() {
  std::set<int32_t> classes;
  for (const Stage& s : Stages()) {
    for (const Hero& h : s.heroes) classes.insert(h.slot);
    for (const Enemy& e : s.enemies) classes.insert(e.cls);
  }
  return {classes.begin(), classes.end()};
}

std::vector<int32_t> NameRows(int32_t cls) {
  const TCharaTable* row = CharaOf(cls);
  std::vector<int32_t> rows;
  if (!row) return rows;
  int32_t first = -1, last = -1;
  for (const auto& battle : row->Weapons) {
    if (battle[0] == kNoWeapon) continue;
    if (first < 0) first = battle[0];
    for (uint8_t w : battle)
      if (w != kNoWeapon) last = std::max(last, static_cast<int32_t>(w));
  }
  for (int32_t w = first; first >= 0 && w <= last; ++w) rows.push_back(w);
  const bool raised = cls < kFirstEnemy || cls == 49;
  if (row->HealItem != kNoWeapon) rows.push_back(row->HealItem);
  if (row->DetoxItem != kNoWeapon)
    rows.push_back(row->DetoxItem);
  else if (raised && row->HealItem != kNoWeapon)
    rows.push_back(-1);
  return rows;
}

std::vector<int32_t> StageWeapons() {
  std::set<int32_t> weapons = {kBossFinisher};
  for (int32_t b = 1; b <= kBattles; ++b) {
    const Stage& s = Stages()[static_cast<size_t>(b - 1)];
    std::set<int32_t> classes;
    // The guest never acts.
    for (const Hero& h : s.heroes)
      if (h.slot != kFirstAlly) classes.insert(h.slot);
    for (const Enemy& e : s.enemies) classes.insert(e.cls);
    for (int32_t cls : classes) {
      const TCharaTable* row = CharaOf(cls);
      if (!row) continue;
      for (uint8_t w : row->Weapons[static_cast<size_t>(b - 1)]) {
        const TWeapon* weapon = w == kNoWeapon ? nullptr : WeaponOf(w);
        if (weapon && weapon->AP > 0) weapons.insert(w);
      }
    }
  }
  return {weapons.begin(), weapons.end()};
}

}  // namespace kiro::demo
