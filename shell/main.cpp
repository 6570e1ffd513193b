// Program entry: opens the window on the chosen backend and runs the message loop until the
// window is closed.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

namespace kiro {
namespace {

const JpText kAppTitle("鋼牙騎団キロバント(v1.1)");

// Until the game's own window arrives: a still picture and the input flags.
class StartWindow : public WindowHandler {
 public:
  void paint() override {
    PixelView s = Application::instance().surface();
    for (int32_t y = 0; y < s.height; ++y) {
      uint8_t* p = s.row(y);
      for (int32_t x = 0; x < s.width; ++x, p += 3) {
        int band = x * 8 / s.width;
        p[0] = (band & 1) ? 0xC0 : 0x20;
        p[1] = (band & 2) ? 0xC0 : 0x20;
        p[2] = (band & 4) ? 0xC0 : 0x20;
        if (y >= s.height * 3 / 4) p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / (s.width - 1));
      }
    }
  }
  void keyDown(uint8_t, TShiftState) override { ReadKeys(); }
  void keyUp(uint8_t, TShiftState) override { ReadKeys(); }
  void sysKeyDown(uint8_t key, TShiftState shift) override {
    if (!(shift & ssAlt)) return;
    if (key == vk::F1 + 3) {
      Application::instance().terminate();
    } else if (key == vk::Return) {
      if (GameFlags->Get(gf::DisplayChanged))
        RestoreDisplay();
      else
        EnterFullScreen640();
      centre();
    }
  }
  void displayChanged() override { centre(); }

  // The client area centred on the screen inside its one-pixel frame.
  static void centre() {
    DisplayMode d = Application::instance().backend().desktopMode();
    int32_t left = (d.Width - Application::kWidth) / 2 - 1;
    int32_t top = (d.Height - Application::kHeight) / 2 - 1;
    Application::instance().backend().setWindowPosition(left < 0 ? -1 : left, top < 0 ? -1 : top);
  }
};

// Relative names (loose scripts, files named by scripts) are taken from the program's folder.
void EnterProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return;
  std::string dir(buf, static_cast<size_t>(n));
  dir.erase(dir.find_last_of('/') + 1);
  if (chdir(dir.c_str()) != 0) std::perror("kirobanto: cannot enter the program's folder");
}

int Main() {
  std::string error;
  std::unique_ptr<Backend> backend = createBackendFromEnvironment(error);
  if (!backend) {
    std::fprintf(stderr, "kirobanto: %s\n", error.c_str());
    return 2;
  }
  Application application(std::move(backend));
  EnterProgramFolder();
  StartServiceUnit();
  StartWindow window;
  application.setHandler(&window);
  application.setTitle(kAppTitle);
  application.openWindow(kAppTitle);
  StartWindow::centre();
  application.run();
  RestoreDisplay();
  application.setHandler(nullptr);
  StopServiceUnit();
  return 0;
}

}  // namespace
}  // namespace kiro

int main() { return kiro::Main(); }
