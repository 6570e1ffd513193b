// The shared menu pass, through RunButtonMenu: key mode, pointer mode and the switches between
// them, clicks, cancels, the time limit, the drawing of the sheet's columns, OriginY, the
// pictures' sources and the records.
#include <algorithm>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "menu_fixture.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"

namespace kiro::menutest {
namespace {

// Item rectangles count from this point, so a hit test or a pixel probe in panel coordinates has
// to add it. Being non-zero, it also exposes drawing that forgets the offset.
constexpr int32_t kX = 100, kY = 50;
// The centre of item i of ThreeButtons at (kX, kY).
TPoint Centre(int32_t i) { return TPoint{kX + 60, kY + 25 + 40 * i}; }

// The scripted input must be queued before run, because run returns only once the menu has ended.
// All times lie on the clock that now() reads, and that clock goes on across several runs in one
// test, so a second run needs later times or now() plus an offset.
class ButtonMenuTest : public MenuTest {
 protected:
  // With keyMode at -1 an arrow key can switch the menu to keys, starting at item initial; with 0
  // the arrows and Return have no effect. The result is the chosen item's ItemResult, -1 for a
  // cancel or quit, -2 for the time limit and -3 for a click outside.
  int32_t run(TBtnMenu& m, int32_t initial = 0, int32_t keyMode = -1) {
    return RunButtonMenu(*back, kX, kY, m, control(), initial, keyMode);
  }
  // The column item i shows on the back buffer: 0..3, or -1 for the panel (never drawn over).
  int32_t column(int32_t i) const { return columnAt(i, Centre(i)); }
  // For records whose items lie elsewhere than the three standard ones. The rectangle {120, 10,
  // 180, 40} has its middle at (150, 25), which is probed at (250, 75) on the back buffer.
  int32_t column(const TBtnMenu& m, int32_t i) const {
    const TRect& r = m.ItemRect[i];
    return columnAt(i, TPoint{kX + (r.Left + r.Right) / 2, kY + (r.Top + r.Bottom) / 2});
  }
  // Works backwards from a pixel to the sheet column. It relies on CellColor giving an item four
  // different colours, none of them equal to the panel or the background.
  int32_t columnAt(int32_t i, TPoint p) const {
    const TColor c = backAt(p.X, p.Y);
    for (int32_t k = 0; k < 4; ++k)
      if (c == CellColor(i, k)) return k;
    return -1;
  }
  // Logs, on every repaint, which item shows its highlight (column 3), -1 for none.
  struct Change {
    // Milliseconds on the test clock.
    uint64_t at;
    int32_t item;
  };
  // The hook holds references to m and log, so both must outlive every repaint that can still
  // happen while it is installed.
  void logHighlights(const TBtnMenu& m, std::vector<Change>& log) {
    window.onPaint = [this, &m, &log] {
      int32_t lit = -1;
      for (int32_t i = 0; i <= m.LastItem; ++i)
        if (column(m, i) == 3) lit = i;
      // Logs changes only: further repaints with the same item lit add nothing, and neither does a
      // repaint with no item lit. An item that goes dark and lights up again without another in
      // between therefore stays one entry.
      if (lit >= 0 && (log.empty() || log.back().item != lit)) log.push_back(Change{now(), lit});
    };
  }
  void press(uint64_t at, uint8_t key) { input().keyPressAt(at, key); }
  // The way out for tests in which no item is chosen. Where another ending is expected it is a
  // backstop, so a failure shows as -1 and not as a test that hangs.
  void quitAt(uint64_t at) {
    input().taskAt(at, [] { GameFlags->SetOn(gf::Quit); });
  }
};

// ---------------------------------------------------------------------------------------------
// Key mode

struct KeyCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  int32_t initial;
  // Needs at least three entries, since the test reads indexes 0 to 2 without a check.
  std::vector<bool> enabled;
  std::vector<uint8_t> keys;  // pressed 300 ms apart, then Return
  // 100 plus the index of the chosen item, or -1 for a cancel.
  int32_t result;
};

class KeyModeTest : public ButtonMenuTest, public ::testing::WithParamInterface<KeyCase> {};

// With keys {Down, Down} the presses fall at 20 and 320 and Return at 620. The gaps keep each
// press separate from the repeat of a held key. The sound must match the ending: 0 for a choice, 1
// for a cancel.
TEST_P(KeyModeTest, ArrowsThenReturn) {
  const KeyCase& k = GetParam();
  TBtnMenu m = ThreeButtons();
  for (size_t i = 0; i < 3; ++i) m.Enabled[i] = k.enabled[i];
  uint64_t t = 20;
  for (uint8_t key : k.keys) {
    press(t, key);
    t += 300;
  }
  press(t, vk::Return);
  EXPECT_EQ(run(m, k.initial), k.result);
  EXPECT_EQ(sounds(), std::vector<intptr_t>{k.result < 0 ? 1 : 0});
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
// The first arrow only enters, on the initial item or, if that is disabled, on the first enabled
// one; later arrows move. In MovesSkipDisabled, Down enters on 0 and Right passes over 1 to 2,
// giving 102. In KeypadAndLetterKeysMove, Down enters on 0, V steps to 1 and keypad 2 steps to 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyModeTest,
    ::testing::Values(KeyCase{"FirstArrowOnlyEnters", 0, {true, true, true}, {vk::Down}, 100},
                      KeyCase{"SecondArrowMoves", 0, {true, true, true}, {vk::Down, vk::Down}, 101},
                      KeyCase{"InitialIsUsed", 2, {true, true, true}, {vk::Up}, 102},
                      KeyCase{"DisabledInitialTakesFirstEnabled", 1, {false, false, true}, {vk::Down}, 102},
                      KeyCase{"UpWrapsToLast", 0, {true, true, true}, {vk::Down, vk::Up}, 102},
                      KeyCase{"DownWrapsToFirst", 2, {true, true, true}, {vk::Down, vk::Down}, 100},
                      KeyCase{"MovesSkipDisabled", 0, {true, false, true}, {vk::Down, vk::Right}, 102},
                      KeyCase{"LeftMovesUp", 2, {true, true, true}, {vk::Down, vk::Left}, 101},
                      KeyCase{"LoneItemStays", 0, {false, true, false}, {vk::Down, vk::Down, vk::Up}, 101},
                      KeyCase{"ReturnWithNothingEnabledCancels", 0, {false, false, false}, {vk::Down}, -1},
                      KeyCase{"KeypadAndLetterKeysMove", 0, {true, true, true}, {vk::Down, 'V', vk::Numpad0 + 2}, 102}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The clock check shows that the second Return ended the menu, since the first would have ended it
// near 20.
TEST_F(ButtonMenuTest, ReturnCountsOnlyInKeyMode) {
  TBtnMenu m = ThreeButtons();
  press(20, vk::Return);  // pointer mode: nothing
  press(300, vk::Down);
  press(600, vk::Return);
  EXPECT_EQ(run(m), 100);
  EXPECT_GE(now(), 600u);
}

// Had the arrow been taken, Return at 300 would have chosen item 0 and given 100. Only the click
// on item 2 can give 102.
TEST_F(ButtonMenuTest, WithoutKeyModeArrowsDoNothing) {
  TBtnMenu m = ThreeButtons();
  press(20, vk::Down);
  press(300, vk::Return);
  input().clickAt(600, MouseButton::Left, Centre(2).X, Centre(2).Y);
  EXPECT_EQ(run(m, 0, 0), 102);
}

// Six items give the repeats room to wrap once within the hold, so the log shows both the rhythm
// and the step from the last item to the first.
TEST_F(ButtonMenuTest, HeldArrowMovesEvery180ms) {
  TBtnMenu m = ThreeButtons();
  m.LastItem = 5;
  for (int32_t i = 3; i <= 5; ++i) {
    m.ItemRect[i] = RectLTWH(120, 10 + 40 * (i - 3), 60, 30);
    m.Enabled[i] = true;
    m.ItemResult[i] = 100 + i;
  }
  // The sheet has to be built again after the rectangles are set, because the log recognises the
  // new items by their own cell colours.
  m.Sheet = Sheet(m);
  std::vector<Change> log;
  logHighlights(m, log);
  holdKey(vk::Down, 100, 1500);
  press(2000, vk::Return);
  const int32_t r = run(m);
  // Entered at 100 on item 0; each step after that lands 180 ms (and a pump) after the last.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].item, 0);
  EXPECT_EQ(log[0].at, 100u);
  std::vector<uint64_t> steps;
  for (size_t i = 0; i < log.size(); ++i) {
    // Entry n must be item n modulo 6, so a skipped or doubled step fails here even if its timing
    // is right.
    EXPECT_EQ(log[i].item, static_cast<int32_t>(i % 6));
    steps.push_back(log[i].at);
  }
  ASSERT_GE(steps.size(), 6u);
  // The wait between repeats does not apply to the first step after the entry, which is why the
  // loop below starts at the second step.
  EXPECT_LE(steps[1] - steps[0], 40u);  // the first repeat after the entry
  for (size_t i = 2; i < steps.size(); ++i) {
    // The lower bound is the repeat interval itself; the 3 ms above it allow for the pump that
    // notices the time has passed.
    EXPECT_GE(steps[i] - steps[i - 1], 180u) << i;
    EXPECT_LE(steps[i] - steps[i - 1], 183u) << i;
  }
  EXPECT_LE(steps.back(), 1500u + 183u);
  // Six items, so the moves wrap; the result is where the last one stopped.
  const size_t moves = steps.size() - 1;
  // The first log entry is the entry into key mode and not a move. Nine entries are eight moves,
  // which end on item 8 % 6 = 2 and return 102.
  EXPECT_EQ(r, 100 + static_cast<int32_t>(moves % 6));
}

// ---------------------------------------------------------------------------------------------
// Switches between the modes

TEST_F(ButtonMenuTest, OnePixelMoveLeavesKeyMode) {
  // The hover on item 2 does not carry over: key mode starts on the initial item 0. The move at
  // 400 has to come before the click, because a click at the old position would choose item 0 and
  // give 100.
  TBtnMenu m = ThreeButtons();
  input().moveAt(5, Centre(2).X, Centre(2).Y);
  press(100, vk::Down);  // key mode on item 0; item 2 goes back to normal
  input().moveAt(400, Centre(2).X + 1, Centre(2).Y);
  input().clickAt(600, MouseButton::Left, Centre(2).X + 1, Centre(2).Y);
  std::vector<int32_t> at300;
  input().taskAt(300, [&] { at300 = {column(0), column(2)}; });
  EXPECT_EQ(run(m), 102);
  EXPECT_EQ(at300, (std::vector<int32_t>{3, 0}));
}

// A click that brings no movement does not leave key mode, so the key selection wins over the item
// under the pointer. The result is 100 although the pointer is on item 2.
TEST_F(ButtonMenuTest, ClickWithoutMoveChoosesTheKeySelection) {
  TBtnMenu m = ThreeButtons();
  input().moveAt(5, Centre(2).X, Centre(2).Y);
  press(100, vk::Down);
  input().clickAt(400, MouseButton::Left, Centre(2).X, Centre(2).Y);  // the same position
  EXPECT_EQ(run(m), 100);
}

// The three menus share one clock and one sound log, which is why the times rise from block to
// block and the sounds are compared once at the end.
TEST_F(ButtonMenuTest, EscapeOnlyInKeyModeRightButtonOnlyInPointerMode) {
  {
    TBtnMenu m = ThreeButtons();
    m.CanCancel = true;
    press(20, vk::Escape);  // pointer mode: ignored
    input().clickAt(300, MouseButton::Left, Centre(1).X, Centre(1).Y);
    EXPECT_EQ(run(m), 101);
  }
  {
    TBtnMenu m = ThreeButtons();
    m.CanCancel = true;
    press(1000, vk::Down);
    // The click in the first block left the pointer at this very point. A different point would
    // count as a move, end key mode and let the right button cancel at 1300.
    input().clickAt(1300, MouseButton::Right, Centre(1).X, Centre(1).Y);  // key mode: ignored
    press(1600, vk::Escape);
    EXPECT_EQ(run(m), -1);
    EXPECT_GE(now(), 1600u);
  }
  {
    TBtnMenu m = ThreeButtons();
    m.CanCancel = false;
    press(2000, vk::Down);
    press(2300, vk::Escape);  // no cancel: ignored
    press(2600, vk::Return);
    EXPECT_EQ(run(m), 100);
  }
  EXPECT_EQ(sounds(), (std::vector<intptr_t>{0, 1, 0}));
}

// A quit returns -1 and makes the cancel sound, just as a cancel by the user does.
TEST_F(ButtonMenuTest, QuitEndsTheMenuInBothModes) {
  TBtnMenu m = ThreeButtons();
  quitAt(100);
  EXPECT_EQ(run(m), -1);
  // The flag outlives the menu; left on, it would end the second run before its key press.
  GameFlags->SetOff(gf::Quit);
  // In key mode too: a closing window does not wait for the pointer to move.
  press(1000, vk::Down);
  quitAt(1300);
  EXPECT_EQ(run(m), -1);
  EXPECT_EQ(sounds(), (std::vector<intptr_t>{1, 1}));
}

// ---------------------------------------------------------------------------------------------
// Pointer mode and clicks

TEST_F(ButtonMenuTest, HoverDrawsColumnThreeAndLeavingPutsColumnZero) {
  // Item 1 reads -1 in the first snapshot because an enabled item is not drawn until it is first
  // highlighted. Once left it reads 0 and not -1, since un-highlighting draws the normal image and
  // does not bring the panel back.
  TBtnMenu m = ThreeButtons();
  m.Enabled[2] = false;  // its disabled image goes into the panel
  std::vector<std::vector<int32_t>> seen;
  auto snap = [&] { seen.push_back({column(0), column(1), column(2)}); };
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().taskAt(150, snap);
  input().moveAt(200, Centre(1).X, Centre(1).Y);
  input().taskAt(250, snap);
  input().moveAt(300, Centre(2).X, Centre(2).Y);  // straight onto the disabled item
  input().taskAt(350, snap);
  input().moveAt(400, Centre(1).X, Centre(1).Y);
  input().moveAt(450, 5, 5);
  input().taskAt(500, snap);
  quitAt(550);
  EXPECT_EQ(run(m), -1);
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{3, -1, 1}, {0, 3, 1}, {0, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(input().cursor(), 0);
}

// Cursor 2 is the one expected over an item, and 7 is an arbitrary number that differs from both
// it and the default, so the three states cannot be confused.
TEST_F(ButtonMenuTest, HandCursorOverAnItemMenuCursorElsewhere) {
  TBtnMenu m = ThreeButtons();
  m.MenuCursor = 7;
  std::vector<int> cursors;
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().taskAt(150, [&] { cursors.push_back(input().cursor()); });
  input().moveAt(200, 5, 5);
  input().taskAt(250, [&] { cursors.push_back(input().cursor()); });
  quitAt(300);
  run(m);
  EXPECT_EQ(cursors, (std::vector<int>{2, 7}));
  EXPECT_EQ(input().cursor(), 0);  // the default again at the end
}

// The paint hook records the column at each repaint, so the blink is checked by what reached the
// window and when.
TEST_F(ButtonMenuTest, ChosenItemBlinksThenWaits) {
  TBtnMenu m = ThreeButtons();
  m.BlinkCount = 2;
  m.AfterDelay = 300;
  std::vector<std::pair<uint64_t, int32_t>> shots;
  window.onPaint = [&] { shots.emplace_back(now(), column(1)); };
  input().clickAt(100, MouseButton::Left, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), 101);
  // From the click: 3 2 3 2 3, 60 and 70 ms apart, then the after delay.
  std::vector<int32_t> cols;
  size_t first = 0;
  for (size_t i = 0; i < shots.size(); ++i)
    if (shots[i].first >= 100) {
      if (cols.empty()) first = i;
      cols.push_back(shots[i].second);
    }
  // The leading 3 appears twice because the click brings two repaints with the highlight. Then
  // each of the two blinks shows column 2 and column 3 again.
  EXPECT_EQ(cols, (std::vector<int32_t>{3, 3, 2, 3, 2, 3}));
  const uint64_t click = shots[first].first;
  EXPECT_NEAR(static_cast<double>(shots[first + 2].first - click), 60, 2);
  // Two blinks of 60 + 70 ms make 260, and the after delay of 300 brings the return to 560.
  EXPECT_NEAR(static_cast<double>(shots[first + 5].first - click), 260, 4);
  EXPECT_NEAR(static_cast<double>(now() - click), 560, 6);
  EXPECT_EQ(sounds(), std::vector<intptr_t>{0});
}

TEST_F(ButtonMenuTest, HeldButtonAtTheStartIsIgnored) {
  TBtnMenu m = ThreeButtons();
  // Pressed over item 0 before the menu, dragged over it, released later.
  input().mouseDownAt(0, MouseButton::Left, Centre(0).X, Centre(0).Y);
  // Delivers the press before the menu starts, so the menu finds the button already down. Without
  // this line the press would arrive inside the menu and choose item 0.
  h.app().processMessages();
  // A move with the button held normally chooses the item beneath it. It must not do so here,
  // where the press is older than the menu.
  input().moveAt(50, Centre(0).X, Centre(0).Y + 1);
  input().mouseUpAt(200, MouseButton::Left, Centre(0).X, Centre(0).Y + 1);
  input().clickAt(500, MouseButton::Left, Centre(2).X, Centre(2).Y);
  EXPECT_EQ(run(m), 102);
}

TEST_F(ButtonMenuTest, MoveWithTheButtonHeldCountsAsAClick) {
  TBtnMenu m = ThreeButtons();
  input().mouseDownAt(100, MouseButton::Left, 5, 5);  // on no item
  input().moveAt(200, Centre(1).X, Centre(1).Y);
  input().mouseUpAt(300, MouseButton::Left, Centre(1).X, Centre(1).Y);
  quitAt(1000);
  EXPECT_EQ(run(m), 101);
  // The choice falls at the move at 200 and does not wait for the button to come up at 300.
  EXPECT_LT(now(), 300u);
}

// The click outside makes no sound, unlike a cancel. In the second half the clock shows that the
// quit at 1500 ended the menu, not the click at 1000.
TEST_F(ButtonMenuTest, ClickOutside) {
  TBtnMenu m = ThreeButtons();
  m.ClickOutside = true;
  input().clickAt(100, MouseButton::Left, 5, 5);
  EXPECT_EQ(run(m), -3);
  EXPECT_TRUE(sounds().empty());
  // Without ClickOutside the click does nothing.
  m.ClickOutside = false;
  input().clickAt(1000, MouseButton::Left, 5, 5);
  quitAt(1500);
  EXPECT_EQ(run(m), -1);
  EXPECT_GE(now(), 1500u);
}

// In the first run the right click is ignored and the menu lives on until the left click at 400.
TEST_F(ButtonMenuTest, RightButtonCancelsOnlyWithCanCancel) {
  TBtnMenu m = ThreeButtons();
  input().clickAt(100, MouseButton::Right, Centre(0).X, Centre(0).Y);
  input().clickAt(400, MouseButton::Left, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), 101);
  m.CanCancel = true;
  input().clickAt(1000, MouseButton::Right, Centre(0).X, Centre(0).Y);
  EXPECT_EQ(run(m), -1);
  EXPECT_EQ(sounds(), (std::vector<intptr_t>{0, 1}));
}

// Both the choice and the cancel have to be covered, as each has its own sound.
TEST_F(ButtonMenuTest, SilentMakesNoSound) {
  TBtnMenu m = ThreeButtons();
  m.Silent = true;
  m.CanCancel = true;
  input().clickAt(100, MouseButton::Left, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), 101);
  input().clickAt(1000, MouseButton::Right, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), -1);
  EXPECT_TRUE(sounds().empty());
}

// The request is queued and not sent, so the window gets it only when messages are processed after
// the menu has returned. The value 1 is the cancel sound.
TEST_F(ButtonMenuTest, SoundsArePosted) {
  TBtnMenu m = ThreeButtons();
  m.CanCancel = true;
  input().clickAt(100, MouseButton::Right, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), -1);
  EXPECT_TRUE(window.of(UM_UI_SOUND).empty());  // still in the queue
  h.app().processMessages();
  ASSERT_EQ(window.of(UM_UI_SOUND).size(), 1u);
  EXPECT_EQ(window.of(UM_UI_SOUND)[0].lParam, 1);
}

// ---------------------------------------------------------------------------------------------
// The time limit

TEST_F(ButtonMenuTest, TimeLimitWithMessages) {
  TBtnMenu m = ThreeButtons();
  m.TimeLimit = 1000;
  m.TickInterval = 250;
  const uint64_t t0 = now();
  EXPECT_EQ(run(m), -2);
  EXPECT_NEAR(static_cast<double>(now() - t0), 1000, 3);
  const std::vector<Received> start = window.of(UM_MENU_TIMER_START);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].wParam, -1);
  EXPECT_EQ(start[0].lParam, -1);
  EXPECT_EQ(start[0].paints, 0u);  // sent during the set-up, before the first repaint
  const std::vector<Received> ticks = window.of(UM_MENU_TIMER_TICK);
  ASSERT_EQ(ticks.size(), 3u);
  for (size_t i = 0; i < ticks.size(); ++i) {
    // The elapsed time is measured when the tick goes out, so it may run a few milliseconds past
    // the exact multiple.
    EXPECT_NEAR(static_cast<double>(ticks[i].wParam), 250.0 * static_cast<double>(i + 1), 4) << i;
    EXPECT_EQ(ticks[i].lParam, 1000);
  }
  EXPECT_TRUE(window.of(UM_MENU_TIMER_END).empty());  // posted
  h.app().processMessages();
  const std::vector<Received> end = window.of(UM_MENU_TIMER_END);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].wParam, 1000);
  EXPECT_EQ(end[0].lParam, 1000);
  EXPECT_TRUE(sounds().empty());
}

// With the bar drawn by the menu itself, the window gets no start, tick or end message.
TEST_F(ButtonMenuTest, TimeLimitWithABarFillingFromTheRight) {
  TBtnMenu m = ThreeButtons();
  m.TimeLimit = 3000;
  m.TickInterval = 100;
  m.DrawTimeBar = true;
  m.BarRect = TRect{120, 130, 200, 140};  // in the panel, which stands at (0, 0)
  m.BarColor = 0x0000FF;
  m.BarBackColor = 0x00FF00;
  std::vector<TColor> mid;
  // The bar is 80 wide. At 1500 of 3000 ms, 40 columns are filled, from x = 160 to 199. The probes
  // at 155 and 165 stay 5 columns clear of that edge, so a tick of 100 ms, under 3 columns, cannot
  // upset them.
  input().taskAt(1550, [&] { mid = {backAt(121, 135), backAt(155, 135), backAt(165, 135), backAt(199, 135)}; });
  const uint64_t t0 = now();
  EXPECT_EQ(RunButtonMenu(*back, 0, 0, m, control(), 0, -1), -2);
  EXPECT_NEAR(static_cast<double>(now() - t0), 3000, 3);
  // Half way the right half is filled.
  EXPECT_EQ(mid, (std::vector<TColor>{0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}));
  // The last drawing must fill the bar completely, and x = 119 shows that it does not spill over
  // the left edge.
  for (int32_t x = 120; x < 200; ++x) EXPECT_EQ(backAt(x, 135), 0x0000FFu) << x;
  EXPECT_EQ(backAt(119, 135), kPanelColor);
  h.app().processMessages();
  EXPECT_TRUE(window.of(UM_MENU_TIMER_START).empty());
  EXPECT_TRUE(window.of(UM_MENU_TIMER_TICK).empty());
  EXPECT_TRUE(window.of(UM_MENU_TIMER_END).empty());
  EXPECT_TRUE(sounds().empty());
}

// The end message goes out however the menu ends, so a window that started its own timer display
// on the start message also hears of an early choice.
TEST_F(ButtonMenuTest, ChoiceBeforeTheLimit) {
  TBtnMenu m = ThreeButtons();
  m.TimeLimit = 3000;
  m.TickInterval = 100;
  input().clickAt(500, MouseButton::Left, Centre(0).X, Centre(0).Y);
  EXPECT_EQ(run(m), 100);
  h.app().processMessages();
  EXPECT_EQ(window.of(UM_MENU_TIMER_END).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(ButtonMenuTest, PanelIsDrawnKeyedWithItsDisabledImagesAndShadow) {
  TBtnMenu m = ThreeButtons();
  // Cuts a corner out of the panel with the key colour; the background must show through there.
  m.Panel->FillRect(RectLTWH(150, 0, 50, 50), ColorKey);
  m.Enabled[1] = false;
  m.PanelShadow = true;
  quitAt(100);
  run(m);
  EXPECT_EQ(backAt(kX + 5, kY + 5), kPanelColor);
  EXPECT_EQ(backAt(kX + 160, kY + 10), kBackColor);  // a key pixel
  EXPECT_EQ(column(1), 1);
  EXPECT_EQ(column(0), -1);  // never drawn over
  // The shadow: half as bright right of and below the panel.
  EXPECT_EQ(backAt(kX + 203, kY + 100), 0x050506u);
  EXPECT_EQ(backAt(kX + 100, kY + 153), 0x050506u);
  // The probes at 203 and 153 lie just past the panel's edges, on the shadow. This one, ten
  // columns out, is beyond it.
  EXPECT_EQ(backAt(kX + 210, kY + 100), kBackColor);
}

TEST_F(ButtonMenuTest, SaveBackgroundPutsTheAreaBack) {
  TBtnMenu m = ThreeButtons();
  m.SaveBackground = true;
  // The shadow reaches past the panel, so the saved area has to include it; saving the panel's
  // rectangle alone would leave a dark edge behind.
  m.PanelShadow = true;
  // A colour that changes with the position makes a background put back a few pixels off show up,
  // which a plain fill would hide.
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; x += 7) back->FillRect(RectLTWH(x, y, 1, 1), Rgb(x & 0xFF, y & 0xFF, 3));
  // A separate copy of the pixels, taken after the pattern is drawn and before the menu touches
  // the buffer.
  std::unique_ptr<TBitmapX> before = back->CopyRegion(back->BoundsRect());
  input().clickAt(100, MouseButton::Left, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), 101);
  for (int32_t y = 0; y < 480; ++y)
    ASSERT_TRUE(std::equal(back->GetRow(y), back->GetRow(y) + 3 * 640, before->GetRow(y))) << y;
}

TEST_F(ButtonMenuTest, WithoutPanel) {
  TBtnMenu m = ThreeButtons();
  m.Panel.reset();
  m.Enabled[2] = false;
  m.TimeLimit = 500;
  m.TickInterval = 100;
  m.DrawTimeBar = true;
  // Without a panel the bar's rectangle counts from the target's own corner and not from (kX, kY).
  // That is why the filled bar is looked for at (5, 5), while (kX + 5, kY + 5) keeps the
  // background.
  m.BarRect = TRect{0, 0, 10, 10};
  m.BarBackColor = 0x00FF00;
  m.BarColor = 0x0000FF;
  EXPECT_EQ(run(m), -2);
  EXPECT_EQ(column(2), 1);  // the disabled image on the target
  EXPECT_EQ(backAt(kX + 5, kY + 5), kBackColor);
  EXPECT_EQ(backAt(5, 5), 0x0000FFu);  // the elapsed bar still drawn
  h.app().processMessages();
  EXPECT_TRUE(window.of(UM_MENU_TIMER_START).empty());
}

TEST_F(ButtonMenuTest, OriginYDrawsIntoTheBandLayerAndHitTestsOnTheWindow) {
  // The message window's buttons: rectangles in window coordinates, drawn into the 640 x 136
  // layer whose top is window row 344.
  auto band = TBitmapX::CreateSize(640, 136, 0x303030);
  // The window holds a plain pointer, so the layer must live as long as the window may repaint
  // from it.
  window.band = band.get();
  TBtnMenu m;
  m.SourceKind = kMenuLentBitmaps;
  m.LastItem = 1;
  m.ItemRect[0] = TRect{500, 400, 560, 430};
  m.ItemRect[1] = TRect{400, 400, 460, 430};
  m.Enabled[0] = true;
  m.Enabled[1] = false;
  m.ItemResult[0] = 7;
  // Subtracted from the rows for drawing only. Item 0 spans window rows 400 to 430, which are
  // layer rows 56 to 86, so its middle at 415 is read at row 71. The pointer is still compared
  // with the window rows.
  m.OriginY = kBandTop;
  m.Sheet = Sheet(m);
  TColor hovered = 0, shown = 0;
  input().moveAt(100, 530, 415);
  input().taskAt(200, [&] {
    hovered = band->GetPixelColor(530, 71);
    shown = shownAt(530, 415);
  });
  input().clickAt(300, MouseButton::Left, 530, 415);
  const std::unique_ptr<TBitmapX> backBefore = back->CopyRegion(back->BoundsRect());
  EXPECT_EQ(RunButtonMenu(*band, 0, 0, m, control(), 0, -1), 7);
  EXPECT_EQ(hovered, CellColor(0, 3));
  EXPECT_EQ(shown, CellColor(0, 3));
  EXPECT_EQ(band->GetPixelColor(430, 71), CellColor(1, 1));
  EXPECT_EQ(band->GetPixelColor(530, 71), CellColor(0, 3));
  // The same coordinates on the back buffer are untouched, so the drawing went to the layer alone.
  EXPECT_EQ(backAt(530, 71), kBackColor);
}

// ---------------------------------------------------------------------------------------------
// Records and pictures

TEST_F(ButtonMenuTest, TheCallersRecordIsNotChanged) {
  TBtnMenu m = ThreeButtons();
  m.Enabled[1] = false;
  m.LastItem = 200;  // counts as 23
  // The copy shares the bitmaps with m, so the checks on Panel and Sheet compare pointers, not
  // pixels.
  const TBtnMenu before = m;
  input().clickAt(100, MouseButton::Left, Centre(0).X, Centre(0).Y);
  EXPECT_EQ(run(m), 100);
  EXPECT_EQ(m.LastItem, 200);
  EXPECT_EQ(m.Enabled, before.Enabled);
  EXPECT_EQ(m.ItemRect, before.ItemRect);
  EXPECT_EQ(m.Panel, before.Panel);
  EXPECT_EQ(m.Sheet, before.Sheet);
}

// Items 3 to 23 are laid out as 10 x 10 squares in rows of eight; item 23 lands at (370, 320).
// Each returns its own index, so the result names the item directly.
TEST_F(ButtonMenuTest, LastItemBeyondTheRecordCountsAsTwentyThree) {
  TBtnMenu m = ThreeButtons();
  for (int32_t i = 3; i < kBtnMenuItems; ++i) {
    m.ItemRect[i] = RectLTWH(300 + 10 * (i % 8), 300 + 10 * (i / 8), 10, 10);
    m.Enabled[i] = true;
    m.ItemResult[i] = i;
  }
  m.LastItem = 255;
  m.Panel.reset();
  // The wrap upward from item 0 lands on item 23, the last one the record holds.
  press(20, vk::Down);
  press(300, vk::Up);
  press(600, vk::Return);
  EXPECT_EQ(run(m), 23);
}

// With own bitmaps the menu takes the pictures out of the record, so such a record cannot be run
// again without new ones. Lent bitmaps stay in place for the next run.
TEST_F(ButtonMenuTest, OwnBitmapsAreTakenLentOnesStayTheCallers) {
  for (uint8_t kind : {kMenuOwnBitmaps, kMenuLentBitmaps}) {
    TBtnMenu m = ThreeButtons();
    m.SourceKind = kind;
    // Weak pointers watch the bitmaps without keeping them alive; a shared pointer here would stop
    // them from ever expiring.
    std::weak_ptr<TBitmapX> panel = m.Panel, sheet = m.Sheet;
    input().clickAt(now() + 100, MouseButton::Left, Centre(0).X, Centre(0).Y);
    EXPECT_EQ(run(m), 100);
    EXPECT_EQ(column(0), 3);
    if (kind == kMenuOwnBitmaps) {
      EXPECT_FALSE(m.Panel);
      EXPECT_TRUE(panel.expired());
      EXPECT_TRUE(sheet.expired());
    } else {
      EXPECT_EQ(m.Panel, panel.lock());
      EXPECT_EQ(m.Sheet, sheet.lock());
    }
  }
}

TEST_F(ButtonMenuTest, PicturesFromFilesAndFromTheArchive) {
  TBtnMenu m = ThreeButtons();
  // Writes the pixels row by row from y = 0, three bytes each with the colour's high byte first,
  // so the loaded pictures can be compared by colour with the ones in memory.
  auto bmp = [](const TBitmapX& b) {
    std::vector<uint8_t> px;
    for (int32_t y = 0; y < b.H(); ++y)
      for (int32_t x = 0; x < b.W(); ++x) {
        const TColor c = b.GetPixelColor(x, y);
        px.insert(px.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      }
    return testkit::WriteBmp(b.W(), b.H(), px, {});
  };
  testkit::TempDir dir("menu");
  dir.write("PANEL.BMP", bmp(*m.Panel));
  dir.write("SHEET.BMP", bmp(*m.Sheet));
  testkit::NafWriter naf;
  naf.add("PANEL", "BMP", bmp(*m.Panel));
  naf.add("SHEET", "BMP", bmp(*m.Sheet));
  naf.write(dir.file("MENU.NAF"));
  // Opened only after the file has been written, and declared outside the loop because the records
  // keep just its address.
  const TNAF archive(dir.file("MENU.NAF"));

  struct Source {
    uint8_t kind;
    std::string panel, sheet;
  };
  for (const Source& s : {Source{kMenuFiles, dir.file("PANEL.BMP"), dir.file("SHEET.BMP")},
                          Source{kMenuArchive, "PANEL", "SHEET"}}) {
    // Wipes what the previous source drew; otherwise the second pass could succeed on the first
    // one's pixels.
    back->Clear(kBackColor);
    TBtnMenu f = ThreeButtons();
    f.Panel.reset();
    f.Sheet.reset();
    f.SourceKind = s.kind;
    f.Archive = &archive;
    f.PanelName = s.panel;
    f.SheetName = s.sheet;
    // A disabled item makes the run read a second column of the sheet, in addition to the
    // highlight.
    f.Enabled[2] = false;
    input().clickAt(now() + 100, MouseButton::Left, Centre(0).X, Centre(0).Y);
    EXPECT_EQ(run(f), 100);
    EXPECT_EQ(backAt(kX + 5, kY + 5), kPanelColor) << int{s.kind};
    EXPECT_EQ(column(0), 3);
    EXPECT_EQ(column(2), 1);
  }
}

// Hit testing needs only the rectangles. Item 0 covers 10 to 60 by 10 to 30 from (kX, kY), so the
// click at (20, 20) still finds it. Saving the background and drawing the shadow are switched on
// because they too must cope with having no panel.
TEST_F(ButtonMenuTest, MissingPicturesLeaveAWorkingMenu) {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;  // no archive at all
  m.PanelName = "NONE";
  m.SheetName = "NONE";
  m.LastItem = 0;
  m.ItemRect[0] = RectLTWH(10, 10, 50, 20);
  m.Enabled[0] = true;
  m.ItemResult[0] = 5;
  m.SaveBackground = true;
  m.PanelShadow = true;
  input().clickAt(100, MouseButton::Left, kX + 20, kY + 20);
  EXPECT_EQ(run(m), 5);
}

// Steered by keys, since rectangles like these offer no dependable point to click. Down enters on
// item 0, and Up wraps past the disabled item 4 to item 3, hence 103.
TEST_F(ButtonMenuTest, RectanglesFromDataStayInsideThePictures) {
  // Inverted, huge and far-away rectangles: nothing is drawn outside a picture, whatever they
  // say (the sanitizer build watches the reads and writes).
  TBtnMenu m = ThreeButtons();
  m.LastItem = 4;
  m.ItemRect[0] = TRect{INT32_MAX - 5, INT32_MIN, INT32_MIN, INT32_MAX};
  m.ItemRect[1] = TRect{50, 60, 10, 20};
  m.ItemRect[3] = TRect{-100000, -100000, 100000, 100000};
  m.ItemRect[4] = TRect{INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10};
  m.Enabled = {true, false, true, true, false};
  m.ItemResult[3] = 103;
  m.BlinkCount = 1;
  // Taking INT32_MIN away from 0 gives 2147483648, one more than an int32_t can hold, so the
  // arithmetic on positions must not be done in plain 32 bits.
  m.OriginY = INT32_MIN;
  press(300, vk::Down);
  press(600, vk::Up);
  press(900, vk::Return);
  EXPECT_EQ(RunButtonMenu(*back, INT32_MAX - 1, INT32_MIN + 1, m, control(), 0, -1), 103);
  m.SourceKind = kMenuFiles;  // the same with nothing loaded
  m.PanelName = "no such picture";
  press(1300, vk::Down);
  press(1600, vk::Return);
  EXPECT_EQ(RunButtonMenu(*back, -1000, 1000, m, control(), 0, -1), 100);
}

// Spot checks on the shared global records. Entries far down a table, such as item 33 of SaveMenu,
// are the useful ones: a value missing or added earlier would shift them. The pair at 17 and 18 of
// RegionMenu pins the place where the effect flag changes.
TEST(MenuRecords, TheGamesMenus) {
  EXPECT_EQ(MaskColorTable[8], 0xA0A0A0u);
  EXPECT_EQ(MaskColorTable[15], 0xFFFFFFu);
  EXPECT_EQ(TitleMenu.ItemResult[5], 16);
  EXPECT_TRUE(TitleMenu.Hidden[4]);
  EXPECT_EQ(SettingsMenu.ItemRect[9], (TRect{532, 124, 582, 190}));
  EXPECT_EQ(GalleryMenu.ItemRect[15], (TRect{530, 380, 630, 455}));
  EXPECT_FALSE(SceneMenu.Enabled[15]);
  EXPECT_EQ(SaveMenu.ItemRect[33], (TRect{325, 447, 638, 472}));
  EXPECT_EQ(ChoiceMenu.Labels[0], "\x81\xD9");
  EXPECT_EQ(ChoiceMenu.ItemResult[17], 16);
  EXPECT_TRUE(RegionMenu.SelectEffect[17]);
  EXPECT_FALSE(RegionMenu.SelectEffect[18]);
  EXPECT_EQ(CommandMenu.MaskName, "SLGMENUSPOT");
  EXPECT_EQ(BattleSystemMenu.ItemResult[3], 32);
  EXPECT_EQ(SkillMenu.ItemResult[11], 0);
}

}  // namespace
}  // namespace kiro::menutest
