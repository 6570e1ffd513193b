// The Windows-bitmap reader on any bytes, as a file and as a bitmap resource.
#include <cstddef>
#include <cstdint>

#include "presentation/ZQGraphicBM.h"

namespace {
unsigned Touch(const kiro::TBitmapX& b) {
  unsigned sum = 0;
  for (int32_t y = 0; y < b.H(); ++y)
    for (int32_t i = 0; i < 3 * b.W(); ++i) sum += b.GetRow(y)[i];
  return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiro::TBitmapX file, dib;
  file.LoadBmpFromMemory(data, size);
  dib.LoadDibFromMemory(data, size);
  static volatile unsigned sink;
  sink = Touch(file) + Touch(dib);
  return 0;
}
