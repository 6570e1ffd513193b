// The movie decoder on any file, read through our own I/O: whatever the bytes, it opens or
// refuses, decodes pictures and sound that stay inside their buffers, and comes to an end.
// At most 64 pictures and four seconds of sound are taken from an input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/movie/Decoder.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = kiro::fuzz::ScratchFile("movie_fuzz");
  if (!kiro::fuzz::WriteScratch(file, data, size)) return 0;
  kiro::MovieDecoder d;
  if (!d.open(file)) return 0;
  int64_t ms = 0;
  for (int frame = 0; frame < 64 && d.decodeVideo(ms); ++frame) {
    d.takeVideo();
    // A picture comes at two sizes.
    if (frame % 8 == 0) {
      const kiro::PixelView p = d.picture(frame % 16 ? 64 : 33, frame % 16 ? 48 : 17);
      if (!p.empty() && (p.width <= 0 || p.height <= 0)) __builtin_trap();
    }
  }
  std::vector<int16_t> pcm(4096 * kiro::MovieDecoder::kChannels);
  size_t total = 0;
  while (total < 4 * kiro::MovieDecoder::kRate) {
    const size_t got = d.readAudio(pcm.data(), 4096);
    total += got;
    if (got < 4096) break;
  }
  return 0;
}
