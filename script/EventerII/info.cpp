/*
 * Defines the scene record and the message buttons as globals, both built during static
 * initialization, before any archive is open. The buttons therefore start without their archive,
 * which the engine's constructor supplies later.
 */
#include <algorithm>
#include <cstring>

#include "script/EventerII.h"

namespace kiro {

// Bytes past the new length keep their old contents, so Chars has no terminator and is readable
// only together with Length.
void TName20::assign(std::string_view s) {
  const size_t n = std::min<size_t>(s.size(), kCapacity);
  std::memcpy(Chars, s.data(), n);
  Length = static_cast<uint8_t>(n);
}

TDoEventInfo EventInfo;

namespace {

TBtnMenu MakeMessageButtons() {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;
  m.SheetName = "FrameBtn";
  m.LastItem = 5;
  // Screen rectangles; the band's top is taken off where the buttons are drawn into WinMask.
  const TRect rects[6] = {{600, 351, 632, 367}, {600, 373, 632, 383}, {600, 389, 632, 399},
                          {600, 405, 632, 424}, {600, 430, 632, 449}, {600, 455, 632, 474}};
  const int32_t results[6] = {32, 4, 8, 16, 64, 128};
  for (int32_t i = 0; i < 6; ++i) {
    m.ItemRect[i] = rects[i];
    m.ItemResult[i] = results[i];
  }
  m.Hidden[1] = m.Hidden[2] = true;
  m.Enabled[0] = m.Enabled[3] = m.Enabled[5] = true;
  m.OriginY = 344;
  m.CanCancel = true;
  m.ClickOutside = true;
  m.BlinkCount = 2;
  return m;
}

}  // namespace

TBtnMenu MessageButtons = MakeMessageButtons();

}  // namespace kiro
