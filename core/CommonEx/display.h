// The shared service unit: display modes.
#pragma once
#include <cstdint>

namespace kiro {

struct TVideoMode {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
};

// Entry 0 is the desktop; 1..Count-1 the distinct modes offered that passed a test change.
constexpr int32_t kMaxDisplayModes = 400;
struct TDisplayModes {
  TVideoMode Modes[kMaxDisplayModes + 1];
  int32_t Count = 1;
};
extern TDisplayModes DisplayModes;

int32_t ProbeDisplay();
bool AddDisplayMode(const TVideoMode& mode);
bool EnterFullScreen640();
bool RaiseColorDepth();
bool RestoreDisplay();

}  // namespace kiro
