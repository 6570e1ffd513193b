/*
 * Checks the flag set on its own, and the path by which keys and the mouse reach it. Events are
 * queued on the headless backend, a message pump delivers them, and ReadKeys or the mouse routines
 * then show up as entries of the global GameFlags. Some flags stay on after their key is released,
 * so the table tests clear every flag before each row and compare the whole set, which makes an
 * unexpected extra flag fail too.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Keys.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

// Index 59 is accepted and 60 refused; out-of-range calls report false or do nothing, even
// SetLocked.
TEST(TFlag, IndexesOutsideTheSetAndLocks) {
  TFlag f(kGameFlagCount);
  EXPECT_FALSE(f.Get(-1));
  EXPECT_FALSE(f.Get(60));
  EXPECT_FALSE(f.SetOn(60));
  EXPECT_FALSE(f.SetOn(-1));
  EXPECT_FALSE(f.SetOff(60));
  f.SetValue(60, true);
  f.SetLocked(60, true, false);
  EXPECT_FALSE(f.Get(60));

  EXPECT_TRUE(f.SetOn(59));
  EXPECT_TRUE(f.Get(59));

  // The third argument says whether later changes are allowed: false pins the flag, so SetValue
  // has no effect and SetOff returns false.
  f.SetLocked(10, true, false);
  EXPECT_TRUE(f.Get(10));
  f.SetValue(10, false);
  EXPECT_TRUE(f.Get(10));
  EXPECT_FALSE(f.SetOff(10));
  EXPECT_TRUE(f.Get(10));
  // SetLocked works whatever the lock.
  f.SetLocked(10, false, false);
  EXPECT_FALSE(f.Get(10));
  EXPECT_FALSE(f.SetOn(10));
  // Passing true as the third argument lifts the lock, so SetOn takes hold again.
  f.SetLocked(10, false, true);
  EXPECT_TRUE(f.SetOn(10));
}

class InputTest : public ::testing::Test {
 protected:
  testkit::HeadlessApp h;
  // Queues all the keys first and pumps once; a test still has to call ReadKeys itself for the
  // held-key flags.
  void hold(std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys) h.backend().keyDownAt(h.now(), k);
    h.app().processMessages();
  }
  void releaseAll(std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys) h.backend().keyUpAt(h.now(), k);
    h.app().processMessages();
  }
  std::set<int32_t> onFlags() {
    std::set<int32_t> on;
    for (int32_t i = 0; i < kGameFlagCount; ++i)
      if (GameFlags->Get(i)) on.insert(i);
    return on;
  }
};

// Keys that share a direction share its flags: Left, keypad 4 and F all give 25 and 26, and keypad
// 4 adds 37.
TEST_F(InputTest, ReadKeysTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    std::set<int32_t> flags;
  };
  const uint8_t kp = vk::Numpad0;
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"Z alone latches but is no watched key", {'Z'}, {2, 3, 33}},
      {"Return", {vk::Return}, {2, 3, 25, 31}},
      {"Escape", {vk::Escape}, {25, 32}},
      {"Space", {vk::Space}, {25, 30}},
      {"Ctrl", {vk::LControl}, {23}},
      {"Left arrow", {vk::Left}, {25, 26}},
      {"Right arrow", {vk::Right}, {25, 27}},
      {"Up arrow", {vk::Up}, {25, 28}},
      {"Down arrow", {vk::Down}, {25, 29}},
      {"keypad 4", {uint8_t(kp + 4)}, {25, 26, 37}},
      {"keypad 6", {uint8_t(kp + 6)}, {25, 27, 38}},
      {"keypad 8", {uint8_t(kp + 8)}, {25, 28, 39}},
      {"keypad 2", {uint8_t(kp + 2)}, {25, 29, 36}},
      {"F is left", {'F'}, {25, 26}},
      {"G is right", {'G'}, {25, 27}},
      {"T is up", {'T'}, {25, 28}},
      {"V is down", {'V'}, {25, 29}},
      {"X turns on nothing", {'X'}, {}},
      {"C turns on nothing", {'C'}, {}},
      {"Ctrl and Z", {vk::LControl, 'Z'}, {2, 3, 23, 33}},
      {"keypad 5 is not watched", {uint8_t(kp + 5)}, {}},
  };
  for (const Case& c : cases) {
    // Flags 2 and 3 from the Return row would otherwise still be on in the Escape row.
    for (int32_t i = 0; i < kGameFlagCount; ++i) GameFlags->SetOff(i);
    for (uint8_t k : c.held) h.backend().keyDownAt(h.now(), k);
    h.app().processMessages();
    ReadKeys();
    EXPECT_EQ(onFlags(), c.flags) << c.name;
    for (uint8_t k : c.held) h.backend().keyUpAt(h.now(), k);
    h.app().processMessages();
  }
}

// Return goes up before ReadKeys runs, so 25 and 31, expected while it is held, are absent and
// only 2 and 3 remain.
TEST_F(InputTest, LatchesSurviveLaterReadKeys) {
  hold({vk::Return});
  releaseAll({vk::Return});
  ReadKeys();
  EXPECT_EQ(onFlags(), (std::set<int32_t>{2, 3}));
}

TEST_F(InputTest, LeftClickLatchesRightClickDoesNot) {
  h.backend().mouseDownAt(h.now(), MouseButton::Right, 10, 20);
  h.app().processMessages();
  EXPECT_TRUE(GameFlags->Get(gf::RightDown));
  EXPECT_FALSE(GameFlags->Get(gf::Decide));
  EXPECT_EQ(MousePos, (TPoint{10, 20}));
  // One pump handles both events in order, which leaves the left button alone in MouseShift.
  h.backend().mouseUpAt(h.now(), MouseButton::Right, 10, 20);
  h.backend().mouseDownAt(h.now(), MouseButton::Left, 11, 21);
  h.app().processMessages();
  EXPECT_FALSE(GameFlags->Get(gf::RightDown));
  EXPECT_TRUE(GameFlags->Get(gf::LeftDown));
  EXPECT_TRUE(GameFlags->Get(gf::Decide));
  EXPECT_TRUE(GameFlags->Get(gf::TextAdvance));
  EXPECT_EQ(MouseShift, ssLeft);
}

TEST_F(InputTest, MouseEventsSetTheButtonFlagsAndTheGlobals) {
  struct Case {
    const char* name;
    TShiftState shift;
    std::set<int32_t> flags;
  } cases[] = {
      {"release", 0, {}},
      {"left", ssLeft, {gf::Decide, gf::TextAdvance, gf::LeftDown, gf::DragArmed}},
      {"right", ssRight, {gf::RightDown}},
      {"both", static_cast<TShiftState>(ssLeft | ssRight),
       {gf::Decide, gf::TextAdvance, gf::LeftDown, gf::RightDown, gf::DragArmed}},
      {"left with Shift", static_cast<TShiftState>(ssLeft | ssShift),
       {gf::Decide, gf::TextAdvance, gf::LeftDown, gf::DragArmed}},
  };
  for (const Case& c : cases) {
    for (int32_t i = 0; i < kGameFlagCount; ++i) GameFlags->SetOff(i);
    // Held down flags of a previous press go when their button is up.
    GameFlags->SetOn(gf::LeftDown);
    // The "right" row shows why these start on: LeftDown and DragArmed must be turned off, while
    // RightDown stays.
    GameFlags->SetOn(gf::RightDown);
    GameFlags->SetOn(gf::DragArmed);
    ReadMouseButtons(c.shift, 7, 9);
    EXPECT_EQ(onFlags(), c.flags) << c.name;
    EXPECT_EQ(MouseShift, c.shift) << c.name;
    EXPECT_EQ(MousePos, (TPoint{7, 9})) << c.name;
  }
  const std::set<int32_t> before = onFlags();
  // LeftDown is still on from the last row; a move reporting only the right button updates
  // MouseShift and MousePos but leaves it on.
  ReadMouse(ssRight, 30, 40);
  EXPECT_EQ(onFlags(), before) << "a move changes no flag";
  EXPECT_EQ(MouseShift, ssRight);
  EXPECT_EQ(MousePos, (TPoint{30, 40}));
}

// No processMessages call is needed, as PollDecide pumps by itself. Return counts with either
// argument's value false, whereas Escape and the right button count only when it is true.
TEST_F(InputTest, PollDecidePumpsAndReadsTheKeys) {
  EXPECT_FALSE(PollDecide(true));
  h.backend().keyDownAt(h.now(), vk::Escape);
  EXPECT_FALSE(PollDecide(false));
  EXPECT_TRUE(PollDecide(true));
  h.backend().keyUpAt(h.now(), vk::Escape);
  h.backend().keyDownAt(h.now(), vk::Return);
  EXPECT_TRUE(PollDecide(false));
  h.backend().keyUpAt(h.now(), vk::Return);
  h.backend().mouseDownAt(h.now(), MouseButton::Right, 0, 0);
  // False here also shows that the Return accepted above is not reported a second time.
  EXPECT_FALSE(PollDecide(false));
  EXPECT_TRUE(PollDecide(true));
}

// EffectAbortAllowed only looks, while ConsumeEffectAbortAllowed returns the permission and clears
// it, so a second call gets false.
TEST_F(InputTest, EffectAbortPermissionIsConsumedOnce) {
  EXPECT_FALSE(EffectAbortAllowed());
  EXPECT_FALSE(ConsumeEffectAbortAllowed());
  GameFlags->SetOn(gf::AbortAllowed);
  EXPECT_TRUE(EffectAbortAllowed());
  EXPECT_TRUE(ConsumeEffectAbortAllowed());
  EXPECT_FALSE(EffectAbortAllowed());
  EXPECT_FALSE(ConsumeEffectAbortAllowed());
}

}  // namespace
}  // namespace kiro
