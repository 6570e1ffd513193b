// The ending shared by the filters and shapes of TBitmapX.
#pragma once
#include "core/CommonEx.h"
#include "platform/Platform.h"

namespace kiro::filters {

// Tests and tools draw without a flag set; the game always has one.
inline bool Consume() { return GameFlags != nullptr && ConsumeEffectAbortAllowed(); }

// Repaint when something was drawn, then the abort flag.
inline bool Done(bool drawn, Control* control) {
  if (drawn && control) control->Repaint();
  return Consume();
}

}  // namespace kiro::filters
