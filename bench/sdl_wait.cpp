// The real backend at rest and at work: what one pump costs, how late a 16 ms timer wait ends,
// the processor time of a click wait, how soon a click (made by the X server) or a post from
// another thread is handled in each kind of wait. Prints "name value" lines for bench/run;
// the argument is the length of the click wait in seconds.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <SDL.h>

#include "core/CommonEx.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "XInput.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
// The value nine in ten stay under: what the program does, without the odd moment when the
// machine runs something else.
double p90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() * 9 / 10];
}

// The main window's input handling (flags and mouse globals), and when the last press came.
struct GameWindow : kiro::testkit::InputHandler {
  int64_t pressedAtNs = 0, messageAtNs = 0;
  void mouseDown(kiro::MouseButton b, kiro::TShiftState s, int32_t x, int32_t y) override {
    pressedAtNs = Clock::now().time_since_epoch().count();
    InputHandler::mouseDown(b, s, x, y);
  }
  intptr_t message(uint32_t, intptr_t, intptr_t) override {
    messageAtNs = Clock::now().time_since_epoch().count();
    return 0;
  }
  void paint() override {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kiro;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  Application app(std::make_unique<SdlBackend>());
  GameFlags = new TFlag(kGameFlagCount);
  GameWindow window;
  app.setHandler(&window);
  app.openWindow("bench");
  app.markDirty();
  app.processMessages();
  app.waitMessages(app.millis() + 300);  // the window goes up

  // Single pumps with nothing to do: they never rest.
  std::vector<double> pumps;
  for (int i = 0; i < 20000; ++i) {
    const auto t0 = Clock::now();
    app.processMessages();
    pumps.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  double mean = 0;
  for (double p : pumps) mean += p;
  std::printf("empty_pump_sdl_median_us %.3f\n", median(pumps));
  std::printf("empty_pump_sdl_mean_us %.3f\n", mean / static_cast<double>(pumps.size()));

  // 16 ms waits started at a random point of the millisecond, as after drawing work: how far
  // past 16 ms they end.
  std::vector<double> late;
  std::mt19937 rng(12345);
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1000));
    const auto t0 = Clock::now();
    WaitTimer(StartTimer(16), true);
    late.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() - 16.0);
  }
  std::printf("wait16_overshoot_ms %.3f\n", median(late));
  std::printf("wait16_overshoot_worst_ms %.3f\n", worst(late));

  // Sitting in a click wait.
  {
    const double c0 = cpuSeconds();
    const auto w0 = Clock::now();
    WaitOrClick(static_cast<int32_t>(seconds * 1000));
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    std::printf("waitorclick_cpu_percent %.2f\n", 100.0 * (cpuSeconds() - c0) / wall);
  }

  // A message posted from another thread ends a wait that has nothing else to end it.
  {
    std::vector<double> wake;
    for (int i = 0; i < 50; ++i) {
      std::atomic<int64_t> postedAt{0};
      std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 10));
        postedAt = Clock::now().time_since_epoch().count();
        app.post(3000);
      });
      window.messageAtNs = 0;
      while (window.messageAtNs == 0) app.waitMessages();
      poster.join();
      wake.push_back(static_cast<double>(window.messageAtNs - postedAt) / 1e6);
    }
    std::printf("post_wake_latency_ms %.3f\n", median(wake));
    std::printf("post_wake_latency_p90_ms %.3f\n", p90(wake));
    std::printf("post_wake_latency_worst_ms %.3f\n", worst(wake));
  }

  // Clicks made by the X server while the program sits in three kinds of wait: a timed hold
  // that a click ends, a click wait, and a menu. The time from the press leaving the X client
  // to its dispatch by the wait's pump.
  bench::XInput x;
  if (!x.ok()) {
    std::puts("click latency skipped: no XTEST");
  } else {
    // The program's only window; its client area starts one pixel inside its frame.
    int wx = 0, wy = 0;
    for (Uint32 id = 1; id < 16; ++id)
      if (SDL_Window* sw = SDL_GetWindowFromID(id)) {
        SDL_GetWindowPosition(sw, &wx, &wy);
        break;
      }
    const int cx = wx + SdlBackend::kBorder + 160, cy = wy + SdlBackend::kBorder + 115;
    auto latency = [&](const char* name, const std::function<void()>& wait) {
      std::vector<double> ms;
      for (int i = 0; i < 50; ++i) {
        std::atomic<int64_t> sentAt{0};
        x.move(cx, cy);
        std::thread clicker([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 30));
          sentAt = Clock::now().time_since_epoch().count();
          x.button(1, true);
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          x.button(1, false);
        });
        wait();
        clicker.join();
        WaitRelease(true, true, true);
        ms.push_back(static_cast<double>(window.pressedAtNs - sentAt) / 1e6);
      }
      std::printf("%s_click_latency_ms %.3f\n", name, median(ms));
      std::printf("%s_click_latency_p90_ms %.3f\n", name, p90(ms));
      std::printf("%s_click_latency_worst_ms %.3f\n", name, worst(ms));
    };
    latency("waitorclick", [] { WaitOrClick(5000); });
    latency("waitclick", [] { WaitClick(false); });
    auto back = TBitmapX::CreateSize(640, 480, 0);
    latency("menu", [&] {
      TBtnMenu m;
      m.SourceKind = kMenuLentBitmaps;
      m.LastItem = 0;
      m.ItemRect[0] = RectLTWH(110, 65, 100, 100);
      m.Enabled[0] = true;
      m.Silent = true;
      RunButtonMenu(*back, 0, 0, m, app, 0, -1);
    });
  }
  app.setHandler(nullptr);
  delete GameFlags;
  return 0;
}
