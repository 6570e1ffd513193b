// The demo's pictures: every one is drawn here from shapes and the game's font, nothing is
// taken from elsewhere.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "tools/kirotool/demo_paint.h"

namespace kiro::tool {

namespace {

struct Bgr {
  uint8_t b, g, r;
};

constexpr Bgr kKey{255, 0, 255};
constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kBlack{0, 0, 0};

Bgr Mix(Bgr a, Bgr b, int32_t share256) {
  const auto m = [share256](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>((x * (256 - share256) + y * share256) >> 8);
  };
  return {m(a.b, b.b), m(a.g, b.g), m(a.r, b.r)};
}

// A colour of hue 0..359 at a given brightness, from the seed's bits.
Bgr Hue(uint32_t hue, uint8_t bright) {
  hue %= 360;
  const uint32_t x = bright * (60 - (hue % 120 > 60 ? hue % 120 - 60 : 60 - hue % 120)) / 60;
  Bgr c{};
  const auto v = static_cast<uint8_t>(bright);
  const auto w = static_cast<uint8_t>(x);
  switch (hue / 60) {
    case 0: c = {0, w, v}; break;
    case 1: c = {0, v, w}; break;
    case 2: c = {w, v, 0}; break;
    case 3: c = {v, w, 0}; break;
    case 4: c = {v, 0, w}; break;
    default: c = {w, 0, v}; break;
  }
  return c;
}

}  // namespace

class DemoCanvas {
 public:
  DemoCanvas(DemoPainter& painter, int32_t w, int32_t h, bool alpha) : p_(painter) {
    img.width = w;
    img.height = h;
    img.bgr.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    if (alpha) img.alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }

  void put(int32_t x, int32_t y, Bgr c, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
    img.bgr[3 * i] = c.b;
    img.bgr[3 * i + 1] = c.g;
    img.bgr[3 * i + 2] = c.r;
    if (!img.alpha.empty()) img.alpha[i] = a;
  }
  Bgr at(int32_t x, int32_t y) const {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
    return {img.bgr[3 * i], img.bgr[3 * i + 1], img.bgr[3 * i + 2]};
  }
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, Bgr c, uint8_t a = 255) {
    for (int32_t j = std::max(y, 0); j < std::min(y + h, img.height); ++j)
      for (int32_t i = std::max(x, 0); i < std::min(x + w, img.width); ++i) put(i, j, c, a);
  }
  void frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, Bgr c) {
    fill(x, y, w, t, c);
    fill(x, y + h - t, w, t, c);
    fill(x, y, t, h, c);
    fill(x + w - t, y, t, h, c);
  }
  void vgradient(int32_t x, int32_t y, int32_t w, int32_t h, Bgr top, Bgr bottom) {
    for (int32_t j = 0; j < h; ++j) fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? 256 * j / (h - 1) : 0));
  }
  void disc(int32_t cx, int32_t cy, int32_t r, Bgr c, uint8_t a = 255) {
    for (int32_t j = -r; j <= r; ++j)
      for (int32_t i = -r; i <= r; ++i)
        if (i * i + j * j <= r * r) put(cx + i, cy + j, c, a);
  }
  // A triangle with a flat base: apex (ax, ay), base from (bx0, by) to (bx1, by).
  void triangle(int32_t ax, int32_t ay, int32_t bx0, int32_t bx1, int32_t by, Bgr c, uint8_t a = 255) {
    for (int32_t y = ay; y <= by; ++y) {
      const int32_t t = by > ay ? 1024 * (y - ay) / (by - ay) : 1024;
      const int32_t l = ax + (bx0 - ax) * t / 1024, r = ax + (bx1 - ax) * t / 1024;
      fill(l, y, r - l + 1, 1, c, a);
    }
  }

  // Text in the game's font; `half` draws 8 x 12 and 12 x 12 cells. `outline` rings it in black.
  int32_t textWidth(const std::string& s, bool half) const {
    int32_t w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const bool wide = IsLeadByte(s[i]) && i + 1 < s.size();
      w += wide ? 24 : 16;
      if (wide) ++i;
    }
    return half ? w / 2 : w;
  }
  void text(int32_t x, int32_t y, const std::string& s, Bgr c, bool half, bool outline, uint8_t a = 255) {
    if (outline)
      for (int32_t d = 0; d < 4; ++d) glyphs(x + (d == 0) - (d == 1), y + (d == 2) - (d == 3), s, kBlack, half, a);
    glyphs(x, y, s, c, half, a);
  }
  void centred(int32_t cx, int32_t y, const std::string& s, Bgr c, bool half, bool outline) {
    text(cx - textWidth(s, half) / 2, y, s, c, half, outline);
  }

  testkit::ZqcImage img;

 private:
  void glyphs(int32_t x, int32_t y, const std::string& s, Bgr c, bool half, uint8_t a) {
    for (size_t i = 0; i < s.size(); ++i) {
      const bool wide = IsLeadByte(s[i]) && i + 1 < s.size();
      uint32_t code = static_cast<uint8_t>(s[i]);
      if (wide) code = code << 8 | static_cast<uint8_t>(s[++i]);
      const testkit::GlyphRows& rows = p_.glyph(code, wide);
      const int32_t cols = wide ? 24 : 16;
      for (int32_t r = 0; r < 24; ++r)
        for (int32_t k = 0; k < cols; ++k) {
          if (!(rows[static_cast<size_t>(r)] & (1u << k))) continue;
          if (half)
            put(x + k / 2, y + r / 2, c, a);
          else
            put(x + k, y + r, c, a);
        }
      x += half ? cols / 2 : cols;
    }
  }
  DemoPainter& p_;
};

const testkit::GlyphRows& DemoPainter::glyph(uint32_t code, bool wide) {
  const uint32_t key = code | (wide ? 0x10000u : 0u);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  testkit::GlyphRows rows{};
  font_.glyph(code, wide, rows);
  return glyphs_.emplace(key, rows).first->second;
}

namespace {

// Sky, hills, the sun or moon and a few shapes, all from the seed, and the caption in a band.
void Scene(DemoCanvas& c, uint32_t seed, const std::string& caption) {
  const int32_t w = c.img.width, h = c.img.height;
  const uint32_t hue = seed % 360;
  c.vgradient(0, 0, w, h, Hue(hue, 90), Hue(hue + 40, 230));
  const int32_t ground = h * 2 / 3;
  c.vgradient(0, ground, w, h - ground, Hue(hue + 120, 150), Hue(hue + 150, 60));
  c.disc(static_cast<int32_t>(80 + (seed >> 9) % (w - 160)), h / 5, h / 12, Hue(hue + 180, 250));
  for (int32_t k = 0; k < 3; ++k) {
    const uint32_t s = seed >> (3 * k);
    const int32_t x = static_cast<int32_t>(60 + (s * 7919u) % static_cast<uint32_t>(w - 120));
    const int32_t size = h / 10 + static_cast<int32_t>(s % 40);
    const Bgr col = Hue(hue + 60 + 100 * static_cast<uint32_t>(k), 200);
    switch ((s >> 4) % 3) {
      case 0: c.disc(x, ground, size, col); break;
      case 1: c.fill(x - size, ground - size, 2 * size, 2 * size, col); break;
      default: c.triangle(x, ground - 2 * size, x - size, x + size, ground + size / 2, col); break;
    }
  }
  if (!caption.empty()) {
    c.fill(0, h - 64, w, 40, Mix(kBlack, Hue(hue, 200), 60));
    c.centred(w / 2, h - 56, caption, kWhite, false, true);
  }
}

// A button cell: a plate in the state's colours with its label centred.
void Button(DemoCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t column, const std::string& label) {
  static const Bgr face[4] = {{120, 60, 20}, {90, 90, 90}, {40, 20, 10}, {60, 200, 240}};
  static const Bgr ink[4] = {{255, 255, 255}, {160, 160, 160}, {200, 200, 200}, {30, 20, 10}};
  c.vgradient(x, y, w, h, Mix(face[column], kWhite, 50), face[column]);
  if (w > 4 && h > 4) c.frame(x, y, w, h, 1, Mix(face[column], kWhite, 140));
  if (label.empty()) return;
  const bool half = h < 28 || c.textWidth(label, false) > w;
  c.centred(x + w / 2, y + (h - (half ? 12 : 24)) / 2, label, ink[column], half, false);
}

void Sheet(DemoCanvas& c, const demo::Item& item) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  int32_t top = 0;
  for (size_t i = 0; i < item.cells.size(); ++i) {
    const auto [w, h] = item.cells[i];
    for (int32_t col = 0; col < 4; ++col) Button(c, col * w, top, w, h, col, i < item.labels.size() ? item.labels[i] : "");
    top += h;
  }
}

// A menu panel holds the normal look of its buttons where the items lie.
void Panel(DemoCanvas& c, const demo::Item& item) {
  const int32_t w = c.img.width, h = c.img.height;
  const demo::Item* sheet = nullptr;
  std::vector<std::pair<int32_t, int32_t>> at;
  for (const demo::Item& i : demo::Manifest()) {
    if (item.entry == "MVMenu2" && i.entry == "MVButton2") sheet = &i;
    if (item.entry == "ConfigMenu" && i.entry == "CFButton") sheet = &i;
    if (item.entry == "TextSysMenu" && i.entry == "TextSysButton") sheet = &i;
  }
  c.vgradient(0, 0, w, h, {90, 40, 20}, {40, 15, 5});
  c.frame(0, 0, w, h, 2, {230, 200, 150});
  if (!sheet) return;
  if (item.entry == "MVMenu2") {
    for (int32_t k = 0; k < 6; ++k) at.push_back({0, 60 * k});
  } else if (item.entry == "ConfigMenu") {
    for (int32_t k = 0; k < 5; ++k) {
      at.push_back({284 + 62 * k, 54});
      at.push_back({284 + 62 * k, 124});
    }
    static const char* const names[5] = {"BGM", "SE", "SCRN", "ANIM", "EASY"};
    c.text(24, 24, item.caption, kWhite, false, true);
    for (int32_t k = 0; k < 5; ++k) c.centred(284 + 62 * k + 25, 30, names[k], kWhite, true, false);
  } else {
    for (int32_t k = 0; k < 3; ++k) at.push_back({4, 4 + 24 * k});
  }
  for (size_t i = 0; i < at.size() && i < sheet->cells.size(); ++i)
    Button(c, at[i].first, at[i].second, sheet->cells[i].first, sheet->cells[i].second, 0,
           i < sheet->labels.size() ? sheet->labels[i] : "");
}

void Frame(DemoCanvas& c) {
  // Magenta is the translucent window in the key layer: the scene darkened with the text over it.
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  c.frame(2, 2, c.img.width - 4, c.img.height - 4, 2, {230, 200, 150});
  c.fill(596, 6, 2, c.img.height - 12, {230, 200, 150});
}

void Selector(DemoCanvas& c) {
  const int32_t w = c.img.width;
  c.fill(0, 0, w, 60, {70, 30, 10});
  c.frame(0, 0, w, 60, 2, {230, 200, 150});
  // The item line is one strip of the window; its frame runs down both sides only.
  c.fill(2, 32, w - 4, 24, {70, 30, 10});
  c.fill(8, 30, w - 16, 1, {180, 150, 110});
  c.frame(w - 30, 2, 28, 28, 1, {180, 150, 110});
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, 59}, {w - 1, 59}}) c.put(x, y, kKey);
}

void SlotPage(DemoCanvas& c, const std::string& caption) {
  c.vgradient(0, 0, 640, 480, {60, 30, 20}, {20, 10, 5});
  c.text(8, 3, caption, kWhite, false, true);
  for (int32_t i = 0; i < 17; ++i) {
    c.frame(6, 29 + 26 * i, 316, 27, 1, {150, 120, 90});
    c.frame(323, 29 + 26 * i, 317, 27, 1, {150, 120, 90});
  }
}

void GalleryPage(DemoCanvas& c, const demo::Item& item) {
  c.vgradient(0, 0, 640, 480, Hue(item.seed % 360, 80), Hue(item.seed % 360 + 30, 30));
  c.text(16, 16, item.caption, kWhite, false, true);
  static const int32_t places[16][2] = {{10, 80},   {10, 180},  {10, 280},  {10, 380},  {150, 150}, {150, 250},
                                        {150, 350}, {270, 170}, {270, 270}, {390, 150}, {390, 250}, {390, 350},
                                        {530, 80},  {530, 180}, {530, 280}, {530, 380}};
  for (const auto& p : places) c.frame(p[0] - 2, p[1] - 2, 104, 79, 2, {200, 200, 200});
  if (item.entry != "SCENEMODE") {
    Button(c, 260, 390, 54, 20, 0, "<<");
    Button(c, 330, 390, 54, 20, 0, ">>");
  }
  Button(c, 294, 430, 50, 20, 0, "EXIT");
}

void Stand(DemoCanvas& c, uint32_t seed) {
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  const Bgr body = Hue(seed % 360, 200), skin{170, 200, 240};
  c.triangle(160, 150, 40, 280, 480, body);
  c.disc(160, 120, 60, skin);
  c.fill(100, 60, 120, 30, Hue(seed % 360 + 180, 120));
  c.disc(138, 120, 6, kBlack);
  c.disc(182, 120, 6, kBlack);
  c.fill(145, 150, 30, 4, {80, 80, 200});
}

void Strip(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  for (int32_t k = 0; k < 95; ++k) c.text(9 * k, 0, std::string(1, static_cast<char>(32 + k)), kWhite, true, false);
}

void Roll(DemoCanvas& c) {
  static const char* const lines[] = {"STAFF",        "",          "Story",         "  demo story team", "",
                                      "Pictures",     "  shapes drawn by kirotool", "",   "Music",
                                      "  tones synthesised by kirotool", "",           "Font",
                                      "  IPA Gothic", "",          "Engine",        "  kirobanto",       "",
                                      "",             "Thank you for playing"};
  c.fill(0, 0, c.img.width, c.img.height, kBlack, 0);
  int32_t y = 40;
  for (const char* line : lines) {
    c.text(16, y, line, kWhite, false, true);
    y += 120;
  }
}

// The map cell by cell from the stage's attributes, with a faint grid.
void BattleMap(DemoCanvas& c) {
  for (int32_t x = 1; x <= demo::kStageWidth; ++x)
    for (int32_t y = 1; y <= demo::kStageHeight; ++y) {
      const int32_t px = (x - 1) * demo::kCellSize, py = (y - 1) * demo::kCellSize, s = demo::kCellSize;
      switch (demo::StageAttribute(x, y) >> 8) {
        case 0x02:
          c.fill(px, py, s, s, {40, 120, 50});
          c.disc(px + s / 3, py + s / 2, s / 5, {20, 80, 20});
          c.disc(px + 2 * s / 3, py + s / 3, s / 5, {30, 90, 25});
          break;
        case 0x04: c.fill(px, py, s, s, {90, 150, 180}); break;
        case 0x08: c.fill(px, py, s, s, {140, 210, 230}); break;
        case 0x40: c.vgradient(px, py, s, s, {200, 120, 40}, {160, 80, 20}); break;
        default: c.fill(px, py, s, s, {70, 170, 90}); break;
      }
      c.fill(px, py, s, 1, {50, 110, 60});
      c.fill(px, py, 1, s, {50, 110, 60});
    }
}

}  // namespace

testkit::ZqcImage DemoPainter::paint(const demo::Item& item) {
  DemoCanvas c(*this, item.width, item.height, item.type == "ZQA");
  switch (item.look) {
    case demo::Look::Scene: Scene(c, item.seed, item.caption); break;
    case demo::Look::Thumb: {
      // The thumbnail is the picture it stands for, scaled down.
      demo::Item full;
      for (const demo::Item& i : demo::Manifest())
        if (i.kind == demo::Kind::Picture && AsciiUpperCase(i.entry) == AsciiUpperCase(item.source)) full = i;
      if (full.width == 0) {
        full = item;
        full.width = 640, full.height = 480, full.look = demo::Look::Scene, full.caption = item.source;
      }
      DemoCanvas big(*this, 640, 480, false);
      Scene(big, full.seed, full.caption);
      for (int32_t y = 0; y < c.img.height; ++y)
        for (int32_t x = 0; x < c.img.width; ++x) c.put(x, y, big.at(x * 640 / c.img.width, y * 480 / c.img.height));
      c.frame(0, 0, c.img.width, c.img.height, 1, kWhite);
      break;
    }
    case demo::Look::Panel: Panel(c, item); break;
    case demo::Look::Sheet: Sheet(c, item); break;
    case demo::Look::Frame: Frame(c); break;
    case demo::Look::Selector: Selector(c); break;
    case demo::Look::Stand: Stand(c, item.seed); break;
    case demo::Look::Strip: Strip(c); break;
    case demo::Look::Roll: Roll(c); break;
    case demo::Look::SlotPage: SlotPage(c, item.caption); break;
    case demo::Look::GalleryPage: GalleryPage(c, item); break;
    case demo::Look::BattleMap: BattleMap(c); break;
    case demo::Look::None: break;
  }
  return std::move(c.img);
}

}  // namespace kiro::tool
