// CaptureRect for an area given by corner and size, with the corner anywhere in 32 bits.
#pragma once
#include <cstdint>
#include <memory>

namespace kiro {
class Canvas;
class TBitmapX;
}  // namespace kiro

namespace kiro::fx {

// A w x h copy of the canvas from (x, y): black where the area leaves the canvas; null for a
// negative or too large size.
std::unique_ptr<TBitmapX> CaptureArea(Canvas& canvas, int64_t x, int64_t y, int64_t w, int64_t h);

}  // namespace kiro::fx
