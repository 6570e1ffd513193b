// The demo's unit pictures and cut-in pieces: each class's map sprite sheet (faces, the four
// walking rows, the poses of the cut-ins), its portrait and weapon names, the heroes' skill
// panels, the explosions and the weapons' title glyphs.
#include <algorithm>
#include <cmath>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Cp932.h"
#include "tools/kirotool/demo_canvas.h"

namespace kiro::tool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSpriteW = 48, kSpriteH = 64;

const JpText kHealMark("回"), kDetoxMark("解");

// A class's colours: the heroes in their suits, the guest in a light dress, enemies by a hue of
// their own, darker, the strong ones and the bosses with gold trim.
struct Colours {
  Bgr suit, trim, skin, visor;
  bool hero, guest, boss;
};
Colours ColoursOf(int32_t cls) {
  static const Bgr heroSuits[5] = {{40, 40, 220}, {210, 100, 30}, {30, 200, 235}, {170, 110, 245}, {170, 50, 130}};
  Colours c{};
  c.skin = {150, 190, 235};
  c.hero = cls >= 0 && cls <= 4;
  c.guest = cls == 5;
  c.boss = cls >= 40;
  if (c.hero) {
    c.suit = heroSuits[cls];
    c.trim = kWhite;
    c.visor = {60, 30, 20};
  } else if (c.guest) {
    c.suit = {200, 180, 250};
    c.trim = {60, 90, 150};
    c.visor = {40, 60, 110};
  } else {
    // Colours no hero wears: greens, teals, purples, browns and greys.
    static const Bgr enemySuits[8] = {{40, 120, 60},  {120, 130, 30}, {120, 50, 100}, {40, 80, 120},
                                      {110, 110, 110}, {30, 90, 30},   {70, 60, 150},  {140, 90, 60}};
    c.suit = enemySuits[cls % 8];
    if (cls >= 32) c.suit = Mix(c.suit, kWhite, 50);
    c.trim = cls >= 32 ? Bgr{60, 200, 250} : Mix(enemySuits[(cls + 3) % 8], kWhite, 90);
    c.visor = {40, 40, 220};
  }
  return c;
}

enum class Pose : uint8_t { Stand, Walk1, Walk2, Strike, Shoot, Recoil, Cheer };

// A figure in a 48 x 64 cell at (x, y), feet at the bottom, facing 0 down, 1 left, 2 right, 3 up.
void Figure(DemoCanvas& c, int32_t x, int32_t y, int32_t cls, int32_t facing, Pose pose) {
  const Colours k = ColoursOf(cls);
  const int32_t side = facing == 1 ? -1 : facing == 2 ? 1 : 0;
  const int32_t lean = pose == Pose::Recoil ? -side * 4 - (side == 0 ? 2 : 0) : pose == Pose::Strike ? side * 3 : 0;
  const int32_t cx = x + 24 + lean;
  const Bgr suit = pose == Pose::Recoil ? Mix(k.suit, {40, 40, 255}, 90) : k.suit;
  const Bgr dark = Mix(suit, kBlack, 110);
  // Legs: apart in the two walking steps.
  const int32_t stride = pose == Pose::Walk1 ? 4 : pose == Pose::Walk2 ? -4 : 0;
  if (side == 0) {
    c.fill(x + 17, y + 44, 6, 17 + (stride > 0 ? -2 : 0), dark);
    c.fill(x + 25, y + 44, 6, 17 + (stride < 0 ? -2 : 0), dark);
  } else {
    c.fill(x + 21 + stride, y + 44, 6, 17, dark);
    c.fill(x + 21 - stride, y + 44, 6, 17, Mix(dark, kBlack, 60));
  }
  // Boots.
  c.fill(x + 16, y + 60, 16, 3, k.hero ? kWhite : Mix(dark, kBlack, 120));
  // Body, belt and emblem.
  if (k.guest)
    c.triangle(cx, y + 22, cx - 12, cx + 12, y + 48, suit);
  else
    c.plate(cx - 10, y + 24, 20, 22, 4, suit);
  c.fill(cx - 10, y + 40, 20, 3, k.trim);
  if (k.boss) {
    // A cape behind the shoulders.
    c.triangle(cx, y + 22, cx - 16, cx + 16, y + 56, Mix(k.trim, kBlack, 140));
    c.plate(cx - 10, y + 24, 20, 22, 4, suit);
    c.fill(cx - 10, y + 40, 20, 3, k.trim);
  }
  if (facing == 0 && !k.guest) {
    c.tinyDigit(cx - 4, y + 30, cls / 10, k.trim);
    c.tinyDigit(cx, y + 30, cls % 10, k.trim);
  }
  // Arms.
  const Bgr arm = Mix(suit, kBlack, 50);
  switch (pose) {
    case Pose::Cheer:
      c.line(cx - 9, y + 27, cx - 15, y + 10, 4, arm);
      c.line(cx + 9, y + 27, cx + 15, y + 10, 4, arm);
      break;
    case Pose::Strike:
    case Pose::Shoot: {
      const int32_t dir = side == 0 ? 1 : side;
      c.line(cx, y + 28, cx + dir * 22, y + 28, 5, arm);
      if (pose == Pose::Shoot) {
        c.disc(cx + dir * 22, y + 28, 5, {120, 250, 255});
        c.disc(cx + dir * 22, y + 28, 2, kWhite);
      } else {
        c.disc(cx + dir * 22, y + 28, 4, k.trim);
      }
      c.line(cx - dir * 6, y + 28, cx - dir * 10, y + 40, 4, arm);
      break;
    }
    default:
      if (side == 0) {
        c.line(cx - 11, y + 27, cx - 13, y + 42 + stride / 2, 4, arm);
        c.line(cx + 11, y + 27, cx + 13, y + 42 - stride / 2, 4, arm);
      } else {
        c.line(cx + side * 2, y + 27, cx + side * 2 - stride, y + 42, 4, arm);
      }
      break;
  }
  // Head.
  const int32_t hy = y + 14;
  if (k.guest) {
    c.disc(cx, hy, 9, {40, 70, 120});  // hair
    if (facing != 3) c.disc(cx + side * 2, hy + 1, 7, k.skin);
  } else {
    c.disc(cx, hy, 10, k.hero ? suit : Mix(suit, kWhite, 40));
    if (k.boss) {
      c.triangle(cx - 8, hy - 16, cx - 10, cx - 5, hy - 6, k.trim);
      c.triangle(cx + 8, hy - 16, cx + 5, cx + 10, hy - 6, k.trim);
    }
  }
  // The face, toward the facing.
  if (facing == 0) {
    if (k.hero) {
      c.fill(cx - 7, hy - 2, 14, 5, k.visor);
      c.fill(cx - 6, hy - 1, 4, 2, {200, 200, 255});
    } else {
      c.disc(cx - 4, hy, 2, k.guest ? kBlack : k.visor);
      c.disc(cx + 4, hy, 2, k.guest ? kBlack : k.visor);
    }
  } else if (side != 0) {
    if (k.hero)
      c.fill(side > 0 ? cx + 1 : cx - 10, hy - 2, 9, 5, k.visor);
    else
      c.disc(cx + side * 5, hy, 2, k.guest ? kBlack : k.visor);
  } else if (k.hero) {
    c.fill(cx - 2, hy - 9, 4, 8, k.trim);  // the helmet's crest seen from behind
  }
  if (pose == Pose::Recoil) {
    c.line(cx - side * 14 - 12, y + 6, cx - side * 14 - 6, y + 12, 2, {80, 250, 255});
    c.line(cx - side * 14 - 4, y + 2, cx - side * 14 - 2, y + 10, 2, {80, 250, 255});
  }
}

// The bust of the unit boxes: 0 unhurt, 1 hurt, 2 badly hurt.
void Face(DemoCanvas& c, int32_t x, int32_t y, int32_t cls, int32_t hurt) {
  const Colours k = ColoursOf(cls);
  const int32_t cx = x + 24, cy = y + 28;
  c.plate(x + 6, y + 46, 36, 18, 6, k.suit);
  c.fill(x + 6, y + 50, 36, 2, k.trim);
  if (k.guest) {
    c.disc(cx, cy, 17, {40, 70, 120});
    c.disc(cx, cy + 2, 13, k.skin);
  } else {
    c.disc(cx, cy, 17, k.hero ? k.suit : Mix(k.suit, kWhite, 40));
    if (k.boss) {
      c.triangle(cx - 12, cy - 26, cx - 15, cx - 7, cy - 12, k.trim);
      c.triangle(cx + 12, cy - 26, cx + 7, cx + 15, cy - 12, k.trim);
    }
  }
  if (k.hero) {
    c.fill(cx - 12, cy - 3, 24, 8, k.visor);
    c.fill(cx - 10, cy - 2, 6, 3, {200, 200, 255});
  }
  const Bgr eye = k.hero ? Bgr{240, 240, 255} : k.guest ? kBlack : k.visor;
  if (hurt == 2) {
    for (int32_t s : {-6, 6}) {
      c.line(cx + s - 3, cy - 2, cx + s + 3, cy + 4, 2, eye);
      c.line(cx + s + 3, cy - 2, cx + s - 3, cy + 4, 2, eye);
    }
  } else if (!k.hero) {
    c.disc(cx - 6, cy + 1, 3, eye);
    c.disc(cx + 6, cy + 1, 3, eye);
  }
  if (!k.hero) c.fill(cx - 4, cy + 8, 8, 2, hurt ? Bgr{40, 40, 160} : Mix(eye, kBlack, 80));
  if (hurt >= 1) {
    c.disc(cx + 15, cy - 10, 3, {250, 200, 120});  // a sweat drop
    c.triangle(cx + 15, cy - 17, cx + 12, cx + 18, cy - 10, {250, 200, 120});
  }
}

// A class's sheet: the faces (column 0 row 0, column 5 rows 1 and 2), the walking rows (columns
// 1 and 2 the steps, 3 standing, a row per facing), the recoil (column 4), the strike (column 0
// rows 1 and 2), the shot (column 5 rows 0 and 3, facing left and right) and a cheer.
void Sprites(DemoCanvas& c, int32_t cls) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  const auto cell = [](int32_t col, int32_t row) { return std::pair{col * kSpriteW, row * kSpriteH}; };
  for (int32_t facing = 0; facing < 4; ++facing) {
    const Pose steps[3] = {Pose::Walk1, Pose::Walk2, Pose::Stand};
    for (int32_t col = 1; col <= 3; ++col) {
      const auto [x, y] = cell(col, facing);
      Figure(c, x, y, cls, facing, steps[col - 1]);
    }
    const auto [rx, ry] = cell(4, facing);
    Figure(c, rx, ry, cls, facing, Pose::Recoil);
  }
  const auto [fx, fy] = cell(0, 0);
  Face(c, fx, fy, cls, 0);
  const auto [s1x, s1y] = cell(0, 1);
  Figure(c, s1x, s1y, cls, 1, Pose::Strike);
  const auto [s2x, s2y] = cell(0, 2);
  Figure(c, s2x, s2y, cls, 2, Pose::Strike);
  const auto [cx, cy] = cell(0, 3);
  Figure(c, cx, cy, cls, 0, Pose::Cheer);
  const auto [h1x, h1y] = cell(5, 1);
  Face(c, h1x, h1y, cls, 1);
  const auto [h2x, h2y] = cell(5, 2);
  Face(c, h2x, h2y, cls, 2);
  const auto [t1x, t1y] = cell(5, 0);
  Figure(c, t1x, t1y, cls, 1, Pose::Shoot);
  const auto [t2x, t2y] = cell(5, 3);
  Figure(c, t2x, t2y, cls, 2, Pose::Shoot);
}

// The portrait frame of a unit box: the class's colours, its number, and the place where the
// battle draws the bust (48 x 64 at (8, 14)).
void Portrait(DemoCanvas& c, int32_t cls) {
  const Colours k = ColoursOf(cls);
  const int32_t w = c.img.width, h = c.img.height;
  c.vgradient(0, 0, w, h, Mix(k.suit, kWhite, 60), Mix(k.suit, kBlack, 150));
  c.frame(0, 0, w, h, 2, k.trim);
  c.fill(6, 13, 52, 66, Mix(k.suit, kBlack, 190));
  const TCharaTable* row = CharaOf(cls);
  if (row && row->Name) c.smooth(4, 1, row->Name->str(), 11, kWhite, w - 8);
}

// One 16-pixel row of a name strip: the weapon's (or item's) name squeezed to fit.
void NameRow(DemoCanvas& c, int32_t x, int32_t y, int32_t w, int32_t weapon, Bgr ink) {
  const TWeapon* wp = weapon >= 0 ? WeaponOf(weapon) : nullptr;
  if (!wp || !wp->Name) return;
  c.smooth(x, y + 1, wp->Name->str(), 13, ink, w);
}

Bgr RowInk(int32_t weapon) {
  const TWeapon* w = weapon >= 0 ? WeaponOf(weapon) : nullptr;
  if (w && w->ItemKind == 1) return {140, 255, 140};
  if (w && w->ItemKind == 2) return {140, 240, 255};
  return {255, 230, 180};
}

// The status window's weapon names: light text on black (the battle adds the cells to the
// window).
void StatusNames(DemoCanvas& c, int32_t cls) {
  c.fill(0, 0, c.img.width, c.img.height, kBlack);
  const std::vector<int32_t> rows = demo::NameRows(cls);
  for (size_t r = 0; r < rows.size(); ++r) NameRow(c, 1, 16 * static_cast<int32_t>(r), c.img.width - 2, rows[r], RowInk(rows[r]));
}

// A hero's skill panel rows in four looks of 196 pixels: normal, disabled, and the two of the
// blink (the second also the highlight); the battle writes the uses from x 116.
void SkillStem(DemoCanvas& c, int32_t hero) {
  const std::vector<int32_t> rows = demo::NameRows(hero);
  static const Bgr back[4] = {{90, 40, 20}, {70, 70, 70}, {230, 230, 230}, {60, 200, 250}};
  static const Bgr ink[4] = {{255, 240, 220}, {150, 150, 150}, {90, 40, 20}, {30, 20, 10}};
  for (int32_t look = 0; look < 4; ++look)
    for (size_t r = 0; r < rows.size(); ++r) {
      const int32_t x = 196 * look, y = 16 * static_cast<int32_t>(r);
      const TWeapon* w = rows[r] >= 0 ? WeaponOf(rows[r]) : nullptr;
      const Bgr bg = w && w->ItemKind != 0 && look == 0 ? Bgr{40, 80, 20} : back[look];
      c.vgradient(x, y, 196, 16, Mix(bg, kWhite, 40), bg);
      c.fill(x, y + 15, 196, 1, Mix(bg, kBlack, 100));
      c.fill(x + 112, y + 2, 1, 12, Mix(bg, kBlack, 80));
      NameRow(c, x + 4, y, 106, rows[r], look == 0 && w && w->ItemKind != 0 ? RowInk(rows[r]) : ink[look]);
    }
}

// One frame of the highlighted row's animation: the highlight with a light band sweeping across.
void SkillFrame(DemoCanvas& c, int32_t hero, int32_t frame) {
  const std::vector<int32_t> rows = demo::NameRows(hero);
  const int32_t band = frame * 112 / 6;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int32_t y = 16 * static_cast<int32_t>(r);
    for (int32_t x = 0; x < 112; ++x) {
      const int32_t d = std::abs(x - band);
      const Bgr bg = Mix({60, 200, 250}, kWhite, d < 24 ? 200 - 8 * d : 0);
      c.fill(x, y, 1, 16, bg);
    }
    c.fill(0, y + 15, 112, 1, {30, 120, 160});
    NameRow(c, 4, y, 106, rows[r], {30, 20, 10});
  }
}

// A fireball of radius r at (cx, cy), alpha fading with `fade` 0..255, smoke grey as it ages.
void Fireball(DemoCanvas& c, int32_t cx, int32_t cy, int32_t r, int32_t age, uint32_t seed) {
  for (int32_t j = -r; j <= r; ++j)
    for (int32_t i = -r; i <= r; ++i) {
      const double d = std::sqrt(static_cast<double>(i * i + j * j)) / std::max(r, 1);
      const uint32_t h = (static_cast<uint32_t>(i + 64) * 73856093u) ^ (static_cast<uint32_t>(j + 64) * 19349663u) ^ seed;
      const double rough = 0.85 + 0.15 * static_cast<double>(h % 100) / 100.0;
      if (d > rough) continue;
      const Bgr hot = d < 0.4 ? Bgr{200, 255, 255} : d < 0.7 ? Bgr{40, 200, 255} : Bgr{20, 90, 230};
      const Bgr col = Mix(hot, {110, 110, 110}, std::min(255, age * 20));
      const int32_t a = std::clamp(static_cast<int32_t>(255 * (1.0 - d * d)) - age * 8, 0, 255);
      c.put(cx + i, cy + j, col, static_cast<uint8_t>(a));
    }
}

void Bomb(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  for (int32_t f = 0; f < 25; ++f) {
    const int32_t x = f % 5 * 64, y = f / 5 * 64;
    const int32_t r = f < 8 ? 6 + f * 3 : 30 - (f - 8) / 3;
    Fireball(c, x + 32, y + 34 - f / 4, r, f, static_cast<uint32_t>(f) * 7919u);
  }
}

// The cut-ins' effect sheet, laid out as the cut-in scripts read it.
void MiniBomb(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  constexpr int32_t k = 48;
  // Bursts: a bright ball that grows and reddens.
  for (int32_t f = 0; f < 8; ++f) Fireball(c, f * k + 24, 24, std::min(23, 8 + 3 * f), f, 31u * static_cast<uint32_t>(f));
  for (int32_t f = 0; f < 4; ++f) {  // slash arcs
    const int32_t x = (8 + f) * k;
    for (int32_t t = 0; t < 40; ++t) {
      const double a = kPi * (0.15 + 0.7 * t / 40.0) + f * 0.3;
      c.disc(x + 24 + static_cast<int32_t>(18 * std::cos(a)), 24 - static_cast<int32_t>(18 * std::sin(a)) + 8, 2 + (t > 10 && t < 30),
             Mix({255, 255, 255}, {250, 200, 120}, t * 6), 255);
    }
  }
  for (int32_t f = 0; f < 4; ++f) {  // sparks
    const int32_t x = f * k + 24, y = k + 24;
    for (int32_t ray = 0; ray < 8; ++ray) {
      const double a = ray * kPi / 4 + f * 0.2;
      const int32_t len = 6 + 5 * f;
      c.line(x, y, x + static_cast<int32_t>(len * std::cos(a)), y + static_cast<int32_t>(len * std::sin(a)), 2, {120, 240, 255});
    }
    c.disc(x, y, 6 - f, kWhite);
  }
  for (int32_t f = 0; f < 2; ++f) {  // bolts
    const int32_t x = (4 + f) * k + 24, y = k + 24;
    c.ellipse(x, y, 14, 7 + f, {250, 160, 80});
    c.ellipse(x, y, 9, 4, {255, 240, 200});
  }
  {  // the miss banner
    const int32_t x = 6 * k, y = k;
    c.plate(x + 4, y + 10, 2 * k - 8, 28, 8, {150, 60, 20});
    c.plate(x + 7, y + 13, 2 * k - 14, 22, 6, {250, 200, 100});
    const Bgr outline{100, 20, 10};
    c.smoothCentred(x + k, y + 12, "MISS", 20, kWhite, 2 * k - 16, &outline);
  }
  {  // a star
    const int32_t x = 8 * k + 24, y = k + 24;
    for (int32_t ray = 0; ray < 4; ++ray) {
      const double a = ray * kPi / 2;
      c.line(x, y, x + static_cast<int32_t>(20 * std::cos(a)), y + static_cast<int32_t>(20 * std::sin(a)), 3, {200, 255, 255});
    }
    c.disc(x, y, 5, kWhite);
  }
  c.ring(9 * k + 24, k + 24, 14, 18, {255, 220, 160});  // a ring
  for (int32_t t = 0; t < 5; ++t) c.line(10 * k + 4, k + 10 + 7 * t, 10 * k + 44, k + 6 + 7 * t, 2, {220, 220, 200});  // a gust
  // The smoke puff, drawn with its alpha map.
  for (int32_t j = 0; j < k; ++j)
    for (int32_t i = 0; i < k; ++i) {
      const double dx = (i - 24) / 22.0, dy = (j - 26) / 20.0, d = dx * dx + dy * dy;
      if (d < 1) c.put(528 + i, k + j, {170, 170, 170}, static_cast<uint8_t>(180 * (1 - d)));
    }
}

// A weapon's title: its name, a character to a square cell of the picture's height; the
// finished glyphs (60) white, the ones flying in (90 and 120) orange and yellow, the ghost
// (240) pale.
void Title(DemoCanvas& c, const demo::Item& item) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  const int32_t cell = item.frame;
  const Bgr ink = cell == 60 ? kWhite : cell == 90 ? Bgr{40, 150, 255} : cell == 120 ? Bgr{60, 230, 255} : Bgr{255, 230, 200};
  const Bgr outline = cell == 60 ? Bgr{120, 30, 10} : Bgr{40, 40, 90};
  const std::string& name = item.caption;
  int32_t k = 0;
  for (size_t i = 0; i < name.size(); ++i, ++k) {
    const bool wide = IsLeadByte(name[i]) && i + 1 < name.size();
    const std::string ch = name.substr(i, wide ? 2 : 1);
    if (wide) ++i;
    const int32_t size = cell * 5 / 6;
    // Only the finished glyphs have an outline: the others fly in blended or enlarged.
    c.smoothCentred(k * cell + cell / 2, (cell - size) / 2 - cell / 16, ch, size, ink, cell - 2,
                    cell == 60 ? &outline : nullptr);
  }
}

}  // namespace

bool PaintUnits(DemoCanvas& c, const demo::Item& item) {
  switch (item.look) {
    case demo::Look::Sprites: Sprites(c, item.number); return true;
    case demo::Look::Portrait: Portrait(c, item.number); return true;
    case demo::Look::StatusNames: StatusNames(c, item.number); return true;
    case demo::Look::SkillStem: SkillStem(c, item.number); return true;
    case demo::Look::SkillFrame: SkillFrame(c, item.number, item.frame); return true;
    case demo::Look::Bomb: Bomb(c); return true;
    case demo::Look::MiniBomb: MiniBomb(c); return true;
    case demo::Look::Title: Title(c, item); return true;
    default: return false;
  }
}

}  // namespace kiro::tool
