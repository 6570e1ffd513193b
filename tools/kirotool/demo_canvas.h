// The canvas the demo's pictures are painted on: pixels with an optional alpha map, fills,
// gradients, discs, lines, and text in the game's own 24-pixel font or, smooth and at any size,
// straight from the TrueType font.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/Cp932.h"
#include "tools/kirotool/demo_paint.h"

namespace kiro::tool {

struct Bgr {
  uint8_t b, g, r;
};

constexpr Bgr kKey{255, 0, 255};
constexpr Bgr kWhite{255, 255, 255};
constexpr Bgr kBlack{0, 0, 0};

inline Bgr Mix(Bgr a, Bgr b, int32_t share256) {
  const auto m = [share256](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>((x * (256 - share256) + y * share256) >> 8);
  };
  return {m(a.b, b.b), m(a.g, b.g), m(a.r, b.r)};
}

// A colour of hue 0..359 at a given brightness.
inline Bgr Hue(uint32_t hue, uint8_t bright) {
  hue %= 360;
  const uint32_t x = bright * (60 - (hue % 120 > 60 ? hue % 120 - 60 : 60 - hue % 120)) / 60;
  const auto v = static_cast<uint8_t>(bright);
  const auto w = static_cast<uint8_t>(x);
  switch (hue / 60) {
    case 0: return {0, w, v};
    case 1: return {0, v, w};
    case 2: return {w, v, 0};
    case 3: return {v, w, 0};
    case 4: return {v, 0, w};
    default: return {w, 0, v};
  }
}

// A colour given as the platform's TColor, $00BBGGRR (red in the low byte).
constexpr Bgr FromTColor(uint32_t c) {
  return {static_cast<uint8_t>((c >> 16) & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>(c & 0xFF)};
}

class DemoCanvas {
 public:
  DemoCanvas(DemoPainter& painter, int32_t w, int32_t h, bool alpha) : p_(painter) {
    img.width = w;
    img.height = h;
    img.bgr.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    if (alpha) img.alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  }

  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < img.width && y < img.height; }
  size_t index(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
  }
  void put(int32_t x, int32_t y, Bgr c, uint8_t a = 255) {
    if (!inside(x, y)) return;
    const size_t i = index(x, y);
    img.bgr[3 * i] = c.b;
    img.bgr[3 * i + 1] = c.g;
    img.bgr[3 * i + 2] = c.r;
    if (!img.alpha.empty()) img.alpha[i] = a;
  }
  Bgr at(int32_t x, int32_t y) const {
    const size_t i = index(x, y);
    return {img.bgr[3 * i], img.bgr[3 * i + 1], img.bgr[3 * i + 2]};
  }
  bool isKey(int32_t x, int32_t y) const {
    const Bgr c = at(x, y);
    return c.b == kKey.b && c.g == kKey.g && c.r == kKey.r;
  }
  // Paints c over the pixel with coverage 0..255: over a key pixel the colour goes in whole
  // where the coverage is more than half (keyed pictures have no soft edges); with an alpha map
  // the coverage goes into it as well.
  void blend(int32_t x, int32_t y, Bgr c, int32_t coverage) {
    if (!inside(x, y) || coverage <= 0) return;
    coverage = std::min(coverage, 255);
    const size_t i = index(x, y);
    if (!img.alpha.empty()) {
      const int32_t a0 = img.alpha[i];
      const int32_t a = a0 + (255 - a0) * coverage / 255;
      const Bgr old = at(x, y);
      const int32_t share = a > 0 ? 256 * coverage / a : 256;
      const Bgr mixed = a0 == 0 ? c : Mix(old, c, std::min(share, 256));
      put(x, y, mixed, static_cast<uint8_t>(a));
      return;
    }
    if (isKey(x, y)) {
      if (coverage > 127) put(x, y, c);
      return;
    }
    put(x, y, Mix(at(x, y), c, coverage * 256 / 255));
  }
  // Row by row without a call a pixel: the pictures of the set are large, and the tool also
  // runs in the sanitizer build.
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, Bgr c, uint8_t a = 255) {
    const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, img.width);
    if (x0 >= x1) return;
    const bool alpha = !img.alpha.empty();
    for (int32_t j = std::max(y, 0); j < std::min(y + h, img.height); ++j) {
      uint8_t* p = img.bgr.data() + 3 * index(x0, j);
      for (int32_t i = x0; i < x1; ++i, p += 3) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
      if (alpha) std::fill_n(img.alpha.data() + index(x0, j), x1 - x0, a);
    }
  }
  void frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, Bgr c) {
    fill(x, y, w, t, c);
    fill(x, y + h - t, w, t, c);
    fill(x, y, t, h, c);
    fill(x + w - t, y, t, h, c);
  }
  void vgradient(int32_t x, int32_t y, int32_t w, int32_t h, Bgr top, Bgr bottom, uint8_t a = 255) {
    for (int32_t j = 0; j < h; ++j) fill(x, y + j, w, 1, Mix(top, bottom, h > 1 ? 256 * j / (h - 1) : 0), a);
  }
  void hgradient(int32_t x, int32_t y, int32_t w, int32_t h, Bgr left, Bgr right, uint8_t a = 255) {
    for (int32_t i = 0; i < w; ++i) fill(x + i, y, 1, h, Mix(left, right, w > 1 ? 256 * i / (w - 1) : 0), a);
  }
  void disc(int32_t cx, int32_t cy, int32_t r, Bgr c, uint8_t a = 255) { ellipse(cx, cy, r, r, c, a); }
  void ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, Bgr c, uint8_t a = 255) {
    if (rx <= 0 || ry <= 0) return;
    for (int32_t j = -ry; j <= ry; ++j)
      for (int32_t i = -rx; i <= rx; ++i)
        if (int64_t{i} * i * ry * ry + int64_t{j} * j * rx * rx <= int64_t{rx} * rx * ry * ry) put(cx + i, cy + j, c, a);
  }
  // A ring between radii r0 and r1.
  void ring(int32_t cx, int32_t cy, int32_t r0, int32_t r1, Bgr c, uint8_t a = 255) {
    for (int32_t j = -r1; j <= r1; ++j)
      for (int32_t i = -r1; i <= r1; ++i) {
        const int32_t d = i * i + j * j;
        if (d <= r1 * r1 && d >= r0 * r0) put(cx + i, cy + j, c, a);
      }
  }
  // A triangle with a flat base: apex (ax, ay), base from (bx0, by) to (bx1, by).
  void triangle(int32_t ax, int32_t ay, int32_t bx0, int32_t bx1, int32_t by, Bgr c, uint8_t a = 255) {
    for (int32_t y = ay; y <= by; ++y) {
      const int32_t t = by > ay ? 1024 * (y - ay) / (by - ay) : 1024;
      const int32_t l = ax + (bx0 - ax) * t / 1024, r = ax + (bx1 - ax) * t / 1024;
      fill(l, y, r - l + 1, 1, c, a);
    }
  }
  // A line of thickness t.
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t t, Bgr c, uint8_t a = 255) {
    const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t k = 0; k <= n; ++k) {
      const int32_t x = n ? x0 + (x1 - x0) * k / n : x0, y = n ? y0 + (y1 - y0) * k / n : y0;
      fill(x - t / 2, y - t / 2, t, t, c, a);
    }
  }
  // A rounded plate.
  void plate(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, Bgr c, uint8_t a = 255) {
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        const int32_t dx = i < r ? r - i : i >= w - r ? i - (w - r - 1) : 0;
        const int32_t dy = j < r ? r - j : j >= h - r ? j - (h - r - 1) : 0;
        if (dx * dx + dy * dy <= r * r) put(x + i, y + j, c, a);
      }
  }

  // Text in the game's font; `half` draws 8 x 12 and 12 x 12 cells. `outline` rings it in black.
  int32_t textWidth(const std::string& s, bool half) const {
    int32_t w = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const bool wide = IsLeadByte(s[i]) && i + 1 < s.size();
      w += wide ? 24 : 16;
      if (wide) ++i;
    }
    return half ? w / 2 : w;
  }
  // A digit 0..9 three pixels wide and five high, for the tiny marks.
  void tinyDigit(int32_t x, int32_t y, int32_t d, Bgr col) {
    static const char* const font[10] = {"111101101101111", "010110010010111", "111001111100111", "111001011001111",
                                         "101101111001001", "111100111001111", "111100111101111", "111001001010010",
                                         "111101111101111", "111101111001111"};
    if (d < 0 || d > 9) return;
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t k = 0; k < 3; ++k)
        if (font[d][r * 3 + k] == '1') put(x + k, y + r, col);
  }
  void text(int32_t x, int32_t y, const std::string& s, Bgr c, bool half, bool outline, uint8_t a = 255) {
    if (outline)
      for (int32_t d = 0; d < 4; ++d) glyphs(x + (d == 0) - (d == 1), y + (d == 2) - (d == 3), s, kBlack, half, a);
    glyphs(x, y, s, c, half, a);
  }
  void centred(int32_t cx, int32_t y, const std::string& s, Bgr c, bool half, bool outline) {
    text(cx - textWidth(s, half) / 2, y, s, c, half, outline);
  }

  // Smooth text from the TrueType font: each character `size` pixels high, squeezed to at most
  // `maxWidth` pixels in all (0: as wide as it comes); (x, y) is the top of the line. The
  // outline, when asked, rings the glyphs one pixel wide.
  int32_t smoothWidth(const std::string& s, int32_t size) { return p_.smoothWidth(s, size); }
  void smooth(int32_t x, int32_t y, const std::string& s, int32_t size, Bgr c, int32_t maxWidth = 0,
              const Bgr* outline = nullptr) {
    const int32_t natural = p_.smoothWidth(s, size);
    const int32_t squeeze = maxWidth > 0 && natural > maxWidth ? 1024 * maxWidth / natural : 1024;
    if (outline)
      for (int32_t d = 0; d < 8; ++d) {
        static const int32_t ox[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, oy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        p_.smoothText(*this, x + ox[d], y + oy[d], s, size, squeeze, *outline);
      }
    p_.smoothText(*this, x, y, s, size, squeeze, c);
  }
  void smoothCentred(int32_t cx, int32_t y, const std::string& s, int32_t size, Bgr c, int32_t maxWidth = 0,
                     const Bgr* outline = nullptr) {
    const int32_t w = std::min(p_.smoothWidth(s, size), maxWidth > 0 ? maxWidth : 1 << 20);
    smooth(cx - w / 2, y, s, size, c, maxWidth, outline);
  }

  testkit::ZqcImage img;

 private:
  void glyphs(int32_t x, int32_t y, const std::string& s, Bgr c, bool half, uint8_t a) {
    for (size_t i = 0; i < s.size(); ++i) {
      const bool wide = IsLeadByte(s[i]) && i + 1 < s.size();
      uint32_t code = static_cast<uint8_t>(s[i]);
      if (wide) code = code << 8 | static_cast<uint8_t>(s[++i]);
      const testkit::GlyphRows& rows = p_.glyph(code, wide);
      const int32_t cols = wide ? 24 : 16;
      for (int32_t r = 0; r < 24; ++r)
        for (int32_t k = 0; k < cols; ++k) {
          if (!(rows[static_cast<size_t>(r)] & (1u << k))) continue;
          if (half)
            put(x + k / 2, y + r / 2, c, a);
          else
            put(x + k, y + r, c, a);
        }
      x += half ? cols / 2 : cols;
    }
  }
  DemoPainter& p_;
};

// The battle's pictures (demo_paint_battle.cpp) and the units' and cut-ins' ones
// (demo_paint_units.cpp); false for a look they do not draw.
bool PaintBattle(DemoCanvas& c, const demo::Item& item);
bool PaintUnits(DemoCanvas& c, const demo::Item& item);

}  // namespace kiro::tool
