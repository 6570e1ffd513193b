// A headless application for tests: the backend with its virtual clock, a fresh flag set and
// timer table, and a window handler that treats the mouse and keys as the main window does.
#pragma once
#include <memory>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace kiro::testkit {

// Mouse buttons and keys reach the flags and the mouse globals through the routines the main
// window passes them to.
class InputHandler : public WindowHandler {
 public:
  void mouseDown(MouseButton, TShiftState shift, int32_t x, int32_t y) override;
  void mouseUp(MouseButton, TShiftState shift, int32_t x, int32_t y) override;
  void mouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void keyDown(uint8_t, TShiftState) override;
  void keyUp(uint8_t, TShiftState) override;
};

class HeadlessApp {
 public:
  HeadlessApp();
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;

  Application& app() { return *app_; }
  HeadlessBackend& backend() { return *backend_; }
  uint64_t now() { return backend_->millis(); }

  // Replaces the input handler (the fixture keeps ownership of its own one).
  void setHandler(WindowHandler* h) { app_->setHandler(h); }

 private:
  HeadlessBackend* backend_;
  std::unique_ptr<Application> app_;
  InputHandler input_;
};

}  // namespace kiro::testkit
