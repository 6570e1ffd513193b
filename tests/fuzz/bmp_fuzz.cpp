// The Windows-bitmap reader on any bytes, as a file and as a bitmap resource.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "presentation/ZQGraphicBM.h"

namespace {

int64_t I32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The size the header at p claims; run-length pictures can claim millions of pixels in a few
// bytes, which only slows the search down (the unit tests have large ones).
int64_t Claimed(const uint8_t* p, size_t size) {
  if (size < 12) return 0;
  if (I32(p) == 12) return int64_t{p[4] | p[5] << 8} * (p[6] | p[7] << 8);
  return std::llabs(I32(p + 4) * I32(p + 8));
}

unsigned Touch(const kiro::TBitmapX& b) {
  unsigned sum = 0;
  for (int32_t y = 0; y < b.H(); ++y) sum += b.GetRow(y)[0] + b.GetRow(y)[3 * b.W() - 1];
  return sum;
}

}  // namespace

// Keeps the reads from being optimised away.
volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiro::TBitmapX file, dib;
  if (size < 14 || Claimed(data + 14, size - 14) <= (1 << 20)) file.LoadBmpFromMemory(data, size);
  if (Claimed(data, size) <= (1 << 20)) dib.LoadDibFromMemory(data, size);
  gSink = Touch(file) + Touch(dib);
  return 0;
}
