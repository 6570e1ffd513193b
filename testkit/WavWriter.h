// WAVE files for tests: well-formed ones in every shape the loader meets (16, 18 and 40-byte
// fmt chunks, extra chunks, odd sizes) and broken ones with lying headers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiro::testkit {

struct WavChunk {
  std::string id;  // four characters
  std::vector<uint8_t> body;
};

struct WavShape {
  uint16_t formatTag = 1;  // PCM; 0xFFFE with fmtSize 40 writes an extensible header
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  std::optional<uint16_t> blockAlign;  // default channels * bits / 8
  uint32_t fmtSize = 16;               // 16, 18 or 40
  // The extensible header's sub-format code (1 PCM, 3 float).
  uint16_t subFormat = 1;
  std::vector<WavChunk> beforeFmt;
  std::vector<WavChunk> beforeData;  // a "LIST" chunk, for instance
  std::vector<WavChunk> afterData;
  std::optional<uint32_t> dataSizeField;  // a size field that lies about the data
  std::optional<uint32_t> riffSizeField;
};

std::vector<uint8_t> MakeWav(const WavShape& shape, const std::vector<uint8_t>& data);

// A music file: the canonical 44-byte header (44.1 kHz, 16 bits, stereo) and the data.
std::vector<uint8_t> MusicFile(const std::vector<uint8_t>& data);

// 16-bit stereo frames whose 32 bits read as first, first + 1, ... (never 0 for first > 0), so
// that a gap, a repeat or a stray header byte shows in the output.
std::vector<uint8_t> RampPattern(uint32_t frames, uint32_t first = 1);
// The 32-bit value of frame i of interleaved 16-bit stereo samples.
inline uint32_t FrameValue(const int16_t* samples, size_t i) {
  return static_cast<uint16_t>(samples[2 * i]) | uint32_t{static_cast<uint16_t>(samples[2 * i + 1])} << 16;
}

// A LIST chunk with one INFO text.
WavChunk InfoChunk(const std::string& text);

}  // namespace kiro::testkit
