// The reveals of TBitmapX that move or resize the whole picture: the stretches, which squeeze
// it into a growing band, and the keyed slides, which push it in from one edge of its area.
#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/scratch.h"

namespace kiro {

namespace {

// ---------------------------------------------------------------------------------------------
// Stretches

// The source columns a frame copies, each one pixel wide and as high as the picture, in the
// order they are copied: a later copy to the same column wins, and a source column outside the
// picture copies nothing. They are put on the surface row by row rather than column by column.
class ColumnCopies {
 public:
  void clear() { copies_.clear(); }
  void add(int64_t srcCol, int64_t dstX) { copies_.emplace_back(srcCol, dstX); }

  void apply(TBitmapX& self, int64_t y, const TBitmapX& src) {
    const int64_t w = src.W();
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& [s, d] : copies_)
      if (s >= 0 && s < w) lo = std::min(lo, d), hi = std::max(hi, d + 1);
    // Only the columns on the surface.
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, self.W());
    if (lo >= hi) return;
    map_.assign(static_cast<size_t>(hi - lo), -1);
    for (const auto& [s, d] : copies_)
      if (s >= 0 && s < w && d >= lo && d < hi) map_[static_cast<size_t>(d - lo)] = static_cast<int32_t>(s);
    // Byte offsets of the written columns: destination, source.
    offsets_.clear();
    for (size_t i = 0; i < map_.size(); ++i)
      if (map_[i] >= 0) offsets_.emplace_back(3 * (static_cast<int32_t>(i) + static_cast<int32_t>(lo)), 3 * map_[i]);
    const int64_t r0 = std::max<int64_t>(0, -y), r1 = std::min<int64_t>(src.H(), int64_t{self.H()} - y);
    for (int64_t r = r0; r < r1; ++r) {
      uint8_t* __restrict d = self.GetRow(static_cast<int32_t>(y + r));
      const uint8_t* __restrict s = src.GetRow(static_cast<int32_t>(r));
      for (const auto& [dOff, sOff] : offsets_) {
        d[dOff] = s[sOff];
        d[dOff + 1] = s[sOff + 1];
        d[dOff + 2] = s[sOff + 2];
      }
    }
  }

 private:
  std::vector<std::pair<int64_t, int64_t>> copies_;
  std::vector<int32_t> map_;
  std::vector<std::pair<int32_t, int32_t>> offsets_;
};

enum class Stretch { Centre, Left, Right };

// Frames pace by the given Wait only: flag 8 is not looked at, and a negative Wait is 0.
TFramePolicy stretchPolicy() {
  TFramePolicy p;
  p.InstantFlag = false;
  return p;
}

void stretch(TBitmapX& self, Stretch kind, int32_t x, int32_t y, const TBitmapX& source, int32_t param,
             int32_t wait, Control* control) {
  if (!control) {
    self.DrawBitmap(x, y, source, 0, nullptr);
    return;
  }
  TEffectRun run(stretchPolicy(), std::max(wait, 0), control);
  // The columns are read while the surface is written: a source that is the surface itself is
  // read from a copy.
  std::unique_ptr<TBitmapX> copy;
  if (&source == &self) {
    copy = TBitmapX::Create();
    copy->Assign(source);
  }
  const TBitmapX& src = copy ? *copy : source;
  const int64_t p = std::max(param, 1), w = src.W();
  const int64_t h = w / 2 - 1;
  ColumnCopies cols;
  // Frames k = 2 .. h div p of the centred band, g = 1 .. W div p - 1 of the edge ones.
  const int64_t first = kind == Stretch::Centre ? 2 : 1;
  const int64_t last = kind == Stretch::Centre ? h / p : w / p - 1;
  auto draw = [&](int64_t f) {
    const int64_t k = first + f, m = p * k;
    cols.clear();
    if (kind == Stretch::Centre) {
      // Left half from the picture's left half, right half from its right half.
      const int64_t left = int64_t{x} + h - m + 1, right = int64_t{x} + h + m;
      cols.add(0, left);
      cols.add(w - 1, right);
      int64_t e = h / 2, i = 0;
      for (int64_t n = 0; n < h - 1; ++n) {
        e -= m;
        if (e < 0) {
          e += h, ++i;
          const int64_t s = h * i / m;
          cols.add(s + 1, left + i);
          cols.add(w - 2 - s, right - i);
        }
      }
    } else {
      const int64_t at = kind == Stretch::Left ? x : int64_t{x} + w - m;
      cols.add(0, at);
      int64_t e = w / 2, i = 0;
      for (int64_t n = 0; n < w - 1; ++n) {
        e -= m;
        if (e < 0) {
          e += w, ++i;
          cols.add(w * i / m, at + i);  // W itself, on the last step, lies outside
        }
      }
    }
    cols.apply(self, y, src);
    Application::instance().processMessages();
  };
  // A cut short only ends the frames; the picture comes after them in any case.
  run.Frames(std::max<int64_t>(last - first + 1, 0), draw, [] {});
  run.Finish([&] { self.DrawBitmap(x, y, src, 0, control); });
}

// ---------------------------------------------------------------------------------------------
// Keyed slides

enum class Slide { Left, Right, Top, Bottom };

void slide(TBitmapX& self, Slide kind, int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
           Control* control) {
  if (!control) {
    self.DrawKeyed(x, y, src, nullptr);
    return;
  }
  // Called directly with a Param of 0 (the entry points never pass one), a slide draws the
  // picture at once as the entry points do.
  if (param == 0) {
    self.DrawKeyed(x, y, src, control);
    return;
  }
  // No cut-short test; every frame repaints.
  TFramePolicy pol;
  pol.CutShort = false;
  TEffectRun run(pol, wait, control);
  const bool cols = kind == Slide::Left || kind == Slide::Right;
  const int64_t len = cols ? src.W() : src.H();
  const int64_t p = param, steps = len / p;
  // The background under the area, black where the area leaves the surface.
  const bool inside = x >= 0 && y >= 0 && int64_t{x} + src.W() <= self.W() && int64_t{y} + src.H() <= self.H();
  const fx::Scratch back(src.W(), src.H(), inside ? fx::Scratch::Fill::Unset : fx::Scratch::Fill::Black);
  fxd::GrabUnder(self, x, y, *back);
  back->Seal();
  // Slice [a, b) of the picture's columns (rows) keyed at offset `at` of the area, over the
  // background's slice [at, at + b - a).
  auto put = [&](int64_t at, int64_t a, int64_t b) {
    const int32_t o = static_cast<int32_t>(at), n = static_cast<int32_t>(b - a);
    const int32_t lo = static_cast<int32_t>(a), hi = static_cast<int32_t>(b);
    const int64_t px = cols ? int64_t{x} + at : x, py = cols ? y : int64_t{y} + at;
    if (px > INT32_MAX || py > INT32_MAX) return;  // off every surface
    const int32_t dx = static_cast<int32_t>(px), dy = static_cast<int32_t>(py);
    if (cols) {
      self.BlitCopy(dx, dy, TRect{o, 0, o + n, back->H()}, *back);
      self.BlitKeyed(dx, dy, TRect{lo, 0, hi, src.H()}, src);
    } else {
      self.BlitCopy(dx, dy, TRect{0, o, back->W(), o + n}, *back);
      self.BlitKeyed(dx, dy, TRect{0, lo, src.W(), hi}, src);
    }
  };
  auto draw = [&](int64_t f) {
    if (kind == Slide::Left || kind == Slide::Top) {
      // The picture's far edge comes in first, at the area's near edge.
      const int64_t m = p * (f + 1);
      put(0, len - m, len);
    } else {
      // The near edge starts p * (steps - 1) in and moves back by p a frame.
      const int64_t n = steps - 1 - f, m = p * (steps - n);
      put(p * n, 0, m);
    }
  };
  run.Frames(std::max<int64_t>(steps, 0), draw, [] {});
  // The last len mod p lines; laid over the last frame without the background first, so
  // where the picture is transparent the shifted pixels of that frame stay.
  if (steps != 0) self.DrawKeyed(x, y, src, control);
}

}  // namespace

void TBitmapX::RevealStretchCentre(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                   Control* control) {
  stretch(*this, Stretch::Centre, x, y, src, param, wait, control);
}
void TBitmapX::RevealStretchLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  stretch(*this, Stretch::Left, x, y, src, param, wait, control);
}
void TBitmapX::RevealStretchRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                  Control* control) {
  stretch(*this, Stretch::Right, x, y, src, param, wait, control);
}

void TBitmapX::RevealSlideLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                               Control* control) {
  slide(*this, Slide::Left, x, y, src, param, wait, control);
}
void TBitmapX::RevealSlideRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                Control* control) {
  slide(*this, Slide::Right, x, y, src, param, wait, control);
}
void TBitmapX::RevealSlideTop(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                              Control* control) {
  slide(*this, Slide::Top, x, y, src, param, wait, control);
}
void TBitmapX::RevealSlideBottom(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                                 Control* control) {
  slide(*this, Slide::Bottom, x, y, src, param, wait, control);
}

}  // namespace kiro
