// The ZQC/ZQA decoder on any bytes: it must stay inside the data, each row and the alpha map.
#include <cstddef>
#include <cstdint>

#include "presentation/ZQGraphicBM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiro::TBitmapX b;
  b.LoadZqcFromMemory(data, size);
  // Read every pixel and alpha value, so a size that disagrees with the storage shows.
  unsigned sum = 0;
  for (int32_t y = 0; y < b.H(); ++y)
    for (int32_t i = 0; i < 3 * b.W(); ++i) sum += b.GetRow(y)[i];
  if (b.HasAlpha())
    for (int64_t i = 0; i < int64_t{b.W()} * b.H(); ++i) sum += b.AlphaMap()[i];
  static volatile unsigned sink;
  sink = sum;
  return 0;
}
