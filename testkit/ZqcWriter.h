// Writes ZQC and ZQA pictures, with the coding of every row record chosen or forced.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiro::testkit {

// How a row record is coded. Auto takes a copy when the row equals the row below, else the
// shortest of the other three.
enum class ZqcRow : uint8_t { Auto, Raw, Delta, Planes, Copy };

struct ZqcImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgr;    // height rows of 3 * width bytes (blue, green, red), top row first
  std::vector<uint8_t> alpha;  // nothing (ZQC1), or width * height values, top row first (ZQA1)
};

struct ZqcOptions {
  ZqcRow mode = ZqcRow::Auto;  // for every row not named in `rows`
  std::vector<ZqcRow> rows;    // by row, 0 = top row
  // The mode byte of a copy record: 0 or anything from 4 up. A forced copy is written as asked,
  // also where the row differs from the row below (the decoder then repeats the row below).
  uint8_t copyByte = 0;
  // Runs shorter than this go into literal runs of the token rule.
  int minRun = 3;
};

// Offsets of the header fields, for tests that break them.
namespace zqc {
constexpr size_t kAlphaOffset = 4, kAlphaPackedSize = 8, kPixelOffset = 12, kReserved = 16, kWidth = 20,
                 kHeight = 24, kMaskBytes = 28, kHeaderSize = 32;
}

std::vector<uint8_t> WriteZqc(const ZqcImage& image, const ZqcOptions& options = {});

// One coded sequence of the token rule for `count` values `step` bytes apart: runs of at least
// minRun as (count, value), the rest as literal runs, then the end token.
std::vector<uint8_t> EncodeTokens(const uint8_t* values, size_t count, size_t step, int minRun = 3);

// Overwrites a little-endian 32-bit field.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value);

}  // namespace kiro::testkit
