// The real menus and cursor loops of the player's turn, driven by timed input on the headless
// backend: the command and system menus through their hit masks and by keys, the move cursor's
// digit cells, the target marker's frames, the edge scroll's rate, the character window, the
// hero-panel clicks, the pointer placed on the unit, and the quit flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Keys.h"
#include "turn_fixture.h"

namespace kiro::battletest {
namespace {

namespace parts = testkit::parts;

class CursorLoops : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    for (size_t i = 0; i < 4; ++i) CommandMenu.Enabled[i] = BattleSystemMenu.Enabled[i] = true;
  }
  void TearDown() override {
    for (size_t i = 0; i < 4; ++i) CommandMenu.Enabled[i] = BattleSystemMenu.Enabled[i] = true;
    TurnTest::TearDown();
  }
  // The window point at the centre of a view cell (0-based), and of a map cell.
  static TPoint viewCentre(int32_t cx, int32_t cy) { return {cx * 48 + 24, cy * 48 + 24}; }
  TPoint cellCentre(int32_t x, int32_t y) const {
    return viewCentre(x - battle->ScrollX - 1, y - battle->ScrollY - 1);
  }
  void click(uint64_t at, TPoint p, MouseButton b = MouseButton::Left) { h.backend().clickAt(at, b, p.X, p.Y); }
  void move(uint64_t at, TPoint p) { h.backend().moveAt(at, p.X, p.Y); }
  void later(uint64_t at, std::function<void()> f) { h.backend().taskAt(at, std::move(f)); }
  void quitAt(uint64_t at) {
    later(at, [] { GameFlags->SetOn(gf::Quit); });
  }
  // The colour of the cursor drawn over a view cell: the 48 x 48 part lies at the cell.
  TColor cursorAt(TPoint p) const { return backAt(p.X, p.Y); }
};

// ---------------------------------------------------------------------------------------------
// The menus around the unit

struct MenuCase {
  const char* name;
  bool system;
  TPoint local;  // in the 144 x 144 panel
  int32_t result;
};

class RingMenus : public CursorLoops, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(RingMenus, AClickOnAnItemsMaskChoosesIt) {
  const MenuCase& c = GetParam();
  hero(0, 5, 5);  // view cell (5, 5): the panel's top left at (144, 144)
  const uint64_t t0 = h.now();
  click(t0 + 100, {144 + 72, 144 + 72});  // the panel's centre is no item
  click(t0 + 300, {144 + c.local.X, 144 + c.local.Y});
  quitAt(t0 + 3000);
  const int32_t r = c.system ? battle->RunBattleSystemMenu(5, 5) : battle->RunCommandMenu(5, 5);
  EXPECT_EQ(r, c.result);
  EXPECT_LT(h.now(), t0 + 3000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingMenus,
    ::testing::Values(MenuCase{"Skill", false, {24, 24}, 0}, MenuCase{"Move", false, {24, 120}, 1},
                      MenuCase{"End", false, {120, 24}, 16}, MenuCase{"System", false, {120, 120}, 32},
                      MenuCase{"Save", true, {72, 120}, 0}, MenuCase{"Load", true, {24, 72}, 1},
                      MenuCase{"Settings", true, {120, 72}, 2}, MenuCase{"Quit", true, {72, 24}, 32}),
    [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.name); });

TEST_F(CursorLoops, TheMenusKeysDisabledItemsAndCancel) {
  hero(0, 5, 5);
  // Keys held as a player holds them: the first arrow enters key mode on the first enabled
  // item, each next one steps to the next enabled item, Return chooses.
  CommandMenu.Enabled[0] = false;
  uint64_t t = h.now();
  h.backend().keyPressAt(t + 100, vk::Down, 50);
  h.backend().keyPressAt(t + 500, vk::Down, 50);
  h.backend().keyPressAt(t + 900, vk::Return, 50);
  EXPECT_EQ(battle->RunCommandMenu(5, 5), 16);

  // A disabled item's mask does nothing; Escape cancels in key mode.
  t = h.now();
  click(t + 100, {144 + 24, 144 + 24});
  h.backend().keyPressAt(t + 300, vk::Up, 50);
  h.backend().keyPressAt(t + 700, vk::Escape, 50);
  EXPECT_EQ(battle->RunCommandMenu(5, 5), -1);

  // The right button cancels the system menu; keys choose in it too.
  t = h.now();
  click(t + 100, {144 + 72, 144 + 72}, MouseButton::Right);
  EXPECT_EQ(battle->RunBattleSystemMenu(5, 5), -1);
  BattleSystemMenu.Enabled[0] = false;
  t = h.now();
  h.backend().keyPressAt(t + 100, vk::Right, 50);
  h.backend().keyPressAt(t + 500, vk::Return, 50);
  EXPECT_EQ(battle->RunBattleSystemMenu(5, 5), 1);  // load: the first enabled item
}

// ---------------------------------------------------------------------------------------------
// The cursor loops

TEST_F(CursorLoops, TheMoveCursorShowsTheMPLeftAndTheLoopPutsThePointerOnTheUnit) {
  hero(0, 5, 5);
  enemy(8, 8, 5);
  battle->ComputeMoveRange(5, 5);
  battle->DrawMapMoveRange(5, 5, -1, -1, 0, 2, true);
  const uint64_t t0 = h.now();
  struct Probe {
    TPoint cell;
    TColor want;
  };
  // Own cell, 2, 7 and 9 cells away (MP 7, 2 and 0 left), out of reach, and a unit's cell.
  const std::vector<Probe> probes = {{{5, 5}, parts::CursorCell(1, 3)}, {{7, 5}, parts::CursorCell(7, 0)},
                                     {{10, 7}, parts::CursorCell(2, 0)}, {{12, 3}, parts::CursorCell(0, 0)},
                                     {{13, 1}, parts::CursorCell(0, 4)}, {{8, 5}, parts::CursorCell(0, 4)}};
  std::vector<TColor> seen;
  TPoint pointer{}, mouse{};
  uint8_t mode = 0;
  later(t0 + 50, [&] {
    pointer = h.backend().pointer();
    mouse = MousePos;
    mode = host.mode;
  });
  for (size_t i = 0; i < probes.size(); ++i) {
    const TPoint p = cellCentre(probes[i].cell.X, probes[i].cell.Y);
    if (i > 0) move(t0 + 100 * i, p);
    later(t0 + 100 * i + 50, [&, p] { seen.push_back(cursorAt(p)); });
  }
  click(t0 + 800, cellCentre(13, 1));  // out of reach: nothing
  click(t0 + 1000, cellCentre(7, 5));
  TPoint target{};
  battle->ChooseMoveTarget(5, 5, target);
  EXPECT_EQ(target, (TPoint{7, 5}));
  for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(seen.at(i), probes[i].want) << i;
  // The unit's view cell is (5, 5): the pointer at (5 x 48 - 17, 5 x 48 - 1), as the window
  // frame puts it, and MousePos with it.
  EXPECT_EQ(pointer, (TPoint{223, 239}));
  EXPECT_EQ(mouse, (TPoint{223, 239}));
  EXPECT_EQ(mode, 6);
  EXPECT_EQ(host.mode, 5);
  EXPECT_LT(h.now(), t0 + 1200);

  // The unit's own cell gives no target.
  click(h.now() + 100, cellCentre(5, 5));
  battle->ChooseMoveTarget(5, 5, target);
  EXPECT_EQ(target, (TPoint{-1, -1}));
}

TEST_F(CursorLoops, TheTargetMarkerTakesItsNextFrameEvery200ms) {
  hero(0, 5, 5);
  enemy(8, 6, 5);
  ASSERT_TRUE(battle->FindAnyTargets(5, 5));
  const uint64_t t0 = h.now();
  // The marker's frames cover the cell and the one above; its top part shows here.
  const TPoint enemyCell = cellCentre(6, 5);
  const TPoint markerTop{enemyCell.X, enemyCell.Y - 48};
  const auto frame = [&] {
    for (int32_t f = 0; f < 8; ++f)
      if (backAt(markerTop.X, markerTop.Y) == parts::MarkerFrame(f)) return f;
    return -1;
  };
  std::vector<int32_t> frames;
  TColor own = 0;
  later(t0 + 50, [&] { own = cursorAt(cellCentre(5, 5)); });
  move(t0 + 100, enemyCell);
  for (uint64_t k = 0; k < 5; ++k) later(t0 + 200 + 200 * k, [&] { frames.push_back(frame()); });
  click(t0 + 1300, enemyCell);
  TPoint target{};
  battle->ChooseActionTarget(5, 5, battle->AttackReach, 0, 0, 0, target);
  EXPECT_EQ(target, (TPoint{6, 5}));
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(own, parts::CursorCell(1, 3));  // the unit is not its own target

  // A click on the unit's own cell gives none; in heal mode the right button cancels.
  click(h.now() + 100, cellCentre(5, 5));
  battle->ChooseActionTarget(5, 5, battle->AttackReach, 0, 0, 0, target);
  EXPECT_EQ(target, (TPoint{-1, -1}));
  click(h.now() + 100, cellCentre(9, 8), MouseButton::Right);
  battle->ChooseActionTarget(5, 5, battle->HealReach, 0, 0, 1, target);
  EXPECT_EQ(target, (TPoint{-1, -1}));
}

TEST_F(CursorLoops, TheEdgeScrollMovesACellPer80msAtMost) {
  resize(40, 12);
  battle->MapPicture = TBitmapX::CreateSize(40 * kCellSize, 12 * kCellSize, 0x305030);
  hero(0, 5, 5);
  battle->ScrollX = 0;
  battle->ScrollY = 0;
  std::vector<std::pair<uint64_t, int32_t>> steps;
  paints.onPaint = [&] {
    if (steps.empty() || steps.back().second != battle->ScrollX) steps.emplace_back(h.now(), battle->ScrollX);
  };
  const uint64_t t0 = h.now();
  const TPoint edge = viewCentre(12, 3);
  move(t0 + 50, edge);
  h.backend().mouseDownAt(t0 + 100, MouseButton::Right, edge.X, edge.Y);
  h.backend().mouseUpAt(t0 + 900, MouseButton::Right, edge.X, edge.Y);
  click(t0 + 1000, viewCentre(6, 3));
  TPoint target{};
  battle->LookAround(5, 5, target);
  // From 100 to 900 ms: ten or eleven cells, never two within 80 ms.
  EXPECT_GE(battle->ScrollX, 10);
  EXPECT_LE(battle->ScrollX, 11);
  for (size_t i = 2; i < steps.size(); ++i) EXPECT_GE(steps[i].first - steps[i - 1].first, 80u) << i;
  EXPECT_EQ(target, (TPoint{battle->ScrollX + 7, 4}));

  // The scroll stops at the map's edge, and the bottom edge scrolls down.
  const uint64_t t1 = h.now();
  const TPoint corner = viewCentre(12, 7);
  move(t1 + 50, corner);
  h.backend().mouseDownAt(t1 + 100, MouseButton::Right, corner.X, corner.Y);
  h.backend().mouseUpAt(t1 + 3000, MouseButton::Right, corner.X, corner.Y);
  click(t1 + 3100, viewCentre(6, 3));
  battle->LookAround(5, 5, target);
  EXPECT_EQ(battle->ScrollX, 27);
  EXPECT_EQ(battle->ScrollY, 4);
}

TEST_F(CursorLoops, TheRightButtonOverAUnitShowsItsCharacterWindowUntilAClick) {
  hero(0, 5, 5);
  enemy(8, 8, 4);
  const uint64_t t0 = h.now();
  std::vector<bool> open;
  const auto shown = [&] { return backAt(125, 105) == parts::CharaInfo; };
  click(t0 + 100, cellCentre(8, 4), MouseButton::Right);
  later(t0 + 300, [&] { open.push_back(shown()); });
  click(t0 + 500, {100, 100});
  later(t0 + 700, [&] { open.push_back(shown()); });
  // Over an empty cell the right button does nothing; a left click ends the look.
  click(t0 + 800, cellCentre(9, 6), MouseButton::Right);
  later(t0 + 1000, [&] { open.push_back(shown()); });
  click(t0 + 1100, cellCentre(3, 3));
  TPoint target{};
  EXPECT_TRUE(battle->LookAround(5, 5, target));
  EXPECT_EQ(open, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(target, (TPoint{3, 3}));
}

TEST_F(CursorLoops, AClickOnAHerosPanelBoxBringsThatHeroIntoView) {
  resize(40, 12);
  battle->MapPicture = TBitmapX::CreateSize(40 * kCellSize, 12 * kCellSize, 0x305030);
  hero(0, 5, 5);
  hero(1, 35, 6);
  battle->ScrollX = 0;
  battle->ScrollY = 0;
  const uint64_t t0 = h.now();
  click(t0 + 100, {104 + 50, 430});  // hero 1's box
  click(t0 + 600, viewCentre(6, 4));
  TPoint target{};
  battle->LookAround(5, 5, target);
  EXPECT_EQ(battle->ScrollX, 27);
  EXPECT_EQ(battle->ScrollY, 1);
  // The move loop goes back to its unit when it ends.
  battle->ScrollX = battle->ScrollY = 0;
  battle->ComputeMoveRange(5, 5);
  const uint64_t t1 = h.now();
  click(t1 + 100, {104 + 50, 430});
  TPoint seenScroll{};
  later(t1 + 400, [&] { seenScroll = {battle->ScrollX, battle->ScrollY}; });
  quitAt(t1 + 500);
  battle->ChooseMoveTarget(5, 5, target);
  EXPECT_EQ(seenScroll, (TPoint{27, 1}));
  EXPECT_EQ(target, (TPoint{-1, -1}));
}

TEST_F(CursorLoops, APressThatOpensALoopIsNotReadInIt) {
  hero(0, 5, 5);
  battle->PlayerTimeLine.fill(kNoUnit);
  battle->PlayerTimeLine[5] = 0;
  bool window = false;
  paints.onPaint = [&] { window = window || backAt(125, 105) == parts::CharaInfo; };
  // The menu opens at about 330 ms. A long right press cancels it: the look-around that
  // follows starts on the unit's own cell, which must not take the press for a character
  // window. A long left press on "move": the destination loop must not take it for a click on
  // the unit's own cell (which would give the move up).
  const uint64_t t0 = h.now();
  h.backend().clickAt(t0 + 600, MouseButton::Right, 216, 216, 400);
  click(t0 + 1300, viewCentre(8, 2));
  h.backend().clickAt(t0 + 2000, MouseButton::Left, 144 + 24, 144 + 120, 600);
  click(t0 + 3000, cellCentre(7, 5));
  click(t0 + 4500, {240 + 120, 144 + 24});  // "end" around the unit's new cell
  quitAt(t0 + 20000);                        // a turn gone wrong ends here
  EXPECT_EQ(battle->RunPlayerTurn(), 0);
  EXPECT_FALSE(window);
  EXPECT_EQ(unit(0).Cell(), (TPoint{7, 5}));
}

TEST_F(CursorLoops, TheQuitFlagEndsALoopAndTheTurn) {
  hero(0, 5, 5);
  battle->PlayerTimeLine.fill(kNoUnit);
  battle->PlayerTimeLine[5] = 0;
  // The real turn: the move item, then the window closes in the destination loop.
  const uint64_t t0 = h.now();
  click(t0 + 1000, {144 + 24, 144 + 120});
  uint8_t mode = 0;
  later(t0 + 2500, [&] { mode = host.mode; });
  quitAt(t0 + 2600);
  EXPECT_EQ(battle->RunPlayerTurn(), 2);
  EXPECT_EQ(mode, 6);
  EXPECT_EQ(host.mode, 5);
  EXPECT_EQ(unit(0).Cell(), (TPoint{5, 5}));
}

}  // namespace
}  // namespace kiro::battletest
