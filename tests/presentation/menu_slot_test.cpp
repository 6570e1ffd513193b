// The text list menu: labels drawn with the font, the cross-fade onto the window, highlights
// that the window shows only when the menu repaints, blinks and the record's limits.
#include <memory>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "presentation/FontEx.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"

namespace kiro::menutest {
namespace {

constexpr int32_t kX = 16, kY = 9;
constexpr TColor kNormal = 0xF0F0F0, kLight = 0x00FF00;

// A Control that only counts: the window surface then shows nothing but what the menu draws on
// the window's canvas itself.
struct CountingControl : Control {
  void Repaint() override { ++count; }
  int count = 0;
};

class SlotMenuTest : public MenuTest {
 protected:
  SlotMenuTest() {
    static testkit::TempDir dir("menufont");
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::DotFont()), nullptr, "", "");
  }
  // Five labels "AB" down the left, 30 apart.
  static TWBMenu List(int32_t items = 5) {
    TWBMenu m;
    m.LastItem = items - 1;
    for (int32_t i = 0; i < items; ++i) {
      m.ItemRect[i] = RectLTWH(0, 30 * i, 300, 26);
      m.ItemResult[i] = 20 + i;
      m.Labels[i] = "AB";
      m.Enabled[i] = true;
    }
    m.NormalColor = kNormal;
    m.HighlightColor = kLight;
    m.LastBlink = 2;
    return m;
  }
  // The dot of the label's first glyph.
  static TPoint Dot(int32_t i) { return TPoint{kX, kY + 30 * i}; }
  static TPoint Over(int32_t i) { return TPoint{kX + 100, kY + 30 * i + 10}; }
  int32_t run(const TWBMenu& m, Control& c) { return RunSlotMenu(*back, kX, kY, m, *font, c, -1); }
  int32_t run(const TWBMenu& m) { return run(m, control()); }
  TColor label(int32_t i) const { return backAt(Dot(i).X, Dot(i).Y); }
  TColor shown(int32_t i) { return shownAt(Dot(i).X, Dot(i).Y); }
  void quitAt(uint64_t t) {
    input().taskAt(t, [] { GameFlags->SetOn(gf::Quit); });
  }
  std::unique_ptr<TFONT24> font;
};

TEST_F(SlotMenuTest, LabelsAreCrossFadedOntoTheWindow) {
  TWBMenu m = List();
  m.Enabled[3] = false;  // drawn like the others
  CountingControl c;
  std::vector<uint8_t> before(h.app().surface().data, h.app().surface().data + 640 * 480 * 3);
  quitAt(100);
  EXPECT_EQ(run(m, c), -1);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(label(i), kNormal) << i;
  EXPECT_EQ(backAt(kX + 1, kY), kBackColor);
  // The window holds the target exactly, without the menu having repainted it.
  const PixelView s = h.app().surface();
  bool equal = true;
  for (int32_t y = 0; y < 480 && equal; ++y) equal = std::equal(back->GetRow(y), back->GetRow(y) + 640 * 3, s.row(y));
  EXPECT_TRUE(equal);
  EXPECT_EQ(c.count, 1);  // the start's
  EXPECT_NE(before, std::vector<uint8_t>(s.data, s.data + 640 * 480 * 3));
}

TEST_F(SlotMenuTest, TheWindowKeepsTheHighlightUntilItsNextRepaint) {
  TWBMenu m = List();
  TColor hovered = 0, hoveredShown = 0;
  input().moveAt(100, Over(1).X, Over(1).Y);
  input().taskAt(150, [&] {
    hovered = label(1);
    hoveredShown = shown(1);
  });
  input().moveAt(200, 600, 400);
  quitAt(300);
  EXPECT_EQ(run(m), -1);
  EXPECT_EQ(hovered, kLight);
  EXPECT_EQ(hoveredShown, kLight);
  EXPECT_EQ(label(1), kNormal);
  EXPECT_EQ(shown(1), kLight);
}

TEST_F(SlotMenuTest, PointerMovesTheHighlight) {
  TWBMenu m = List();
  m.Enabled[2] = false;
  std::vector<TColor> seen;
  input().moveAt(100, Over(0).X, Over(0).Y);
  input().moveAt(200, Over(1).X, Over(1).Y);
  input().taskAt(250, [&] { seen = {label(0), shown(0), label(1), shown(1)}; });
  input().moveAt(300, Over(2).X, Over(2).Y);  // disabled: no item
  input().clickAt(400, MouseButton::Left, Over(2).X, Over(2).Y);
  input().clickAt(600, MouseButton::Left, Over(4).X, Over(4).Y);
  EXPECT_EQ(run(m), 24);
  EXPECT_EQ(seen, (std::vector<TColor>{kNormal, kNormal, kLight, kLight}));
  EXPECT_EQ(label(2), kNormal);
  EXPECT_EQ(input().cursor(), 0);
}

TEST_F(SlotMenuTest, FirstArrowHighlightsInTheTargetOnly) {
  TWBMenu m = List();
  m.Enabled[0] = false;
  std::vector<TColor> entered, moved;
  input().keyPressAt(100, vk::Down);
  input().taskAt(200, [&] { entered = {label(1), shown(1)}; });
  input().keyPressAt(300, vk::Down);
  input().taskAt(400, [&] { moved = {label(1), shown(1), label(2), shown(2)}; });
  input().keyPressAt(600, vk::Return);
  EXPECT_EQ(run(m), 22);
  EXPECT_EQ(entered, (std::vector<TColor>{kLight, kNormal}));
  EXPECT_EQ(moved, (std::vector<TColor>{kNormal, kNormal, kLight, kLight}));
}

TEST_F(SlotMenuTest, ChosenLabelBlinksAndEndsHighlighted) {
  for (int32_t lastBlink : {2, -1}) {
    TWBMenu m = List();
    m.LastBlink = lastBlink;
    std::vector<std::pair<uint64_t, TColor>> shots;
    window.onPaint = [&] { shots.emplace_back(now(), shown(3)); };
    const uint64_t t0 = now();
    input().moveAt(t0, 600, 400);
    input().clickAt(t0 + 100, MouseButton::Left, Over(3).X, Over(3).Y);
    EXPECT_EQ(run(m), 23);
    // What the window showed from the click on (a label drawn with a repaint repaints twice).
    std::vector<TColor> seen;
    for (const auto& [t, c] : shots)
      if (t >= t0 + 100 && (seen.empty() || seen.back() != c)) seen.push_back(c);
    if (lastBlink == 2) {
      EXPECT_EQ(seen, (std::vector<TColor>{kLight, kNormal, kLight, kNormal, kLight, kNormal, kLight}));
      EXPECT_NEAR(static_cast<double>(now() - (t0 + 100)), 3 * 130, 8);
    } else {
      EXPECT_EQ(seen, std::vector<TColor>{kLight});
      EXPECT_LE(now() - (t0 + 100), 1u);  // no wait after the choice
    }
    EXPECT_EQ(label(3), kLight);
    window.onPaint = nullptr;
  }
  EXPECT_EQ(sounds(), (std::vector<intptr_t>{0, 0}));
}

// A label's @V request goes out with every drawing that names the window: the highlight under
// the pointer, the un-highlight when the pointer leaves the list, and both halves of each blink;
// the set-up and the un-highlight before another highlight name none.
TEST_F(SlotMenuTest, ALabelsEffectRequestGoesOutWithEveryDrawingThatNamesTheWindow) {
  for (int32_t c = 0; c < kSEChannels; ++c) {
    SENames[c].clear();
    SEPending[c] = false;
  }
  TWBMenu m = List();
  m.Labels[1] = "@V211{se07}AB";
  m.LastBlink = 0;
  input().moveAt(100, Over(1).X, Over(1).Y);  // 1
  input().moveAt(200, 600, 400);              // 2
  input().moveAt(300, Over(0).X, Over(0).Y);
  input().moveAt(400, Over(1).X, Over(1).Y);  // 3
  input().clickAt(500, MouseButton::Left, Over(1).X, Over(1).Y);  // 4 and 5
  EXPECT_EQ(run(m), 21);
  h.app().processMessages();
  const std::vector<Received> requests = window.of(UM_PLAY_SE);
  ASSERT_EQ(requests.size(), 5u);
  for (const Received& r : requests) {
    EXPECT_EQ(r.wParam, 0x0101);
    EXPECT_EQ(r.lParam, 2);
  }
  EXPECT_LT(requests[0].at, 200u);
  EXPECT_GE(requests[1].at, 200u);
  EXPECT_LT(requests[1].at, 300u);
  EXPECT_GE(requests[2].at, 400u);
  EXPECT_EQ(SENames[2], "se07");
  EXPECT_FALSE(SEPending[2]);
  EXPECT_EQ(label(1), kLight);  // the codes draw nothing: the glyph sits where it would
  SENames[2].clear();
}

TEST_F(SlotMenuTest, ItemCountsOutsideTheRecord) {
  TWBMenu m = List(34);
  m.LastItem = 1000;  // counts as 33
  input().keyPressAt(100, vk::Down);
  input().keyPressAt(400, vk::Up);  // wraps to the record's last item
  input().keyPressAt(700, vk::Return);
  EXPECT_EQ(run(m), 20 + 33);

  m.LastItem = -5;  // no item at all
  input().clickAt(now() + 100, MouseButton::Left, Over(0).X, Over(0).Y);
  input().keyPressAt(now() + 300, vk::Down);
  input().keyPressAt(now() + 600, vk::Return);  // with nothing to choose: a cancel
  EXPECT_EQ(run(m), -1);
  EXPECT_EQ(sounds(), (std::vector<intptr_t>{0, 1}));
}

TEST_F(SlotMenuTest, CancelsAndTheTimeLimit) {
  TWBMenu m = List();
  m.CanCancel = true;
  input().keyPressAt(100, vk::Down);
  input().keyPressAt(400, vk::Escape);
  EXPECT_EQ(run(m), -1);
  m.CanCancel = false;
  m.ClickOutside = true;
  input().clickAt(now() + 100, MouseButton::Left, 600, 400);
  EXPECT_EQ(run(m), -3);
  m.ClickOutside = false;
  m.TimeLimit = 800;
  m.TickInterval = 200;
  WaitRelease(true, false, true);
  const uint64_t t0 = now();
  EXPECT_EQ(run(m), -2);
  EXPECT_NEAR(static_cast<double>(now() - t0), 800 + 12, 6);  // the cross-fade's frames first
  h.app().processMessages();
  ASSERT_EQ(window.of(UM_MENU_TIMER_START).size(), 1u);
  EXPECT_EQ(window.of(UM_MENU_TIMER_TICK).size(), 3u);
  EXPECT_EQ(window.of(UM_MENU_TIMER_END).size(), 1u);
  EXPECT_EQ(sounds(), std::vector<intptr_t>{1});
}

}  // namespace
}  // namespace kiro::menutest
