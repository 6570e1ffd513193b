// Walking: the step styles, the frames on the virtual clock, one frame composed pixel by pixel,
// and where the walker ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "movement_fixture.h"

namespace kiro::battletest {
namespace {

constexpr TColor kGround = 0x305070;
constexpr TColor kKey = 0xFF00FF;
// Sheet cell (column c, row r) in a colour of its own; its first four columns are keyed.
TColor CellColour(int32_t c, int32_t r) { return static_cast<TColor>((0x20 + 0x30 * c) | (0x28 + 0x30 * r) << 8 | 0xC0 << 16); }

struct Bgr {
  uint8_t b, g, r;
  friend bool operator==(const Bgr&, const Bgr&) = default;
};
Bgr ToBgr(TColor c) { return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)}; }

// One present of the window: when it happened and what it showed.
struct Shown {
  uint64_t at;
  std::vector<uint8_t> pixels;  // 640 x 480 x 3
};

class Walk : public Movement {
 protected:
  void SetUp() override {
    Movement::SetUp();
    battle->MapView = TBitmapX::CreateSize(TKirobanto::kMapViewWidth, TKirobanto::kMapViewHeight, 0);
    battle->MapPicture = TBitmapX::CreateSize(kMapW * kCellSize, kMapH * kCellSize, kGround);
    battle->Shadow.reset();
    battle->Num911Alpha.reset();
    auto sheet = TBitmapX::CreateSize(4 * 48, 4 * 64, kKey);
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t r = 0; r < 4; ++r) sheet->FillRect(RectLTWH(c * 48 + 4, r * 64, 44, 64), CellColour(c, r));
    battle->SpriteCache[0].Class = 0;
    battle->SpriteCache[0].Sheet = std::move(sheet);
    h.backend().onPresent = [this](const PixelView& v) {
      Shown s{h.now(), std::vector<uint8_t>(640 * 480 * 3)};
      for (int32_t y = 0; y < 480; ++y) std::memcpy(&s.pixels[static_cast<size_t>(y) * 1920], v.data + y * v.stride, 1920);
      shown.push_back(std::move(s));
      if (shown.size() == 1 && battle->MapView) mapViewAtStart = battle->MapView->CopyRegion(battle->MapView->BoundsRect());
    };
  }
  void TearDown() override {
    h.backend().onPresent = nullptr;
    Movement::TearDown();
  }
  TBattleUnit& walker(int32_t slot, int32_t x, int32_t y, int32_t mp) {
    TBattleUnit& u = mover(slot, x, y, mp);
    u.SpriteSlot = 0;
    return u;
  }
  // The time each frame was shown, from one present to the next and from the last to the end
  // of the walk; the first present is the movement view drawn before the walk.
  std::vector<uint64_t> frameTimes(uint64_t end) const {
    std::vector<uint64_t> out;
    for (size_t i = 1; i < shown.size(); ++i) out.push_back((i + 1 < shown.size() ? shown[i + 1].at : end) - shown[i].at);
    return out;
  }
  std::vector<Shown> shown;
  std::unique_ptr<TBitmapX> mapViewAtStart;
};

// A wait ends on the first clock reading past its deadline, so a frame may show 1 ms longer
// than it asked for.
::testing::AssertionResult LastsFor(const std::vector<uint64_t>& got, const std::vector<uint64_t>& want) {
  bool ok = got.size() == want.size();
  for (size_t i = 0; ok && i < got.size(); ++i) ok = got[i] >= want[i] && got[i] <= want[i] + 1;
  if (ok) return ::testing::AssertionSuccess();
  std::string text = "frames lasted";
  for (uint64_t g : got) text += ' ' + std::to_string(g);
  text += " instead of";
  for (uint64_t w : want) text += ' ' + std::to_string(w);
  return ::testing::AssertionFailure() << text;
}

TEST_F(Walk, StepStylesFollowTheCellsThatHideTheFeet) {
  setWord(2, 2, 0x0800);
  setWord(3, 2, 0x0800);
  struct Case {
    TPoint from, to;
    int32_t style, frames, pixels;
  } const cases[] = {
      {{1, 1}, {2, 1}, 1, 4, 12},
      {{2, 1}, {2, 2}, 2, 6, 8},
      {{2, 2}, {1, 2}, 3, 4, 12},
      {{2, 2}, {3, 2}, 4, 6, 8},
  };
  for (const Case& c : cases) {
    const TKirobanto::TWalkStep s = battle->WalkStepStyle(c.from, c.to);
    EXPECT_EQ(s.Style, c.style);
    EXPECT_EQ(s.Frames, c.frames) << "style " << c.style;
    EXPECT_EQ(s.Pixels, c.pixels) << "style " << c.style;
  }
}

TEST_F(Walk, EachStyleShowsItsFramesForTheirTimes) {
  struct Case {
    uint16_t from, to;
    std::vector<uint64_t> times;
  } const cases[] = {
      {0x0000, 0x0000, {50, 50, 50, 50}},
      {0x0000, 0x0800, {50, 60, 70, 80, 90, 90}},
      {0x0800, 0x0000, {90, 90, 60, 50}},
      {0x0800, 0x0800, {90, 90, 90, 90, 90, 90}},
  };
  for (const Case& c : cases) {
    SetUp();
    setWord(3, 3, c.from);
    setWord(4, 3, c.to);
    walker(0, 3, 3, 9);
    battle->ComputeMoveRange(3, 3);
    h.app().processMessages();
    shown.clear();
    const uint64_t start = h.now();
    ASSERT_TRUE(battle->WalkPath(0, {4, 3}));
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].at, start);
    EXPECT_TRUE(LastsFor({shown.size() > 1 ? shown[1].at - start : 0u}, {50})) << "the movement view's frame";
    EXPECT_TRUE(LastsFor(frameTimes(h.now()), c.times)) << "from " << c.from << " to " << c.to;
  }
  // A step that starts outside the view (and its margin) is not shown and takes no time.
  SetUp();
  battle->ScrollX = 3;
  walker(0, 2, 3, 9);
  battle->ComputeMoveRange(2, 3);
  shown.clear();
  const uint64_t start = h.now();
  ASSERT_TRUE(battle->WalkPath(0, {1, 3}));
  EXPECT_TRUE(LastsFor({h.now() - start}, {50}));
  EXPECT_EQ(unit(0).X, 1);
}

TEST_F(Walk, AFrameDrawsTheSheetCellSunkAndHalfBlendedBelow) {
  // Style 2, frame 3, walking right: column 1 of row 2, 24 pixels on, sunk 4, 50 rows keyed
  // and 10 rows blended.
  setWord(4, 3, 0x0800);
  walker(0, 3, 3, 9);
  battle->ComputeMoveRange(3, 3);
  shown.clear();
  ASSERT_TRUE(battle->WalkPath(0, {4, 3}));
  ASSERT_GE(shown.size(), 4u);
  ASSERT_NE(mapViewAtStart, nullptr);
  const std::vector<uint8_t>& frame = shown[3].pixels;  // the movement view, then frames 1..3
  // The area: cells (3, 3) and (4, 3) and the 16 rows above, at (96, 80) of the window.
  const int32_t ax = 96, ay = 80;
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 96; ++x) {
      const uint8_t* under = mapViewAtStart->GetRow(ay + 48 + y) + 3 * (ax + 48 + x);
      Bgr want{under[0], under[1], under[2]};
      const int32_t sx = x - 24, sy = y - 4;  // inside the sprite cell
      if (sx >= 4 && sx < 48 && sy >= 0 && sy < 60) {
        const Bgr s = ToBgr(CellColour(1, 2));
        if (sy < 50)
          want = s;
        else
          want = {static_cast<uint8_t>((s.b >> 1) + (under[0] >> 1)), static_cast<uint8_t>((s.g >> 1) + (under[1] >> 1)),
                  static_cast<uint8_t>((s.r >> 1) + (under[2] >> 1))};
      }
      const uint8_t* got = &frame[(static_cast<size_t>(ay + y) * 640 + static_cast<size_t>(ax + x)) * 3];
      ASSERT_EQ((Bgr{got[0], got[1], got[2]}), want) << "at (" << x << ", " << y << ") of the area";
    }
  }
}

TEST_F(Walk, WhatStandsInFrontIsDrawnAgainOverTheWalker) {
  // Walking down from (3, 2) to (3, 3): the objects of (3, 1), (3, 2) and (3, 3) and the head
  // of hero 1 on (3, 4) come over the walker, the object above at half brightness when its
  // cell is out of reach, the hero always so.
  const auto objColour = [](int32_t k) { return static_cast<TColor>((0x30 + 8 * k) | 0x90 << 8 | 0x40 << 16); };
  battle->MapParts = TBitmapX::CreateSize(100 * 48, 48, kKey);
  for (int32_t k = 0; k < 100; ++k) battle->MapParts->FillRect(RectLTWH(k * 48, 24, 48, 24), objColour(k));
  battle->ObjectGrid.Set(3, 1, 11);
  battle->ObjectGrid.Set(3, 2, 12);
  battle->ObjectGrid.Set(3, 3, 13);
  setWord(3, 1, 0x4000);
  walker(0, 3, 2, 9);
  TBattleUnit& front = walker(1, 3, 4, 9);
  front.Facing = 2;
  battle->ComputeMoveRange(3, 2);
  shown.clear();
  ASSERT_TRUE(battle->WalkPath(0, {3, 3}));
  ASSERT_GE(shown.size(), 5u);
  const std::vector<uint8_t>& frame = shown[4].pixels;  // the last of four frames
  const auto at = [&](int32_t x, int32_t y) {
    const uint8_t* p = &frame[(static_cast<size_t>(32 + y) * 640 + static_cast<size_t>(96 + x)) * 3];
    return Bgr{p[0], p[1], p[2]};
  };
  const auto half = [](TColor c) {
    const Bgr b = ToBgr(c);
    return Bgr{static_cast<uint8_t>(b.b >> 1), static_cast<uint8_t>(b.g >> 1), static_cast<uint8_t>(b.r >> 1)};
  };
  EXPECT_EQ(at(24, 5), half(objColour(11)));
  EXPECT_EQ(at(24, 50), ToBgr(objColour(12)));
  EXPECT_EQ(at(24, 70), ToBgr(CellColour(3, 0)));  // the walker, frame 4 of a step down
  EXPECT_EQ(at(24, 90), ToBgr(objColour(13)));
  EXPECT_EQ(at(24, 100), half(CellColour(3, 2)));
}

TEST_F(Walk, TheWalkerEndsOnItsTargetUnderItsOwnSlot) {
  // Slot 7 and an enemy whose UnitId is below 8 are the walkers the grid once got wrong.
  struct Case {
    int32_t slot, unitId;
  } const cases[] = {{0, 0}, {7, 7}, {9, 3}, {40, 40}};
  for (const Case& c : cases) {
    SetUp();
    TBattleUnit& u = walker(c.slot, 2, 2, 6);
    u.UnitId = c.unitId;
    battle->ComputeMoveRange(2, 2);
    ASSERT_TRUE(battle->WalkPath(c.slot, {5, 4})) << c.slot;
    EXPECT_EQ(battle->UnitGrid.Get(5, 4), c.slot);
    EXPECT_EQ(battle->UnitGrid.Get(2, 2), kNoUnit);
    EXPECT_EQ(u.X, 5);
    EXPECT_EQ(u.Y, 4);
    EXPECT_EQ(u.MP, 1);
  }
}

TEST_F(Walk, AnUnreachedOrUntraceableTargetMovesNothing) {
  TBattleUnit& u = walker(8, 2, 2, 3);
  battle->ComputeMoveRange(2, 2);
  // A path left from an earlier walk must not be walked again.
  battle->Path[0] = {9, 7};
  battle->Path[1] = {2, 2};
  battle->Path[2] = {-1, -1};
  for (const TPoint target : {TPoint{9, 7}, TPoint{0, 2}, TPoint{-4, 300}}) {
    EXPECT_FALSE(battle->WalkPath(8, target));
    EXPECT_EQ(u.X, 2);
    EXPECT_EQ(u.Y, 2);
    EXPECT_EQ(u.MP, 3);
    EXPECT_EQ(battle->UnitGrid.Get(2, 2), 8);
    EXPECT_EQ(battle->UnitGrid.Get(9, 7), kNoUnit);
  }
  // A value written by hand that no chain of the search leads to.
  battle->MoveGrid.Set(8, 7, 2);
  EXPECT_FALSE(battle->WalkPath(8, {8, 7}));
  EXPECT_EQ(u.X, 2);
  EXPECT_EQ(u.MP, 3);
  EXPECT_EQ(battle->Path[0].X, -1);
}

TEST_F(Walk, AHundredCellPathIsWalkedToItsEnd) {
  // A corridor one row high: MP 99 reaches the hundredth cell, whose path has its end mark at
  // index 100. The steps starting in the view (columns 1..13) are shown, 200 ms each.
  resize(100, 1);
  battle->MapPicture = TBitmapX::CreateSize(100 * kCellSize, kCellSize, kGround);
  TBattleUnit& u = walker(0, 1, 1, 99);
  battle->ComputeMoveRange(1, 1);
  ASSERT_EQ(battle->MoveGrid.Get(100, 1), 0);
  const uint64_t start = h.now();
  ASSERT_TRUE(battle->WalkPath(0, {100, 1}));
  EXPECT_EQ(battle->Path[99].X, 1);
  EXPECT_EQ(battle->Path[100].X, -1);
  EXPECT_GE(h.now() - start, 50u + 13u * 200u);
  EXPECT_LE(h.now() - start, 50u + 13u * 200u + 1u + 13u * 4u);
  EXPECT_EQ(u.X, 100);
  EXPECT_EQ(u.MP, 0);
  EXPECT_EQ(battle->UnitGrid.Get(100, 1), 0);
  EXPECT_EQ(battle->UnitGrid.Get(1, 1), kNoUnit);
}

}  // namespace
}  // namespace kiro::battletest
