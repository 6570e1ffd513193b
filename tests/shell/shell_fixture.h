// The main window on the headless backend: the service unit and the shell unit started on a
// small game folder of the test's own, the window made on request, and a spy between the
// application and the window that records every custom message on its way in.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "shell/KIRBForm.h"
#include "shell_data.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"

namespace kiro::shelltest {

struct Received {
  uint32_t msg;
  intptr_t wParam, lParam;
};

// Passes everything to the window, noting the custom messages first.
class Spy : public WindowHandler {
 public:
  explicit Spy(TKIRBForm& f) : form(f) {}
  void paint() override { form.paint(); }
  void mouseDown(MouseButton b, TShiftState s, int32_t x, int32_t y) override { form.mouseDown(b, s, x, y); }
  void mouseUp(MouseButton b, TShiftState s, int32_t x, int32_t y) override { form.mouseUp(b, s, x, y); }
  void mouseMove(TShiftState s, int32_t x, int32_t y) override { form.mouseMove(s, x, y); }
  void click() override { form.click(); }
  void keyDown(uint8_t k, TShiftState s) override { form.keyDown(k, s); }
  void keyUp(uint8_t k, TShiftState s) override { form.keyUp(k, s); }
  void sysKeyDown(uint8_t k, TShiftState s) override { form.sysKeyDown(k, s); }
  void closeRequest() override { form.closeRequest(); }
  void displayChanged() override { form.displayChanged(); }
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    received.push_back(Received{msg, w, l});
    return form.message(msg, w, l);
  }
  size_t count(uint32_t msg) const {
    return static_cast<size_t>(std::count_if(received.begin(), received.end(), [msg](const Received& r) { return r.msg == msg; }));
  }
  TKIRBForm& form;
  std::vector<Received> received;
};

// A host folder as the game names it: CP932 (ASCII here), '\' separators, a trailing one.
inline std::string GameFolder(const std::string& host) {
  std::string s = host;
  std::replace(s.begin(), s.end(), '/', '\\');
  return s + "\\";
}

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    WriteShellData(dir.path());
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  ~ShellTest() override {
    stop();
    TKIRBForm::EndProcess = savedEnd_;
  }

  // The units as the program starts them, on this test's folder.
  void startUnits() {
    StartServiceUnit();
    AppDir = GameFolder(dir.path());
    StartShellUnit();
    unitsStarted_ = true;
  }
  // The units and the window, with the idle handler of the program's loop.
  TKIRBForm& create() {
    if (!unitsStarted_) startUnits();
    form = std::make_unique<TKIRBForm>(h.app());
    spy = std::make_unique<Spy>(*form);
    h.app().setHandler(spy.get());
    h.app().setIdleHandler([this] { form->MainHandler(); });
    return *form;
  }
  void destroy() {
    h.app().setIdleHandler(nullptr);
    h.app().setHandler(nullptr);
    spy.reset();
    form.reset();
  }
  void stop() {
    destroy();
    if (unitsStarted_) {
      StopShellUnit();
      StopServiceUnit();
      unitsStarted_ = false;
    }
  }
  // Runs the program's loop until the window closes at `ms`.
  void runUntilClose(uint64_t ms) {
    h.backend().closeAt(ms);
    h.app().run();
  }
  void pump() { h.app().processMessages(); }
  // The messages waiting in the queue, taken without handling them.
  std::vector<Received> takePosted() {
    struct Catcher : WindowHandler {
      intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
        got.push_back(Received{msg, w, l});
        return 0;
      }
      std::vector<Received> got;
    } catcher;
    h.app().setHandler(&catcher);
    pump();
    h.app().setHandler(spy.get());
    return catcher.got;
  }
  std::string options() const { return dir.read("BASIC.DAR"); }
  void writeOptions(int32_t offset, int32_t value) {
    std::vector<uint8_t> block(kOptionsBlockSize, 0);
    for (int i = 0; i < 4; ++i) block[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    dir.write("BASIC.DAR", block);
  }

  testkit::HeadlessApp h;
  testkit::TempDir dir{"shell"};
  std::unique_ptr<TKIRBForm> form;
  std::unique_ptr<Spy> spy;

 private:
  bool unitsStarted_ = false;
  std::function<void()> savedEnd_ = TKIRBForm::EndProcess;
};

}  // namespace kiro::shelltest
