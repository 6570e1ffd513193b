// Writes the two stage files of a battle for tests and the demo data.
//
//   auto attr = AttributeFile(16, 12, [](int32_t x, int32_t y) { return uint16_t(0x0100); });
//   CompositionWriter c;
//   c.player(15, 6, PlayerValue(0, 0)).enemy(3, 5, EnemyValue(8, 8));
//   nafWriter.add("cMap1", "TXT", c.bytes());
//
// Cells are given 1-based, as the battle addresses them, and written 0-based as the file holds
// them. For bad-input tests any line can be added as it stands (raw), and the END lines left
// out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiro::testkit {

// A 16-byte header (zero unless given), then width x height little-endian words, column by
// column: X = 1..width outer, Y = 1..height inner.
std::vector<uint8_t> AttributeFile(int32_t width, int32_t height, const std::function<uint16_t(int32_t x, int32_t y)>& word);

// The value of a player-side line: slot 0..7 in bits 0..7, then the unit number, Tag2 and the
// absent bit 29.
uint32_t PlayerValue(int32_t slot, int32_t unitId, int32_t tag2 = 0, bool absent = false);
// The value of an enemy line: class, unit number, Tag2, AI type in bits 24..27, the absent bit
// 29 and the elite bit 30.
uint32_t EnemyValue(int32_t classId, int32_t unitId, int32_t tag2 = 0, int32_t aiType = 0, bool elite = false,
                    bool absent = false);

class CompositionWriter {
 public:
  enum Section { Objects = 0, Players = 1, Enemies = 2 };

  CompositionWriter& object(int32_t x, int32_t y, uint32_t number) { return line(Objects, x, y, number); }
  CompositionWriter& player(int32_t x, int32_t y, uint32_t value) { return line(Players, x, y, value); }
  CompositionWriter& enemy(int32_t x, int32_t y, uint32_t value) { return line(Enemies, x, y, value); }
  // A line of a section as it stands (no line end).
  CompositionWriter& raw(Section section, std::string text);

  // The title line, then the three sections, each opened by its keyword ("STATIC",
  // "KIROBANTO", "DYNAMIC") and closed by "END", lines ended by CR LF. With ends < 3 only the
  // first `ends` sections are closed and the text stops there.
  std::string text(int32_t ends = 3) const;
  std::vector<uint8_t> bytes(int32_t ends = 3) const;

  std::string title = "stage";

 private:
  CompositionWriter& line(Section section, int32_t x, int32_t y, uint32_t value);
  std::vector<std::string> lines_[3];
};

}  // namespace kiro::testkit
