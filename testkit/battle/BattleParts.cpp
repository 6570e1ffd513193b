/*
 * Draws the battle's interface pictures as flat coloured rectangles and packs them into an
 * archive. Pic is the canvas, which turns itself into BMP or ZQA bytes, and AddBattleParts lays
 * out the sheets with colours from the parts namespace. The BattlePartsArchive class writes that
 * set to a file, opens it and puts it behind the global pointer while it lives. Since the old
 * pointer is saved and put back, nested objects have to end in reverse order.
 */
#include "testkit/battle/BattleParts.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/PrjUtils.h"
#include "presentation/MenuUtility.h"
#include "testkit/BmpWriter.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro::testkit {

namespace {

// A picture being drawn: blue, green, red rows, top first.
struct Pic {
  Pic(int32_t width, int32_t height, TColor color) : w(width), h(height), bgr(static_cast<size_t>(width * height) * 3) {
    fill(0, 0, width, height, color);
  }
  void fill(int32_t x, int32_t y, int32_t fw, int32_t fh, TColor c) {
    // Clips to the picture, so a rectangle may hang over an edge: x = -10 with width 20 paints
    // columns 0 to 9. One wholly outside paints nothing.
    for (int32_t yy = std::max(y, 0); yy < std::min(y + fh, h); ++yy)
      for (int32_t xx = std::max(x, 0); xx < std::min(x + fw, w); ++xx) {
        uint8_t* p = &bgr[static_cast<size_t>(yy * w + xx) * 3];
        // TColor keeps red in its low byte and blue in the third, while the rows hold blue first:
        // 0x0000FF is stored as 0, 0, 255.
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
      }
  }
  std::vector<uint8_t> bmp() const { return WriteBmp(w, h, bgr, {}); }
  // With an alpha map of 255: the masked menus draw by it.
  std::vector<uint8_t> zqa() const {
    ZqcImage z;
    z.width = w;
    z.height = h;
    z.bgr = bgr;
    z.alpha.assign(static_cast<size_t>(w * h), 255);
    return WriteZqc(z);
  }
  int32_t w, h;
  std::vector<uint8_t> bgr;
};

// The item rectangles of the two ring menus, as their records have them.
constexpr std::array<TRect, 4> kCommandItems = {TRect{0, 0, 48, 48}, TRect{0, 96, 48, 144}, TRect{96, 0, 144, 48},
                                                TRect{96, 96, 144, 144}};
constexpr std::array<TRect, 4> kSystemItems = {TRect{48, 96, 96, 144}, TRect{0, 48, 48, 96}, TRect{96, 48, 144, 96},
                                               TRect{48, 0, 96, 48}};
constexpr int32_t kRingFrames = 8;
// The mask picture keeps this colour wherever no item rectangle is painted.
constexpr TColor kNoItem = 0xFFFFFF;

// Adds four pictures under one stem: SLGMENU gives SLGMENU, SLGMENUBTN, SLGMENUANIM and
// SLGMENUSPOT. Item numbers must agree between them: item i is row i of both sheets and colour i
// of the mask.
void AddRing(NafWriter& w, const char* stem, bool system) {
  const std::array<TRect, 4>& items = system ? kSystemItems : kCommandItems;
  const std::string s = stem;
  w.add(s, "ZQA", Pic(144, 144, parts::MenuPanel(system)).zqa());
  // The sheet: a row of four 48 x 48 cells per item, in item order.
  Pic sheet(4 * 48, 4 * 48, 0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t c = 0; c < 4; ++c) sheet.fill(48 * c, 48 * i, 48, 48, parts::MenuCell(system, i, c));
  w.add(s + "BTN", "ZQA", sheet.zqa());
  // One row per item and one column per frame, so 384 x 192 pixels.
  Pic anim(kRingFrames * 48, 4 * 48, 0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t f = 0; f < kRingFrames; ++f) anim.fill(48 * f, 48 * i, 48, 48, parts::MenuFrame(system, i, f));
  w.add(s + "ANIM", "ZQA", anim.zqa());
  Pic mask(144, 144, kNoItem);
  for (int32_t i = 0; i < 4; ++i) {
    const TRect& r = items[static_cast<size_t>(i)];
    // The rectangles hold edges, with right and bottom exclusive, while fill wants a size: {96, 0,
    // 144, 48} becomes 48 x 48 at (96, 0).
    mask.fill(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, MaskColorTable[static_cast<size_t>(i)]);
  }
  w.add(s + "SPOT", "BMP", mask.bmp());
}

}  // namespace

void AddBattleParts(NafWriter& w) {
  AddRing(w, "SLGMENU", false);
  AddRing(w, "SLGSYSMENU", true);

  Pic cursor(parts::kCursorColumns * 48, parts::kCursorRows * 48, 0);
  for (int32_t c = 0; c < parts::kCursorColumns; ++c)
    for (int32_t r = 0; r < parts::kCursorRows; ++r) cursor.fill(48 * c, 48 * r, 48, 48, parts::CursorCell(c, r));
  // Goes over cells painted above, so it has to come after them. A frame is two cells high but the
  // step is one, so the next frame covers its lower half. In the third column, cell rows 3 to 10
  // end up showing frames 0 to 7, and row 11 shows frame 7 again, as far as the picture reaches.
  for (int32_t f = 0; f < 8; ++f) cursor.fill(96, (f + 3) * 48, 48, 96, parts::MarkerFrame(f));
  w.add("SLGCursor", "BMP", cursor.bmp());

  const char* stems[5] = {"00REDMenu", "01BLUEMenu", "02YELLOWMenu", "03PINKMenu", "04HARENMenu"};
  for (int32_t hero = 0; hero < 5; ++hero) {
    // Four columns of 196 pixels make the 784, with one 16-pixel line per skill row.
    Pic stem(784, 16 * parts::kSkillRows, 0);
    for (int32_t r = 0; r < parts::kSkillRows; ++r)
      for (int32_t k = 0; k < 4; ++k) stem.fill(196 * k, 16 * r, 196, 16, parts::SkillRow(hero, r, k));
    w.add(stems[hero], "BMP", stem.bmp());
    for (int32_t k = 0; k < 7; ++k) {
      Pic frame(112, 16 * parts::kSkillRows, 0);
      for (int32_t r = 0; r < parts::kSkillRows; ++r) frame.fill(0, 16 * r, 112, 16, parts::SkillFrame(hero, r, k));
      // The number follows the stem, so the first hero gets 00REDMenu00 to 00REDMenu06.
      w.add(std::string(stems[hero]) + "0" + std::to_string(k), "BMP", frame.bmp());
    }
  }

  Pic an(95 * 12, 16, 0);
  // The 95 characters from 32 to 126 stand side by side, 12 pixels each: 'A' (65) starts at x = 33
  // * 12 = 396.
  for (int ch = 32; ch <= 126; ++ch) an.fill((ch - 32) * 12, 0, 12, 16, parts::Glyph12(ch));
  w.add("AN12x16", "BMP", an.bmp());
  Pic num(14 * 9, 11, 0xFFFFFF);
  // The colour is white throughout and alpha starts at 0, so only the dots set below are opaque.
  ZqcImage digits{num.w, num.h, num.bgr, std::vector<uint8_t>(static_cast<size_t>(num.w * num.h), 0)};
  for (int32_t c = 0; c < 14; ++c) {
    const TPoint d = parts::Digit911Dot(c);
    // Row offset, then the cell's left edge, then the dot within it. In the 126-pixel rows, a dot
    // at (3, 4) of cell 2 is value 4 * 126 + 18 + 3 = 525.
    digits.alpha[static_cast<size_t>(d.Y * num.w + 9 * c + d.X)] = 255;
  }
  w.add("Num911Alpha", "ZQA", WriteZqc(digits));

  w.add("TagInParaDisp", "BMP", Pic(48, 24, parts::TagInPara).bmp());
  w.add("TagGotPara", "BMP", Pic(48, 24, parts::TagGotPara).bmp());
  w.add("TagHealDisp", "BMP", Pic(48, 24, parts::TagHeal).bmp());
  w.add("TagDetoxDisp", "BMP", Pic(48, 24, parts::TagDetox).bmp());
  w.add("LvUp", "BMP", Pic(64, 16, parts::LevelUp).bmp());
  w.add("CharaInfo", "BMP", Pic(parts::kCharaInfoW, parts::kCharaInfoH, parts::CharaInfo).bmp());
}

// Inside the class the bare name means the class itself, so kiro:: is needed to reach the global
// pointer. It is saved here, before the body replaces it.
BattlePartsArchive::BattlePartsArchive(const std::string& file) : previous_(kiro::BattlePartsArchive) {
  NafWriter w;
  AddBattleParts(w);
  w.write(file);
  // The file has to be written before it is opened. naf_ owns the archive and the global only
  // points to it.
  naf_ = std::make_unique<TNAF>(file);
  kiro::BattlePartsArchive = naf_.get();
}

// The body runs before the members are destroyed, so the global has left the archive by the time
// naf_ frees it.
BattlePartsArchive::~BattlePartsArchive() { kiro::BattlePartsArchive = previous_; }

}  // namespace kiro::testkit
