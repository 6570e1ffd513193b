// The player's cursor loops on the real backend: the passes of the destination loop while the
// pointer moves a cell at every pass (the worst and the median pass: the erase, the draw, the
// two copies to the window and the pump; the present that follows, which is the backend's,
// apart), and the processor time while the game sits in that loop with the pointer still.
// Prints "name value" lines for bench/run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/battle/BattleParts.h"
#include "testkit/battle/RecordingHost.h"

namespace {

using namespace kiro;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr uint32_t kBenchQuit = 0x7F01;

// The real backend, with the time of each present noted.
class TimedSdl : public SdlBackend {
 public:
  void present(const PixelView& surface) override {
    const auto t0 = std::chrono::steady_clock::now();
    SdlBackend::present(surface);
    presentMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  double presentMs = 0;
};

// The main window's part: the mouse to the globals, the back buffer to the window on a paint,
// and the end of a measurement posted from another thread.
class BenchWindow : public testkit::InputHandler {
 public:
  explicit BenchWindow(TBitmapX& back) : back_(back) {}
  void paint() override { Application::instance().canvas().draw(0, 0, back_.GetCanvas().pixels()); }
  intptr_t message(uint32_t msg, intptr_t, intptr_t) override {
    if (msg == kBenchQuit) GameFlags->SetOn(gf::Quit);
    return 0;
  }

 private:
  TBitmapX& back_;
};

}  // namespace

int main(int argc, char** argv) {
  const double restSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  auto backend = std::make_unique<TimedSdl>();
  TimedSdl& sdl = *backend;
  Application app(std::move(backend));
  GameFlags = new TFlag(kGameFlagCount);
  app.openWindow("bench");

  testkit::TempDir dir("bench");
  testkit::BattlePartsArchive parts(dir.file("BattleParts.NAF"));
  testkit::RecordingHost host;
  host.window = &app;
  BenchWindow window(*host.screen);
  app.setHandler(&window);

  // A 20 x 15 map with the hero at (5, 5) and the movement search's result of MP 9.
  TKirobanto b(3);
  b.Host = &host;
  constexpr int32_t kW = 20, kH = 15;
  b.MapWidth = kW;
  b.MapHeight = kH;
  b.AttrGrid.Resize(kW + 2, kH + 2);
  b.UnitGrid.Resize(kW + 2, kH + 2, kNoUnit);
  b.ObjectGrid.Resize(kW + 2, kH + 2, kNoObject);
  b.MoveGrid.Resize(kW + 2, kH + 2, -1);
  b.MapPicture = TBitmapX::CreateSize(kW * 48, kH * 48, 0x406080);
  b.MiniMap = TBitmapX::CreateSize(2 * kW + 3, 2 * kH + 3, 0);
  for (int32_t x = 1; x <= kW; ++x)
    for (int32_t y = 1; y <= kH; ++y) {
      const int32_t d = std::abs(x - 5) + std::abs(y - 5);
      if (d <= 9) b.MoveGrid.Set(x, y, static_cast<int16_t>(9 - d));
    }
  TBattleUnit& u = b.Units[0];
  u.UnitId = 0;
  u.X = 5;
  u.Y = 5;
  u.Present = 1;
  b.UnitGrid.Set(5, 5, 0);
  b.CenterViewOn({5, 5});
  b.DrawMapMoveRange(5, 5, -1, -1, 0, 2, true);
  app.processMessages();

  // Moving: at the end of each pump that took the last move, the next one is queued, so that
  // every pass of the loop moves the cursor between two cells next to each other.
  constexpr int passes = 3000;
  std::vector<double> took, presents;
  TPoint last = MousePos;
  auto mark = std::chrono::steady_clock::now();
  double presentMark = 0;
  int moved = 0;
  const uint64_t task = app.addFrameTask([&] {
    if (MousePos == last && moved > 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (moved > 1) {
      const double present = sdl.presentMs - presentMark;
      took.push_back(std::chrono::duration<double, std::milli>(now - mark).count() - present);
      presents.push_back(present);
    }
    mark = now;
    presentMark = sdl.presentMs;
    last = MousePos;
    if (++moved > passes) {
      GameFlags->SetOn(gf::Quit);
      return;
    }
    Message m;
    m.kind = Message::Kind::MouseMove;
    m.x = moved % 2 ? 5 * 48 + 24 : 6 * 48 + 24;
    m.y = 4 * 48 + 24;
    app.enqueue(std::move(m));
  });
  TPoint target{};
  b.ChooseMoveTarget(5, 5, target);
  app.removeFrameTask(task);
  GameFlags->SetOff(gf::Quit);
  std::sort(took.begin(), took.end());
  std::sort(presents.begin(), presents.end());
  if (!took.empty()) {
    std::printf("cursor_pass_sdl_worst_ms %.3f\n", took.back());
    std::printf("cursor_pass_sdl_p99_ms %.3f\n", took[took.size() * 99 / 100]);
    std::printf("cursor_pass_sdl_median_ms %.3f\n", took[took.size() / 2]);
    std::printf("cursor_pass_present_sdl_median_ms %.3f\n", presents[presents.size() / 2]);
  }

  // At rest: nothing moves until another thread ends the loop.
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(restSeconds));
    app.post(kBenchQuit);
  });
  const double c0 = cpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  b.ChooseMoveTarget(5, 5, target);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  std::printf("cursor_loop_rest_cpu_percent %.2f\n", 100.0 * (cpuSeconds() - c0) / wall);
  ender.join();
  b.Host = nullptr;
  app.setHandler(nullptr);
  delete GameFlags;
  return 0;
}
