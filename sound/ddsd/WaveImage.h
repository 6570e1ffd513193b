// The RIFF reader behind TDDSDGenWave::LoadWAV, over a file or over bytes in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/ddsd.h"

namespace kiro {

class WaveSource {
 public:
  virtual ~WaveSource() = default;
  // -1 when there is no such file.
  virtual int64_t size() const = 0;
  // Exactly count bytes, or false when they lie outside the source.
  virtual bool read(int64_t offset, void* out, uint32_t count) = 0;
};

class MemoryWaveSource : public WaveSource {
 public:
  explicit MemoryWaveSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool read(int64_t offset, void* out, uint32_t count) override;

 private:
  const std::vector<uint8_t>& bytes_;
};

// Through the game's file routines, so names resolve as every other game path does.
class FileWaveSource : public WaveSource {
 public:
  explicit FileWaveSource(const std::string& name);
  int64_t size() const override { return size_; }
  bool read(int64_t offset, void* out, uint32_t count) override;

 private:
  std::string name_;
  int64_t size_;
};

enum class WaveParse { Ok, NotFound, NotWave, NoFmt, BadFmt, NoData };

// Finds the format and the samples: the fmt chunk's first 18 bytes at most, PCM only (also
// as the extensible header's sub-format), 1 or 2 channels of 8 or 16 bits, a rate and a block
// align that agree; the data size as far as the file goes, in whole frames.
WaveParse ParseWave(WaveSource& src, TWaveFormatEx& fmt, int64_t& dataOffset, uint32_t& dataBytes);

}  // namespace kiro
