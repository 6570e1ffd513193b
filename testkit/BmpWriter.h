// Writes Windows bitmaps in every form the game's reader takes: core, info, V4 and V5 headers;
// 1, 4, 8, 16, 24 and 32 bits; RLE8 and RLE4; bit fields; bottom-up and top-down rows; with or
// without the 14-byte file header (a bitmap resource has none).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiro::testkit {

enum class BmpHeader : uint8_t { Core, Info, V4, V5 };

struct BmpOptions {
  int bits = 24;                      // 1, 4, 8, 16, 24 or 32
  BmpHeader header = BmpHeader::Info;
  bool rle = false;                   // RLE8 for 8 bits, RLE4 for 4 bits
  // 16 and 32 bits: BI_BITFIELDS with these masks (red, green, blue); without bit fields 16 bits
  // are 5-5-5 and 32 bits blue, green, red, unused.
  bool bitFields = false;
  std::array<uint32_t, 3> masks{0xF800, 0x07E0, 0x001F};
  bool topDown = false;
  bool fileHeader = true;
  uint32_t colorsUsed = 0;            // palette entries written; 0 writes 1 << bits
};

using BgrEntry = std::array<uint8_t, 3>;  // blue, green, red

// `pixels`: for 1, 4 and 8 bits one palette index a pixel, else blue, green, red a pixel; rows
// top first, no padding. `palette` is used for 1, 4 and 8 bits.
std::vector<uint8_t> WriteBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                              const std::vector<BgrEntry>& palette, const BmpOptions& options = {});

// What a 16- or 32-bit pixel written with these masks reads back as: each 8-bit channel cut to
// its mask's width and widened again by repeating its bits.
BgrEntry BitFieldRoundTrip(const BgrEntry& bgr, const std::array<uint32_t, 3>& masks);

}  // namespace kiro::testkit
