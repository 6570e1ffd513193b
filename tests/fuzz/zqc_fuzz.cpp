// The ZQC/ZQA decoder on any bytes: it must stay inside the data, each row and the alpha map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "presentation/ZQGraphicBM.h"

namespace {

int64_t I32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Keeps the reads from being optimised away.
volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures of millions of pixels only slow the search down (the unit tests have them); the
  // checks of the header against the data are the same for any size.
  if (size >= 28 && std::llabs(I32(data + 20) * I32(data + 24)) > (1 << 20)) return 0;
  kiro::TBitmapX b;
  b.LoadZqcFromMemory(data, size);
  // Touch both ends of every row and of the alpha map: a size that disagrees with the storage
  // shows under ASan.
  unsigned sum = 0;
  for (int32_t y = 0; y < b.H(); ++y) sum += b.GetRow(y)[0] + b.GetRow(y)[3 * b.W() - 1];
  if (b.HasAlpha()) sum += b.AlphaMap()[0] + b.AlphaMap()[int64_t{b.W()} * b.H() - 1];
  gSink = sum;
  return 0;
}
