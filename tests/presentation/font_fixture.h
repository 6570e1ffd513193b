// What the font and text tests share: fonts written by the test kit into a temporary folder,
// and pictures with a canvas to draw on.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/FontWriter.h"

namespace kiro::fonttest {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kiro_font_XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~TempDir() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  const std::string& path() const { return dir_; }
  std::string put(const std::string& name, const Bytes& b) const {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }

 private:
  std::string dir_;
};

// A font from bytes, loaded as a loose file.
inline std::unique_ptr<TFONT24> LoadFont(const Bytes& bytes) {
  static TempDir dir;
  static int n = 0;
  const std::string path = dir.put("FONT" + std::to_string(n++), bytes);
  return std::make_unique<TFONT24>(path, nullptr, "", "");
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
