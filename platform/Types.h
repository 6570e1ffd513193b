// The operating system's small records, as the game uses them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kiro {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Half-open: Right and Bottom are outside the rectangle.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t width() const { return Right - Left; }
  int32_t height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect RectLTWH(int32_t left, int32_t top, int32_t width, int32_t height) {
  return TRect{left, top, left + width, top + height};
}

// Red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = uint32_t;

// Shift and button state of an input event.
using TShiftState = uint8_t;
enum : TShiftState {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
  ssDouble = 1 << 6,
};

enum class MouseButton : uint8_t { Left, Right, Middle };

// A view of 24-bit pixels, blue, green, red, row 0 at the top.
struct PixelView {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;  // bytes from one row to the next
  uint8_t* row(int32_t y) const { return data + y * stride; }
  bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

}  // namespace kiro
