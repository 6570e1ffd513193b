// The demo's battle screen pictures: the stages' maps and their objects, the bottom panel's
// boxes, the turn strip, the number strips and gauges, the map cursor, the menus around a unit,
// the notices, the character window, the briefings and the cut-ins' ground.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "battle/Kirobanto.h"
#include "core/Cp932.h"
#include "presentation/MenuUtility.h"
#include "tools/kirotool/demo_canvas.h"

namespace kiro::tool {
namespace {

constexpr int32_t kCell = demo::kCellSize;

const JpText kRoad("道"), kGrass("草地"), kWood("森"), kBridge("橋"), kShallows("浅瀬"), kRuins("廃墟"), kHill("丘"),
    kWater("水"), kRock("岩");
const JpText kClose("近"), kRanged("遠"), kDefence("防"), kSpeed("速"), kBonus("補"), kMove("移動");
const JpText kTurn("順番"), kParalysed("麻痺"), kParty("キロバント"), kAbsent("不在"), kPlace("地形");
const JpText kSkill("スキル"), kWalk("移動"), kEnd("終了"), kSystem("システム");
const JpText kSave("セーブ"), kLoad("ロード"), kSettings("設定"), kQuit("終了");
const JpText kLevelUp("レベルアップ！"), kCharaInfo("キャラクター情報"), kClick("クリックで閉じる");
const JpText kBriefing("作戦"), kWin("勝利条件"), kLose("敗北条件"), kStart("クリックで開始");
const JpText kWeapons("武器・技");

const Bgr kGold{60, 200, 250};
const Bgr kPanelLine{210, 180, 140};

// A small deterministic hash for textures.
uint32_t Hash(int32_t x, int32_t y, uint32_t salt) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// The terrain index the panels use: 0 none, 1..7 one bit of the terrain byte, 8 anything else.
int32_t PanelIndex(uint16_t attr) { return TKirobanto::PanelTerrainIndex(attr); }

struct TerrainLook {
  Bgr base, dark;
  const JpText* name;
};
const std::array<TerrainLook, 9>& Terrains() {
  static const std::array<TerrainLook, 9> t = {{
      {{120, 180, 210}, {90, 140, 170}, &kRoad},
      {{70, 175, 95}, {50, 140, 70}, &kGrass},
      {{40, 110, 45}, {25, 80, 30}, &kWood},
      {{60, 120, 170}, {40, 80, 120}, &kBridge},
      {{200, 190, 120}, {170, 150, 80}, &kShallows},
      {{150, 150, 150}, {110, 110, 120}, &kRuins},
      {{70, 150, 190}, {50, 115, 150}, &kHill},
      {{190, 110, 40}, {150, 70, 20}, &kWater},
      {{120, 120, 120}, {80, 80, 85}, &kRock},
  }};
  return t;
}

// One map cell of a terrain, textured, at (px, py).
void TerrainCell(DemoCanvas& c, int32_t px, int32_t py, int32_t t, int32_t cx, int32_t cy) {
  const TerrainLook& look = Terrains()[static_cast<size_t>(t)];
  for (int32_t j = 0; j < kCell; ++j)
    for (int32_t i = 0; i < kCell; ++i) {
      // Shades vary by blocks of 8 x 4 pixels, which keeps the picture's rows in long runs.
      const uint32_t h = Hash(cx * 6 + i / 8, cy * 12 + j / 4, static_cast<uint32_t>(t));
      Bgr col = Mix(look.base, look.dark, static_cast<int32_t>(h % 4) * 24);
      switch (t) {
        case 3:  // planks
          if (j % 12 == 0) col = look.dark;
          break;
        case 4:  // shallows: ripples
        case 7:  // deep water: waves
          if ((i + 2 * j + static_cast<int32_t>(h % 3)) % 16 < 2) col = Mix(col, kWhite, t == 4 ? 90 : 60);
          break;
        case 5:  // stone tiles
          if (i % 16 == 0 || j % 16 == 0) col = look.dark;
          break;
        case 6:  // contour lines
          if ((i + j * 3 / 2) % 14 == 0) col = look.dark;
          break;
        case 8:  // cracks
          if ((i * 3 + j * 5) % 29 == 0) col = Mix(look.dark, kBlack, 120);
          break;
        default: break;
      }
      c.put(px + i, py + j, col);
    }
  if (t == 1)  // tufts of grass
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t h = Hash(cx, cy, 100 + static_cast<uint32_t>(k));
      const int32_t x = px + 6 + static_cast<int32_t>(h % 36), y = py + 8 + static_cast<int32_t>((h >> 8) % 32);
      c.line(x, y + 4, x - 2, y, 1, look.dark);
      c.line(x, y + 4, x + 2, y, 1, look.dark);
    }
}

void BattleMap(DemoCanvas& c, int32_t battle) {
  const demo::StageShape size = demo::StageSize(battle);
  for (int32_t x = 1; x <= size.width; ++x)
    for (int32_t y = 1; y <= size.height; ++y) {
      const int32_t px = (x - 1) * kCell, py = (y - 1) * kCell;
      TerrainCell(c, px, py, PanelIndex(demo::StageAttribute(battle, x, y)), x, y);
      c.fill(px, py, kCell, 1, Mix(c.at(px, py), kBlack, 40));
      c.fill(px, py, 1, kCell, Mix(c.at(px, py), kBlack, 40));
    }
}

// The map objects at (48 k, 0): 0 a round tree, 1 a pine, 2 a boulder; 31 a tuft of tall grass
// and 32 reeds, which stand in front of a unit on their cell; the other cells are empty.
void MapParts(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  const auto at = [](int32_t k) { return k * kCell; };
  // 0: a round tree, trunk at the foot of the cell.
  c.fill(at(0) + 21, 30, 6, 16, {30, 60, 100});
  c.disc(at(0) + 24, 18, 15, {30, 120, 40});
  c.disc(at(0) + 19, 14, 6, {60, 170, 80});
  // 1: a pine.
  c.fill(at(1) + 22, 36, 5, 10, {30, 60, 100});
  c.triangle(at(1) + 24, 2, at(1) + 10, at(1) + 38, 38, {40, 100, 30});
  c.triangle(at(1) + 24, 2, at(1) + 16, at(1) + 26, 20, {70, 150, 60});
  // 2: a boulder.
  c.ellipse(at(2) + 24, 28, 19, 15, {100, 100, 105});
  c.ellipse(at(2) + 19, 22, 8, 5, {160, 160, 165});
  // 31: tall grass over the lower half of the cell.
  for (int32_t k = 0; k < 9; ++k) {
    const int32_t x = at(31) + 4 + 5 * k;
    c.line(x, 47, x + (k % 2 ? 3 : -3), 26 + (k % 3) * 3, 2, Bgr{40, static_cast<uint8_t>(150 + 10 * (k % 3)), 60});
  }
  // 32: reeds.
  for (int32_t k = 0; k < 6; ++k) {
    const int32_t x = at(32) + 6 + 7 * k;
    c.line(x, 47, x + 1, 20 + (k % 2) * 6, 2, {60, 140, 90});
    c.ellipse(x + 1, 20 + (k % 2) * 6, 2, 4, {40, 70, 120});
  }
}

void Shadow(DemoCanvas& c) {
  const int32_t w = c.img.width, h = c.img.height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double d = dx * dx + dy * dy;
      c.put(x, y, kBlack, d < 1 ? static_cast<uint8_t>(200 * (1 - d)) : 0);
    }
}

// The value labels of a unit box, beside the places the battle draws the numbers.
void UnitLabels(DemoCanvas& c, Bgr ink) {
  const std::pair<const JpText*, int32_t> rows[] = {{&kClose, 21}, {&kRanged, 32}, {&kDefence, 43}, {nullptr, 54}, {&kSpeed, 65}};
  for (const auto& [label, y] : rows) {
    if (label)
      c.smooth(72, y, label->str(), 11, ink);
    else
      c.smooth(69, y, "MP", 10, ink);
  }
  c.smooth(2, 84, "HP", 10, ink);
  c.smooth(68, 76, "/", 11, ink);
  c.fill(20, 88, 80, 5, kBlack);
}

// The seven box backgrounds: 0 the acting hero, 1 a hero, 2 the fifth hero's empty place,
// 3 the terrain box, 4 an empty box, 5 and 6 a paralysed unit acting or not.
void PanelBox(DemoCanvas& c, int32_t which) {
  const int32_t w = c.img.width, h = c.img.height;
  const bool paralysed = which == 5 || which == 6;
  const bool active = which == 0 || which == 5;
  Bgr top = active ? Bgr{150, 80, 30} : Bgr{90, 50, 25}, bottom = active ? Bgr{70, 30, 10} : Bgr{40, 20, 10};
  if (paralysed) top = Mix(top, {160, 60, 160}, 160), bottom = Mix(bottom, {90, 30, 90}, 160);
  switch (which) {
    case 2:
      c.vgradient(0, 0, w, h, {80, 40, 60}, {30, 15, 25});
      c.frame(0, 0, w, h, 2, kPanelLine);
      c.smoothCentred(w / 2, 30, kParty.str(), 15, kGold, w - 8);
      c.smoothCentred(w / 2, 54, kAbsent.str(), 13, {170, 170, 170});
      return;
    case 3:
      c.vgradient(0, 0, w, h, {90, 70, 40}, {40, 30, 20});
      c.frame(0, 0, w, h, 2, kPanelLine);
      c.smooth(4, 2, kPlace.str(), 12, kWhite);
      return;
    case 4:
      c.vgradient(0, 0, w, h, {45, 40, 40}, {25, 22, 22});
      for (int32_t k = -h; k < w; k += 8) c.line(k, h - 1, k + h, 0, 1, {55, 50, 50});
      c.frame(0, 0, w, h, 2, {90, 85, 85});
      return;
    default: break;
  }
  c.vgradient(0, 0, w, h, top, bottom);
  c.frame(0, 0, w, h, active ? 3 : 2, active ? kGold : kPanelLine);
  UnitLabels(c, active ? kWhite : Bgr{200, 200, 200});
  if (paralysed) c.smooth(70, 2, kParalysed.str(), 11, {120, 255, 255});
}

// The terrain box of one terrain index, complete: the name, the coordinate and bonus labels,
// and the frame where the battle copies the cell's square of the map.
void TerrainBox(DemoCanvas& c, int32_t t) {
  const int32_t w = c.img.width, h = c.img.height;
  const TerrainLook& look = Terrains()[static_cast<size_t>(t)];
  c.vgradient(0, 0, w, h, Mix(look.base, kBlack, 140), Mix(look.dark, kBlack, 200));
  c.frame(0, 0, w, h, 2, kPanelLine);
  c.fill(2, 2, w - 4, 15, Mix(look.base, kBlack, 60));
  c.smooth(6, 2, look.name->str(), 13, kWhite);
  c.smooth(14, 19, "X", 11, kWhite);
  c.smooth(14, 30, "Y", 11, kWhite);
  // The labels stand right of the cell's square, before the numbers' first (blank) cell.
  const std::pair<const JpText*, int32_t> rows[] = {{&kRanged, 19}, {&kClose, 32}, {&kDefence, 45}, {&kBonus, 58}};
  for (const auto& [label, y] : rows) c.smooth(52, y, label->str(), 9, kWhite);
  // The cost has at most two digits: the first of its three cells stays blank under the label.
  c.smooth(55, 71, kMove.str(), 10, kWhite);
  c.frame(2, 43, 50, 50, 1, kPanelLine);
}

void LifeBar(DemoCanvas& c) { c.hgradient(0, 0, c.img.width, c.img.height, {40, 200, 240}, {60, 230, 60}); }

void TurnBar(DemoCanvas& c) {
  const int32_t w = c.img.width, h = c.img.height;
  c.vgradient(0, 0, w, h, {70, 40, 30}, {30, 15, 10});
  c.fill(0, 0, 1, h, kPanelLine);
  const std::string label = kTurn.str();
  // The label stacked, a character a line.
  for (size_t i = 0; i < label.size(); i += 2) c.smoothCentred(w / 2, 8 + 16 * static_cast<int32_t>(i / 2), label.substr(i, 2), 13, kGold);
  c.triangle(w / 2, 70, 3, w - 4, 86, kGold);
  for (int32_t y = 95; y < h; y += 11) c.fill(1, y, w - 1, 1, {50, 30, 20});
}

// The marks: the five heroes by class at 11 x class, the boss at 55, a special enemy at 66,
// another enemy at 77 and nobody at 88.
void TurnMarks(DemoCanvas& c) {
  static const Bgr colours[9] = {{40, 40, 230}, {230, 110, 40}, {40, 210, 240}, {180, 110, 250}, {200, 60, 160},
                                 kGold,          {30, 140, 250},  {150, 120, 150}, {50, 45, 45}};
  static const char* const letters[9] = {"R", "B", "Y", "P", "H", "!", "*", "", ""};
  for (int32_t k = 0; k < 9; ++k) {
    const int32_t x = 11 * k;
    c.fill(x, 0, 11, 11, kBlack);
    if (k == 8) {
      c.disc(x + 5, 5, 1, {90, 90, 90});
      continue;
    }
    c.plate(x + 1, 1, 9, 9, 2, colours[k]);
    if (letters[k][0]) c.smoothCentred(x + 5, 0, letters[k], 10, k == 5 ? kBlack : kWhite, 9);
  }
}

// A 14-cell number strip: the digits, ".", "-", a blank and "%" in white with their shapes in
// the alpha map (the battle fills the colour it wants).
void Digits(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kWhite, 0);
  static const char* const glyphs = "0123456789.- %";
  const int32_t cell = c.img.width / 14;
  for (int32_t k = 0; k < 14; ++k)
    if (glyphs[k] != ' ')
      c.smoothCentred(cell * k + cell / 2, -1, std::string(1, glyphs[k]), c.img.height + 2, kWhite, cell);
  // The alpha map alone carries the shapes: every pixel white.
  for (size_t i = 0; i < c.img.alpha.size(); ++i) c.img.bgr[3 * i] = c.img.bgr[3 * i + 1] = c.img.bgr[3 * i + 2] = 255;
}

// An enemy's gauge: the HP bar at x 2 (and the boss's barrier at x 5), 36 rows from y 2, in a
// dark frame; the battle blacks out the lost share from the top.
void Gauge(DemoCanvas& c, bool boss) {
  const int32_t w = c.img.width, h = c.img.height;
  c.fill(0, 0, w, h, kKey);
  c.fill(1, 1, 4, h - 2, {30, 30, 30});
  c.vgradient(2, 2, 2, 36, {60, 240, 90}, {40, 150, 40});
  if (boss) {
    c.fill(4, 1, 4, h - 2, {30, 30, 30});
    c.vgradient(2, 2, 2, 36, {60, 60, 250}, {30, 30, 160});
    c.vgradient(5, 2, 2, 36, {250, 240, 120}, {200, 160, 40});
  }
}

void PoisonMarks(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kBlack);
  for (int32_t p = 1; p < 50; ++p) {
    const int32_t x = 13 * p;
    const Bgr drop = Mix({120, 200, 60}, {200, 40, 160}, p * 256 / 50);
    c.triangle(x + 3, 0, x + 1, x + 5, 5, drop);
    c.disc(x + 3, 6, 2, drop);
    c.tinyDigit(x + 6, 1, p / 10, kWhite);
    c.tinyDigit(x + 9, 7, p % 10, kWhite);
    if (p < 10) c.fill(x + 6, 1, 3, 5, kBlack);
  }
}

void ParalyseMark(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kBlack);
  c.line(8, 0, 4, 7, 2, {60, 240, 250});
  c.line(4, 7, 9, 7, 2, {60, 240, 250});
  c.line(9, 7, 5, 13, 2, {60, 240, 250});
}

// The map cursor: cell (d mod 10, d div 10) the frame over a destination with d MP left,
// (48, 144) the acting unit's own cell, (0, 192) a cell that cannot be chosen, and from
// (96, 144) down the eight 48 x 96 frames of the target marker: an arrow bobbing over a cell.
void Cursor(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  const auto corners = [&c](int32_t x, int32_t y, Bgr col) {
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t o = k;
      c.fill(x + o, y + o, 14, 2, col);
      c.fill(x + o, y + o, 2, 14, col);
      c.fill(x + 34 - o, y + o, 14, 2, col);
      c.fill(x + 46 - o, y + o, 2, 14, col);
      c.fill(x + o, y + 46 - o, 14, 2, col);
      c.fill(x + o, y + 34 - o, 2, 14, col);
      c.fill(x + 34 - o, y + 46 - o, 14, 2, col);
      c.fill(x + 46 - o, y + 34 - o, 2, 14, col);
    }
  };
  const Bgr outline = kBlack;
  for (int32_t d = 0; d < 100; ++d) {
    const int32_t x = d % 10 * kCell, y = d / 10 * kCell;
    // The special cells and the marker's column keep their own pictures.
    if ((x == 48 && y == 144) || (x == 0 && y == 192) || (x == 96 && y >= 144)) continue;
    corners(x, y, {250, 250, 80});
    c.smoothCentred(x + 24, y + 12, std::to_string(d), 22, kWhite, 40, &outline);
  }
  // The own cell: a ring.
  corners(48, 144, {80, 250, 250});
  c.ring(48 + 24, 144 + 24, 9, 12, {80, 250, 250});
  // A cell that cannot be chosen: red corners and a cross.
  corners(0, 192, {60, 60, 230});
  c.line(14, 192 + 14, 34, 192 + 34, 3, {60, 60, 230});
  c.line(34, 192 + 14, 14, 192 + 34, 3, {60, 60, 230});
  // The target marker: eight 48 x 96 windows a cell apart down one strip (each shares its
  // lower cell with the next one's upper), so the strip is a tall bracket with chevrons spaced
  // 54 pixels: from one window to the next they seem to run 6 pixels down toward the target.
  const int32_t x = 96, top = 3 * kCell, bottom = 12 * kCell;
  for (int32_t y = top; y < bottom; ++y) {
    const Bgr col = Mix({40, 60, 250}, {60, 220, 255}, 128 + static_cast<int32_t>(120 * std::sin(y * 3.14159265 / 96)));
    c.fill(x + 1, y, 3, 1, col);
    c.fill(x + 44, y, 3, 1, col);
    const int32_t phase = (y - top) % 54;
    if (phase < 12) {
      // A chevron pointing down: its two arms meet lower in the middle.
      const int32_t half = 15 - phase;
      c.fill(x + 24 - half - 3, y, 5, 1, col);
      c.fill(x + 24 + half - 2, y, 5, 1, col);
      if (half <= 4) c.fill(x + 20, y, 9, 1, col);
    }
  }
}

// The menus around a unit: four round buttons in the corners of the 3 x 3 cells (the unit's
// own cell in the middle stays clear), their looks, their animation and their hit mask.
struct Ring {
  std::array<TRect, 4> rects;
  std::array<const JpText*, 4> labels;
  std::array<Bgr, 4> colours;
};
const Ring& RingOf(int32_t which) {
  static const Ring command = {{{{0, 0, 48, 48}, {0, 96, 48, 144}, {96, 0, 144, 48}, {96, 96, 144, 144}}},
                               {{&kSkill, &kWalk, &kEnd, &kSystem}},
                               {{{60, 60, 220}, {60, 180, 60}, {160, 120, 60}, {160, 80, 140}}}};
  static const Ring system = {{{{48, 96, 96, 144}, {0, 48, 48, 96}, {96, 48, 144, 96}, {48, 0, 96, 48}}},
                              {{&kSave, &kLoad, &kSettings, &kQuit}},
                              {{{60, 160, 220}, {200, 140, 40}, {70, 170, 90}, {60, 60, 200}}}};
  return which == 0 ? command : system;
}

// One button of 48 x 48 at (x, y): look 0 normal, 1 disabled, 2 and 3 the blink (3 also the
// highlight); `glow` 0..255 brightens it for the animation.
void RingButton(DemoCanvas& c, int32_t x, int32_t y, Bgr colour, const std::string& label, int32_t look, int32_t glow) {
  Bgr face = look == 1 ? Bgr{90, 90, 90} : look == 2 ? Mix(colour, kWhite, 180) : look == 3 ? Mix(colour, kWhite, 90) : colour;
  face = Mix(face, kWhite, glow / 3);
  c.disc(x + 24, y + 24, 23, kBlack);
  c.disc(x + 24, y + 24, 21, look == 3 || glow > 0 ? kGold : kPanelLine);
  c.disc(x + 24, y + 24, 19, face);
  c.disc(x + 20, y + 18, 8, Mix(face, kWhite, 80));
  const Bgr ink = look == 1 ? Bgr{160, 160, 160} : kWhite;
  const Bgr outline = kBlack;
  if (label.size() > 6) {
    // Four characters in two lines.
    c.smoothCentred(x + 24, y + 11, label.substr(0, 4), 12, ink, 40, &outline);
    c.smoothCentred(x + 24, y + 24, label.substr(4), 12, ink, 40, &outline);
  } else {
    c.smoothCentred(x + 24, y + 17, label, 13, ink, 42, &outline);
  }
}

void RingPanel(DemoCanvas& c, int32_t which) {
  const Ring& r = RingOf(which);
  c.fill(0, 0, 144, 144, kKey, 0);
  // A faint ring joining the buttons; the middle cell clear.
  for (int32_t y = 0; y < 144; ++y)
    for (int32_t x = 0; x < 144; ++x) {
      const int32_t dx = x - 72, dy = y - 72, d = dx * dx + dy * dy;
      if (d >= 44 * 44 && d <= 60 * 60) c.put(x, y, {80, 40, 20}, 150);
    }
  for (size_t i = 0; i < 4; ++i) RingButton(c, r.rects[i].Left, r.rects[i].Top, r.colours[i], r.labels[i]->str(), 0, 0);
}

void RingButtons(DemoCanvas& c, int32_t which) {
  const Ring& r = RingOf(which);
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t look = 0; look < 4; ++look) RingButton(c, 48 * look, 48 * i, r.colours[static_cast<size_t>(i)], r.labels[static_cast<size_t>(i)]->str(), look, 0);
}

void RingAnim(DemoCanvas& c, int32_t which) {
  const Ring& r = RingOf(which);
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t f = 0; f < 8; ++f) {
      const int32_t glow = static_cast<int32_t>(120 + 120 * std::sin(f * 3.14159265 / 4));
      RingButton(c, 48 * f, 48 * i, r.colours[static_cast<size_t>(i)], r.labels[static_cast<size_t>(i)]->str(), 0, glow);
      // A spark running round the rim.
      const double a = f * 3.14159265 / 4;
      c.disc(48 * f + 24 + static_cast<int32_t>(std::lround(20 * std::cos(a))),
             48 * i + 24 + static_cast<int32_t>(std::lround(20 * std::sin(a))), 3, kWhite);
    }
}

// Each item's disc in its colour of the hit-mask table; everything else white, which the table
// never matches.
void RingMask(DemoCanvas& c, int32_t which) {
  const Ring& r = RingOf(which);
  c.fill(0, 0, 144, 144, kWhite);
  for (size_t i = 0; i < 4; ++i) c.disc(r.rects[i].Left + 24, r.rects[i].Top + 24, 23, FromTColor(MaskColorTable[i]));
}

void Tag(DemoCanvas& c, const demo::Item& item) {
  static const Bgr colours[5] = {{200, 80, 200}, {60, 220, 250}, {180, 60, 160}, {80, 200, 80}, {200, 160, 60}};
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  const Bgr col = colours[std::clamp(item.number, 0, 4)];
  c.plate(0, 2, c.img.width, c.img.height - 4, 6, Mix(col, kBlack, 100), 220);
  c.plate(2, 4, c.img.width - 4, c.img.height - 8, 4, col, 230);
  const Bgr outline = kBlack;
  c.smoothCentred(c.img.width / 2, 4, item.caption, 15, kWhite, c.img.width - 4, &outline);
}

void LevelUp(DemoCanvas& c) {
  const int32_t w = c.img.width, h = c.img.height;
  c.vgradient(0, 0, w, h, {80, 230, 255}, {20, 120, 220});
  c.frame(0, 0, w, h, 2, kWhite);
  const Bgr outline = {20, 40, 120};
  c.smoothCentred(w / 2, 4, kLevelUp.str(), 22, kWhite, w - 10, &outline);
}

void CharaInfo(DemoCanvas& c) {
  const int32_t w = c.img.width, h = c.img.height;
  c.vgradient(0, 0, w, h, {90, 45, 25}, {35, 15, 8});
  c.frame(0, 0, w, h, 3, kPanelLine);
  c.frame(0, 0, 106, 112, 1, kPanelLine);
  c.frame(0, 112, 106, h - 112, 1, kPanelLine);
  c.smooth(4, 98, "Lv", 11, kWhite);
  c.smooth(50, 98, "EXP", 10, kWhite);
  c.smooth(108, 3, kWeapons.str(), 13, kGold);
  for (int32_t n = 0; n < 10; ++n) c.fill(104, 37 + 17 * n, w - 108, 1, {70, 40, 25});
  c.smooth(w - 100, h - 16, kClick.str(), 11, {180, 180, 180});
  c.smooth(112, h - 16, kCharaInfo.str(), 11, kGold);
}

// A briefing: the status windows' column at the left, the two conditions' boxes at the right.
void Briefing(DemoCanvas& c, int32_t variant) {
  const int32_t w = c.img.width, h = c.img.height;
  const uint32_t hue = 200 + 40 * static_cast<uint32_t>(variant);
  c.vgradient(0, 0, w, h, Hue(hue, 70), Hue(hue + 20, 20));
  for (int32_t y = 0; y < h; y += 4) c.fill(0, y, w, 1, Mix(c.at(0, y), kBlack, 40));
  c.fill(0, 0, w, 22, {20, 10, 5});
  c.smooth(8, 2, kBriefing.str(), 18, kGold);
  for (int32_t i = 0; i < 4; ++i) c.frame(0, 24 + 114 * i - 1, 450, 114, 1, Hue(hue, 140));
  const std::pair<const JpText*, int32_t> boxes[] = {{&kWin, 54}, {&kLose, 164}};
  for (const auto& [label, y] : boxes) {
    c.fill(456, y - 24, 180, 22, Hue(hue + 180, 120));
    c.smooth(462, y - 22, label->str(), 18, kWhite);
    c.fill(456, y - 2, 180, 84, {25, 12, 6});
    c.frame(456, y - 2, 180, 84, 1, Hue(hue + 180, 200));
  }
  const Bgr outline = kBlack;
  c.smoothCentred(546, 440, kStart.str(), 16, kWhite, 170, &outline);
}

// The cut-ins' ground overlays: a shade that darkens toward the front, with one joined floor
// for a close attack and two for a ranged one.
void Base(DemoCanvas& c, int32_t far) {
  const int32_t w = c.img.width, h = c.img.height;
  const int32_t gap = far ? w / 60 : 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool inGap = far && std::abs(x - w / 2) < gap;
      const int32_t a = inGap ? 200 : std::min(230, 30 + 200 * y / h);
      c.put(x, y, inGap ? kBlack : Bgr{30, 20, 10}, static_cast<uint8_t>(a));
    }
  // Bright rims along the floors' front edge.
  const int32_t rim = h / 5;
  for (int32_t x = 0; x < w; ++x)
    if (!(far && std::abs(x - w / 2) < gap)) c.put(x, rim, {150, 210, 240}, 180);
}

}  // namespace

bool PaintBattle(DemoCanvas& c, const demo::Item& item) {
  switch (item.look) {
    case demo::Look::BattleMap: BattleMap(c, item.number); return true;
    case demo::Look::MapParts: MapParts(c); return true;
    case demo::Look::Shadow: Shadow(c); return true;
    case demo::Look::PanelBox: PanelBox(c, item.number); return true;
    case demo::Look::TerrainBox: TerrainBox(c, item.number); return true;
    case demo::Look::LifeBar: LifeBar(c); return true;
    case demo::Look::TurnBar: TurnBar(c); return true;
    case demo::Look::TurnMarks: TurnMarks(c); return true;
    case demo::Look::Digits: Digits(c); return true;
    case demo::Look::Gauge: Gauge(c, item.number == 1); return true;
    case demo::Look::PoisonMarks: PoisonMarks(c); return true;
    case demo::Look::ParalyseMark: ParalyseMark(c); return true;
    case demo::Look::Cursor: Cursor(c); return true;
    case demo::Look::RingPanel: RingPanel(c, item.number); return true;
    case demo::Look::RingButtons: RingButtons(c, item.number); return true;
    case demo::Look::RingAnim: RingAnim(c, item.number); return true;
    case demo::Look::RingMask: RingMask(c, item.number); return true;
    case demo::Look::Tag: Tag(c, item); return true;
    case demo::Look::LevelUp: LevelUp(c); return true;
    case demo::Look::CharaInfo: CharaInfo(c); return true;
    case demo::Look::Briefing: Briefing(c, item.number); return true;
    case demo::Look::Base: Base(c, item.number); return true;
    default: return false;
  }
}

}  // namespace kiro::tool
