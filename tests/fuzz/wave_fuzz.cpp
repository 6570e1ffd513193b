// The RIFF reader of the sound component on arbitrary bytes: the chunk walk, the format checks
// and the data clamp must stay inside the input whatever its sizes say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/ddsd/WaveImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  kiro::MemoryWaveSource src(bytes);
  kiro::TWaveFormatEx fmt;
  int64_t offset = 0;
  uint32_t count = 0;
  if (kiro::ParseWave(src, fmt, offset, count) == kiro::WaveParse::Ok) {
    if (offset < 0 || offset + int64_t{count} > static_cast<int64_t>(size)) __builtin_trap();
    if (fmt.nBlockAlign == 0 || count % fmt.nBlockAlign != 0) __builtin_trap();
    std::vector<uint8_t> out(count);
    if (!src.read(offset, out.data(), count)) __builtin_trap();
  }
  return 0;
}
