// The animated and the masked button menus: the icon animation, OnHover, the key mode that
// steps every 180 ms, the hit mask and the alpha-blended drawing.
#include <stdexcept>
#include <vector>

#include "menu_fixture.h"
#include "testkit/ZqcWriter.h"

namespace kiro::menutest {
namespace {

constexpr int32_t kX = 100, kY = 50;
constexpr int32_t kFrames = 4, kFrameW = 20, kFrameH = 10, kIconOff = 5;

TPoint Centre(int32_t i) { return TPoint{kX + 60, kY + 25 + 40 * i}; }
// Where frame pixel (2, 2) of item i's icon lands (pixel (1, 1) of every frame is a key pixel).
TPoint IconProbe(int32_t i) { return TPoint{kX + 10 + kIconOff + 2, kY + 10 + 40 * i + kIconOff + 2}; }
TColor FrameColor(int32_t i, int32_t f) { return Rgb(0xC0 + i, 0x10 * f, 0x33); }

std::shared_ptr<TBitmapX> Strip(int32_t items) {
  auto s = Solid(kFrames * kFrameW, items * kFrameH, 0);
  for (int32_t i = 0; i < items; ++i)
    for (int32_t f = 0; f < kFrames; ++f) {
      s->FillRect(RectLTWH(f * kFrameW, i * kFrameH, kFrameW, kFrameH), FrameColor(i, f));
      s->FillRect(RectLTWH(f * kFrameW + 1, i * kFrameH + 1, 1, 1), ColorKey);
    }
  return s;
}

TBtnMenu AnimButtons() {
  TBtnMenu m = ThreeButtons();
  m.AnimStrip = Strip(3);
  m.AnimFrames = kFrames;
  m.AnimInterval = 100;
  m.IconOffX = m.IconOffY = kIconOff;
  return m;
}

// The same picture with an alpha map of `alpha` everywhere.
std::shared_ptr<TBitmapX> WithAlpha(const TBitmapX& b, uint8_t alpha = 255) {
  testkit::ZqcImage z;
  z.width = b.W();
  z.height = b.H();
  for (int32_t y = 0; y < b.H(); ++y) z.bgr.insert(z.bgr.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  z.alpha.assign(static_cast<size_t>(b.W()) * static_cast<size_t>(b.H()), alpha);
  const std::vector<uint8_t> bytes = testkit::WriteZqc(z);
  auto out = std::make_shared<TBitmapX>();
  out->LoadZqcFromMemory(bytes.data(), bytes.size());
  return out;
}

class AnimMenuTest : public MenuTest {
 protected:
  int32_t run(TBtnMenu& m, int32_t initial = 0) { return RunAnimButtonMenu(*back, kX, kY, m, control(), initial, -1); }
  int32_t masked(TBtnMenu& m) { return RunMaskedButtonMenu(*back, kX, kY, m, control(), -1); }
  // The icon frame item i shows, -1 for none.
  int32_t frameShown(int32_t i) const {
    const TColor c = backAt(IconProbe(i).X, IconProbe(i).Y);
    for (int32_t f = 0; f < kFrames; ++f)
      if (c == FrameColor(i, f)) return f;
    return -1;
  }
  struct Shot {
    uint64_t at;
    int32_t frame;
  };
  // Every repaint that shows a frame of item i.
  void logFrames(int32_t i, std::vector<Shot>& log) {
    window.onPaint = [this, i, &log] {
      const int32_t f = frameShown(i);
      if (f >= 0) log.push_back(Shot{now(), f});
    };
  }
  void quitAt(uint64_t at) {
    input().taskAt(at, [] { GameFlags->SetOn(gf::Quit); });
  }
};

// ---------------------------------------------------------------------------------------------
// RunAnimButtonMenu

TEST_F(AnimMenuTest, HoverAnimatesTheIconAndLeavingPutsTheItemBack) {
  TBtnMenu m = AnimButtons();
  std::vector<Shot> log;
  logFrames(0, log);
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().moveAt(1000, 5, 5);
  int32_t after = -2;
  TColor keyPixel = 0;
  input().taskAt(550, [&] { keyPixel = backAt(IconProbe(0).X - 1, IconProbe(0).Y - 1); });
  input().taskAt(1050, [&] { after = frameShown(0); });
  quitAt(1100);
  EXPECT_EQ(run(m), -1);
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log[0].at, 100u);  // at once when the item becomes hot
  for (size_t k = 0; k < log.size(); ++k) {
    EXPECT_EQ(log[k].frame, static_cast<int32_t>(k % kFrames)) << k;
    if (k > 0) {
      EXPECT_GT(log[k].at - log[k - 1].at, 100u);
      EXPECT_LE(log[k].at - log[k - 1].at, 102u);
    }
  }
  EXPECT_LT(log.back().at, 1000u);
  EXPECT_EQ(keyPixel, kPanelColor);  // the frame's key pixel shows what lies under the icon
  EXPECT_EQ(after, -1);
  EXPECT_EQ(backAt(Centre(0).X, Centre(0).Y), CellColor(0, 0));
}

TEST_F(AnimMenuTest, OnHoverTellsEnteringRestingOnADisabledItemAndLeaving) {
  TBtnMenu m = AnimButtons();
  m.Enabled[1] = m.Enabled[2] = false;
  m.Hidden[2] = true;
  std::vector<int32_t> calls;
  m.OnHover = [&](int32_t i) { calls.push_back(i); };
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().moveAt(300, 5, 5);
  input().moveAt(400, Centre(2).X, Centre(2).Y);  // hidden: not there
  input().taskAt(500, [&] { calls.push_back(100); });
  input().moveAt(600, Centre(1).X, Centre(1).Y);  // disabled: every pass
  input().moveAt(620, Centre(1).X + 1, Centre(1).Y);
  input().taskAt(640, [] {});
  quitAt(700);
  run(m);
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(calls.begin(), calls.begin() + 3), (std::vector<int32_t>{0, -1, 100}));
  // A pass at each event from 600 on: the move, the one beside it, the task, the quit.
  const size_t disabledCalls = calls.size() - 3;
  EXPECT_GE(disabledCalls, 4u);
  for (size_t k = 3; k < calls.size(); ++k) EXPECT_EQ(calls[k], 1);
}

TEST_F(AnimMenuTest, AThrowingHoverCallbackLeavesTheScreenAndCursorAsTheyWere) {
  TBtnMenu m = AnimButtons();
  m.SaveBackground = true;
  m.OnHover = [](int32_t i) {
    if (i == 1) throw std::runtime_error("hover");
  };
  const std::unique_ptr<TBitmapX> before = back->CopyRegion(back->BoundsRect());
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().moveAt(200, Centre(1).X, Centre(1).Y);
  EXPECT_THROW(run(m), std::runtime_error);
  EXPECT_EQ(input().cursor(), 0);
  for (int32_t y = 0; y < 480; ++y)
    ASSERT_TRUE(std::equal(back->GetRow(y), back->GetRow(y) + 3 * 640, before->GetRow(y))) << y;
}

TEST_F(AnimMenuTest, KeyModeStepsEvery180msAndTellsMovesOnly) {
  TBtnMenu m = AnimButtons();
  std::vector<int32_t> calls;
  m.OnHover = [&](int32_t i) { calls.push_back(i); };
  std::vector<Shot> log;
  logFrames(1, log);
  // Every pass ends with a 180 ms sleep, so a key is held longer than that to be seen.
  input().keyPressAt(100, vk::Down, 200);  // enters on item 0: not told
  input().keyPressAt(500, vk::Down, 200);  // to item 1: told
  input().keyPressAt(1500, vk::Return, 200);
  EXPECT_EQ(run(m), 101);
  EXPECT_EQ(calls, std::vector<int32_t>{1});
  // Item 1's frames, one a pass, the passes 180 ms apart whether the key moved or not.
  ASSERT_GE(log.size(), 4u);
  for (size_t k = 1; k < log.size(); ++k) {
    EXPECT_EQ(log[k].frame, static_cast<int32_t>(k % kFrames));
    EXPECT_GE(log[k].at - log[k - 1].at, 180u);
    EXPECT_LE(log[k].at - log[k - 1].at, 182u);
  }
}

TEST_F(AnimMenuTest, ChoiceBlinksEndingOnColumnTwo) {
  for (int32_t blinks : {0, 2}) {
    TBtnMenu m = AnimButtons();
    m.BlinkCount = blinks;
    m.AfterDelay = 100;
    const uint64_t t0 = now();
    input().clickAt(t0 + 100, MouseButton::Left, Centre(2).X, Centre(2).Y);
    EXPECT_EQ(run(m), 102);
    EXPECT_EQ(backAt(Centre(2).X, Centre(2).Y), CellColor(2, blinks ? 2 : 0)) << blinks;
    EXPECT_EQ(frameShown(2), -1);
    EXPECT_NEAR(static_cast<double>(now() - t0), 100.0 + 130 * blinks + 100, 2 + 2 * blinks);
  }
}

TEST_F(AnimMenuTest, PanelWithoutANameIsAnEmptyPicture) {
  TBtnMenu m = AnimButtons();
  m.SourceKind = kMenuFiles;  // nothing named: empty panel, sheet and strip
  m.Enabled[1] = false;
  input().clickAt(100, MouseButton::Left, Centre(0).X, Centre(0).Y);
  EXPECT_EQ(run(m), 100);
  EXPECT_EQ(backAt(Centre(0).X, Centre(0).Y), kBackColor);
  EXPECT_EQ(backAt(Centre(1).X, Centre(1).Y), kBackColor);
}

TEST_F(AnimMenuTest, FrameCountersOfTheAnimatedAndTheMaskedMenus) {
  // Straight from one item to the next: the animated menu starts the new icon at frame 0, the
  // masked one goes on counting.
  for (bool isMasked : {false, true}) {
    TBtnMenu m = AnimButtons();
    if (isMasked) {
      m.Panel = WithAlpha(*m.Panel);
      m.Sheet = WithAlpha(*m.Sheet);
      m.AnimStrip = WithAlpha(*m.AnimStrip);
      auto mask = Solid(200, 150, 0xFFFFFF);
      for (int32_t i = 0; i < 3; ++i) mask->FillRect(m.ItemRect[i], MaskColorTable[i]);
      m.HitMask = mask;
    }
    std::vector<Shot> log;
    logFrames(1, log);
    const uint64_t t0 = now();
    input().moveAt(t0, 5, 5);
    input().moveAt(t0 + 100, Centre(0).X, Centre(0).Y);  // frames 0, 1, 2
    input().moveAt(t0 + 350, Centre(1).X, Centre(1).Y);
    quitAt(t0 + 400);
    if (isMasked)
      masked(m);
    else
      run(m);
    GameFlags->SetOff(gf::Quit);
    ASSERT_FALSE(log.empty()) << isMasked;
    EXPECT_EQ(log[0].frame, isMasked ? 3 : 0) << isMasked;
  }
}

// ---------------------------------------------------------------------------------------------
// RunMaskedButtonMenu

class MaskedMenuTest : public AnimMenuTest {
 protected:
  // The battle's command menu: four 48 x 48 corners of a 144 x 144 panel, hit by their mask
  // colours; the rest of the mask (white) is no item.
  static TBtnMenu Ring(int32_t maskSize = 144) {
    TBtnMenu m;
    m.SourceKind = kMenuLentBitmaps;
    m.LastItem = 3;
    const TRect rects[4] = {{0, 0, 48, 48}, {0, 96, 48, 144}, {96, 0, 144, 48}, {96, 96, 144, 144}};
    for (int32_t i = 0; i < 4; ++i) {
      m.ItemRect[i] = rects[i];
      m.Enabled[i] = true;
      m.ItemResult[i] = 10 + i;
    }
    m.Panel = WithAlpha(*Solid(144, 144, kPanelColor));
    m.Sheet = WithAlpha(*Sheet(m));
    m.AnimStrip = WithAlpha(*Strip(4));
    m.AnimFrames = kFrames;
    m.AnimInterval = 100;
    m.IconOffX = m.IconOffY = kIconOff;
    auto mask = Solid(maskSize, maskSize, 0xFFFFFF);
    for (int32_t i = 0; i < 4; ++i) mask->FillRect(rects[i], MaskColorTable[i]);
    m.HitMask = mask;
    return m;
  }
  static TPoint At(int32_t lx, int32_t ly) { return TPoint{kX + lx, kY + ly}; }
  void clickAt(uint64_t t, TPoint p) { input().clickAt(t, MouseButton::Left, p.X, p.Y); }
};

TEST_F(MaskedMenuTest, TheMaskColourIsTheItem) {
  TBtnMenu m = Ring();
  clickAt(100, At(72, 72));  // white: no item
  clickAt(300, At(120, 120));
  quitAt(2000);
  EXPECT_EQ(masked(m), 13);
  EXPECT_LT(now(), 2000u);
}

TEST_F(MaskedMenuTest, PointerOutsideASmallerMaskIsNoItem) {
  // The mask covers only the top-left corner (item 0, black). Outside it nothing is hit, not
  // item 0 of the black that a pixel outside a picture reads as.
  TBtnMenu m = Ring(48);
  clickAt(100, At(120, 120));
  clickAt(300, At(100, 10));
  quitAt(600);
  EXPECT_EQ(masked(m), -1);
  GameFlags->SetOff(gf::Quit);
  clickAt(1000, At(10, 10));
  EXPECT_EQ(masked(m), 10);
}

TEST_F(MaskedMenuTest, NoMaskNoItem) {
  TBtnMenu m = Ring();
  m.HitMask.reset();
  clickAt(100, At(10, 10));
  quitAt(600);
  EXPECT_EQ(masked(m), -1);
}

TEST_F(MaskedMenuTest, MaskItemsBeyondLastItemOrDisabledAreNotHot) {
  TBtnMenu m = Ring();
  m.LastItem = 2;
  m.Enabled[1] = false;
  clickAt(100, At(120, 120));  // item 3: past the last
  clickAt(300, At(10, 120));   // item 1: disabled
  quitAt(600);
  EXPECT_EQ(masked(m), -1);
  EXPECT_EQ(input().cursor(), 0);
}

TEST_F(MaskedMenuTest, KeyModeStartsOnTheFirstEnabledItem) {
  TBtnMenu m = Ring();
  m.Enabled[0] = false;
  input().keyPressAt(100, vk::Down, 200);
  input().keyPressAt(500, vk::Return, 200);
  EXPECT_EQ(masked(m), 11);
}

TEST_F(MaskedMenuTest, AKeyChoiceBeyondTheMaskColoursTakesTheCancelPath) {
  TBtnMenu m = Ring();
  m.LastItem = 15;
  for (int32_t i = 4; i <= 15; ++i) m.Enabled[i] = false;
  m.Enabled[15] = true;
  m.ItemResult[15] = 99;
  input().keyPressAt(100, vk::Down, 200);
  input().keyPressAt(500, vk::Up, 200);  // wraps to item 15
  input().keyPressAt(900, vk::Return, 200);
  EXPECT_EQ(masked(m), -1);
  EXPECT_EQ(sounds(), std::vector<intptr_t>{1});
}

TEST_F(MaskedMenuTest, PicturesAreBlendedByTheirAlpha) {
  TBtnMenu m = Ring();
  // A transparent panel leaves the target as it is; disabled images are blended into it.
  m.Panel = WithAlpha(*Solid(144, 144, kPanelColor), 0);
  m.Enabled[2] = false;
  TColor hovered = 0;
  input().moveAt(100, At(24, 24).X, At(24, 24).Y);
  TColor framed = 0;
  input().taskAt(200, [&] {
    hovered = backAt(kX + kIconOff + 1, kY + kIconOff + 1);  // a key pixel of the frame
    framed = backAt(kX + kIconOff + 2, kY + kIconOff + 2);
  });
  quitAt(300);
  masked(m);
  EXPECT_EQ(backAt(kX + 72, kY + 72), kBackColor);
  EXPECT_EQ(backAt(kX + 120, kY + 24), kBackColor);  // blended into a transparent panel
  EXPECT_EQ(framed, FrameColor(0, 0));
  EXPECT_EQ(hovered, ColorKey);  // an alpha frame has no key pixels
  // The highlighted item drawn normal at the end.
  EXPECT_EQ(backAt(kX + 10, kY + 10), CellColor(0, 0));
}

}  // namespace
}  // namespace kiro::menutest
