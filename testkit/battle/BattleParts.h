// The battle's own pictures for tests and benchmarks of the player's turn: the command and
// system menus with their hit masks, the map cursor sheet, the skill pictures of the five
// heroes, the two fonts, the marks and the character window. Every part has a colour of its
// own (below), so a test can tell from a pixel which part was drawn where.
//
//   testkit::BattlePartsArchive parts(dir.file("DATA/BattleParts.NAF"));  // installed while it lives
//   TKirobanto battle(3);                                                  // loads its pictures
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace kiro {
class TNAF;
}

namespace kiro::testkit {

class NafWriter;

namespace parts {

constexpr TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// The two ring menus (144 x 144, items in the corners or the edges' middles, as the records
// place them): the panel, the sheet's cell of item i in column c (0 normal, 1 disabled,
// 2 blink, 3 highlight), the animation's frame f of item i.
constexpr TColor MenuPanel(bool system) { return system ? Rgb(0x20, 0x30, 0x70) : Rgb(0x20, 0x70, 0x30); }
constexpr TColor MenuCell(bool system, int32_t item, int32_t column) {
  return Rgb(0x40 + 0x30 * column, 0x10 + 0x20 * item, system ? 0xA1 : 0xA0);
}
constexpr TColor MenuFrame(bool system, int32_t item, int32_t frame) {
  return Rgb(0xE0 + item, 0x10 * frame, system ? 0x31 : 0x30);
}

// SLGCursor: 10 x 12 cells of 48 x 48, cell (column, row) in its own colour; the target
// marker's eight 48 x 96 frames over column 2 from row 3.
constexpr TColor CursorCell(int32_t column, int32_t row) { return Rgb(0x05 + 0x14 * column, 0x05 + 0x14 * row, 0x99); }
constexpr TColor MarkerFrame(int32_t frame) { return Rgb(0xF0, 0x08 + 0x10 * frame, 0x77); }
constexpr int32_t kCursorColumns = 10, kCursorRows = 12;

// The skill pictures of hero h: rows of 16 pixels, 784 wide (four 196-pixel states), and the
// seven animation frames (112 wide). Row r of state k; row r of animation frame k.
constexpr int32_t kSkillRows = 10;
constexpr TColor SkillRow(int32_t hero, int32_t row, int32_t state) {
  return Rgb(0x30 + 0x0C * row, 0x10 + 0x30 * state, 0x20 * hero + 1);
}
constexpr TColor SkillFrame(int32_t hero, int32_t row, int32_t frame) {
  return Rgb(0xF8 - 0x0C * row, 0x08 + 0x20 * frame, 0x20 * hero + 2);
}

// AN12x16: 95 glyphs of 12 x 16, glyph of character ch (32..126) filled with its colour.
constexpr TColor Glyph12(int ch) { return Rgb(ch, 0xFE, 0x01); }
// Num911Alpha: 14 glyphs of 9 x 11 (0-9, '.', '-', blank, '%'). The battle recolours this font
// whole (its glyphs are in its alpha map), so each glyph is one opaque pixel at its own place.
constexpr TPoint Digit911Dot(int32_t cell) { return TPoint{cell % 9, 2 + 4 * (cell / 9)}; }

// Marks over a cell (48 x 24), the level-up picture and the character window's frame.
constexpr TColor TagInPara = Rgb(0x11, 0x22, 0x33);
constexpr TColor TagGotPara = Rgb(0x12, 0x23, 0x34);
constexpr TColor TagHeal = Rgb(0x13, 0x24, 0x35);
constexpr TColor TagDetox = Rgb(0x14, 0x25, 0x36);
constexpr TColor LevelUp = Rgb(0x15, 0x26, 0x37);
constexpr TColor CharaInfo = Rgb(0x16, 0x27, 0x38);
constexpr int32_t kCharaInfoW = 400, kCharaInfoH = 280;

}  // namespace parts

// Adds every part above to an archive being written.
void AddBattleParts(NafWriter& w);

// The parts written to FILE and opened as the game's battle-parts archive while this lives
// (the archive global it replaced comes back after).
class BattlePartsArchive {
 public:
  explicit BattlePartsArchive(const std::string& file);
  ~BattlePartsArchive();
  BattlePartsArchive(const BattlePartsArchive&) = delete;
  BattlePartsArchive& operator=(const BattlePartsArchive&) = delete;
  TNAF* archive() const { return naf_.get(); }

 private:
  std::unique_ptr<TNAF> naf_;
  TNAF* previous_ = nullptr;
};

}  // namespace kiro::testkit
