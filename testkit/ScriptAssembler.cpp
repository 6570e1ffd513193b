/*
 * Everything goes into one growing byte vector, so an offset is just the vector's size at that
 * moment. A jump to a label writes four zero bytes and notes where they stand; finish() fills them
 * in on a copy, so a label may follow its jump and the assembler can be added to afterwards. The
 * constructor sets the string mask from the header, and S() applies it to the text.
 */
#include "testkit/ScriptAssembler.h"

#include <stdexcept>
#include <utility>

#include "core/LittleEndian.h"

namespace kiro::testkit {

namespace {

}  // namespace

ScriptAssembler::ScriptAssembler(const Header& header) {
  // 17 is the first offset past the key byte, so the header writes below stay inside the buffer. A
  // negative offset also stops here, before the cast to size_t.
  if (header.firstOffset < 17) throw std::invalid_argument("ScriptAssembler: the code cannot start inside the header");
  bytes_.assign(static_cast<size_t>(header.firstOffset), 0);
  WriteLE32(bytes_.data() + 8, static_cast<uint32_t>(header.firstOffset));
  WriteLE32(bytes_.data() + 12, static_cast<uint32_t>(header.scrambled));
  bytes_[16] = header.key;
  // Mask 0 turns the XOR in S() into a plain copy. A scrambled header with key 0x0F gives mask
  // 0xF0.
  mask_ = header.scrambled != 0 ? static_cast<uint8_t>(header.key ^ 0xFF) : 0;
}

void ScriptAssembler::put32(int32_t v) {
  bytes_.resize(bytes_.size() + 4);
  WriteLE32(bytes_.data() + bytes_.size() - 4, static_cast<uint32_t>(v));
}

ScriptAssembler& ScriptAssembler::op(uint16_t number) {
  AppendLE16(bytes_, number);
  return *this;
}

ScriptAssembler& ScriptAssembler::B(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

ScriptAssembler& ScriptAssembler::I(int32_t v) {
  put32(v);
  return *this;
}

ScriptAssembler& ScriptAssembler::T(const std::string& label) {
  // Noted before put32 grows the vector, so it is the offset of the first placeholder byte.
  fixups_.emplace_back(bytes_.size(), label);
  put32(0);
  return *this;
}

ScriptAssembler& ScriptAssembler::V(uint8_t outerKind, uint8_t innerKind, int32_t n) {
  bytes_.push_back(outerKind);
  bytes_.push_back(innerKind);
  put32(n);
  return *this;
}

ScriptAssembler& ScriptAssembler::X(uint8_t kind, int32_t n) {
  bytes_.push_back(kind);
  put32(n);
  return *this;
}

ScriptAssembler& ScriptAssembler::S(std::string_view text) {
  if (text.size() > 65534) throw std::length_error("ScriptAssembler::S: text longer than 65534 bytes");
  // The length counts the terminator, which is why 65534 bytes is the limit: one more would wrap
  // to 0. The terminator itself stays unmasked: "AB" under mask 0xFF becomes 03 00 BE BD 00.
  const auto length = static_cast<uint16_t>(text.size() + 1);
  AppendLE16(bytes_, length);
  for (char c : text) bytes_.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ mask_));
  bytes_.push_back(0);
  return *this;
}

ScriptAssembler& ScriptAssembler::SVar(uint8_t kind, int32_t n) {
  // S() writes a length of at least 1, even for an empty text, so a zero length can only mean a
  // variable.
  bytes_.push_back(0);
  bytes_.push_back(0);
  return X(kind, n);
}

ScriptAssembler& ScriptAssembler::raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ScriptAssembler& ScriptAssembler::raw(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ScriptAssembler& ScriptAssembler::label(const std::string& name) {
  // Defining a name again moves it for earlier jumps too, as they are resolved in finish().
  labels_[name] = here();
  return *this;
}

ScriptAssembler& ScriptAssembler::claimFirstOffset(int32_t value) {
  WriteLE32(bytes_.data() + 8, static_cast<uint32_t>(value));
  return *this;
}

std::vector<uint8_t> ScriptAssembler::finish() const {
  std::vector<uint8_t> out = bytes_;
  for (const auto& [at, name] : fixups_) {
    const auto found = labels_.find(name);
    if (found == labels_.end()) throw std::logic_error("ScriptAssembler: label never defined: " + name);
    WriteLE32(out.data() + at, static_cast<uint32_t>(found->second));
  }
  return out;
}

}  // namespace kiro::testkit
