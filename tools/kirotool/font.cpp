// kirotool font TTF OUT: the game's bitmap font file rendered from a TrueType font with
// FreeType, one bit a pixel: every JIS X 0208 code that CP932 maps as a 24 x 24 glyph, the single-byte codes
// (ASCII and half-width katakana) as 16 x 24 glyphs on the same baseline.
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/FontWriter.h"
#include "tools/kirotool/Command.h"
#include "tools/kirotool/FontRenderer.h"

namespace kiro::tool {
namespace {

int Font(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("font", "font: wrong number of arguments");
  Renderer r;
  std::string why;
  if (!r.open(args[0], why)) return Fail(why);
  const std::vector<uint8_t> bytes =
      testkit::WriteFont([&r](uint32_t code, bool wide, testkit::GlyphRows& rows) { r.glyph(code, wide, rows); });
  if (!WriteLocalFile(args[1], bytes.data(), bytes.size())) return Fail(args[1] + ": cannot be written");
  return 0;
}

const KirotoolCommand kFont("font", "font TTF OUT                the game's FONT file rendered from the TrueType font TTF",
                            Font);

}  // namespace
}  // namespace kiro::tool
