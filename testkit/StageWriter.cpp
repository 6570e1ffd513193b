/*
 * Builds both stage files in memory: one as a flat run of 16-bit words, the other as text lines
 * kept per section until text() joins them. Sections may be filled in any order, since only the
 * order of lines within a section shows in the result. The value functions pack a unit's fields
 * into the one number its line carries.
 */
#include "testkit/StageWriter.h"

#include "core/LittleEndian.h"

namespace kiro::testkit {

std::vector<uint8_t> AttributeFile(int32_t width, int32_t height, const std::function<uint16_t(int32_t x, int32_t y)>& word) {
  std::vector<uint8_t> out(16, 0);
  for (int32_t x = 1; x <= width; ++x)
    for (int32_t y = 1; y <= height; ++y) AppendLE16(out, word(x, y));
  return out;
}

// Fields are cut to eight bits, so none spills into its neighbour: PlayerValue(2, 5, 1, true)
// gives 0x20010502.
uint32_t PlayerValue(int32_t slot, int32_t unitId, int32_t tag2, bool absent) {
  return (static_cast<uint32_t>(slot) & 0xFF) | (static_cast<uint32_t>(unitId) & 0xFF) << 8 |
         (static_cast<uint32_t>(tag2) & 0xFF) << 16 | (absent ? 1u << 29 : 0u);
}

// The class takes the slot's place in the player layout: EnemyValue(8, 8, 0, 3, true) gives
// 0x43000808.
uint32_t EnemyValue(int32_t classId, int32_t unitId, int32_t tag2, int32_t aiType, bool elite, bool absent) {
  return PlayerValue(classId, unitId, tag2, absent) | (static_cast<uint32_t>(aiType) & 0x0F) << 24 |
         (elite ? 1u << 30 : 0u);
}

CompositionWriter& CompositionWriter::raw(Section section, std::string text) {
  lines_[section].push_back(std::move(text));
  return *this;
}

CompositionWriter& CompositionWriter::line(Section section, int32_t x, int32_t y, uint32_t value) {
  return raw(section, std::to_string(x - 1) + "," + std::to_string(y - 1) + "," + std::to_string(value));
}

std::string CompositionWriter::text(int32_t ends) const {
  static const char* const keywords[3] = {"STATIC", "KIROBANTO", "DYNAMIC"};
  std::string t = title + "\r\n";
  for (int32_t s = 0; s < 3; ++s) {
    t += std::string(keywords[s]) + "\r\n";
    for (const std::string& l : lines_[s]) t += l + "\r\n";
    // With ends = 1 the second section still gets its keyword and lines but no END, and the third
    // is not written.
    if (s >= ends) break;
    t += "END\r\n";
  }
  return t;
}

std::vector<uint8_t> CompositionWriter::bytes(int32_t ends) const {
  const std::string t = text(ends);
  return {t.begin(), t.end()};
}

}  // namespace kiro::testkit
