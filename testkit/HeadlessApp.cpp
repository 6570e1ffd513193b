/*
 * Sets up and tears down the application and the global input and timer state that a test runs on.
 * Since GameFlags is shared, one HeadlessApp must end before the next is made.
 */
#include "testkit/HeadlessApp.h"

#include "core/CommonEx.h"

namespace kiro::testkit {

void InputHandler::mouseDown(MouseButton, TShiftState shift, int32_t x, int32_t y) { ReadMouseButtons(shift, x, y); }
void InputHandler::mouseUp(MouseButton, TShiftState shift, int32_t x, int32_t y) { ReadMouseButtons(shift, x, y); }
void InputHandler::mouseMove(TShiftState shift, int32_t x, int32_t y) { ReadMouse(shift, x, y); }

void InputHandler::keyDown(uint8_t, TShiftState) { ReadKeys(); }
void InputHandler::keyUp(uint8_t, TShiftState) { ReadKeys(); }

HeadlessApp::HeadlessApp() {
  auto b = std::make_unique<HeadlessBackend>();
  // The plain pointer has to be taken before the move empties b.
  backend_ = b.get();
  app_ = std::make_unique<Application>(std::move(b));
  delete GameFlags;
  GameFlags = new TFlag(kGameFlagCount);
  ResetTimers();
  TimerPeriod = 1;
  MouseShift = 0;
  MousePos = TPoint{};
  app_->setHandler(&input_);
}

HeadlessApp::~HeadlessApp() {
  // The application goes first, while GameFlags still exists.
  app_.reset();
  delete GameFlags;
  GameFlags = nullptr;
}

}  // namespace kiro::testkit
