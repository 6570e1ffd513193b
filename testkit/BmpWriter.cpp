/*
 * Builds BMP images in memory from plain pixels, in many variants of header, depth, compression
 * and row order. WriteBmp first refuses combinations the format cannot hold, then encodes the
 * rows, and only then writes the headers, since these need the size of the encoded data. Pixels
 * come top row first, as one index byte each up to 8 bits and as blue, green, red bytes above
 * that. BitFieldRoundTrip uses the same packing to tell which colour is left after storage through
 * given masks.
 */
#include "testkit/BmpWriter.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "core/LittleEndian.h"

namespace kiro::testkit {

namespace {

// The channel value v (8 bits) placed in the bits of mask.
uint32_t Pack(uint8_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int low = std::countr_zero(mask);
  // The width spans the lowest to the highest set bit: mask 0x03E0 gives low 5 and bits 5, so v
  // 255 becomes 31 and lands as 0x03E0.
  const int bits = 32 - std::countl_zero(mask) - low;
  uint64_t x;
  if (bits <= 8) {
    x = v >> (8 - bits);
  } else {
    // Wider than 8 bits: v at the top, repeated below.
    x = 0;
    int filled = 0;
    // For 10 bits, v 0xAB is repeated to 0xABAB and shifted right by 6, giving 0x2AE.
    while (filled < bits) {
      x = x << 8 | v;
      filled += 8;
    }
    x >>= filled - bits;
  }
  return static_cast<uint32_t>(x << low) & mask;
}

// The reverse of Pack. A field wider than 8 bits keeps its top 8; a narrower one is repeated until
// 8 bits are filled, so full stays 255. Five bits holding 16 become 10000 10000, and the top 8 of
// these are 0x84.
uint8_t Unpack(uint32_t px, uint32_t mask) {
  if (mask == 0) return 0;
  const int low = std::countr_zero(mask);
  int bits = 32 - std::countl_zero(mask) - low;
  uint32_t v = (px & mask) >> low;
  if (bits > 8) {
    v >>= bits - 8;
    bits = 8;
  }
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = out << bits | v;
    filled += bits;
  }
  return static_cast<uint8_t>(out >> (filled - 8));
}

// One row of indexes as RLE8 or RLE4 codes (without the end-of-line code).
void RleRow(std::vector<uint8_t>& o, const uint8_t* idx, int32_t w, bool four) {
  int32_t x = 0;
  while (x < w) {
    int32_t run = 1;
    while (x + run < w && run < 255 && idx[x + run] == idx[x]) ++run;
    // Fewer than 3 pixels left must go out as encoded runs even when they differ, because after a
    // 0 byte the counts 0, 1 and 2 are escape codes.
    if (run >= 2 || w - x < 3) {
      // An encoded run; RLE4 repeats the pair of nibbles, here both the same.
      o.push_back(static_cast<uint8_t>(run));
      o.push_back(four ? static_cast<uint8_t>(idx[x] << 4 | idx[x]) : idx[x]);
      x += run;
      continue;
    }
    // An absolute run up to the next pair of equal pixels.
    int32_t n = 1;
    while (x + n < w && n < 255 && !(x + n + 1 < w && idx[x + n] == idx[x + n + 1])) ++n;
    // The run is stretched to the minimum of 3, even into equal pixels: 5 7 7 7 becomes an
    // absolute run of 5 7 7 and an encoded run of one 7.
    if (n < 3) n = std::min(3, w - x);
    o.push_back(0);
    o.push_back(static_cast<uint8_t>(n));
    size_t bytes = 0;
    if (four) {
      for (int32_t i = 0; i < n; i += 2) {
        // An odd count leaves the last low nibble 0.
        const uint8_t hi = idx[x + i], lo = i + 1 < n ? idx[x + i + 1] : 0;
        o.push_back(static_cast<uint8_t>(hi << 4 | lo));
        ++bytes;
      }
    } else {
      for (int32_t i = 0; i < n; ++i) o.push_back(idx[x + i]);
      bytes = static_cast<size_t>(n);
    }
    // Absolute runs are padded to an even number of bytes: 5 pixels in RLE4 take 3 bytes and one
    // of padding.
    if (bytes & 1) o.push_back(0);
    x += n;
  }
}

}  // namespace

// The masks are in the order red, green, blue, while the entry is blue, green, red, hence the
// crossed indexes. A 5-bit mask turns 0x87 into 0x84.
BgrEntry BitFieldRoundTrip(const BgrEntry& bgr, const std::array<uint32_t, 3>& masks) {
  const uint32_t px = Pack(bgr[2], masks[0]) | Pack(bgr[1], masks[1]) | Pack(bgr[0], masks[2]);
  return BgrEntry{Unpack(px, masks[2]), Unpack(px, masks[1]), Unpack(px, masks[0])};
}

std::vector<uint8_t> WriteBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                              const std::vector<BgrEntry>& palette, const BmpOptions& opt) {
  const int bits = opt.bits;
  const bool indexed = bits <= 8;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    throw std::invalid_argument("WriteBmp: depth");
  if (width <= 0 || height <= 0) throw std::invalid_argument("WriteBmp: size");
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (pixels.size() != w * h * (indexed ? 1 : 3)) throw std::invalid_argument("WriteBmp: pixel count");
  const bool core = opt.header == BmpHeader::Core;
  if (opt.rle && bits != 4 && bits != 8) throw std::invalid_argument("WriteBmp: RLE needs 4 or 8 bits");
  // The core header has no compression field and only unsigned 16-bit sizes, so it cannot express
  // these.
  if (core && (opt.rle || opt.bitFields || opt.topDown || bits == 16 || bits == 32))
    throw std::invalid_argument("WriteBmp: the core header has no such form");

  // The pixel data, rows in the order they are stored.
  std::vector<uint8_t> data;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
  const size_t stride = (w * bits + 31) / 32 * 4;
  for (size_t r = 0; r < h; ++r) {
    // BMP rows normally run from the bottom up: with 3 rows, the first one stored is y 2.
    const size_t y = opt.topDown ? r : h - 1 - r;
    const uint8_t* src = pixels.data() + y * w * (indexed ? 1 : 3);
    if (opt.rle) {
      RleRow(data, src, width, bits == 4);
      data.push_back(0);
      // 0 0 ends a line; the last row gets 0 1, the end of the bitmap, instead.
      data.push_back(r + 1 == h ? 1 : 0);
      continue;
    }
    std::vector<uint8_t> line(stride, 0);
    for (size_t x = 0; x < w; ++x) {
      switch (bits) {
        // The leftmost pixel takes the highest bit: x 9 goes to bit 6 of byte 1.
        case 1: line[x / 8] |= static_cast<uint8_t>((src[x] & 1) << (7 - x % 8)); break;
        case 4: line[x / 2] |= static_cast<uint8_t>((src[x] & 15) << (x % 2 ? 0 : 4)); break;
        case 8: line[x] = src[x]; break;
        case 24:
          line[3 * x] = src[3 * x], line[3 * x + 1] = src[3 * x + 1], line[3 * x + 2] = src[3 * x + 2];
          break;
        case 16:
        case 32: {
          const std::array<uint32_t, 3> m =
              opt.bitFields ? opt.masks
                            : (bits == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                          : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF});
          const uint32_t px = Pack(src[3 * x + 2], m[0]) | Pack(src[3 * x + 1], m[1]) | Pack(src[3 * x], m[2]);
          if (bits == 16)
            WriteLE16(line.data() + 2 * x, static_cast<uint16_t>(px));
          else
            WriteLE32(line.data() + 4 * x, px);
          break;
        }
      }
    }
    data.insert(data.end(), line.begin(), line.end());
  }

  std::vector<uint8_t> head;
  const uint32_t headerSize = core ? 12 : opt.header == BmpHeader::Info ? 40 : opt.header == BmpHeader::V4 ? 108 : 124;
  const uint32_t compression = opt.rle ? (bits == 8 ? 1 : 2) : opt.bitFields ? 3 : 0;
  // A colorsUsed of 0 means the full table, 16 entries for 4 bits.
  const uint32_t entries = indexed ? (opt.colorsUsed ? opt.colorsUsed : 1u << bits) : 0;
  AppendLE32(head, headerSize);
  if (core) {
    AppendLE16(head, static_cast<uint16_t>(width));
    AppendLE16(head, static_cast<uint16_t>(height));
    AppendLE16(head, 1);
    AppendLE16(head, static_cast<uint16_t>(bits));
  } else {
    AppendLE32(head, static_cast<uint32_t>(width));
    // A negative height marks rows stored from the top down.
    AppendLE32(head, static_cast<uint32_t>(opt.topDown ? -height : height));
    AppendLE16(head, 1);
    AppendLE16(head, static_cast<uint16_t>(bits));
    AppendLE32(head, compression);
    AppendLE32(head, static_cast<uint32_t>(data.size()));
    AppendLE32(head, 2835);
    AppendLE32(head, 2835);
    AppendLE32(head, opt.colorsUsed);
    AppendLE32(head, 0);
    const bool masksInHeader = headerSize > 40;
    // The masks land at offset 40 either way: as fields of the V4 and V5 headers, or directly
    // behind the 40-byte one.
    if (masksInHeader || opt.bitFields) {
      for (uint32_t m : opt.bitFields ? opt.masks : std::array<uint32_t, 3>{0, 0, 0}) AppendLE32(head, m);
    }
    if (masksInHeader) {
      AppendLE32(head, 0);           // alpha mask
      AppendLE32(head, 0x73524742);  // "sRGB"
      // Zeros fill the colour space fields up to byte 108; V5 then adds its last 16 bytes.
      head.resize(headerSize - (opt.header == BmpHeader::V5 ? 16 : 0), 0);
      if (opt.header == BmpHeader::V5) {
        AppendLE32(head, 4);  // intent: perceptual
        AppendLE32(head, 0);
        AppendLE32(head, 0);
        AppendLE32(head, 0);
      }
    }
  }
  for (uint32_t i = 0; i < entries; ++i) {
    // A palette that is too short is filled up with black, so the table always has the promised
    // length.
    const BgrEntry e = i < palette.size() ? palette[i] : BgrEntry{0, 0, 0};
    head.insert(head.end(), e.begin(), e.end());
    // Core palettes use 3 bytes an entry, the other headers 4.
    if (!core) head.push_back(0);
  }

  std::vector<uint8_t> out;
  if (opt.fileHeader) {
    // The offset counts everything before the pixels, palette and masks included: 14 + 40 + 1024 =
    // 1078 for 8 bits with the 40-byte header and a full palette.
    const uint32_t offBits = 14 + static_cast<uint32_t>(head.size());
    out.push_back('B');
    out.push_back('M');
    AppendLE32(out, offBits + static_cast<uint32_t>(data.size()));
    AppendLE32(out, 0);
    AppendLE32(out, offBits);
  }
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace kiro::testkit
