// The ZQC/ZQA decoder. Row records run from the bottom row up, each coded raw, as a copy of the
// row below, as a bit-mask delta against it or as three run-length coded colour planes; the
// alpha rows of ZQA run from the top row down.
#include <algorithm>
#include <bit>
#include <cstring>

#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace {

int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kHeaderSize = 32;

// One coded sequence of the token rule into `count` values spaced `step` bytes apart. False
// when a token would leave the data or write past the last value; p ends after the end token.
bool DecodeTokens(const uint8_t*& p, const uint8_t* end, uint8_t* dst, int32_t count, int32_t step) {
  int32_t x = 0;
  for (;;) {
    if (end - p < 2) return false;
    const int32_t n = p[0], value = p[1];
    p += 2;
    if (n > 0) {
      if (n > count - x) return false;
      uint8_t* d = dst + static_cast<ptrdiff_t>(x) * step;
      if (step == 1) {
        std::memset(d, value, static_cast<size_t>(n));
      } else {
        for (int32_t i = 0; i < n; ++i) d[static_cast<ptrdiff_t>(i) * step] = static_cast<uint8_t>(value);
      }
      x += n;
    } else if (value > 0) {
      if (value > count - x || end - p < value) return false;
      uint8_t* d = dst + static_cast<ptrdiff_t>(x) * step;
      if (step == 1) {
        std::memcpy(d, p, static_cast<size_t>(value));
      } else {
        for (int32_t i = 0; i < value; ++i) d[static_cast<ptrdiff_t>(i) * step] = p[i];
      }
      p += value;
      x += value;
    } else {
      return true;
    }
  }
}

// Delta row: mask bit set takes the next literal, clear takes the byte of the row below.
void DecodeDelta(const uint8_t* mask, const uint8_t* lit, const uint8_t* below, uint8_t* row, int32_t n) {
  for (int32_t i = 0; i < n; i += 8) {
    const uint8_t m = mask[i >> 3];
    const int32_t lim = std::min(8, n - i);
    if (m == 0) {
      std::memcpy(row + i, below + i, static_cast<size_t>(lim));
    } else if (m == 0xFF && lim == 8) {
      std::memcpy(row + i, lit, 8);
      lit += 8;
    } else {
      for (int32_t b = 0; b < lim; ++b) {
        if (m & (0x80 >> b))
          row[i + b] = *lit++;
        else
          row[i + b] = below[i + b];
      }
    }
  }
}

// Literals a delta row takes: the set bits among the first n mask bits.
int64_t CountLiterals(const uint8_t* mask, int32_t n) {
  int64_t count = 0;
  const int32_t whole = n / 8;
  for (int32_t i = 0; i < whole; ++i) count += std::popcount(mask[i]);
  if (n % 8) count += std::popcount(static_cast<uint8_t>(mask[whole] & (0xFF00 >> (n % 8))));
  return count;
}

}  // namespace

void TBitmapX::LoadZqcFromStream(const TMemoryStream& stream) {
  LoadZqcFromMemory(stream.Memory(), static_cast<size_t>(std::max(stream.Size(), 0)));
}

void TBitmapX::LoadZqcFromMemory(const uint8_t* data, size_t size) {
  if (!data || size < 4) return;
  const bool zqc = std::memcmp(data, "ZQC1", 4) == 0;
  const bool zqa = std::memcmp(data, "ZQA1", 4) == 0;
  if (!zqc && !zqa) return;

  // From here on the data claims to be a picture: a header that does not fit it is refused.
  auto refuse = [this] { NewPicture(0, 0); };
  if (size < kHeaderSize) return refuse();
  const int32_t alphaOffset = ReadI32(data + 4);
  const int32_t alphaPackedSize = ReadI32(data + 8);
  const int32_t pixelOffset = ReadI32(data + 12);
  const int32_t width = ReadI32(data + 20);
  const int32_t height = ReadI32(data + 24);
  const int32_t maskBytes = ReadI32(data + 28);
  if (width < 0 || height < 0) return refuse();
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (pixels > kMaxPicturePixels) return refuse();
  if (pixels > 0 && (pixelOffset < 0 || static_cast<size_t>(pixelOffset) > size)) return refuse();

  NewPicture(width, height);
  if (Empty()) return;

  const int32_t n = 3 * width;
  const uint8_t* const end = data + size;
  const uint8_t* p = data + pixelOffset;
  // The first record has no row below: a record that refers to it reads a zero row.
  const std::vector<uint8_t> zeroRow(static_cast<size_t>(n));
  const uint8_t* below = zeroRow.data();
  const int32_t needMask = (n + 7) / 8;
  for (int32_t y = height - 1; y >= 0; --y) {
    if (p >= end) break;
    uint8_t* row = GetRow(y);
    const uint8_t mode = *p++;
    bool ok = true;
    switch (mode) {
      case 1:
        if (end - p < n) {
          ok = false;
          break;
        }
        std::memcpy(row, p, static_cast<size_t>(n));
        p += n;
        break;
      case 2: {
        if (maskBytes < needMask || end - p < maskBytes) {
          ok = false;
          break;
        }
        const uint8_t* lit = p + maskBytes;
        const int64_t literals = CountLiterals(p, n);
        if (end - lit < literals) {
          ok = false;
          break;
        }
        DecodeDelta(p, lit, below, row, n);
        p = lit + literals;
        break;
      }
      case 3:
        for (int32_t c = 0; c < 3 && ok; ++c) ok = DecodeTokens(p, end, row + c, width, 3);
        break;
      default:
        std::memcpy(row, below, static_cast<size_t>(n));
        break;
    }
    if (!ok) break;
    below = row;
  }

  // The picture is final as decoded, with or without its alpha map.
  struct SealAtEnd {
    TBitmapX& b;
    ~SealAtEnd() { b.Seal(); }
  } seal{*this};
  if (!zqa) return;
  if (alphaOffset < 0 || end - data - 4 < alphaOffset) return;
  const uint8_t* block = data + alphaOffset;
  if (ReadI32(block) != pixels) return;
  if (alphaPackedSize < 0 || end - (block + 4) < alphaPackedSize) return;
  alpha_.assign(static_cast<size_t>(pixels), 0);
  const uint8_t* a = block + 4;
  const uint8_t* aend = a + alphaPackedSize;
  for (int32_t r = 0; r < height; ++r)
    if (!DecodeTokens(a, aend, alpha_.data() + static_cast<size_t>(r) * width, width, 1)) break;
}

}  // namespace kiro
