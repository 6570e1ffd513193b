// Little-endian words in byte buffers: the byte order of every file the game reads and writes
// (archives, pictures, sounds, scripts, stages, options and saves), whatever the host's own.
// Each routine touches exactly the bytes it names; the caller has checked that they lie
// inside its buffer.
#pragma once
#include <cstdint>
#include <vector>

namespace kiro {

constexpr uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
constexpr uint64_t ReadLE64(const uint8_t* p) { return ReadLE32(p) | uint64_t{ReadLE32(p + 4)} << 32; }
// The word as the signed value the files mean (two's complement).
constexpr int16_t ReadLEInt16(const uint8_t* p) { return static_cast<int16_t>(ReadLE16(p)); }
constexpr int32_t ReadLEInt32(const uint8_t* p) { return static_cast<int32_t>(ReadLE32(p)); }

constexpr void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void WriteLE32(uint8_t* p, uint32_t v) {
  WriteLE16(p, static_cast<uint16_t>(v));
  WriteLE16(p + 2, static_cast<uint16_t>(v >> 16));
}
constexpr void WriteLE64(uint8_t* p, uint64_t v) {
  WriteLE32(p, static_cast<uint32_t>(v));
  WriteLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The word's bytes added at the end of `out`.
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  out.insert(out.end(), b, b + 2);
}
inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  WriteLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace kiro
