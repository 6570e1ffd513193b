// The real backend's rest and its share of the no-lost-press rule, on SDL's display-less video
// driver (real time, no window system): a rest ends at its deadline or with a post from another
// thread, and a release that SDL delivers together with its press waits for the next pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
  // A system event that SDL delivers meanwhile (on some machines the display-less driver sends a
  // few after start-up) also ends a rest; the caller rests again, as every waiting loop does. What
  // matters is that the deadline holds and that the rests are not spent spinning.
  auto t0 = Clock::now();
  const uint64_t until = app->millis() + 30;
  int rests = 0;
  while (app->millis() < until && rests < 1000) {
    app->waitMessages(until);
    ++rests;
  }
  EXPECT_GE(msSince(t0), 29.0);
  EXPECT_LT(msSince(t0), 500.0);
  EXPECT_LE(rests, 10);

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

// What the window shows: its own pixels as SDL holds them, 0xRRGGBB.
uint32_t Shown(int x, int y) {
  SDL_Window* w = nullptr;
  for (Uint32 id = 1; id < 16 && !w; ++id) w = SDL_GetWindowFromID(id);
  SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xDEADBEEF;
  Uint8 r = 0, g = 0, b = 0;
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch + x * s->format->BytesPerPixel;
  uint32_t v = 0;
  std::memcpy(&v, p, s->format->BytesPerPixel);
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// The picture in the window's frame, and scaled into full screen with black bars; the pointer
// maps back to the picture's own coordinates; only changed rows are sent, yet all of them arrive.
TEST_F(SdlBackendTest, ThePictureInItsFrameAndScaledToFullScreen) {
  // Columns of a colour each, rows of another: a pixel tells where it came from.
  auto paint = [this](uint8_t salt) {
    PixelView v = app->surface();
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint8_t* p = v.row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(salt + (x >> 8) + 2 * (y >> 8));
      }
    app->markDirty();
    app->processMessages();
  };
  auto source = [](int x, int y, uint8_t salt) {
    return uint32_t{static_cast<uint8_t>(salt + (x >> 8) + 2 * (y >> 8))} << 16 | uint32_t{static_cast<uint8_t>(y)} << 8 |
           static_cast<uint8_t>(x);
  };
  paint(0);
  EXPECT_EQ(Shown(0, 0), 0x404040u);  // the frame
  EXPECT_EQ(Shown(641, 481), 0x404040u);
  for (int y : {0, 200, 479})
    for (int x : {0, 333, 639}) EXPECT_EQ(Shown(1 + x, 1 + y), source(x, y, 0)) << x << "," << y;
  // One row changed: it arrives, the others stay.
  app->surface().row(300)[3 * 10] = 0xAB;
  app->markDirty();
  app->processMessages();
  EXPECT_EQ(Shown(11, 301) & 0xFF, 0xABu);
  EXPECT_EQ(Shown(12, 301), source(11, 300, 0));

  Backend& b = app->backend();
  const DisplayMode desk = b.desktopMode();
  ASSERT_GT(desk.Width, 640);
  ASSERT_TRUE(b.changeDisplay(DisplayMode{640, 480, desk.BitsPerPixel}, false));
  pumpUntil(0);
  paint(7);
  const double scale = std::min(desk.Width / 640.0, desk.Height / 480.0);
  const int w = static_cast<int>(640 * scale), h = static_cast<int>(480 * scale);
  const int ox = (desk.Width - w) / 2, oy = (desk.Height - h) / 2;
  // Bars where the screen's shape is not the picture's (the display-less driver's 1024x768 is).
  if (ox > 0) {
    EXPECT_EQ(Shown(ox - 1, oy + h / 2), 0u);
  }
  if (oy > 0) {
    EXPECT_EQ(Shown(ox + w / 2, oy - 1), 0u);
  }
  for (int dy : {0, h / 3, h - 1})
    for (int dx : {0, w / 2, w - 1})
      EXPECT_EQ(Shown(ox + dx, oy + dy), source(dx * 640 / w, dy * 480 / h, 7)) << dx << "," << dy;
  // A click in the window's pixels reaches the game at the picture's point under it.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = ox + w / 2;
  e.button.y = oy + h / 4;
  SDL_PushEvent(&e);
  struct Where : WindowHandler {
    int32_t x = -1, y = -1;
    void mouseDown(MouseButton, TShiftState, int32_t cx, int32_t cy) override { x = cx, y = cy; }
  } where;
  app->setHandler(&where);
  const auto t0 = Clock::now();
  while (where.x < 0 && msSince(t0) < 1000) app->waitMessages(app->millis() + 2);
  EXPECT_NEAR(where.x, 320, 1);
  EXPECT_NEAR(where.y, 120, 1);
  app->setHandler(&log);

  ASSERT_TRUE(b.restoreDisplay());
  paint(9);
  EXPECT_EQ(Shown(0, 0), 0x404040u);
  EXPECT_EQ(Shown(1 + 639, 1 + 479), source(639, 479, 9));
}

}  // namespace
}  // namespace kiro
