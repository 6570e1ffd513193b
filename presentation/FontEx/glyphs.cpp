// Loading the font, finding a code's glyph, and rasterising glyphs into the work cell.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "presentation/FontEx.h"
#include "presentation/FontEx/internal.h"

namespace kiro {

// Loads the font's bytes, from an archive entry or a loose file, and turns character codes into
// coloured pixels in a small work cell. Each raster method maps its code to a byte offset, has
// glyphBytes check that offset against the loaded data, and passes the pointer to fontex::Raster,
// which builds row masks with InkMasks and writes them with PutBits. Only ink and shadow pixels
// are written, so whatever GlyphCell already holds stays as the background.
TFONT24::TFONT24(const std::string& fontName, const TNAF* archive, const std::string& cursorPicName,
                 const std::string& iconPicName) {
  if (archive && archive->HasEntry(fontName)) {
    int32_t size = 0;
    FontData = archive->ExtractEntry(fontName, size);
    // An empty stream makes glyphBytes return null for every glyph, so text draws nothing instead
    // of crashing.
    if (!FontData) FontData = std::make_unique<TMemoryStream>();
  } else {
    if (!FileExistsNotDir(fontName))
      throw EFOpenError("Cannot open file \"" + ShownFileName(fontName) + "\". " + std::strerror(ENOENT));
    // Nothing past the last glyph is ever read.
    const int64_t size = std::min<int64_t>(FileSizeOf(fontName), kFileSize);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    const int32_t got = bytes.empty() ? 0 : ReadFileAt(fontName, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    // A failed read counts as zero bytes and a short one is cut to what arrived. Clear bits are
    // ink, so a zero-filled tail would show as solid blocks.
    bytes.resize(static_cast<size_t>(std::clamp<int32_t>(got, 0, static_cast<int32_t>(bytes.size()))));
    FontData = std::make_unique<TMemoryStream>(std::move(bytes));
  }
  // The 25th column and row leave room for the bold and shadow overhang of a 24-pixel glyph.
  GlyphCell = TBitmapX::CreateSize(25, 25, 0xFFFFFF);
  ScaleBack = TBitmapX::CreateSize(50, 50, 0xFFFFFF);
  ScaleGlyph = TBitmapX::CreateSize(50, 50, 0xFFFFFF);
  CursorCell = TBitmapX::CreateSize(24, 24, 0xFFFFFF);
  HaloCell = TBitmapX::CreateSize(26, 26, 0xFFFFFF);
  Busy = false;
  if (!iconPicName.empty()) IconStrip = TBitmapX::CreateFromArchive(archive, iconPicName);
  // Without a cursor picture CursorStrip stays null, and clickWait then waits without animating.
  if (!cursorPicName.empty()) CursorStrip = TBitmapX::CreateFromArchive(archive, cursorPicName);
}

TFONT24::~TFONT24() = default;

// Codes outside the table share the first glyph's offset, which drawWideChar also uses to reject
// garbled codes.
int32_t TFONT24::WideGlyphOffset(int32_t code) {
  if (code < WideGlyphRanges[0].First || code >= WideGlyphRanges[kWideGlyphRangeCount].First)
    return kWideGlyphBase;
  // The last range whose first code is at most `code`.
  const auto* end = WideGlyphRanges.data() + kWideGlyphRangeCount;
  // The check above guarantees a range at or before the code, so stepping back one stays inside
  // the table.
  const auto* r = std::upper_bound(WideGlyphRanges.data(), end, code,
                                   [](int32_t c, const TWideGlyphRange& e) { return c < e.First; }) - 1;
  // For 0x8181 the range starts at 0x8180 with index 63, giving glyph 64.
  const int64_t offset = kWideGlyphBase + int64_t{kWideGlyphBytes} * (r->Index + code - r->First);
  return offset > kFileSize - kWideGlyphBytes ? kWideGlyphBase : static_cast<int32_t>(offset);
}

// 0x41 gives slot 33 and 0xA0 gives slot 96; codes outside both runs fall to slot 0, shared with
// the space.
int32_t TFONT24::NarrowGlyphOffset(int32_t code) {
  int32_t slot = 0;
  if (code >= 0x20 && code <= 0x7E)
    slot = code - 0x20;
  else if (code >= 0xA0 && code <= 0xDF)
    slot = code - 0x40;
  return kHeaderSize + kNarrowGlyphBytes * slot;
}

// The pointer refers into FontData and is null unless the whole glyph lies inside it.
const uint8_t* TFONT24::glyphBytes(int32_t offset, int32_t size) const {
  if (!FontData || offset < 0 || int64_t{offset} + size > FontData->Size()) return nullptr;
  return FontData->Memory() + offset;
}

namespace fontex {

namespace {

// Glyph bytes keep the leftmost pixel in the top bit, while the masks want it in bit 0: 0xC0
// becomes 0x03.
constexpr std::array<uint8_t, 256> kReversed = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();

// Sets pixel x of the row to the colour for every bit x of the mask.
inline void PutBits(uint8_t* row, uint32_t mask, const uint8_t px[3]) {
  while (mask) {
    uint8_t* p = row + 3 * std::countr_zero(mask);
    p[0] = px[0];
    p[1] = px[1];
    p[2] = px[2];
    // Clears the lowest set bit, so the loop runs once per inked pixel.
    mask &= mask - 1;
  }
}

}  // namespace

void InkMasks(const uint8_t* glyph, bool wide, uint32_t (&ink)[kCellRows]) {
  ink[kGlyphRows] = 0;
  if (!glyph) {
    std::fill(ink, ink + kGlyphRows, 0u);
    return;
  }
  const int bytes = wide ? 3 : 2;
  for (int k = 0; k < kGlyphRows; ++k) {
    const uint8_t* s = glyph + bytes * k;
    // The cast matters: ~ promotes to int and would give a negative index. A byte of 0x7F yields
    // mask 0x01, ink at pixel 0.
    uint32_t m = kReversed[static_cast<uint8_t>(~s[0])] | uint32_t{kReversed[static_cast<uint8_t>(~s[1])]} << 8;
    if (wide) m |= uint32_t{kReversed[static_cast<uint8_t>(~s[2])]} << 16;
    // Rows are stored bottom up, so the first one lands in entry 23.
    ink[kGlyphRows - 1 - k] = m;
  }
}

void Raster(TBitmapX& cell, int32_t ox, int32_t oy, const uint8_t* glyph, bool wide, RasterStyle style,
            TColor color) {
  // Masks are trimmed only on the right, so a negative ox is refused; a negative oy just loses
  // rows in rowOf.
  if (!glyph || cell.Empty() || ox < 0) return;
  uint32_t ink[kCellRows];
  InkMasks(glyph, wide, ink);
  const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                         static_cast<uint8_t>(color)};
  static constexpr uint8_t kBlack[3] = {0, 0, 0};
  // Columns the cell holds from ox on.
  const int32_t room = std::clamp(cell.W() - ox, 0, 32);
  // Shifting a 32-bit value by 32 is undefined, hence the separate case. A 25-pixel cell with ox
  // 10 gives room 15 and mask 0x7FFF.
  const uint32_t fit = room >= 32 ? ~0u : (1u << room) - 1;
  auto rowOf = [&](int32_t y) -> uint8_t* {
    const int32_t ty = oy + y;
    return ty >= 0 && ty < cell.H() ? cell.GetRow(ty) + 3 * static_cast<ptrdiff_t>(ox) : nullptr;
  };
  switch (style) {
    case RasterStyle::Plain:
      for (int32_t y = 0; y < kGlyphRows; ++y)
        if (uint8_t* row = rowOf(y)) PutBits(row, ink[y] & fit, px);
      break;
    case RasterStyle::Bold: {
      // A pixel is inked when it or its left neighbour is: 25 columns for a double-byte
      // glyph, the single-byte glyph cut at its 16.
      const uint32_t width = wide ? 0x1FFFFFFu : 0xFFFFu;
      for (int32_t y = 0; y < kGlyphRows; ++y)
        if (uint8_t* row = rowOf(y)) PutBits(row, (ink[y] | ink[y] << 1) & width & fit, px);
      break;
    }
    case RasterStyle::Shadow: {
      // Black right of, below and right-below every ink pixel that is not ink itself.
      const uint32_t width = wide ? 0x1FFFFFFu : 0x1FFFFu;
      // Runs one row past the glyph, where ink is empty and only the shadow of row 23 can appear.
      for (int32_t y = 0; y < kCellRows; ++y) {
        uint8_t* row = rowOf(y);
        if (!row) continue;
        const uint32_t above = y > 0 ? ink[y - 1] : 0;
        // A lone ink pixel at (3, 5) shades (4, 5), (3, 6) and (4, 6).
        const uint32_t shade = (ink[y] << 1 | above | above << 1) & ~ink[y];
        PutBits(row, shade & width & fit, kBlack);
        PutBits(row, ink[y] & fit, px);
      }
      break;
    }
  }
}

}  // namespace fontex

void TFONT24::RasterWideGlyph(int32_t code, TColor color) {
  // Bold reroutes the plain methods only; the shadow methods ignore it.
  if (Bold) return RasterWideGlyphBold(code, color);
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(WideGlyphOffset(code), kWideGlyphBytes), true,
                 fontex::RasterStyle::Plain, color);
}

void TFONT24::RasterNarrowGlyph(int32_t code, TColor color) {
  if (Bold) return RasterNarrowGlyphBold(code, color);
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(NarrowGlyphOffset(code), kNarrowGlyphBytes), false,
                 fontex::RasterStyle::Plain, color);
}

void TFONT24::RasterWideGlyphBold(int32_t code, TColor color) {
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(WideGlyphOffset(code), kWideGlyphBytes), true,
                 fontex::RasterStyle::Bold, color);
}

void TFONT24::RasterNarrowGlyphBold(int32_t code, TColor color) {
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(NarrowGlyphOffset(code), kNarrowGlyphBytes), false,
                 fontex::RasterStyle::Bold, color);
}

void TFONT24::RasterWideGlyphShadow(int32_t code, TColor color) {
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(WideGlyphOffset(code), kWideGlyphBytes), true,
                 fontex::RasterStyle::Shadow, color);
}

void TFONT24::RasterNarrowGlyphShadow(int32_t code, TColor color) {
  fontex::Raster(*GlyphCell, 0, 0, glyphBytes(NarrowGlyphOffset(code), kNarrowGlyphBytes), false,
                 fontex::RasterStyle::Shadow, color);
}

}  // namespace kiro
