// What the font and text tests share: fonts written by the test kit into a scratch folder, and
// pictures with a canvas to draw on.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"

namespace kiro::fonttest {

using Bytes = std::vector<uint8_t>;

// A font from bytes, loaded as a loose file.
inline std::unique_ptr<TFONT24> LoadFont(const Bytes& bytes) {
  static testkit::TempDir dir("font");
  static int n = 0;
  return std::make_unique<TFONT24>(dir.write("FONT" + std::to_string(n++), bytes), nullptr, "", "");
}

// A picture filled with one colour and a canvas on it.
struct Surface {
  Surface(int32_t w, int32_t h, TColor fill)
      : bm(TBitmapX::CreateSize(w, h, 0)), target(bm->View()), canvas(target) {
    paint(fill);
  }
  void paint(TColor c) {
    canvas.brush = Brush{c, BrushStyle::Solid};
    canvas.fillRect(bm->BoundsRect());
  }
  TColor at(int32_t x, int32_t y) const { return bm->GetPixelColor(x, y); }
  PixelView view() const { return bm->View(); }
  std::unique_ptr<TBitmapX> bm;
  ViewTarget target;
  Canvas canvas;
};

inline TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

}  // namespace kiro::fonttest
