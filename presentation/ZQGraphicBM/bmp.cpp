// Windows bitmaps, read into 24 bits: the 12-byte core header and the info header with its
// later forms (52, 56, 108 and 124 bytes), palettes of 1, 4 and 8 bits, 16 and 32 bits with
// or without bit fields, 24 bits, RLE8 and RLE4, rows bottom-up or top-down. Everything read
// is checked against the bytes present; a bitmap that does not fit its data is refused.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace {

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// One colour channel of a bit-field pixel: where its bits are and the 8-bit value of each.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;   // lowest bit of the mask, plus the bits dropped beyond 8
  uint32_t top = 0;  // largest value after the shift
  std::array<uint8_t, 256> value{};

  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    const int low = std::countr_zero(m);
    int bits = 32 - std::countl_zero(m) - low;
    shift = low;
    if (bits > 8) {
      shift += bits - 8;
      bits = 8;
    }
    top = (1u << bits) - 1;
    // Bit replication: the value's bits repeated until 8 are filled (5 bits: v << 3 | v >> 2).
    for (uint32_t v = 0; v <= top; ++v) {
      uint32_t out = 0;
      int filled = 0;
      while (filled < 8) {
        out = out << bits | v;
        filled += bits;
      }
      value[v] = static_cast<uint8_t>(out >> (filled - 8));
    }
  }
  uint8_t operator()(uint32_t px) const { return value[((px & mask) >> shift) & top]; }
};

struct Dib {
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = BI_RGB;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  uint8_t palette[256][3] = {};   // blue, green, red; entries past the file's palette are black
  const uint8_t* bits = nullptr;
  size_t bitsSize = 0;
};

// Reads the header at d (size bytes of data from the header on). bitsOffset is where the pixel
// data starts, counted from the header, or -1 when it follows the header, masks and palette.
bool ParseDib(const uint8_t* d, size_t size, int64_t bitsOffset, Dib& out) {
  if (size < 4) return false;
  const uint32_t headerSize = U32(d);
  if (size < headerSize) return false;
  size_t pos = headerSize;
  uint32_t colorsUsed = 0;
  size_t entrySize = 4;
  if (headerSize == 12) {
    out.width = U16(d + 4);
    out.height = U16(d + 6);
    out.bpp = U16(d + 10);
    entrySize = 3;
    if (out.bpp != 1 && out.bpp != 4 && out.bpp != 8 && out.bpp != 24) return false;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    const int32_t w = static_cast<int32_t>(U32(d + 4));
    const int32_t h = static_cast<int32_t>(U32(d + 8));
    if (h == INT32_MIN) return false;
    out.width = w;
    out.topDown = h < 0;
    out.height = h < 0 ? -h : h;
    out.bpp = U16(d + 14);
    out.compression = U32(d + 16);
    colorsUsed = U32(d + 32);
    switch (out.compression) {
      case BI_RGB:
        if (out.bpp != 1 && out.bpp != 4 && out.bpp != 8 && out.bpp != 16 && out.bpp != 24 && out.bpp != 32)
          return false;
        break;
      case BI_RLE8:
        if (out.bpp != 8) return false;
        break;
      case BI_RLE4:
        if (out.bpp != 4) return false;
        break;
      case BI_BITFIELDS:
      case BI_ALPHABITFIELDS: {
        if (out.bpp != 16 && out.bpp != 32) return false;
        // The masks follow a plain info header, and are part of the longer ones.
        const size_t at = 40;
        if (headerSize == 40) pos += out.compression == BI_BITFIELDS ? 12 : 16;
        if (size < at + 12 || size < pos) return false;
        for (int i = 0; i < 3; ++i) out.masks[i] = U32(d + at + 4 * i);
        break;
      }
      default:
        return false;  // JPEG, PNG and the like are not bitmaps we show
    }
  } else {
    return false;
  }
  if (out.width <= 0 || out.height <= 0) return false;
  if (static_cast<int64_t>(out.width) * out.height > kMaxPicturePixels) return false;
  if (out.compression == BI_RGB && out.bpp == 16) {
    out.masks[0] = 0x7C00, out.masks[1] = 0x03E0, out.masks[2] = 0x001F;
  } else if (out.compression == BI_RGB && out.bpp == 32) {
    out.masks[0] = 0xFF0000, out.masks[1] = 0xFF00, out.masks[2] = 0xFF;
  }

  // The palette: every entry the depth can address, fewer when the header says so. Depths above
  // 8 may carry a palette too (a hint for screens with few colours); it is stepped over.
  uint64_t entries = 0;
  if (out.bpp <= 8) {
    entries = 1u << out.bpp;
    if (colorsUsed != 0 && colorsUsed < entries) entries = colorsUsed;
  } else {
    entries = colorsUsed;
  }
  const uint64_t paletteEnd = pos + entries * entrySize;
  if (out.bpp <= 8) {
    if (paletteEnd > size) return false;
    for (uint64_t i = 0; i < entries; ++i) std::memcpy(out.palette[i], d + pos + i * entrySize, 3);
  }

  if (bitsOffset < 0) bitsOffset = static_cast<int64_t>(paletteEnd);
  if (bitsOffset < static_cast<int64_t>(pos) || static_cast<uint64_t>(bitsOffset) > size) return false;
  out.bits = d + bitsOffset;
  out.bitsSize = size - static_cast<size_t>(bitsOffset);
  return true;
}

// RLE8 and RLE4 into palette indexes, one byte a pixel, in the order the rows are stored.
// Pixels that the codes step over keep index 0; runs past the end of a row are cut there.
bool DecodeRle(const Dib& dib, std::vector<uint8_t>& index) {
  const int32_t w = dib.width, h = dib.height;
  const bool four = dib.compression == BI_RLE4;
  index.assign(static_cast<size_t>(w) * h, 0);
  const uint8_t* p = dib.bits;
  const uint8_t* const end = p + dib.bitsSize;
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < w && y < h) index[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = v;
    ++x;
  };
  while (y < h) {
    if (end - p < 2) return false;
    const uint8_t n = p[0], v = p[1];
    p += 2;
    if (n > 0) {
      if (x >= w) {
        x += n;
        continue;
      }
      for (int i = 0; i < n; ++i) put(four ? static_cast<uint8_t>(i & 1 ? v & 15 : v >> 4) : v);
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (end - p < 2) return false;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      const size_t bytes = four ? (v + 1u) / 2 : v;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (static_cast<size_t>(end - p) < bytes) return false;
      for (int i = 0; i < v; ++i) put(four ? static_cast<uint8_t>(i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += std::min(padded, static_cast<size_t>(end - p));
    }
  }
  return true;
}

}  // namespace

bool TBitmapX::LoadDibFromMemory(const uint8_t* data, size_t size) { return LoadDib(data, size, -1); }

bool TBitmapX::LoadDib(const uint8_t* data, size_t size, int64_t bitsOffset) {
  Dib dib;
  if (!data || !ParseDib(data, size, bitsOffset, dib)) {
    NewPicture(0, 0);
    return false;
  }
  const int32_t w = dib.width, h = dib.height;
  auto target = [&](int64_t storedRow) { return GetRow(static_cast<int32_t>(dib.topDown ? storedRow : h - 1 - storedRow)); };

  if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) {
    std::vector<uint8_t> index;
    if (!DecodeRle(dib, index)) {
      NewPicture(0, 0);
      return false;
    }
    NewPicture(w, h);
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* s = index.data() + static_cast<size_t>(r) * w;
      uint8_t* o = target(r);
      for (int32_t x = 0; x < w; ++x) std::memcpy(o + 3 * x, dib.palette[s[x]], 3);
    }
    Seal();
    return true;
  }

  const uint64_t rowBytes = (static_cast<uint64_t>(w) * dib.bpp + 31) / 32 * 4;
  const uint64_t lastRow = (static_cast<uint64_t>(w) * dib.bpp + 7) / 8;
  if ((h - 1) * rowBytes + lastRow > dib.bitsSize) {
    NewPicture(0, 0);
    return false;
  }
  NewPicture(w, h);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* s = dib.bits + r * rowBytes;
    uint8_t* o = target(r);
    switch (dib.bpp) {
      case 1:
        for (int32_t x = 0; x < w; ++x) std::memcpy(o + 3 * x, dib.palette[(s[x >> 3] >> (7 - (x & 7))) & 1], 3);
        break;
      case 4:
        for (int32_t x = 0; x < w; ++x)
          std::memcpy(o + 3 * x, dib.palette[x & 1 ? s[x >> 1] & 15 : s[x >> 1] >> 4], 3);
        break;
      case 8:
        for (int32_t x = 0; x < w; ++x) std::memcpy(o + 3 * x, dib.palette[s[x]], 3);
        break;
      case 24:
        std::memcpy(o, s, static_cast<size_t>(w) * 3);
        break;
      default:
        break;
    }
  }
  if (dib.bpp == 16 || dib.bpp == 32) {
    const Channel red(dib.masks[0]), green(dib.masks[1]), blue(dib.masks[2]);
    const bool plain32 = dib.bpp == 32 && dib.masks[0] == 0xFF0000 && dib.masks[1] == 0xFF00 && dib.masks[2] == 0xFF;
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* s = dib.bits + r * rowBytes;
      uint8_t* o = target(r);
      if (plain32) {
        for (int32_t x = 0; x < w; ++x) std::memcpy(o + 3 * x, s + 4 * x, 3);
      } else if (dib.bpp == 16) {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t px = U16(s + 2 * x);
          o[3 * x] = blue(px), o[3 * x + 1] = green(px), o[3 * x + 2] = red(px);
        }
      } else {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t px = U32(s + 4 * x);
          o[3 * x] = blue(px), o[3 * x + 1] = green(px), o[3 * x + 2] = red(px);
        }
      }
    }
  }
  Seal();
  return true;
}

bool TBitmapX::LoadBmpFromMemory(const uint8_t* data, size_t size) {
  if (!data || size < 14 + 4 || data[0] != 'B' || data[1] != 'M') {
    NewPicture(0, 0);
    return false;
  }
  const uint32_t offBits = U32(data + 10);
  // A zero offset means the pixels follow the palette; anything else must lie in the file.
  const int64_t bits = offBits == 0 ? -1 : static_cast<int64_t>(offBits) - 14;
  if (offBits != 0 && bits < 0) {
    NewPicture(0, 0);
    return false;
  }
  return LoadDib(data + 14, size - 14, bits);
}

bool TBitmapX::LoadBmpFromStream(TStream& stream) {
  const int32_t start = stream.Position();
  const int32_t size = stream.Size() - start;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
  const int32_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  bytes.resize(static_cast<size_t>(std::max(got, 0)));
  return LoadBmpFromMemory(bytes.data(), bytes.size());
}

}  // namespace kiro
