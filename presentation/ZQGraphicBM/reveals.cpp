// The reveal entry points of TBitmapX and the style table they pick routines from.
#include <memory>
#include <optional>

#include "core/ArciveFileEx.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicBM/effects_common.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/scratch.h"

namespace kiro {

namespace {

// The animated styles' routines, by style number; null for the styles the entry points draw
// themselves.
constexpr TRevealRoutine kRoutines[38] = {
    nullptr,  // 0 plain draw: the entry points
    nullptr,  // 1 additive draw: the entry points
    nullptr,  // 2 xor draw: the entry points
    nullptr,  // 3 multiplied draw: the entry points
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealFadeFromBlack(x, y, src, p, w, c);
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealColumnComb(x, y, src, p, w, c);  // 5
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealDither(x, y, src, p, w, c);
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealCircle(x, y, src, p, w, c);  // 7
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRandomTiles(x, y, src, p, w, c);  // 8
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRandomTilesBlend(x, y, src, p, w, 2, c);  // 9 (BlendPasses 2)
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealDiagonalBlend(x, y, src, p, w, c);  // 10
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealBlindsRight(x, y, src, p, w, c);  // 11
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealBlindsLeft(x, y, src, p, w, c);  // 12
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealBlindsDown(x, y, src, p, w, c);  // 13
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealBlindsSplit(x, y, src, p, w, c);  // 14
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealBlindsUp(x, y, src, p, w, c);  // 15
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealColumnsMeet(x, y, src, p, w, c);  // 16
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRowsMeet(x, y, src, p, w, c);  // 17
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRandomRows(x, y, src, p, w, c);  // 18
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRandomColumns(x, y, src, p, w, c);  // 19
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealInterlaceMeet(x, y, src, p, w, c);  // 20
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealInterlace(x, y, src, p, w, c);  // 21
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealCrossFade(x, y, src, p, w, c);
    },
    nullptr,  // 23 partial cross-fade: the entry points
    nullptr,  // 24 50 % blend: the entry points
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealCurtain(x, y, src, p, w, c);  // 25
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealStretchCentre(x, y, src, p, w, c);  // 26
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealStretchLeft(x, y, src, p, w, c);  // 27
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealStretchRight(x, y, src, p, w, c);  // 28
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRowComb(x, y, src, p, w, c);  // 29
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealColumnFade(x, y, src, p, w, c);  // 30
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealRowFade(x, y, src, p, w, c);  // 31
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t, int32_t w, Control* c) {
      s.RevealShatter(x, y, src, w, c);  // 32 (no Param)
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealSlideLeft(x, y, src, p, w, c);  // 33
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealSlideRight(x, y, src, p, w, c);  // 34
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealSlideTop(x, y, src, p, w, c);  // 35
    },
    [](TBitmapX& s, int32_t x, int32_t y, const TBitmapX& src, int32_t p, int32_t w, Control* c) {
      s.RevealSlideBottom(x, y, src, p, w, c);  // 36
    },
    nullptr,  // 37 inverted draw: the entry points
};

bool instant() { return GameFlags->Get(gf::EffectsInstant); }
bool animated(TRevealStyle s) { return (s >= 4 && s <= 22) || (s >= 25 && s <= 36); }
bool slide(TRevealStyle s) { return s >= 33 && s <= 36; }
// The routines of these styles divide by Param.
bool dividesByParam(TRevealStyle s) { return s == 5 || (s >= 29 && s <= 31) || slide(s); }

// Working copies come from script rectangles: larger sides are refused.
constexpr int64_t kMaxWorkSide = 16384;

// One plain draw followed by one frame time (style 0 with a Param, style 2 off the archive
// entry point, styles above 37).
template <class Draw>
void timedDraw(int32_t wait, Control* control, bool drawRepaints, Draw&& draw) {
  TFramePolicy p;
  p.CutShort = false;
  p.Repaint = !drawRepaints;
  TEffectRun run(p, wait, control);
  run.Frames(1, [&](int64_t) { draw(); }, [] {});
}

void repaint(Control* c) {
  if (c) c->Repaint();
}

}  // namespace

TRevealRoutine RevealRoutineFor(TRevealStyle style) { return style < 38 ? kRoutines[style] : nullptr; }

void TBitmapX::ShowArchivePicture(int32_t x, int32_t y, const TNAF* archive, const std::string& name, uint8_t style,
                                  int32_t param, int32_t wait, Control* form) {
  RevealFromArchive(x, y, archive, name, style, param, wait, form);
}

void TBitmapX::RevealFromArchive(int32_t x, int32_t y, const TNAF* archive, const std::string& name, uint8_t style,
                                 int32_t param, int32_t wait, Control* control) {
  // A name the archive lacks gives an empty picture, and the style runs drawing nothing.
  const std::unique_ptr<TBitmapX> src = CreateFromArchive(archive, name);
  if (style == 23) {
    TEffectScope scope;
    RevealCrossFadePartial(x, y, *src, param, wait, true, control);
    return;
  }
  if (style == 24) {
    TEffectScope scope;
    DrawBlend50(x, y, *src, control);
    return;
  }
  switch (style) {
    case 1: DrawBitmap(x, y, *src, 1, control); return;
    case 2: DrawBitmap(x, y, *src, 4, control); return;
    case 3: DrawBitmap(x, y, *src, 2, control); return;
    case 37: DrawBitmap(x, y, *src, 3, control); return;
    default: break;
  }
  if (!control || instant() || param <= 0) {
    DrawBitmap(x, y, *src, 0, control);
    return;
  }
  if (style > 37) {
    timedDraw(wait, control, true, [&] { DrawBitmap(x, y, *src, 0, control); });
    return;
  }
  const TRevealRoutine routine = animated(style) ? RevealRoutineFor(style) : nullptr;
  if (routine)
    routine(*this, x, y, *src, param, wait, control);
  else if (slide(style))
    DrawKeyed(x, y, *src, control);  // the slides draw keyed
  else
    DrawBitmap(x, y, *src, 0, control);
}

void TBitmapX::RevealFromArchiveRect(int32_t x, int32_t y, TRect srcRect, const TNAF* archive, const std::string& name,
                                     uint8_t style, int32_t param, int32_t wait, Control* control) {
  const std::unique_ptr<TBitmapX> src = CreateFromArchive(archive, name);
  RevealRect(x, y, srcRect, *src, style, param, wait, control);
}

namespace {

// The rectangle and keyed entry points: one road, the keyed one drawing keyed and revealing
// the picture laid over the surface's pixels.
void reveal(TBitmapX& self, int32_t x, int32_t y, TRect srcRect, const TBitmapX& src, TRevealStyle style,
            int32_t param, int32_t wait, Control* control, bool keyed) {
  if (src.Empty()) return;
  if (keyed && slide(style)) return self.RevealRect(x, y, srcRect, src, style, param, wait, control);

  const int64_t w = int64_t{srcRect.Right} - srcRect.Left, h = int64_t{srcRect.Bottom} - srcRect.Top;
  // The working copy: a work picture kept from call to call, black where neither the surface
  // (keyed) nor the source reach, sealed for the style routine, which only reads it. When the
  // copy would be the whole of a source other than the surface, the source itself serves.
  std::optional<fx::Scratch> lease;
  auto workingCopy = [&]() -> const TBitmapX* {
    if (w > kMaxWorkSide || h > kMaxWorkSide) return nullptr;
    const bool whole = srcRect.Left == 0 && srcRect.Top == 0 && w == src.W() && h == src.H();
    if (!keyed && whole && &src != &self) return &src;
    // Every pixel of the copy written: by the surface's under the area (keyed), else by the
    // source's.
    const bool covered = keyed ? x >= 0 && y >= 0 && x + w <= self.W() && y + h <= self.H()
                               : srcRect.Left >= 0 && srcRect.Top >= 0 && srcRect.Right <= src.W() &&
                                     srcRect.Bottom <= src.H();
    lease.emplace(w, h, covered ? fx::Scratch::Fill::Unset : fx::Scratch::Fill::Black);
    TBitmapX& work = **lease;
    if (keyed) {
      fxd::GrabUnder(self, x, y, work);
      work.BlitKeyed(0, 0, srcRect, src);
    } else {
      work.BlitCopy(0, 0, srcRect, src);
    }
    work.Seal();
    return &work;
  };
  // The plain draw of this entry point: keyed for the keyed ones and the slides.
  auto plain = [&] {
    if (keyed || slide(style))
      self.BlitKeyed(x, y, srcRect, src);
    else
      self.BlitCopy(x, y, srcRect, src);
  };

  if (style == 23 || style == 24) {
    TEffectScope scope;
    const TBitmapX* work = workingCopy();
    if (!work) return;
    if (style == 23)
      self.RevealCrossFadePartial(x, y, *work, param, wait, true, control);
    else
      self.DrawBlend50(x, y, *work, control);
    return;
  }
  // Style 0 with nothing to animate, and the styles whose routine divides by Param given 0:
  // the picture at once, as the archive entry point draws it.
  if ((style == 0 && (!control || instant() || param <= 0)) || (dividesByParam(style) && param == 0)) {
    plain();
    repaint(control);
    return;
  }
  switch (style) {
    case 1: self.BlitKeyedAdd(x, y, srcRect, src); repaint(control); return;
    case 3: self.BlitKeyedMultiply(x, y, srcRect, src); repaint(control); return;
    case 37: self.BlitKeyedInvert(x, y, srcRect, src); repaint(control); return;
    default: break;
  }
  const TRevealRoutine routine = animated(style) ? RevealRoutineFor(style) : nullptr;
  if (!routine) {
    // Styles 0, 2 and above 37 draw once and wait once; a style whose routine is not there
    // draws at once.
    if (style == 0 || style == 2 || style > 37)
      timedDraw(wait, control, false, plain);
    else {
      plain();
      repaint(control);
    }
    return;
  }
  const TBitmapX* work = workingCopy();
  if (!work) return;
  routine(self, x, y, *work, param, wait, control);
}

}  // namespace

void TBitmapX::RevealRect(int32_t x, int32_t y, TRect srcRect, const TBitmapX& src, uint8_t style, int32_t param,
                          int32_t wait, Control* control) {
  reveal(*this, x, y, srcRect, src, style, param, wait, control, false);
}

void TBitmapX::RevealKeyed(int32_t x, int32_t y, const TBitmapX& src, uint8_t style, int32_t param, int32_t wait,
                           Control* control) {
  reveal(*this, x, y, src.BoundsRect(), src, style, param, wait, control, true);
}

void TBitmapX::RevealKeyedRect(int32_t x, int32_t y, TRect srcRect, const TBitmapX& src, uint8_t style,
                               int32_t param, int32_t wait, Control* control) {
  reveal(*this, x, y, srcRect, src, style, param, wait, control, true);
}

}  // namespace kiro
