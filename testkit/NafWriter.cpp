/*
 * Collects entries in a deque and lays the archive out when bytes() is called. Because nothing is
 * encoded in add, changes made through the returned reference still count at that point. Overrides
 * replace the written fields alone: the data stays where the real sizes put it.
 */
#include "testkit/NafWriter.h"

#include <cstring>
#include <stdexcept>

#include "core/LittleEndian.h"
#include "testkit/Files.h"

namespace kiro::testkit {

namespace {

}  // namespace

NafWriter::Entry& NafWriter::add(std::string name, std::string type, std::vector<uint8_t> data) {
  if (name.size() > 20) throw std::invalid_argument("NAF entry name longer than 20 bytes: " + name);
  if (type.size() > 4) throw std::invalid_argument("NAF type tag longer than 4 bytes: " + type);
  Entry e;
  e.name = std::move(name);
  e.type = std::move(type);
  e.data = std::move(data);
  entries_.push_back(std::move(e));
  return entries_.back();
}

NafWriter::Entry& NafWriter::add(std::string name, std::string type, std::string_view data) {
  return add(std::move(name), std::move(type), std::vector<uint8_t>(data.begin(), data.end()));
}

void NafWriter::setHeaderByte(size_t index, uint8_t value) {
  if (index >= 64) throw std::out_of_range("NAF header byte index");
  headerBytes_.emplace_back(index, value);
}

std::vector<uint8_t> NafWriter::bytes() const {
  // The header takes 64 bytes and each directory record 40, so with two entries the data starts at
  // 144.
  size_t dirEnd = 64 + 40 * entries_.size();
  size_t total = dirEnd;
  for (const Entry& e : entries_) total += e.data.size();
  std::vector<uint8_t> out(total, 0);
  out[0] = 0x33;
  out[8] = 0x61;
  out[16] = 0x72;
  WriteLE32(out.data() + 48, static_cast<uint32_t>(count ? *count : static_cast<int32_t>(entries_.size())));
  // These come after the defaults and the count so that they win over both; of two values for one
  // index the later stays.
  for (auto [i, v] : headerBytes_) out[i] = v;

  size_t pos = dirEnd;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    size_t d = 64 + 40 * i;
    // A raw name fills the whole field; a normal one leaves zeros behind it from the cleared
    // buffer.
    if (e.rawName)
      std::memcpy(&out[d], e.rawName->data(), 20);
    else
      std::memcpy(&out[d], e.name.data(), e.name.size());
    std::memcpy(&out[d + 20], e.type.data(), e.type.size());
    WriteLE32(out.data() + d + 24, static_cast<uint32_t>(e.offset ? *e.offset : static_cast<int32_t>(pos)));
    WriteLE32(out.data() + d + 28, static_cast<uint32_t>(e.size ? *e.size : static_cast<int32_t>(e.data.size())));
    WriteLE64(out.data() + d + 32, e.stamp);
    if (!e.data.empty()) std::memcpy(&out[pos], e.data.data(), e.data.size());
    // Moves on by the real data size, so a false offset or size does not shift later entries.
    pos += e.data.size();
  }
  return out;
}

bool NafWriter::write(const std::string& path) const { return WriteFileBytes(path, bytes()); }

}  // namespace kiro::testkit
