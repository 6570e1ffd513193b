// The real backend during a transition: processor time of a 2-second fade of the back buffer
// shown in the window (31 frames 64 ms apart), which must wait without spinning. Prints
// "name value" lines for bench/run.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/CommonEx.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/ZQGraphicBM.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The main window's paint: the back buffer onto the window surface.
struct Painter : kiro::WindowHandler {
  kiro::Application* app = nullptr;
  kiro::TBitmapX* back = nullptr;
  void paint() override { app->canvas().draw(0, 0, back->View()); }
};

}  // namespace

int main() {
  using namespace kiro;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  Application app(std::make_unique<SdlBackend>());
  GameFlags = new TFlag(kGameFlagCount);
  app.openWindow("bench");
  auto back = TBitmapX::CreateSize(640, 480, 0);
  auto picture = TBitmapX::CreateSize(640, 480, 0xFFFFFF);
  for (int y = 0; y < 480; ++y)
    for (int i = 0; i < 3 * 640; ++i) picture->GetRow(y)[i] = static_cast<uint8_t>(i + y);
  Painter painter;
  painter.app = &app;
  painter.back = back.get();
  app.setHandler(&painter);
  app.processMessages();

  const double c0 = cpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  back->RevealFadeFromBlack(0, 0, *picture, 30, 64, &app);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  std::printf("fade2s_sdl_seconds %.3f\n", wall);
  std::printf("fade2s_sdl_cpu_percent %.2f\n", 100.0 * (cpuSeconds() - c0) / wall);
  app.setHandler(nullptr);
  delete GameFlags;
  return 0;
}
