// The font's constant tables.
#include "presentation/FontEx.h"

namespace kiro {

namespace {

// Two runs per lead byte (trail bytes 0x40..0x7E and 0x80..0xFC), except 0x84, whose second
// run has 18 glyphs, and 0x88, which has one run from 0x889F; glyph indexes follow each other
// without gaps.
constexpr std::array<TWideGlyphRange, kWideGlyphRangeCount + 1> BuildRanges() {
  std::array<TWideGlyphRange, kWideGlyphRangeCount + 1> r{};
  int n = 0;
  int index = 0;
  auto lead = [&](int b) {
    r[n++] = TWideGlyphRange{static_cast<uint16_t>(b * 256 + 0x40), static_cast<uint16_t>(index)};
    index += 63;
    r[n++] = TWideGlyphRange{static_cast<uint16_t>(b * 256 + 0x80), static_cast<uint16_t>(index)};
    index += b == 0x84 ? 18 : 125;
  };
  for (int b = 0x81; b <= 0x84; ++b) lead(b);
  r[n++] = TWideGlyphRange{0x889F, static_cast<uint16_t>(index)};
  index += 94;
  for (int b = 0x89; b <= 0x9F; ++b) lead(b);
  for (int b = 0xE0; b <= 0xEA; ++b) lead(b);
  r[n++] = TWideGlyphRange{0xEB40, static_cast<uint16_t>(index)};
  return r;
}

}  // namespace

constexpr std::array<TWideGlyphRange, kWideGlyphRangeCount + 1> kRanges = BuildRanges();
static_assert(kRanges[kWideGlyphRangeCount].First == 0xEB40);
static_assert(kRanges[8].First == 0x889F && kRanges[8].Index == 645);
static_assert(kRanges[kWideGlyphRangeCount - 1].First == 0xEA80 && kRanges[kWideGlyphRangeCount - 1].Index == 7006);

const std::array<TWideGlyphRange, kWideGlyphRangeCount + 1> WideGlyphRanges = kRanges;

const std::array<TColor, 16> TextPalette = {
    0x000000, 0x800000, 0x000080, 0x800080, 0x008000, 0x808000, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x0000FF, 0xFE00FE, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFFFFFF,
};

// 、 。 」 ） ． ， ？ ！ 』 】 … ー, then . , ) ! ? }
const std::array<uint16_t, 18> KinsokuTable = {
    0x8141, 0x8142, 0x8176, 0x816A, 0x8144, 0x8143, 0x8148, 0x8149, 0x8178,
    0x817A, 0x8163, 0x815B, '.',    ',',    ')',    '!',    '?',    '}',
};

TFONT24* MainFont = nullptr;

}  // namespace kiro
