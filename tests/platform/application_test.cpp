#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace kiro {
namespace {

struct Recorder : WindowHandler {
  std::vector<uint32_t> messages;
  std::function<intptr_t(uint32_t, intptr_t, intptr_t)> onMessage;
  int paints = 0;
  std::vector<std::pair<uint8_t, bool>> keys;  // key, state table said down when dispatched
  std::vector<uint8_t> sysKeys;
  std::vector<TShiftState> sysShift;
  std::vector<TShiftState> mouseShift;
  int clicks = 0;
  int closes = 0;

  void paint() override { ++paints; }
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    messages.push_back(msg);
    return onMessage ? onMessage(msg, w, l) : 0;
  }
  void keyDown(uint8_t k, TShiftState) override { keys.push_back({k, Application::instance().keyDown(k)}); }
  void keyUp(uint8_t k, TShiftState) override { keys.push_back({k, Application::instance().keyDown(k)}); }
  void sysKeyDown(uint8_t k, TShiftState s) override {
    sysKeys.push_back(k);
    sysShift.push_back(s);
  }
  void mouseDown(MouseButton, TShiftState s, int32_t, int32_t) override { mouseShift.push_back(s); }
  void mouseUp(MouseButton, TShiftState s, int32_t, int32_t) override { mouseShift.push_back(s); }
  void click() override { ++clicks; }
  void closeRequest() override {
    ++closes;
    Application::instance().terminate();
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    auto b = std::make_unique<HeadlessBackend>();
    backend = b.get();
    app = std::make_unique<Application>(std::move(b));
    app->setHandler(&rec);
  }
  HeadlessBackend* backend;
  std::unique_ptr<Application> app;
  Recorder rec;
};

TEST_F(ApplicationTest, MessagePostedDuringAPumpIsDispatchedByThatPump) {
  rec.onMessage = [this](uint32_t msg, intptr_t, intptr_t) -> intptr_t {
    if (msg < 3003) app->post(msg + 1);
    return 0;
  };
  app->post(3000);
  app->processMessages();
  EXPECT_EQ(rec.messages, (std::vector<uint32_t>{3000, 3001, 3002, 3003}));
  EXPECT_EQ(app->pending(), 0u);
}

TEST_F(ApplicationTest, ThePumpNeverRestsAndAWaitJumpsToWhatEndsIt) {
  const uint64_t t = backend->millis();
  for (int i = 0; i < 100; ++i) app->processMessages();
  EXPECT_EQ(backend->millis(), t);
  EXPECT_EQ(app->restCount(), 0u);
  // The headless clock goes on while the program computes, a millisecond per thousand pumps.
  for (uint32_t i = 100; i < HeadlessBackend::kPumpsPerMs; ++i) app->processMessages();
  EXPECT_EQ(backend->millis(), t + 1);
  backend->setMillis(t);

  // Nothing to come: to the deadline. Input on the way: to the input, which is dispatched.
  app->waitMessages(t + 40);
  EXPECT_EQ(backend->millis(), t + 40);
  backend->keyDownAt(t + 60, 'Z');
  app->waitMessages(t + 100);
  EXPECT_EQ(backend->millis(), t + 60);
  EXPECT_EQ(rec.keys.size(), 1u);
  // Something queued: no rest at all.
  app->post(3000);
  app->waitMessages(t + 1000);
  EXPECT_EQ(backend->millis(), t + 60);
  EXPECT_EQ(rec.messages, std::vector<uint32_t>{3000});
  // No deadline and nothing scheduled: time still goes on, a millisecond.
  app->waitMessages();
  EXPECT_EQ(backend->millis(), t + 61);
  EXPECT_EQ(app->restCount(), 3u);
  // A sleep looks at nothing.
  backend->keyUpAt(t + 70, 'Z');
  app->sleep(40);
  EXPECT_EQ(backend->millis(), t + 101);
  EXPECT_EQ(rec.keys.size(), 1u);
  app->processMessages();
  EXPECT_EQ(rec.keys.size(), 2u);
}

TEST_F(ApplicationTest, WhatWasDrawnIsPresentedBeforeTheRest) {
  std::vector<uint64_t> presentedAt;
  backend->onPresent = [&](const PixelView&) { presentedAt.push_back(backend->millis()); };
  rec.onMessage = [&](uint32_t, intptr_t, intptr_t) -> intptr_t {
    app->markDirty();
    app->waitMessages(backend->millis() + 500);  // a handler that draws, then waits
    return 0;
  };
  app->post(3000);
  app->processMessages();
  EXPECT_EQ(presentedAt, std::vector<uint64_t>{0});
  EXPECT_EQ(backend->millis(), 500u);
}

TEST_F(ApplicationTest, IdleRunsOnlyInTheOuterLoop) {
  int idles = 0;
  int idlesSeenInside = -1;
  app->setIdleHandler([&] {
    ++idles;
    if (idles == 1) app->post(3000);
    if (idles == 3) app->terminate();
  });
  rec.onMessage = [&](uint32_t, intptr_t, intptr_t) -> intptr_t {
    int before = idles;
    for (int i = 0; i < 100; ++i) app->processMessages();  // a long handler that pumps
    idlesSeenInside = idles - before;
    return 0;
  };
  app->run();
  EXPECT_EQ(idlesSeenInside, 0);
  EXPECT_EQ(idles, 3);
  EXPECT_TRUE(app->terminated());
}

TEST_F(ApplicationTest, ExceptionInNestedHandlerIsReportedAndTheOuterGoesOn) {
  bool outerFinished = false;
  rec.onMessage = [&](uint32_t msg, intptr_t, intptr_t) -> intptr_t {
    if (msg == 3000) {
      app->post(3001);
      app->processMessages();  // 3001 throws in here
      app->post(3002);
      app->processMessages();
      outerFinished = true;
    }
    if (msg == 3001) throw std::runtime_error("boom");
    return 0;
  };
  app->setIdleHandler([&] { app->terminate(); });
  app->post(3000);
  app->run();
  EXPECT_TRUE(outerFinished);
  EXPECT_EQ(rec.messages, (std::vector<uint32_t>{3000, 3001, 3002}));
  ASSERT_EQ(backend->messages().size(), 1u);
  EXPECT_EQ(backend->messages()[0], "boom");
}

TEST_F(ApplicationTest, ExceptionMessagesAreGameTextShownAsUtf8) {
  rec.onMessage = [](uint32_t, intptr_t, intptr_t) -> intptr_t {
    throw std::runtime_error("\x8B\xA4\x97\x4C\x83\x81\x83\x82\x83\x8A");  // 共有メモリ in CP932
  };
  app->post(3000);
  app->processMessages();
  ASSERT_EQ(backend->messages().size(), 1u);
  EXPECT_EQ(backend->messages()[0], "共有メモリ");
}

TEST_F(ApplicationTest, SendCallsTheHandlerAtOnceAndSurvivesExceptions) {
  rec.onMessage = [](uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
    if (msg == 1) throw std::runtime_error("bad");
    return w + l;
  };
  EXPECT_EQ(app->send(3000, 2, 3), 5);
  EXPECT_EQ(app->send(1), 0);
  EXPECT_EQ(backend->messages().size(), 1u);
}

TEST_F(ApplicationTest, RepaintRunsThePaintHandlerBeforeItReturnsAndPresentsOncePerPump) {
  app->Repaint();
  EXPECT_EQ(rec.paints, 1);
  EXPECT_EQ(backend->presents(), 0u);
  rec.onMessage = [&](uint32_t, intptr_t, intptr_t) -> intptr_t {
    app->Repaint();
    app->Repaint();
    return 0;
  };
  app->post(3000);
  app->post(3000);
  app->processMessages();
  EXPECT_EQ(rec.paints, 5);
  EXPECT_EQ(backend->presents(), 1u);
  app->processMessages();
  EXPECT_EQ(backend->presents(), 1u);  // nothing new drawn
}

TEST_F(ApplicationTest, FrameTasksRunAtTheEndOfEveryPumpAndWhatTheyDrawIsPresentedThen) {
  std::vector<std::pair<uint64_t, size_t>> runs;  // clock, messages dispatched before
  uint64_t second = 0;
  const uint64_t first = app->addFrameTask([&] {
    runs.push_back({backend->millis(), rec.messages.size()});
    app->markDirty();
    if (runs.size() == 3) app->removeFrameTask(second);  // removed later in the same pass
  });
  int secondRuns = 0;
  second = app->addFrameTask([&] { ++secondRuns; });
  app->post(3000);
  app->post(3001);
  app->processMessages();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].second, 2u);
  EXPECT_EQ(backend->presents(), 1u);
  // A pump that only ran its frame tasks takes no time.
  const uint64_t t = backend->millis();
  app->processMessages();
  app->processMessages();
  EXPECT_EQ(backend->millis(), t);
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_EQ(secondRuns, 2);
  EXPECT_EQ(backend->presents(), 3u);
  app->removeFrameTask(first);
  app->processMessages();
  EXPECT_EQ(runs.size(), 3u);

  // The outer loop runs them too; one that throws is reported and the loop goes on.
  int turns = 0;
  app->addFrameTask([&] {
    if (++turns == 1) throw std::runtime_error("frame task");
    if (turns == 5) app->terminate();
  });
  app->run();
  EXPECT_EQ(turns, 5);
  ASSERT_EQ(backend->messages().size(), 1u);
  EXPECT_EQ(backend->messages()[0], "frame task");
}

TEST_F(ApplicationTest, ARestEndsWhenAFrameTaskIsDue) {
  std::vector<uint64_t> runs;
  uint64_t next = 40;
  const uint64_t id = app->addFrameTask(
      [&] {
        if (backend->millis() >= next) {
          runs.push_back(backend->millis());
          next += 40;
        }
      },
      [&] { return next; });
  backend->keyDownAt(100, 'Z');
  while (runs.size() < 3) app->waitMessages();
  EXPECT_EQ(runs, (std::vector<uint64_t>{40, 80, 120}));
  EXPECT_EQ(backend->millis(), 120u);
  EXPECT_EQ(rec.keys.size(), 1u);
  EXPECT_EQ(app->restCount(), 4u);  // to 40, 80, the key at 100, 120
  // The outer loop rests the same way.
  app->setIdleHandler([&] {
    if (backend->millis() >= 200) app->terminate();
  });
  app->run();
  EXPECT_EQ(runs.back(), 200u);
  EXPECT_LE(app->restCount(), 8u);
  app->removeFrameTask(id);
}

TEST_F(ApplicationTest, KeyStateFollowsTheMessageBeingDispatched) {
  backend->keyDownAt(0, 'Z');
  backend->keyUpAt(0, 'Z');
  app->processMessages();
  app->processMessages();
  // Down while its own message ran, up while the release ran, though both arrived together.
  ASSERT_EQ(rec.keys.size(), 2u);
  EXPECT_EQ(rec.keys[0], std::make_pair(uint8_t{'Z'}, true));
  EXPECT_EQ(rec.keys[1], std::make_pair(uint8_t{'Z'}, false));
  EXPECT_FALSE(app->keyDown('Z'));
  EXPECT_EQ(app->keyState('Z') & 1, 1);  // toggled once
}

// A press and its release queued together (an instant click, a short tap behind a busy pass):
// the pump that dispatches the press leaves the release, and all behind it, to the next one.
TEST_F(ApplicationTest, NoPressIsLost) {
  struct Case {
    const char* name;
    std::function<void()> input;
    std::vector<size_t> seenAfterEachPump;  // events dispatched so far
  } cases[] = {
      {"instant click", [&] { backend->clickAt(0, MouseButton::Left, 1, 1, 0); }, {2, 4, 4}},  // move, down | up, click
      {"instant key", [&] { backend->keyPressAt(0, vk::Return, 0); }, {1, 2, 2}},
      {"two clicks", [&] {
         backend->clickAt(0, MouseButton::Left, 1, 1, 0);
         backend->clickAt(0, MouseButton::Left, 1, 1, 0);
       }, {2, 6, 8, 8}},  // move, down | up, click, move, down | up, click
      {"a release of an earlier pump's press", [&] {
         backend->mouseDownAt(0, MouseButton::Right, 1, 1);
         backend->taskAt(0, [&] {
           backend->mouseDownAt(0, MouseButton::Left, 1, 1);
           backend->mouseUpAt(0, MouseButton::Right, 1, 1);
         });
       }, {1, 3, 3}},  // down | down, up: the right button's press went by in the pump before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->processMessages();
    struct Counter : WindowHandler {
      size_t n = 0;
      void mouseDown(MouseButton, TShiftState, int32_t, int32_t) override { ++n; }
      void mouseUp(MouseButton, TShiftState, int32_t, int32_t) override { ++n; }
      void mouseMove(TShiftState, int32_t, int32_t) override { ++n; }
      void click() override { ++n; }
      void keyDown(uint8_t, TShiftState) override { ++n; }
      void keyUp(uint8_t, TShiftState) override { ++n; }
    } counter;
    app->setHandler(&counter);
    backend->setMillis(0);
    c.input();
    std::vector<size_t> seen;
    for (size_t i = 0; i < c.seenAfterEachPump.size(); ++i) {
      app->processMessages();
      seen.push_back(counter.n);
    }
    EXPECT_EQ(seen, c.seenAfterEachPump);
    app->setHandler(&rec);
    backend->mouseUpAt(0, MouseButton::Right, 1, 1);
    backend->mouseUpAt(0, MouseButton::Left, 1, 1);
    app->processMessages();
  }

  // A message posted behind the release waits with it; a pump nested in the press's handler
  // is the next pump, and takes the release.
  backend->clickAt(0, MouseButton::Left, 1, 1, 0);
  struct Nested : WindowHandler {
    std::vector<std::string> log;
    void mouseDown(MouseButton, TShiftState, int32_t, int32_t) override {
      log.push_back("down");
      Application::instance().post(3000);
      if (log.size() == 1) Application::instance().processMessages();
    }
    void mouseUp(MouseButton, TShiftState, int32_t, int32_t) override { log.push_back("up"); }
    intptr_t message(uint32_t, intptr_t, intptr_t) override {
      log.push_back("msg");
      return 0;
    }
  } nested;
  app->setHandler(&nested);
  app->processMessages();
  EXPECT_EQ(nested.log, (std::vector<std::string>{"down", "up", "msg"}));
  backend->keyPressAt(0, 'Z', 0);
  backend->poll(*app);  // the key events go in before the post
  app->post(3001);
  app->processMessages();
  EXPECT_EQ(nested.log.size(), 3u);
  app->processMessages();
  EXPECT_EQ(nested.log.size(), 4u);
  EXPECT_EQ(nested.log.back(), "msg");
  app->setHandler(&rec);
}

TEST_F(ApplicationTest, KeysWithAltAreSystemKeys) {
  std::string err;
  ASSERT_TRUE(backend->loadScriptText("0 key Alt+F4\n100 key Alt+Return\n200 key F10\n300 key Z\n400 quit\n",
                                      "t", err))
      << err;
  app->run();
  EXPECT_EQ(rec.sysKeys, (std::vector<uint8_t>{vk::Menu, vk::F1 + 3, vk::Menu, vk::Return, vk::F1 + 9}));
  EXPECT_TRUE(rec.sysShift[1] & ssAlt);
  // Only Z came as a plain key (down and up), and the key-ups of the Alt chords.
  int zDowns = 0;
  for (auto& k : rec.keys) zDowns += (k.first == 'Z' && k.second);
  EXPECT_EQ(zDowns, 1);
  EXPECT_EQ(rec.closes, 1);
}

TEST_F(ApplicationTest, MouseEventsCarryTheButtonStateAndAClickFollowsTheRelease) {
  backend->mouseDownAt(0, MouseButton::Left, 5, 6);
  backend->mouseDownAt(1, MouseButton::Right, 5, 6);
  backend->mouseUpAt(2, MouseButton::Left, 5, 6);
  backend->mouseUpAt(3, MouseButton::Right, 5, 6);
  while (backend->millis() < 4) app->waitMessages();
  ASSERT_EQ(rec.mouseShift.size(), 4u);
  EXPECT_EQ(rec.mouseShift[0], ssLeft);
  EXPECT_EQ(rec.mouseShift[1], ssLeft | ssRight);
  EXPECT_EQ(rec.mouseShift[2], ssRight);
  EXPECT_EQ(rec.mouseShift[3], 0);
  EXPECT_EQ(rec.clicks, 1);
}

// A pointer that the program places reports a move there, as a real display reports the warp,
// so that what follows a move (the battle's hover box) shows on both backends.
TEST_F(ApplicationTest, APlacedPointerReportsAMoveThere) {
  struct Moves : Recorder {
    std::vector<std::pair<int32_t, int32_t>> at;
    void mouseMove(TShiftState, int32_t x, int32_t y) override { at.push_back({x, y}); }
  } moves;
  app->setHandler(&moves);
  backend->setPointer(TPoint{223, 239});
  app->processMessages();
  EXPECT_EQ(backend->pointer(), (TPoint{223, 239}));
  EXPECT_EQ(moves.at, (std::vector<std::pair<int32_t, int32_t>>{{223, 239}}));
  app->setHandler(&rec);
}

TEST(InputScript, BadLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"100 click 1\n", "in.txt:1:"},
      {"# comment\n\n100 jump 1 2\n", "in.txt:3:"},
      {"abc click 1 2\n", "in.txt:1:"},
      {"-5 quit\n", "in.txt:1:"},
      {"10 key NoSuchKey\n", "in.txt:1:"},
      {"10 shot\n", "in.txt:1:"},
      {"10 quit now\n", "in.txt:1:"},
      {"10\n", "in.txt:1:"},
  };
  for (const Case& c : cases) {
    HeadlessBackend b;
    std::string err;
    EXPECT_FALSE(b.loadScriptText(c.text, "in.txt", err)) << c.text;
    EXPECT_EQ(err.rfind(c.where, 0), 0u) << err;
    EXPECT_EQ(b.scheduled(), 0u) << "nothing is scheduled from a bad script";
  }
}

TEST(InputScript, MissingFileIsAClearError) {
  HeadlessBackend b;
  std::string err;
  EXPECT_FALSE(b.loadScript("/nonexistent/input.txt", err));
  EXPECT_NE(err.find("/nonexistent/input.txt"), std::string::npos);
}

TEST(InputScript, EndOfInputAsksTheWindowToClose) {
  auto b = std::make_unique<HeadlessBackend>();
  HeadlessBackend* hb = b.get();
  std::string err;
  ASSERT_TRUE(hb->loadScriptText("", "empty", err));
  Application app(std::move(b));
  Recorder rec;
  app.setHandler(&rec);
  app.run();
  EXPECT_EQ(rec.closes, 1);
  EXPECT_EQ(hb->millis(), 0u);
}

}  // namespace
}  // namespace kiro
