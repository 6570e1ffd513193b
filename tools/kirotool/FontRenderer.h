// The TrueType renderer behind the game's FONT file (kirotool font and the demo data): FreeType
// glyphs at 24 pixels, one bit a pixel, placed on one baseline in 16 x 24 and 24 x 24 cells.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Text.h"
#include "testkit/FontWriter.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {

constexpr int kCell = 24;

// The Unicode code point of one CP932 character, or 0 when CP932 maps none.
inline uint32_t CodePoint(uint32_t code) {
  std::string cp932;
  if (code > 0xFF) cp932.push_back(static_cast<char>(code >> 8));
  cp932.push_back(static_cast<char>(code & 0xFF));
  std::string u;
  if (!Cp932ToUtf8(cp932, u) || u.empty()) return 0;
  const auto b = [&u](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(u[i])); };
  if (b(0) < 0x80) return u.size() == 1 ? b(0) : 0;
  if ((b(0) & 0xE0) == 0xC0 && u.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if ((b(0) & 0xF0) == 0xE0 && u.size() == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return 0;
}

class Renderer {
 public:
  ~Renderer() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }

  // False with the reason, naming the path, in `why`.
  bool open(const std::string& path, std::string& why) {
    if (!ReadableFile(path, why)) return false;
    if (FT_Init_FreeType(&lib_) != 0) {
      why = "FreeType cannot start";
      return false;
    }
    if (FT_New_Face(lib_, path.c_str(), 0, &face_) != 0 || !FT_IS_SCALABLE(face_)) {
      why = path + ": not a scalable font FreeType can read";
      return false;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, kCell) != 0) {
      why = path + ": cannot be set to 24 pixels";
      return false;
    }
    // The baseline divides the cell as the font's ascent and descent divide its height.
    const long ascent = face_->ascender, descent = -face_->descender;
    baseline_ = ascent + descent > 0 ? static_cast<int>((kCell * ascent + (ascent + descent) / 2) / (ascent + descent))
                                     : kCell * 7 / 8;
    return true;
  }

  // The glyph of one code, rendered for one bit a pixel (the font's hinting keeps thin strokes
  // visible), placed on the baseline and moved inside the cell where it would cross its top or
  // bottom.
  void glyph(uint32_t code, bool wide, testkit::GlyphRows& rows) {
    const uint32_t cp = CodePoint(code);
    if (cp == 0 || cp == 0x20 || cp == 0x3000) return;
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const int width = wide ? 24 : 16;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // A glyph wider than its advance (rare in a fixed-pitch font) is centred in the advance.
    const int advance = static_cast<int>(g->advance.x >> 6);
    int left = g->bitmap_left;
    if (left < 0 || left + w > std::max(advance, 1)) left = (std::max(advance, w) - w) / 2;
    int top = baseline_ - g->bitmap_top;
    if (top + h > kCell) top = kCell - h;
    if (top < 0) top = 0;
    for (int r = 0; r < h; ++r) {
      const int y = top + r;
      if (y >= kCell) break;
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < w; ++c) {
        const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] & (0x80 >> (c & 7))) != 0 : src[c] >= 128;
        const int x = left + c;
        if (ink && x >= 0 && x < width) rows[static_cast<size_t>(y)] |= 1u << x;
      }
    }
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  int baseline_ = 21;
};

}  // namespace kiro::tool
