/*
 * Checks little-endian reads, writes and appends against bytes spelled out by hand, so a matching
 * mistake in a reader and its writer cannot cancel out. Reads use even and odd offsets into one
 * table, and writes go between guard bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/LittleEndian.h"

namespace kiro {
namespace {

// Words as the files hold them: the low byte first, the top bit set in the last byte.
constexpr std::array<uint8_t, 10> kBytes = {0x11, 0x80, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF};

TEST(LittleEndian, ReadsTheLowByteFirstAtAnyOffset) {
  EXPECT_EQ(ReadLE16(kBytes.data()), 0x8011);
  EXPECT_EQ(ReadLE16(kBytes.data() + 1), 0x3480);
  EXPECT_EQ(ReadLE32(kBytes.data()), 0x56348011u);
  EXPECT_EQ(ReadLE32(kBytes.data() + 5), 0xF0DEBC9Au) << "the top byte's high bit stays in the value";
  EXPECT_EQ(ReadLE32(kBytes.data() + 6), 0xFFF0DEBCu);
  EXPECT_EQ(ReadLE64(kBytes.data() + 1), 0xF0DEBC9A78563480ull);
  // The same bytes read as signed: 0x8011 is 32785, and 32785 - 65536 gives -32751.
  EXPECT_EQ(ReadLEInt16(kBytes.data()), -32751);
  EXPECT_EQ(ReadLEInt32(kBytes.data() + 6), -991556);
  static_assert(ReadLE32(kBytes.data() + 2) == 0x9A785634u, "usable in constant expressions");
}

TEST(LittleEndian, WritesExactlyTheNamedBytes) {
  struct Case {
    int width;
    // Holds every width zero-extended. The -2 row goes through uint32_t first, since sign
    // extension to 64 bits would break the read-back comparison.
    uint64_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {2, 0xBEEF, {0xEF, 0xBE}},
      {4, 0x80000001u, {0x01, 0x00, 0x00, 0x80}},
      {4, static_cast<uint32_t>(int32_t{-2}), {0xFE, 0xFF, 0xFF, 0xFF}},
      {8, 0x0123456789ABCDEFull, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
  };
  for (const Case& c : cases) {
    // One byte of guard on each side, at an odd offset.
    std::vector<uint8_t> buf(static_cast<size_t>(c.width) + 3, 0xAA);
    uint8_t* p = buf.data() + 1;
    if (c.width == 2) WriteLE16(p, static_cast<uint16_t>(c.value));
    if (c.width == 4) WriteLE32(p, static_cast<uint32_t>(c.value));
    if (c.width == 8) WriteLE64(p, c.value);
    EXPECT_EQ(std::vector<uint8_t>(p, p + c.width), c.bytes) << c.width << " bytes of " << c.value;
    EXPECT_EQ(buf.front(), 0xAA);
    // Two bytes follow the value: with width 2 it fills indexes 1 and 2, and 3 and 4 must still be
    // 0xAA.
    EXPECT_EQ(buf[static_cast<size_t>(c.width) + 1], 0xAA);
    EXPECT_EQ(buf.back(), 0xAA);
    const uint64_t back = c.width == 2 ? ReadLE16(p) : c.width == 4 ? ReadLE32(p) : ReadLE64(p);
    EXPECT_EQ(back, c.value);
  }
}

// The existing 0x55 stays in front, and the appends add exactly two and four bytes, seven in
// total.
TEST(LittleEndian, AppendsAfterWhatIsThere) {
  std::vector<uint8_t> out = {0x55};
  AppendLE16(out, 0x1234);
  AppendLE32(out, 0xCAFEF00Du);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x55, 0x34, 0x12, 0x0D, 0xF0, 0xFE, 0xCA}));
}

}  // namespace
}  // namespace kiro
