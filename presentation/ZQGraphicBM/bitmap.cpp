// Construction, geometry and pixel access of TBitmapX.
#include <algorithm>
#include <cstring>

#include "presentation/ZQGraphicBM.h"

namespace kiro {

// Keeps two sizes: width_ and height_ as requested, and w_, h_ and stride_ for the pixels really
// stored, which are all zero unless both requested sides are positive. Changes of size go through
// Resize, which keeps the overlapping pixels, or TakeSize, which leaves the contents for the
// caller to fill. Both paths drop the alpha map first, since it is indexed by the stored width.
// Handing out writable pixels goes through Unseal, so cached spans do not outlive the pixels they
// describe.
std::unique_ptr<TBitmapX> TBitmapX::Create() { return std::make_unique<TBitmapX>(); }

std::unique_ptr<TBitmapX> TBitmapX::CreateSize(int32_t width, int32_t height, TColor fillColor) {
  auto b = Create();
  b->SetSize(width, height);
  // White is the colour new storage is said to have, so it is left as it comes: black.
  if (fillColor != 0xFFFFFF && fillColor != 0) b->Fill(fillColor);
  return b;
}

void TBitmapX::SetSize(int32_t width, int32_t height) {
  FreeAlpha();
  if (width != 0 && height != 0) {
    // A negative side keeps the current request: SetSize(-1, 50) on a 100 by 20 bitmap gives 100
    // by 50.
    Resize(width > 0 ? width : width_, height > 0 ? height : height_);
  } else {
    Resize(0, 0);
    bounds_ = TRect{0, 0, 1, 1};
  }
}

void TBitmapX::SetWidth(int32_t value) {
  FreeAlpha();
  // The request is remembered even without storage: on an empty bitmap SetWidth(100) stores no
  // pixels, and SetHeight(50) then allocates 100 by 50.
  Resize(std::max(value, 0), height_);
}

void TBitmapX::SetHeight(int32_t value) {
  FreeAlpha();
  Resize(width_, std::max(value, 0));
}

void TBitmapX::Resize(int32_t width, int32_t height) {
  Unseal();
  const bool hadPicture = w_ > 0;
  width_ = width;
  height_ = height;
  const int32_t nw = width > 0 && height > 0 ? width : 0;
  const int32_t nh = nw > 0 ? height : 0;
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
  const int32_t nstride = nw > 0 ? (3 * nw + 3) & ~3 : 0;
  if (nw != w_ || nh != h_) {
    Bytes next(static_cast<size_t>(nstride) * nh);
    const int32_t cw = std::min(nw, w_), ch = std::min(nh, h_);
    for (int32_t y = 0; y < nh; ++y) {
      uint8_t* row = next.data() + static_cast<size_t>(y) * nstride;
      const size_t kept = y < ch ? static_cast<size_t>(cw) * 3 : 0;
      if (kept) std::memcpy(row, pixels_.data() + static_cast<size_t>(y) * stride_, kept);
      // Clears the padding as well as the added pixels, so growth shows black.
      std::memset(row + kept, 0, static_cast<size_t>(nstride) - kept);
    }
    pixels_.swap(next);
  }
  w_ = nw;
  h_ = nh;
  stride_ = nstride;
  if (nw > 0)
    bounds_ = TRect{0, 0, nw, nh};
  else if (hadPicture)
    bounds_ = TRect{0, 0, 1, 1};
}

// Both sides must be positive, and the caller must already have dropped the alpha map and spans.
void TBitmapX::TakeSize(int32_t width, int32_t height) {
  width_ = w_ = width;
  height_ = h_ = height;
  stride_ = (3 * width + 3) & ~3;
  pixels_.resize(static_cast<size_t>(stride_) * height);
  bounds_ = TRect{0, 0, width, height};
}

void TBitmapX::NewPictureUnset(int32_t width, int32_t height) {
  // Storage of its own: a row pointer taken before the load cannot reach the new picture.
  FreeAlpha();
  Bytes().swap(pixels_);
  const bool hadPicture = w_ > 0;
  w_ = h_ = stride_ = 0;
  if (width <= 0 || height <= 0) {
    // w_ is already 0, so Resize can no longer tell that a picture was dropped; the bounds are
    // reset here instead.
    if (hadPicture) bounds_ = TRect{0, 0, 1, 1};
    SetSize(width, height);
    return;
  }
  TakeSize(width, height);
}

void TBitmapX::ReuseFor(int32_t width, int32_t height) {
  FreeAlpha();
  if (width <= 0 || height <= 0) {
    SetSize(0, 0);
    return;
  }
  // Unlike NewPictureUnset, the old storage is not released first, so old pixels may remain until
  // overwritten.
  TakeSize(width, height);
}

void TBitmapX::NewPicture(int32_t width, int32_t height) {
  NewPictureUnset(width, height);
  if (!pixels_.empty()) std::memset(pixels_.data(), 0, pixels_.size());
}

void TBitmapX::Unseal() {
  sealed_ = false;
  keySpans_.reset();
  alphaSpans_.reset();
}

void TBitmapX::Assign(const TBitmapX& source) {
  if (&source != this) *this = source;
}

void TBitmapX::FreeAlpha() {
  Unseal();
  alpha_.clear();
  alpha_.shrink_to_fit();
}

void TBitmapX::Fill(TColor color) {
  if (Empty()) return;
  // TColor has red in its low byte, while pixels are stored blue, green, red: 0x0000FF becomes the
  // bytes 0, 0, 255.
  const uint8_t px[3] = {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                         static_cast<uint8_t>(color)};
  uint8_t* row0 = GetRow(0);
  for (int32_t x = 0; x < w_; ++x) std::memcpy(row0 + 3 * x, px, 3);
  for (int32_t y = 1; y < h_; ++y) std::memcpy(GetRow(y), row0, static_cast<size_t>(stride_));
}

uint8_t* TBitmapX::RowAddress(int32_t y) {
  if (y < 0 || y >= h_) return nullptr;
  Unseal();
  return pixels_.data() + static_cast<ptrdiff_t>(y) * stride_;
}

TColor TBitmapX::GetPixelColor(int32_t x, int32_t y) const {
  // Outside the picture the result is 0, the same as for a black pixel.
  if (x < 0 || x >= w_ || y < 0 || y >= h_) return 0;
  const uint8_t* p = GetRow(y) + 3 * x;
  return static_cast<TColor>(p[2]) | static_cast<TColor>(p[1]) << 8 | static_cast<TColor>(p[0]) << 16;
}

PixelView TBitmapX::View() {
  if (Empty()) return PixelView{};
  Unseal();
  return PixelView{pixels_.data(), w_, h_, stride_};
}

// Leaves the spans in place, unlike View, so the result must not be used for writing.
PixelView TBitmapX::ReadView() const {
  if (Empty()) return PixelView{};
  return PixelView{rowAt(0), w_, h_, stride_};
}

}  // namespace kiro
