// The stage of battle 1: a river with two crossings between the enemies on the left and the
// heroes on the right (the battle's default facings: heroes look left, enemies right), a wood
// on either bank and a stretch of sand.
#include <string>

#include "demo/DemoData.h"

namespace kiro::demo {
namespace {

// Terrain bytes (bits 8..15 of the word): one set bit is one terrain class; $40 and up, or the
// low four bits 15, cannot be entered.
constexpr uint16_t kPlain = 0x0100, kWood = 0x0200, kRoad = 0x0400, kSand = 0x0800, kRiver = 0x4000;

// One line of the composition: column and row 0-based, then the value.
std::string Line(int32_t column, int32_t row, uint32_t value) {
  return std::to_string(column) + "," + std::to_string(row) + "," + std::to_string(value) + "\r\n";
}

}  // namespace

uint16_t StageAttribute(int32_t x, int32_t y) {
  if (x == 9) return (y == 4 || y == 9) ? kRoad : kRiver;
  if ((x >= 3 && x <= 5 && y >= 2 && y <= 3) || (x >= 11 && x <= 13 && y >= 9 && y <= 11)) return kWood;
  if (x >= 11 && x <= 14 && y >= 2 && y <= 3) return kSand;
  if (y == 4 || y == 9) return kRoad;
  return kPlain;
}

std::vector<uint8_t> BuildStage(const std::string& name) {
  if (name == "aMap1") {
    // A header the battle does not read, then the words column by column.
    std::vector<uint8_t> out(16, 0);
    for (int32_t x = 1; x <= kStageWidth; ++x)
      for (int32_t y = 1; y <= kStageHeight; ++y) {
        const uint16_t w = StageAttribute(x, y);
        out.push_back(static_cast<uint8_t>(w & 0xFF));
        out.push_back(static_cast<uint8_t>(w >> 8));
      }
    return out;
  }
  if (name == "cMap1") {
    std::string t = "demo stage 1\r\nSTATIC\r\nEND\r\nKIROBANTO\r\n";
    // Heroes: slot in bits 0..7 and the unit number in bits 8..15.
    t += Line(14, 5, 0 | 0 << 8);
    t += Line(14, 7, 1 | 1 << 8);
    t += "END\r\nDYNAMIC\r\n";
    // Enemies: class 8 (an ordinary enemy) twice, and a boss of class 40 marked special (bit 30).
    t += Line(2, 4, 8 | 8 << 8);
    t += Line(2, 8, 8 | 9 << 8);
    t += Line(1, 6, 40u | 10u << 8 | 1u << 30);
    t += "END\r\n";
    return std::vector<uint8_t>(t.begin(), t.end());
  }
  return {};
}

}  // namespace kiro::demo
