// The frame policies that the canvas transitions share.
#pragma once
#include "presentation/ZQGraphicEx.h"

namespace kiro::fx {

// Frames whose draws show themselves (FillRectColor, DrawBitmapAt): the run repaints nothing,
// and a cut short leaves flag 20 alone and ends the call, without the closing wait and draw.
inline TFramePolicy canvasPolicy() {
  TFramePolicy p;
  p.Repaint = false;
  p.CutSetsFlag = false;
  p.CutEndsCall = true;
  return p;
}

// The lines and bands of the line reveals: frames are repainted when a Control is given, and a
// cut short draws the bitmap (repainting Control) and leaves flag 20 alone.
inline TFramePolicy linePolicy() {
  TFramePolicy p;
  p.CutSetsFlag = false;
  return p;
}

}  // namespace kiro::fx
