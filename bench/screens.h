// The screens the drawing benchmarks work on.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::bench {

// A 640x480 screen of fine, seed-dependent grain, so that no two screens or rows are alike.
inline std::unique_ptr<TBitmapX> PatternScreen(int seed) {
  constexpr int kW = 640, kH = 480;
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b->GetRow(y);
    for (int i = 0; i < 3 * kW; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * (13 + seed) + i / 97);
  }
  return b;
}

// The main window: each repaint paints the back buffer onto the window.
class BackBufferWindow : public Control {
 public:
  BackBufferWindow(Application& app, TBitmapX& back) : app_(app), back_(back) {}
  void Repaint() override { app_.canvas().draw(0, 0, back_.View()); }

 private:
  Application& app_;
  TBitmapX& back_;
};

// The message band's layers as the window draws them, 640 x 136: a frame (opaque), the
// translucent window (magenta), a text area (cyan) with glyph-like pixels, the scene left open at
// the corners (green), a yellow marker; and the 640 x 4 strip it is composed through.
struct MessageBand {
  static constexpr int kW = 640, kRows = 136;
  MessageBand() {
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kW; ++x) {
        uint8_t* k = mask->GetRow(y) + 3 * x;
        uint8_t* a = layer->GetRow(y) + 3 * x;
        const bool frame = y < 4 || y >= kRows - 4 || x < 4 || x >= kW - 4;
        const bool corner = (x < 24 || x >= kW - 24) && y < 12;
        const bool text = x >= 40 && x < kW - 40 && y >= 16 && y < 120;
        const bool marker = x >= kW - 32 && x < kW - 16 && y >= 100 && y < 116;
        if (frame && !corner) {
          k[0] = 90, k[1] = 60, k[2] = 30;
        } else {
          k[0] = static_cast<uint8_t>(corner || marker ? 0 : 255);
          k[1] = static_cast<uint8_t>(text || corner || marker ? 255 : 0);
          k[2] = static_cast<uint8_t>(text || corner ? 0 : 255);
        }
        a[0] = static_cast<uint8_t>(text && (x + y) % 5 == 0 ? 230 : 40), a[1] = 30, a[2] = static_cast<uint8_t>(x);
      }
    }
  }
  std::unique_ptr<TBitmapX> layer = TBitmapX::CreateSize(kW, kRows, 0xFFFFFF);
  std::unique_ptr<TBitmapX> mask = TBitmapX::CreateSize(kW, kRows, 0xFFFFFF);
  std::unique_ptr<TBitmapX> strip = TBitmapX::CreateSize(kW, 4, 0xFFFFFF);
};

}  // namespace kiro::bench
