// The real backend's rest and its share of the no-lost-press rule, on SDL's display-less video
// driver (real time, no window system): a rest ends at its deadline or with a post from another
// thread, and a release that SDL delivers together with its press waits for the next pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/sdl/SdlBackend.h"

namespace kiro {
namespace {

using Clock = std::chrono::steady_clock;

struct Log : WindowHandler {
  std::vector<std::pair<char, uint64_t>> events;  // what, and the pump that dispatched it
  Application* app = nullptr;
  void mouseDown(MouseButton, TShiftState, int32_t, int32_t) override { events.push_back({'d', app->pumpCount()}); }
  void mouseUp(MouseButton, TShiftState, int32_t, int32_t) override { events.push_back({'u', app->pumpCount()}); }
  void keyDown(uint8_t, TShiftState) override { events.push_back({'k', app->pumpCount()}); }
  void keyUp(uint8_t, TShiftState) override { events.push_back({'K', app->pumpCount()}); }
  intptr_t message(uint32_t, intptr_t, intptr_t) override {
    events.push_back({'m', app->pumpCount()});
    return 0;
  }
};

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
      app = std::make_unique<Application>(std::make_unique<SdlBackend>());
      app->openWindow("test");
    } catch (const std::exception& e) {
      GTEST_SKIP() << "no SDL video: " << e.what();
    }
    log.app = app.get();
    app->setHandler(&log);
    app->markDirty();
    app->processMessages();
  }
  void TearDown() override {
    if (app) app->setHandler(nullptr);
    app.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
  // Pumps until `n` events have been dispatched (a second at most).
  void pumpUntil(size_t n) {
    const auto t0 = Clock::now();
    while (log.events.size() < n && msSince(t0) < 1000) app->waitMessages(app->millis() + 2);
  }
  std::unique_ptr<Application> app;
  Log log;
};

TEST_F(SdlBackendTest, ARestEndsAtItsDeadlineOrWithAPostFromAnotherThread) {
  auto t0 = Clock::now();
  app->waitMessages(app->millis() + 30);
  EXPECT_GE(msSince(t0), 29.0);
  EXPECT_LT(msSince(t0), 500.0);

  t0 = Clock::now();
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    app->post(3000);
  });
  while (log.events.empty() && msSince(t0) < 5000) app->waitMessages();
  poster.join();
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].first, 'm');
  EXPECT_GE(msSince(t0), 19.0);
  EXPECT_LT(msSince(t0), 1000.0);
}

TEST_F(SdlBackendTest, AReleaseDeliveredWithItsPressWaitsForTheNextPump) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = e.button.y = 10;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.state = SDL_PRESSED;
  k.key.keysym.sym = SDLK_RETURN;
  k.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&k);
  k.type = SDL_KEYUP;
  k.key.state = SDL_RELEASED;
  SDL_PushEvent(&k);
  pumpUntil(4);
  ASSERT_EQ(log.events.size(), 4u);
  EXPECT_EQ(log.events[0].first, 'd');
  EXPECT_EQ(log.events[1].first, 'u');
  EXPECT_GT(log.events[1].second, log.events[0].second) << "the release waited for the next pump";
  EXPECT_EQ(log.events[2].first, 'k');
  EXPECT_EQ(log.events[2].second, log.events[1].second) << "the next press came in the release's pump";
  EXPECT_EQ(log.events[3].first, 'K');
  EXPECT_GT(log.events[3].second, log.events[2].second);
}

}  // namespace
}  // namespace kiro
