// What the battle reaches of the main window, all through its host: the back buffer, the
// window's queue and paint, and the stage scripts.
#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "platform/Platform.h"

namespace kiro {

namespace {

// RunEvent's result for a script that was not found, which is what a battle without a host
// gets for every label.
constexpr uint8_t kScriptNotFound = 0;

}  // namespace

TBitmapX* TKirobanto::Screen() const { return Host ? Host->BackBuffer() : nullptr; }

Application* TKirobanto::Window() const { return Host ? Host->Window() : nullptr; }

void TKirobanto::PostToWindow(uint32_t msg, intptr_t wParam, intptr_t lParam) const {
  if (Application* w = Window()) w->post(msg, wParam, lParam);
}

void TKirobanto::PumpWindow() const {
  if (Application* w = Window()) w->processMessages();
}

void TKirobanto::RepaintWindow() const {
  if (Application* w = Window()) w->Repaint();
}

uint8_t TKirobanto::RunStageScript(const std::string& label) {
  return Host ? Host->RunStageEvent(label) : kScriptNotFound;
}

}  // namespace kiro
