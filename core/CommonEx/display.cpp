/*
 * Builds a table of display modes and switches the screen between them. ProbeDisplay puts the
 * desktop in entry 0 and hands each mode the backend enumerates to AddDisplayMode, which keeps
 * those that pass a test change. EnterFullScreen640 and RaiseColorDepth choose from that table, so
 * they find nothing until it is filled. The DisplayChanged flag in GameFlags records a successful
 * switch, blocks a second one and lets RestoreDisplay undo it.
 */
#include "core/CommonEx.h"
#include "platform/Platform.h"

namespace kiro {

TDisplayModes DisplayModes;

namespace {

Backend& backend() { return Application::instance().backend(); }

DisplayMode toPlatform(const TVideoMode& m) { return DisplayMode{m.Width, m.Height, m.BitsPerPixel}; }

// The depth classes in the order they are tried: 24, 16, 9..15, 32, 33..128 bits.
int depthClass(int32_t bits) {
  if (bits == 24) return 0;
  if (bits == 16) return 1;
  if (bits >= 9 && bits <= 15) return 2;
  if (bits == 32) return 3;
  if (bits >= 33 && bits <= 128) return 4;
  return -1;
}

// Switches to the first mode of the given size in the preferred depth class that takes.
bool switchTo(int32_t width, int32_t height) {
  // One slot per depth class, filled by the first match in table order: sizes offered at 32, 16
  // and 24 bits are tried as 24, 16, 32.
  const TVideoMode* candidate[5] = {};
  for (int32_t i = 1; i < DisplayModes.Count; ++i) {
    const TVideoMode& m = DisplayModes.Modes[i];
    if (m.Width != width || m.Height != height) continue;
    int c = depthClass(m.BitsPerPixel);
    if (c >= 0 && !candidate[c]) candidate[c] = &m;
  }
  for (const TVideoMode* m : candidate) {
    if (m && backend().changeDisplay(toPlatform(*m), false)) {
      GameFlags->SetOn(gf::DisplayChanged);
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t ProbeDisplay() {
  DisplayMode desk = backend().desktopMode();
  DisplayModes.Modes[0] = TVideoMode{desk.Width, desk.Height, desk.BitsPerPixel};
  DisplayModes.Count = 1;
  int32_t enumerated = 0;
  DisplayMode m;
  // Indexed by modes offered, not modes kept, so a rejected mode cannot stall the enumeration.
  while (DisplayModes.Count < kMaxDisplayModes && backend().displayMode(enumerated, m)) {
    ++enumerated;
    AddDisplayMode(TVideoMode{m.Width, m.Height, m.BitsPerPixel});
  }
  return enumerated;
}

bool AddDisplayMode(const TVideoMode& mode) {
  for (int32_t i = 1; i < DisplayModes.Count; ++i) {
    const TVideoMode& m = DisplayModes.Modes[i];
    if (m.Width == mode.Width && m.Height == mode.Height && m.BitsPerPixel == mode.BitsPerPixel) return false;
  }
  if (DisplayModes.Count >= kMaxDisplayModes) return false;
  if (!backend().changeDisplay(toPlatform(mode), true)) return false;
  DisplayModes.Modes[DisplayModes.Count++] = mode;
  return true;
}

bool EnterFullScreen640() {
  if (GameFlags->Get(gf::DisplayLocked) || GameFlags->Get(gf::DisplayChanged)) return false;
  return switchTo(640, 480);
}

bool RaiseColorDepth() {
  if (GameFlags->Get(gf::DisplayChanged)) return false;
  return switchTo(DisplayModes.Modes[0].Width, DisplayModes.Modes[0].Height);
}

bool RestoreDisplay() {
  // A failed restore leaves the flag on, so the call can be repeated.
  if (!GameFlags->Get(gf::DisplayChanged) || !backend().restoreDisplay()) return false;
  GameFlags->SetOff(gf::DisplayChanged);
  return true;
}

}  // namespace kiro
