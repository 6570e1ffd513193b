// Work pictures of the transitions, kept from call to call: a fresh 640x480 picture costs its
// first frame the page faults and the clearing of a megabyte, on every call.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/Types.h"

namespace kiro {
class Canvas;
class TBitmapX;
}

namespace kiro::fx {

// A w x h work picture for as long as the lease lives, without alpha map and not sealed. Its
// pixels are as the last user left them, unless it is asked for black. Transitions that nest
// (a handler run by a frame's wait may start one) each get their own; pictures larger than the
// pool keeps are made for the lease and go with it.
class Scratch {
 public:
  enum class Fill : uint8_t { Unset, Black };
  Scratch(int64_t w, int64_t h, Fill fill = Fill::Unset);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  TBitmapX& operator*() const { return *bitmap_; }
  TBitmapX* operator->() const { return bitmap_; }
  TBitmapX* get() const { return bitmap_; }

 private:
  TBitmapX* bitmap_ = nullptr;
  int slot_ = -1;
  std::unique_ptr<TBitmapX> own_;
};

// Of a picture placed with its top-left corner at (x, y) on a surface w x h: the part that lies
// on the surface, in surface coordinates, and where that part starts in the picture. Empty
// (visible false) when nothing lies on it. In 64 bits, so no corner a script passes overflows.
struct Placed {
  bool visible = false;
  TRect dst{};      // on the surface
  int32_t sx = 0;   // the picture's column at dst.Left
  int32_t sy = 0;   // the picture's row at dst.Top
};
Placed Place(int64_t x, int64_t y, int64_t pictureW, int64_t pictureH, int64_t surfaceW, int64_t surfaceH);

// True when the canvas's clip region leaves every pixel of area (on the canvas) to be drawn:
// no clip region, or a rectangle holding the area (as the circle and shard transitions leave
// the window). Frames may then be written straight into the canvas's pixels.
bool ClipLeaves(const Canvas& canvas, const TRect& area);

}  // namespace kiro::fx
