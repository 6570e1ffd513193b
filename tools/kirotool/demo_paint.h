// The pictures of the demo data set, painted from its table: shapes, gradients and captions in
// the game's own font, and smooth text from the TrueType font it is made from.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "demo/DemoData.h"
#include "testkit/ZqcWriter.h"
#include "tools/kirotool/FontRenderer.h"

namespace kiro::tool {

class DemoCanvas;
struct Bgr;

class DemoPainter {
 public:
  DemoPainter(Renderer& font, const std::string& fontPath);
  ~DemoPainter();
  DemoPainter(const DemoPainter&) = delete;
  DemoPainter& operator=(const DemoPainter&) = delete;

  // The picture of a Picture item, at the item's size; a ZQA item carries an alpha map.
  testkit::ZqcImage paint(const demo::Item& item);

 private:
  struct Smooth {
    int32_t left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<uint8_t> coverage;
  };
  const testkit::GlyphRows& glyph(uint32_t code, bool wide);
  const Smooth& smooth(uint32_t codePoint, int32_t size);
  int32_t smoothWidth(const std::string& cp932, int32_t size);
  void smoothText(DemoCanvas& c, int32_t x, int32_t y, const std::string& cp932, int32_t size, int32_t squeeze1024,
                  const Bgr& colour);

  Renderer& font_;
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  std::map<uint32_t, testkit::GlyphRows> glyphs_;
  std::map<std::pair<uint32_t, int32_t>, Smooth> smooth_;
  friend class DemoCanvas;
};

}  // namespace kiro::tool
