#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/CommonEx.h"
#include "platform/Keys.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  testkit::HeadlessApp h;
  HeadlessBackend& b() { return h.backend(); }
  uint64_t now() { return h.now(); }
};

TEST_F(TimerTest, NineGeneralSlotsThenNone) {
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(StartTimer(100), i);
  EXPECT_EQ(StartTimer(100), -1);
  EXPECT_EQ(StartTimer(100), -1);
  // The frame timer is apart from them.
  StartFrameTimer(10);
  EXPECT_TRUE(TimerRunning(kFrameTimer));

  uint64_t t = now();
  EXPECT_FALSE(WaitTimer(-1, true));
  EXPECT_FALSE(TimerRunning(-1));
  EXPECT_FALSE(CancelTimer(-1));
  EXPECT_FALSE(Wait(500, true));
  EXPECT_LE(now() - t, 2u) << "a wait on no slot does not delay";
  EXPECT_FALSE(TimerRunning(10));
  EXPECT_FALSE(CancelTimer(10));

  EXPECT_TRUE(CancelTimer(4));
  EXPECT_FALSE(CancelTimer(4));
  EXPECT_EQ(StartTimer(1), 4);
}

TEST_F(TimerTest, ShortDurationsAndThePeriod) {
  struct Case {
    int32_t period, ms;
    uint64_t runs;
  } cases[] = {
      {1, -5, 0}, {1, 0, 0}, {1, 29, 29}, {1, 30, 30},
      {-1, -5, 0}, {-1, 0, 0}, {-1, 29, 0}, {-1, 30, 30},
      {16, 15, 0}, {16, 16, 16},
  };
  for (const Case& c : cases) {
    TimerPeriod = c.period;
    int32_t s = StartTimer(c.ms);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(TimerSlots[s].Deadline - TimerSlots[s].Start, c.runs) << c.period << " " << c.ms;
    EXPECT_EQ(TimerRunning(s), c.runs > 0);
    CancelTimer(s);
  }
}

TEST_F(TimerTest, WaitEndsAtTheDeadlineTheSlotHadWhenItBegan) {
  // Wait(0) pumps and ends as soon as the clock has moved past its start.
  uint64_t t = now();
  EXPECT_TRUE(Wait(0, true));
  EXPECT_EQ(now(), t + 1);

  t = now();
  int32_t s = StartTimer(16);
  EXPECT_TRUE(WaitTimer(s, true));
  EXPECT_EQ(now(), t + 17);  // runs while Clock <= deadline
  EXPECT_FALSE(TimerRunning(s));

  // Without pumping, the wait still runs on 1-ms steps that pump.
  t = now();
  s = StartTimer(10);
  EXPECT_TRUE(WaitTimer(s, false));
  EXPECT_GE(now(), t + 11);
  EXPECT_LE(now(), t + 13);
}

TEST_F(TimerTest, UnpumpedWaitWithEverySlotTakenStillEnds) {
  int32_t s = StartTimer(20);
  for (int i = 0; i < 8; ++i) StartTimer(1000);
  uint64_t t = now();
  // The wait released its own slot, so its 1-ms steps run on that one (two pumps each).
  EXPECT_TRUE(WaitTimer(s, false));
  EXPECT_EQ(now(), t + 22);
  // The frame timer with all nine general slots taken: each step is a single pump.
  for (int32_t i = 0; i < 9; ++i) StartTimer(5000);
  StartFrameTimer(20);
  t = now();
  EXPECT_TRUE(WaitFrameTimer(false));
  EXPECT_EQ(now(), t + 21);
}

struct NestedHandler : testkit::InputHandler {
  int32_t innerSlot = -2;
  uint64_t innerEnd = 0;
  intptr_t message(uint32_t msg, intptr_t, intptr_t) override {
    if (msg == 3000) {
      innerSlot = StartTimer(30);
      WaitTimer(innerSlot, true);
      innerEnd = Clock64();
    }
    return 0;
  }
};

TEST_F(TimerTest, NestedWaitInsideAnOuterWait) {
  NestedHandler nested;
  h.setHandler(&nested);
  uint64_t t = now();
  b().taskAt(t + 10, [] { Application::instance().post(3000); });
  int32_t outer = StartTimer(100);
  ASSERT_EQ(outer, 0);
  EXPECT_TRUE(WaitTimer(outer, true));
  // The outer wait released slot 0 when it began, so the handler inside it got that slot.
  EXPECT_EQ(nested.innerSlot, 0);
  EXPECT_GE(nested.innerEnd, t + 41);
  EXPECT_LE(nested.innerEnd, t + 43);
  EXPECT_EQ(now(), t + 101);
}

TEST_F(TimerTest, WaitOrClick) {
  // A click at 500 ms cuts a 2000 ms hold short.
  uint64_t t = now();
  b().clickAt(t + 500, MouseButton::Left, 1, 1);
  EXPECT_TRUE(WaitOrClick(2000));
  EXPECT_EQ(now(), t + 500);
  b().setMillis(now() + 100);
  h.app().processMessages();  // the release

  t = now();
  EXPECT_FALSE(WaitOrClick(2000));
  EXPECT_GE(now(), t + 2000);
  EXPECT_LE(now(), t + 2001);
  for (int32_t i = 0; i < 9; ++i) EXPECT_FALSE(TimerRunning(i));

  // Ms <= 0 waits for a click and is True.
  t = now();
  b().clickAt(t + 3000, MouseButton::Left, 1, 1);
  EXPECT_TRUE(WaitOrClick(0));
  EXPECT_EQ(now(), t + 3000);

  // A key cuts it short too.
  b().setMillis(now() + 100);
  h.app().processMessages();
  t = now();
  b().keyPressAt(t + 700, vk::Space);
  EXPECT_TRUE(WaitOrClick(2000));
  EXPECT_EQ(now(), t + 700);
}

TEST_F(TimerTest, WaitOrClickWithoutAFreeSlotReturnsAfterOnePump) {
  for (int i = 0; i < 9; ++i) StartTimer(10000);
  uint64_t t = now();
  EXPECT_FALSE(WaitOrClick(2000));
  EXPECT_EQ(now() - t, 1u) << "a rest of one millisecond, no more";
  // Each call rests a millisecond at most and pumps, so a loop of them keeps the window alive
  // and the clock moving: the click gets through at its time, ending the rest it falls in.
  b().clickAt(t + 5, MouseButton::Left, 1, 1);
  int calls = 0;
  while (!WaitOrClick(2000) && calls < 100) ++calls;
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(now(), t + 5);
}

TEST_F(TimerTest, WaitClick) {
  // Returns at once while a watched key is still held.
  b().keyDownAt(now(), vk::Left);
  h.app().processMessages();
  uint64_t t = now();
  EXPECT_FALSE(WaitClick(false));
  EXPECT_EQ(now(), t);  // one pump, which takes no time
  b().keyUpAt(now(), vk::Left);
  h.app().processMessages();

  // The right button aborts when asked to.
  t = now();
  b().mouseDownAt(t + 200, MouseButton::Right, 0, 0);
  EXPECT_TRUE(WaitClick(true));
  EXPECT_EQ(now(), t + 200);
  b().mouseUpAt(now(), MouseButton::Right, 0, 0);

  // And is ignored otherwise.
  t = now();
  b().mouseDownAt(t + 10, MouseButton::Right, 0, 0);
  b().mouseUpAt(t + 20, MouseButton::Right, 0, 0);
  b().mouseDownAt(t + 300, MouseButton::Left, 0, 0);
  EXPECT_FALSE(WaitClick(false));
  EXPECT_EQ(now(), t + 300);
}

TEST_F(TimerTest, WaitTimerOrClick) {
  uint64_t t = now();
  int32_t s = StartTimer(1000);
  b().mouseDownAt(t + 250, MouseButton::Left, 0, 0);
  EXPECT_TRUE(WaitTimerOrClick(s, true));
  EXPECT_EQ(now(), t + 250);
  EXPECT_FALSE(TimerRunning(s));
  b().mouseUpAt(now(), MouseButton::Left, 0, 0);
  h.app().processMessages();

  t = now();
  s = StartTimer(300);
  EXPECT_FALSE(WaitTimerOrClick(s, true));
  EXPECT_EQ(now(), t + 300);

  EXPECT_FALSE(WaitTimerOrClick(12, true));
  t = now();
  EXPECT_FALSE(WaitTimerOrClick(3, true));  // not active: one pump, which takes no time
  EXPECT_EQ(now(), t);
}

// A wait rests until what it waits for: one rest per event or deadline, never a pump a
// millisecond. Each case waits from t with a click at t + 300 (held 50 ms); WaitRelease
// starts with the button already down, pressed at t.
TEST_F(TimerTest, WaitsRestUntilTheirEventOrDeadline) {
  struct Case {
    const char* name;
    std::function<void()> wait;
    uint64_t endsAfter;
    uint64_t rests;  // at most
  } cases[] = {
      {"WaitTimer", [] { WaitTimer(StartTimer(2000), true); }, 2001, 3},  // the click's two events wake it
      {"Wait", [] { Wait(100, true); }, 101, 1},
      {"WaitOrClick", [] { WaitOrClick(2000); }, 300, 1},
      {"WaitOrClick(0)", [] { WaitOrClick(0); }, 300, 1},
      {"WaitClick", [] { WaitClick(false); }, 300, 1},
      {"WaitTimerOrClick", [] { WaitTimerOrClick(StartTimer(2000), true); }, 300, 1},
      {"WaitRelease", [] { WaitRelease(true, false, false); }, 50, 1},
      // The unpumped wait goes in steps of a slot of 1 ms, two milliseconds each.
      {"unpumped WaitTimer", [] { WaitTimer(StartTimer(40), false); }, 42, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b().setMillis(now() + 1000);
    h.app().processMessages();
    const uint64_t t = now();
    const bool held = std::string(c.name) == "WaitRelease";
    b().clickAt(held ? t : t + 300, MouseButton::Left, 1, 1);
    if (held) h.app().processMessages();
    const uint64_t rests = h.app().restCount(), pumps = h.app().pumpCount();
    c.wait();
    EXPECT_EQ(now() - t, c.endsAfter);
    EXPECT_LE(h.app().restCount() - rests, c.rests);
    EXPECT_LE(h.app().pumpCount() - pumps, 2 * c.rests + 3);
    for (int32_t i = 0; i < kTimerSlots; ++i) CancelTimer(i);
    b().setMillis(now() + 100);
    h.app().processMessages();  // what is left of the click
  }
}

// The rest of a loop that only tests a slot ends when that slot runs out.
TEST_F(TimerTest, ARestEndsWhenARunningSlotRunsOut) {
  const uint64_t t = now();
  const int32_t far = StartTimer(5000), near = StartTimer(120);
  StartTimer(0);  // run out already: no wake-up
  WaitForMessages();
  EXPECT_EQ(now(), t + 120);
  EXPECT_FALSE(TimerRunning(near));
  WaitForMessages(t + 300);
  EXPECT_EQ(now(), t + 300);
  WaitForMessages();
  EXPECT_EQ(now(), t + 5000);
  EXPECT_FALSE(TimerRunning(far));
}

TEST_F(TimerTest, WaitReleaseGivesUpAfterFiveSeconds) {
  uint64_t t = now();
  b().mouseDownAt(t, MouseButton::Left, 0, 0);
  b().mouseUpAt(t + 7000, MouseButton::Left, 0, 0);
  h.app().processMessages();
  ASSERT_TRUE(GameFlags->Get(gf::LeftDown));
  int32_t waited = WaitRelease(true, true, false);
  EXPECT_GE(waited, 5000);
  EXPECT_LE(waited, 5002);
  EXPECT_FALSE(GameFlags->Get(gf::LeftDown));

  // A key released in time.
  b().setMillis(t + 8000);
  h.app().processMessages();
  t = now();
  b().keyDownAt(t, vk::Return);
  b().keyUpAt(t + 120, vk::Return);
  h.app().processMessages();
  waited = WaitRelease(true, true, true);
  EXPECT_EQ(waited, 120);
  EXPECT_FALSE(GameFlags->Get(gf::AnyKey));
}

TEST_F(TimerTest, ClockNearTheTopOfThirtyTwoBits) {
  for (uint64_t base : {uint64_t{0x7FFFFFFF} - 5, uint64_t{0xFFFFFFFF} - 5}) {
    b().setMillis(base);
    int32_t s = StartTimer(100);
    EXPECT_TRUE(TimerRunning(s));
    b().setMillis(base + 50);
    EXPECT_TRUE(TimerRunning(s)) << "the deadline does not wrap";
    EXPECT_EQ(Clock(), static_cast<uint32_t>(base + 50));
    b().setMillis(base + 90);
    uint64_t t = now();
    EXPECT_TRUE(WaitTimer(s, true));
    EXPECT_EQ(now(), t + 11);
    EXPECT_TRUE(Wait(20, true));
    EXPECT_EQ(now(), t + 11 + 21);
  }
}

}  // namespace
}  // namespace kiro
