// The demo's pictures: every one is drawn here from shapes and the game's font, nothing is
// taken from elsewhere.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "tools/kirotool/demo_canvas.h"

namespace kiro::tool {

// Draws the demo's pictures from their manifest rows. paint() makes a canvas of the row's size,
// picks a drawing function by the row's look and hands the finished image out; looks not drawn
// here go on to PaintBattle and PaintUnits. For text the canvas calls back into the painter:
// glyph() gives bit rows of the game's font, smooth() gray glyphs from the painter's own TrueType
// face, and both cache what they rendered. Pictures without an alpha map mark see-through pixels
// with the magenta key colour.
DemoPainter::DemoPainter(Renderer& font, const std::string& fontPath) : font_(font) {
  // Without its own face the painter still draws, with the game's font in place of smooth text.
  if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  if (lib_ && FT_New_Face(lib_, fontPath.c_str(), 0, &face_) != 0) face_ = nullptr;
}

DemoPainter::~DemoPainter() {
  // FT_Done_FreeType also frees the faces still open in the library, so the face has to go first.
  if (face_) FT_Done_Face(face_);
  if (lib_) FT_Done_FreeType(lib_);
}

const testkit::GlyphRows& DemoPainter::glyph(uint32_t code, bool wide) {
  // A code takes 16 bits at most, so bit 16 keeps the two widths of one code apart: 0x41 is stored
  // under 0x41 narrow and 0x10041 wide.
  const uint32_t key = code | (wide ? 0x10000u : 0u);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  // Starts all clear because the renderer only sets bits and returns early for blanks and missing
  // glyphs, which are then cached as empty too.
  testkit::GlyphRows rows{};
  font_.glyph(code, wide, rows);
  return glyphs_.emplace(key, rows).first->second;
}

const DemoPainter::Smooth& DemoPainter::smooth(uint32_t codePoint, int32_t size) {
  const auto key = std::make_pair(codePoint, size);
  auto it = smooth_.find(key);
  if (it != smooth_.end()) return it->second;
  Smooth g;
  // This stays when there is no face or no glyph: no pixels, but an advance of half the size (12
  // at size 24), so the text still takes up room.
  g.advance = size / 2;
  if (face_ && FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) == 0) {
    const FT_UInt index = FT_Get_Char_Index(face_, codePoint);
    if (index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.advance = static_cast<int32_t>(slot->advance.x >> 6);
      g.left = slot->bitmap_left;
      // Distance from the top of the line down to the bitmap's first row: an ascender of 21 and a
      // bitmap_top of 18 give 3. The ascender, like the advance, comes in 1/64 pixel, hence the
      // shift.
      g.top = static_cast<int32_t>(face_->size->metrics.ascender >> 6) - slot->bitmap_top;
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        g.width = static_cast<int32_t>(bm.width);
        g.height = static_cast<int32_t>(bm.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        // FreeType's rows are pitch bytes apart, which may include padding; the copy is packed,
        // because smoothText steps down a column by the width.
        for (int32_t r = 0; r < g.height; ++r)
          std::copy_n(bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch, g.width,
                      g.coverage.begin() + static_cast<ptrdiff_t>(r) * g.width);
      }
    }
  }
  return smooth_.emplace(key, std::move(g)).first->second;
}

namespace {

// The code points of a CP932 text, character by character.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t code = static_cast<uint8_t>(s[i]);
    // A lead byte that ends the text has no partner and is looked up as a single byte.
    if (IsLeadByte(s[i]) && i + 1 < s.size()) code = code << 8 | static_cast<uint8_t>(s[++i]);
    out.push_back(CodePoint(code));
  }
  return out;
}

}  // namespace

// Sums the same advances that move the pen in smoothText, so squeezing and centring based on it
// fit what is drawn.
int32_t DemoPainter::smoothWidth(const std::string& cp932, int32_t size) {
  int32_t w = 0;
  for (uint32_t cp : CodePoints(cp932)) w += smooth(cp, size).advance;
  return w;
}

void DemoPainter::smoothText(DemoCanvas& c, int32_t x, int32_t y, const std::string& cp932, int32_t size,
                             int32_t squeeze1024, const Bgr& colour) {
  int32_t pen = 0;  // in unsqueezed pixels
  for (uint32_t cp : CodePoints(cp932)) {
    const Smooth& g = smooth(cp, size);
    const int32_t left = pen + g.left;
    // Both edges are scaled from the unsqueezed pen, so rounding does not add up along the line.
    // With x 100, left 10, width 8 and a squeeze of 512, the glyph covers columns 105 to 108.
    const int32_t x0 = x + left * squeeze1024 / 1024, x1 = x + (left + g.width) * squeeze1024 / 1024;
    for (int32_t dx = x0; dx < x1 && g.width > 0; ++dx) {
      // Maps the canvas column back to a glyph column: in the same example 106 gives 6 * 1024 /
      // 512 - 10 = 2. The clamp catches results that rounding puts outside the glyph.
      const int32_t sx = std::clamp((dx - x) * 1024 / squeeze1024 - left, 0, g.width - 1);
      const uint8_t* column = g.coverage.data() + sx;
      for (int32_t r = 0; r < g.height; ++r, column += g.width)
        if (*column) c.blend(dx, y + g.top + r, colour, *column);
    }
    pen += g.advance;
  }
}

namespace {

// Sky, hills, the sun or moon and a few shapes, all from the seed, and the caption in a band.
void Scene(DemoCanvas& c, uint32_t seed, const std::string& caption) {
  const int32_t w = c.img.width, h = c.img.height;
  const uint32_t hue = seed % 360;
  c.vgradient(0, 0, w, h, Hue(hue, 90), Hue(hue + 40, 230));
  const int32_t ground = h * 2 / 3;
  c.vgradient(0, ground, w, h - ground, Hue(hue + 120, 150), Hue(hue + 150, 60));
  // The modulus needs a canvas wider than 160 pixels. At 640 x 480 the disc's centre lies at x 80
  // to 559 and y 96, with a radius of 40.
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
  // EXIT is 64 pixels wide at full size, so a 54 x 20 cell gets it at half size, 32 x 12, starting
  // 11 pixels in and 4 down.
  const bool half = h < 28 || c.textWidth(label, false) > w;
  c.centred(x + w / 2, y + (h - (half ? 12 : 24)) / 2, label, ink[column], half, false);
}

void Sheet(DemoCanvas& c, const demo::Item& item) {
  c.fill(0, 0, c.img.width, c.img.height, kKey);
  int32_t top = 0;
  for (size_t i = 0; i < item.cells.size(); ++i) {
    const auto [w, h] = item.cells[i];
    // One row for each button and one column for each state; a cell without a label stays a bare
    // plate.
    for (int32_t col = 0; col < 4; ++col) Button(c, col * w, top, w, h, col, i < item.labels.size() ? item.labels[i] : "");
    top += h;
  }
}

// A menu panel holds the normal look of its buttons where the items lie.
void Panel(DemoCanvas& c, const demo::Item& item) {
  const int32_t w = c.img.width, h = c.img.height;
  // Kept past the loop, so Manifest() has to return a list that outlives it.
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
    // Two buttons a column, upper then lower, so the sheet's cells must come in that order: cells
    // 2 and 3 go to x 346.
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
  // Comes last because the fill and the frame above cover these corners.
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, 59}, {w - 1, 59}}) c.put(x, y, kKey);
}

void SlotPage(DemoCanvas& c, const std::string& caption) {
  c.vgradient(0, 0, 640, 480, {60, 30, 20}, {20, 10, 5});
  c.text(8, 3, caption, kWhite, false, true);
  for (int32_t i = 0; i < 17; ++i) {
    // Boxes are 27 high but 26 apart, so neighbours share a border line: the first spans y 29 to
    // 55 and the second starts at 55.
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
  // The border lies outside the place, leaving an opening of 100 x 75 whose top left corner is the
  // listed point.
  for (const auto& p : places) c.frame(p[0] - 2, p[1] - 2, 104, 79, 2, {200, 200, 200});
  if (item.entry != "SCENEMODE") {
    Button(c, 260, 390, 54, 20, 0, "<<");
    Button(c, 330, 390, 54, 20, 0, ">>");
  }
  Button(c, 294, 430, 50, 20, 0, "EXIT");
}

void Stand(DemoCanvas& c, uint32_t seed) {
  // With an alpha map the ground is fully transparent and the shapes are opaque; without one the
  // key colour alone marks the ground. Later shapes cover earlier ones, so their order matters.
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  const Bgr body = Hue(seed % 360, 200), skin{170, 200, 240};
  c.triangle(160, 150, 40, 280, 480, body);
  c.disc(160, 120, 60, skin);
  c.fill(100, 60, 120, 30, Hue(seed % 360 + 180, 120));
  c.disc(138, 120, 6, kBlack);
  c.disc(182, 120, 6, kBlack);
  c.fill(145, 150, 30, 4, {80, 80, 200});
}

// 95 cells, one a character from the space on; the title's 9-pixel strip in the game's font at
// half size, wider ones in smooth text.
void Strip(DemoCanvas& c) {
  c.fill(0, 0, c.img.width, c.img.height, kKey, 0);
  const int32_t cell = c.img.width / 95;
  for (int32_t k = 0; k < 95; ++k) {
    const std::string ch(1, static_cast<char>(32 + k));
    if (cell <= 9)
      c.text(cell * k, 0, ch, kWhite, true, false);
    else
      c.smoothCentred(cell * k + cell / 2, 0, ch, c.img.height - 1, kWhite, cell);
  }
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
    // The 19 lines start at y 40 and end at 2200, so the last one needs a canvas at least 2224
    // pixels high; what lies below the edge is clipped.
    y += 120;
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
      // Names are compared without regard to case, and the last match wins.
      for (const demo::Item& i : demo::Manifest())
        if (i.kind == demo::Kind::Picture && AsciiUpperCase(i.entry) == AsciiUpperCase(item.source)) full = i;
      // A width of 0 means no match; a scene from this row's own seed, captioned with the source
      // name, takes its place.
      if (full.width == 0) {
        full = item;
        full.width = 640, full.height = 480, full.look = demo::Look::Scene, full.caption = item.source;
      }
      // Painted at full size first, since Scene needs the room for its shapes and caption; only
      // the seed and caption of the found row count, not its look or size.
      DemoCanvas big(*this, 640, 480, false);
      Scene(big, full.seed, full.caption);
      // Each pixel copies one source pixel without averaging: in a 100 x 75 thumbnail, column 99
      // reads 633 and row 74 reads 473.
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
    case demo::Look::None: break;
    default:
      if (!PaintBattle(c, item)) PaintUnits(c, item);
      break;
  }
  return std::move(c.img);
}

}  // namespace kiro::tool
