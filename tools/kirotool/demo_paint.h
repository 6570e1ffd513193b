// The pictures of the demo data set, painted from its table: shapes, gradients and captions in
// the game's own font.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "demo/DemoData.h"
#include "testkit/ZqcWriter.h"
#include "tools/kirotool/FontRenderer.h"

namespace kiro::tool {

class DemoPainter {
 public:
  explicit DemoPainter(Renderer& font) : font_(font) {}
  // The picture of a Picture item, at the item's size; a ZQA item carries an alpha map.
  testkit::ZqcImage paint(const demo::Item& item);

 private:
  const testkit::GlyphRows& glyph(uint32_t code, bool wide);
  Renderer& font_;
  std::map<uint32_t, testkit::GlyphRows> glyphs_;
  friend class DemoCanvas;
};

}  // namespace kiro::tool
