// The ZQC/ZQA decoder. Row records run from the bottom row up, each coded raw, as a copy of the
// row below, as a bit-mask delta against it or as three run-length coded colour planes; the
// alpha rows of ZQA run from the top row down.
//
// The picture's storage comes unset and every byte of it is written once: decoded rows, their
// padding, and black for what the data does not reach.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/zqc.h"

namespace kiro {

#if defined(__x86_64__)
// Until this is set (a picture decoded while the program starts), the portable code runs.
bool zqc::gVectorDelta = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}();
#else
bool zqc::gVectorDelta = false;
#endif

namespace {

int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kHeaderSize = 32;

// One coded sequence of the token rule into up to `count` contiguous values. False when a token
// would leave the data or write past the last value; p ends after the end token, `written`
// holds the values put.
bool DecodeTokens(const uint8_t*& p, const uint8_t* end, uint8_t* dst, int32_t count, int32_t& written) {
  int32_t x = 0;
  for (;;) {
    written = x;
    if (end - p < 2) return false;
    const int32_t n = p[0], value = p[1];
    p += 2;
    if (n > 0) {
      if (n > count - x) return false;
      std::memset(dst + x, value, static_cast<size_t>(n));
      x += n;
    } else if (value > 0) {
      if (value > count - x || end - p < value) return false;
      std::memcpy(dst + x, p, static_cast<size_t>(value));
      p += value;
      x += value;
    } else {
      return true;
    }
  }
}

// The three planes of a row (blue, green, red: channel c of each pixel) into the row.
void Interleave(const uint8_t* __restrict b, const uint8_t* __restrict g, const uint8_t* __restrict r,
                uint8_t* __restrict row, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    row[3 * i] = b[i];
    row[3 * i + 1] = g[i];
    row[3 * i + 2] = r[i];
  }
}

// --- delta rows --------------------------------------------------------------------------------
//
// Mask bit 7 - (i mod 8) of byte i div 8 set takes the next literal for row byte i, clear takes
// the byte of the row below. Eight row bytes are decoded at a time: the bytes below, and the
// literals the mask byte takes spread over its set bits.

// Per mask byte: 0xFF in each of the 8 bytes whose bit is set (bit 7 is byte 0).
constexpr std::array<uint64_t, 256> kTakeMask = [] {
  std::array<uint64_t, 256> t{};
  for (int m = 0; m < 256; ++m)
    for (int b = 0; b < 8; ++b)
      if (m & (0x80 >> b)) t[static_cast<size_t>(m)] |= uint64_t{0xFF} << (8 * b);
  return t;
}();

// Per mask byte: the byte shuffle that spreads literals 0, 1, ... over the set bits (0x80, which
// gives 0, elsewhere).
constexpr std::array<uint64_t, 256> kSpread = [] {
  std::array<uint64_t, 256> t{};
  for (int m = 0; m < 256; ++m) {
    int rank = 0;
    for (int b = 0; b < 8; ++b) {
      const uint64_t index = m & (0x80 >> b) ? static_cast<uint64_t>(rank++) : 0x80;
      t[static_cast<size_t>(m)] |= index << (8 * b);
    }
  }
  return t;
}();

// The set bits of a byte, by table: no instruction the machine may lack.
constexpr std::array<uint8_t, 256> kBits = [] {
  std::array<uint8_t, 256> t{};
  for (int m = 0; m < 256; ++m)
    for (int b = 0; b < 8; ++b) t[static_cast<size_t>(m)] = static_cast<uint8_t>(t[static_cast<size_t>(m)] + ((m >> b) & 1));
  return t;
}();

// The literals the first n mask bits take.
int64_t CountLiteralsTable(const uint8_t* mask, int32_t n) {
  int64_t count = 0;
  const int32_t whole = n / 8;
  for (int32_t i = 0; i < whole; ++i) count += kBits[mask[i]];
  if (n % 8) count += kBits[static_cast<uint8_t>(mask[whole] & (0xFF00 >> (n % 8)))];
  return count;
}

// The eight bytes of one mask byte, and the rest of a row past the last whole one, one by one.
void DeltaBytes(uint8_t m, const uint8_t*& lit, const uint8_t* below, uint8_t* row, int32_t lim) {
  for (int32_t b = 0; b < lim; ++b) row[b] = m & (0x80 >> b) ? *lit++ : below[b];
}

void DecodeDeltaPortable(const uint8_t* mask, const uint8_t* lit, const uint8_t*, const uint8_t* below, uint8_t* row,
                         int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t m = mask[i >> 3];
    const uint64_t take = kTakeMask[m];
    uint64_t lits = 0, down;
    std::memcpy(&down, below + i, 8);
    // The literals one after the other into the bytes whose bit is set, lowest byte first.
    for (uint64_t bits = take; bits;) {
      const int at = __builtin_ctzll(bits);
      lits |= uint64_t{*lit++} << at;
      bits &= ~(uint64_t{0xFF} << at);
    }
    const uint64_t out = lits | (down & ~take);
    std::memcpy(row + i, &out, 8);
  }
  if (i < n) DeltaBytes(mask[i >> 3], lit, below + i, row + i, n - i);
}

#if defined(__x86_64__)
[[gnu::target("popcnt")]] int64_t CountLiteralsPopcnt(const uint8_t* mask, int32_t n) {
  int64_t count = 0;
  const int32_t whole = n / 8;
  int32_t i = 0;
  for (; i + 8 <= whole; i += 8) {
    uint64_t w;
    std::memcpy(&w, mask + i, 8);
    count += __builtin_popcountll(w);
  }
  for (; i < whole; ++i) count += __builtin_popcount(mask[i]);
  if (n % 8) count += __builtin_popcount(static_cast<uint8_t>(mask[whole] & (0xFF00 >> (n % 8))));
  return count;
}

// The literals of eight bytes spread by one byte shuffle; needs eight readable bytes from lit.
[[gnu::target("ssse3,popcnt")]] void DecodeDeltaSsse3(const uint8_t* mask, const uint8_t* lit, const uint8_t* end,
                                                      const uint8_t* below, uint8_t* row, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n && end - lit >= 8; i += 8) {
    const uint8_t m = mask[i >> 3];
    const __m128i lits = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lit));
    const __m128i spread = _mm_shuffle_epi8(lits, _mm_cvtsi64_si128(static_cast<long long>(kSpread[m])));
    const __m128i take = _mm_cvtsi64_si128(static_cast<long long>(kTakeMask[m]));
    const __m128i down = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_or_si128(spread, _mm_andnot_si128(take, down)));
    lit += __builtin_popcount(m);
  }
  for (; i < n; i += 8) DeltaBytes(mask[i >> 3], lit, below + i, row + i, std::min(8, n - i));
}

#endif

int64_t CountLiterals(const uint8_t* mask, int32_t n) {
#if defined(__x86_64__)
  if (zqc::gVectorDelta) return CountLiteralsPopcnt(mask, n);
#endif
  return CountLiteralsTable(mask, n);
}

// `end` is the end of the picture data (literals are read up to it, never past).
void DecodeDelta(const uint8_t* mask, const uint8_t* lit, const uint8_t* end, const uint8_t* below, uint8_t* row,
                 int32_t n) {
#if defined(__x86_64__)
  if (zqc::gVectorDelta) return DecodeDeltaSsse3(mask, lit, end, below, row, n);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    DecodeDeltaPortable(mask, lit, end, below, row, n);
  } else {
    for (int32_t i = 0; i < n; i += 8) DeltaBytes(mask[i >> 3], lit, below + i, row + i, std::min(8, n - i));
  }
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

  NewPictureUnset(width, height);
  if (Empty()) return;

  const int32_t n = 3 * width;
  const size_t pad = static_cast<size_t>(stride_ - n);
  const uint8_t* const end = data + size;
  const uint8_t* p = data + pixelOffset;
  // The first record has no row below: a record that refers to it reads a zero row.
  const std::vector<uint8_t> zeroRow(static_cast<size_t>(n));
  // The planes of a plane-coded row, side by side.
  std::vector<uint8_t> planes(3 * static_cast<size_t>(width));
  const uint8_t* below = zeroRow.data();
  const int32_t needMask = (n + 7) / 8;
  int32_t y = height - 1;
  for (; y >= 0; --y) {
    if (p >= end) break;
    uint8_t* row = rowAt(y);
    std::memset(row + n, 0, pad);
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
        DecodeDelta(p, lit, end, below, row, n);
        p = lit + literals;
        break;
      }
      case 3: {
        // A plane that breaks off keeps what it wrote; the rest of the row is black.
        for (int32_t c = 0; c < 3; ++c) {
          uint8_t* plane = planes.data() + static_cast<size_t>(c) * width;
          int32_t written = 0;
          if (ok) ok = DecodeTokens(p, end, plane, width, written);
          std::memset(plane + written, 0, static_cast<size_t>(width - written));
        }
        Interleave(planes.data(), planes.data() + width, planes.data() + 2 * static_cast<size_t>(width), row, width);
        if (!ok) --y;  // this row is done, black where its planes broke off
        break;
      }
      default:
        std::memcpy(row, below, static_cast<size_t>(n));
        break;
    }
    if (!ok) break;
    below = row;
  }
  // The rows the data does not reach.
  for (; y >= 0; --y) std::memset(rowAt(y), 0, static_cast<size_t>(stride_));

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
  // Values that no row writes stay 0 (transparent).
  alpha_.resize(static_cast<size_t>(pixels));
  const uint8_t* a = block + 4;
  const uint8_t* aend = a + alphaPackedSize;
  int32_t r = 0;
  for (bool ok = true; r < height && ok; ++r) {
    uint8_t* out = alpha_.data() + static_cast<size_t>(r) * width;
    int32_t written = 0;
    ok = DecodeTokens(a, aend, out, width, written);
    std::memset(out + written, 0, static_cast<size_t>(width - written));
  }
  if (r < height) std::memset(alpha_.data() + static_cast<size_t>(r) * width, 0, static_cast<size_t>(height - r) * width);
}

}  // namespace kiro
