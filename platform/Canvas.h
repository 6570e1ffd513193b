// A canvas over 24-bit pixels: the pen, brush, clip and stretch state that the drawing
// routines set and expect to find again, and the drawing done with it: lines, rectangles,
// filled rectangles and regions, and plain or stretched copies. The window surface has one
// (Application::canvas), and so does every picture.
//
// Clipping holds for reads as well as writes: nothing is read or written outside the views
// involved, whatever the coordinates; a copy from outside its source leaves the destination
// pixels untouched; an empty target is never written. Every write also honours the clip
// region, when one is selected.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Region.h"
#include "platform/Types.h"

namespace kiro {

// What a canvas draws on.
class CanvasTarget {
 public:
  virtual ~CanvasTarget() = default;
  // The pixels as they are now; the view may change from call to call.
  virtual PixelView pixels() = 0;
  // An operation has changed pixels (the window surface then asks to be presented).
  virtual void drawn() {}
};

// A fixed view as a target: work pictures, tests.
class ViewTarget final : public CanvasTarget {
 public:
  explicit ViewTarget(PixelView view = {}) : view_(view) {}
  void setView(PixelView view) { view_ = view; }
  PixelView pixels() override { return view_; }

 private:
  PixelView view_;
};

enum class PenStyle : uint8_t { Solid, Clear };
enum class BrushStyle : uint8_t { Solid, Clear };
// How copies between rectangles of different sizes sample the source, each direction on its
// own.
enum class StretchMode : uint8_t {
  Nearest,  // each pixel takes the source pixel under its centre (pixels repeated or dropped)
  Smooth,   // linear between source pixels when enlarging, the mean of the area when reducing
};

struct Pen {
  TColor color = 0x000000;
  // A square pen: each point of a line paints width x width pixels centred on it (for even
  // widths the extra row and column lie up and left). Below 1 counts as 1, above
  // Canvas::kMaxPenWidth as that.
  int32_t width = 1;
  PenStyle style = PenStyle::Solid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
  TColor color = 0xFFFFFF;
  BrushStyle style = BrushStyle::Solid;
  friend bool operator==(const Brush&, const Brush&) = default;
};

class Canvas {
 public:
  static constexpr int32_t kMaxPenWidth = Region::kLimit;

  explicit Canvas(CanvasTarget& target) : target_(&target) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // State that persists between calls.
  Pen pen;
  Brush brush;
  StretchMode stretchMode = StretchMode::Nearest;

  CanvasTarget& target() const { return *target_; }
  PixelView pixels() const { return target_->pixels(); }

  // Lines: from the pen position to (x, y) with the pen; the end point itself is not drawn,
  // so lines drawn one after the other never paint a pixel twice. The pen moves to (x, y).
  TPoint penPos() const { return penPos_; }
  void moveTo(int32_t x, int32_t y) { penPos_ = TPoint{x, y}; }
  void lineTo(int32_t x, int32_t y);

  // The rectangle with the brush (nothing for a clear brush or an empty rectangle).
  void fillRect(const TRect& r);
  // The rectangle filled with the brush and outlined with the pen: the outline runs through
  // the outermost pixels (columns Left and Right - 1, rows Top and Bottom - 1), a wider pen
  // spreading around them. An empty rectangle draws nothing.
  void rectangle(const TRect& r);
  // The region filled with the brush.
  void fillRegion(const Region& region);

  // The clip region (a copy of the one given); without one the whole target is drawn on.
  void selectClip(const Region& region) { clip_ = region; }
  void selectClip(const TRect& r) { clip_ = Region::rect(r); }
  void clearClip() { clip_.reset(); }
  const Region* clip() const { return clip_ ? &*clip_ : nullptr; }
  // The smallest rectangle holding every pixel that can be drawn on now: the target's
  // bounds, cut to the clip region; all zero when nothing can be drawn.
  TRect clipBox() const;

  // Copies srcRect of the source onto dst, stretched by stretchMode when the sizes differ.
  // Only destination pixels whose centres map into the part of srcRect inside the source are
  // written. A rectangle with no width or height copies nothing (no mirroring).
  void copyRect(const TRect& dst, const PixelView& src, const TRect& srcRect);
  void copyRect(const TRect& dst, const Canvas& src, const TRect& srcRect) {
    copyRect(dst, src.pixels(), srcRect);
  }
  // All of the source at (x, y), same size.
  void draw(int32_t x, int32_t y, const PixelView& src);
  void draw(int32_t x, int32_t y, const Canvas& src) { draw(x, y, src.pixels()); }

 private:
  struct Tap {
    int32_t src;      // source index (column or row)
    uint16_t weight;  // out of 1 << 14
  };
  struct Taps {
    std::vector<uint32_t> first;  // per destination index: its first tap, and one past the last
    std::vector<Tap> taps;
  };

  bool fill(const PixelView& v, int64_t left, int64_t top, int64_t right, int64_t bottom,
            TColor color);
  bool fillArea(const PixelView& v, const TRect& area, TColor color);
  int64_t penWidth() const { return std::clamp<int64_t>(pen.width, 1, kMaxPenWidth); }
  void drawLine(const PixelView& v, TPoint from, TPoint to);
  const uint8_t* pattern(TColor color, int32_t pixels);
  void stretch(const PixelView& dst, const TRect& dstRect, const PixelView& src, TPoint origin,
               const TRect& srcRect, const TRect& valid);
  static void axisTaps(int64_t i, int64_t srcLen, int64_t dstLen, int64_t base, int64_t validLo,
                       int64_t validHi, Taps& out);

  CanvasTarget* target_;
  TPoint penPos_{};
  std::optional<Region> clip_;
  // Work memory kept between calls.
  std::vector<uint8_t> pattern_;
  TColor patternColor_ = 0;
  std::vector<uint8_t> snapshot_;
  std::vector<int32_t> map_;
  std::vector<uint8_t> rowsBuf_;
  std::vector<uint32_t> acc_;
  Taps colTaps_, rowTaps_;
};

}  // namespace kiro
