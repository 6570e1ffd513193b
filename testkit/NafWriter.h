// Writes NAF archives (pictures, the font, scripts) for tests and the demo data.
//
//   NafWriter w;
//   w.add("TITLE", "ZQC", pictureBytes);
//   w.write(dir + "/CG.NAF");          // or w.bytes()
//
// For bad-input tests every field can be written with a deliberately wrong value: the header's
// count and bytes, and per entry its offset, size or raw 20-byte name field.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiro::testkit {

class NafWriter {
 public:
  struct Entry {
    std::string name;  // CP932, at most 20 bytes; exactly 20 leaves no NUL in the field
    std::string type;  // at most 4 bytes ("ZQC", "ZQA", "BMP", "ZQW", ...)
    std::vector<uint8_t> data;
    // Written in place of the real values when set.
    std::optional<int32_t> offset;
    std::optional<int32_t> size;
    std::optional<std::array<uint8_t, 20>> rawName;
    uint64_t stamp = 0;  // the 8-byte date-time field, which the reader ignores
  };

  // Adds an entry in directory order. The reference stays valid while the writer lives, so a
  // test can override fields of the entry afterwards. Throws std::invalid_argument when the
  // name or the type is too long for its field.
  Entry& add(std::string name, std::string type, std::vector<uint8_t> data);
  Entry& add(std::string name, std::string type, std::string_view data);

  Entry& entry(size_t i) { return entries_.at(i); }
  size_t size() const { return entries_.size(); }

  // The header's entry count, written in place of the number of entries when set.
  std::optional<int32_t> count;
  // Header bytes written over the default header ('3' at 0, 'a' at 8, 'r' at 16, count at 48).
  void setHeaderByte(size_t index, uint8_t value);

  // Header, directory, then the entries' data in directory order.
  std::vector<uint8_t> bytes() const;
  // Writes bytes() to a plain local path; false when the file cannot be written.
  bool write(const std::string& path) const;

 private:
  std::deque<Entry> entries_;
  std::vector<std::pair<size_t, uint8_t>> headerBytes_;
};

}  // namespace kiro::testkit
