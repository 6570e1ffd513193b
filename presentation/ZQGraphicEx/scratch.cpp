#include "presentation/ZQGraphicEx/scratch.h"

#include <algorithm>
#include <cstring>

#include "platform/Canvas.h"
#include "platform/Region.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::fx {

namespace {

// A transition uses two at most (a working copy and what it shows over); nested ones more.
constexpr int kSlots = 6;
// Larger work pictures are not kept: one script rectangle must not hold its memory for good.
constexpr int64_t kMaxKeptPixels = int64_t{1024} * 1024;

struct Slot {
  std::unique_ptr<TBitmapX> bitmap;
  bool busy = false;
};

// The transitions run on the main thread only.
Slot slots[kSlots];

}  // namespace

Scratch::Scratch(int64_t w, int64_t h, Fill fill) {
  w = std::max<int64_t>(w, 0);
  h = std::max<int64_t>(h, 0);
  if (w * h <= kMaxKeptPixels) {
    for (int i = 0; i < kSlots; ++i) {
      if (slots[i].busy) continue;
      if (!slots[i].bitmap) slots[i].bitmap = TBitmapX::Create();
      slots[i].busy = true;
      slot_ = i;
      bitmap_ = slots[i].bitmap.get();
      break;
    }
  }
  if (!bitmap_) {
    own_ = TBitmapX::Create();
    bitmap_ = own_.get();
  }
  bitmap_->ReuseFor(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (fill == Fill::Black && !bitmap_->Empty()) {
    uint8_t* p = bitmap_->GetRow(0);
    std::memset(p, 0, static_cast<size_t>(bitmap_->Stride()) * static_cast<size_t>(bitmap_->H()));
  }
}

Scratch::~Scratch() {
  if (slot_ >= 0) slots[slot_].busy = false;
}

bool ClipLeaves(const Canvas& canvas, const TRect& area) {
  const Region* clip = canvas.clip();
  if (!clip) return true;
  const TRect b = clip->bounds();
  return b.Left <= area.Left && b.Top <= area.Top && b.Right >= area.Right && b.Bottom >= area.Bottom &&
         *clip == Region::rect(b);
}

Placed Place(int64_t x, int64_t y, int64_t pictureW, int64_t pictureH, int64_t surfaceW, int64_t surfaceH) {
  Placed p;
  const int64_t l = std::max<int64_t>(x, 0), t = std::max<int64_t>(y, 0);
  const int64_t r = std::min(x + pictureW, surfaceW), b = std::min(y + pictureH, surfaceH);
  if (r <= l || b <= t) return p;
  p.visible = true;
  p.dst = TRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
  p.sx = static_cast<int32_t>(l - x);
  p.sy = static_cast<int32_t>(t - y);
  return p;
}

}  // namespace kiro::fx
