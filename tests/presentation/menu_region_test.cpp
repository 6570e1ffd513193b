// The region menu: highlights of regions of the picture on the target and their exact
// restore, the dimmed regions, the chosen region's effects, the panel, the time bar.
#include <string>
#include <vector>

#include "menu_fixture.h"

namespace kiro::menutest {
namespace {

constexpr int32_t kX = 20, kY = 10;

// Every pixel of the picture differs from its neighbours.
void Pattern(TBitmapX& b) {
  for (int32_t y = 0; y < b.H(); ++y) {
    uint8_t* p = b.GetRow(y);
    for (int32_t x = 0; x < b.W(); ++x) {
      p[3 * x] = static_cast<uint8_t>(x * 7 + y);
      p[3 * x + 1] = static_cast<uint8_t>(y * 5 + 3);
      p[3 * x + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
}

std::vector<uint8_t> Bytes(const TBitmapX& b) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < b.H(); ++y) v.insert(v.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  return v;
}

// Four regions of 100 x 60 in a row; results 10..13.
TBtnMenu Regions() {
  TBtnMenu m;
  m.SourceKind = kMenuFiles;
  m.LastItem = 3;
  for (int32_t i = 0; i < 4; ++i) {
    m.ItemRect[i] = RectLTWH(30 + 120 * i, 100, 100, 60);
    m.ItemResult[i] = 10 + i;
    m.Enabled[i] = true;
  }
  m.FrameHighlight = true;
  m.FrameColor = 0x33FFFF;
  return m;
}
TPoint Centre(int32_t i) { return TPoint{kX + 80 + 120 * i, kY + 130}; }
// A pixel of the frame of region i (its top-left inner corner).
TPoint FrameProbe(int32_t i) { return TPoint{kX + 31 + 120 * i, kY + 101}; }

class RegionMenuTest : public MenuTest {
 protected:
  RegionMenuTest() {
    Pattern(*back);
    original = back->CopyRegion(back->BoundsRect());
  }
  int32_t run(TBtnMenu& m, int32_t initial = 0) { return RunRegionMenu(*back, kX, kY, m, control(), initial, -1); }
  TColor originalAt(TPoint p) const { return original->GetPixelColor(p.X, p.Y); }
  TColor at(TPoint p) const { return backAt(p.X, p.Y); }
  void quitAt(uint64_t t) {
    input().taskAt(t, [] { GameFlags->SetOn(gf::Quit); });
  }
  static TColor Plus64(TColor c) {
    auto ch = [&](int s) { return std::min<TColor>(255, ((c >> s) & 0xFF) + 64) << s; };
    return ch(0) | ch(8) | ch(16);
  }
  std::unique_ptr<TBitmapX> original;
};

struct Style {
  const char* name;
  bool frame, brighten;
};

class RegionStyleTest : public RegionMenuTest, public ::testing::WithParamInterface<Style> {};

TEST_P(RegionStyleTest, HighlightsAndPutsThePictureBackExactly) {
  TBtnMenu m = Regions();
  m.FrameHighlight = GetParam().frame;
  m.BrightenHighlight = GetParam().brighten;
  m.SelectEffect[2] = true;
  m.RestoreItemAfter = true;
  m.BlinkCount = 2;
  m.Enabled[3] = false;
  m.Dimmed[3] = true;
  TColor frameAt0 = 0, centreAt0 = 0, centreAt1 = 0, centre0At1 = 0;
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().taskAt(150, [&] {
    frameAt0 = at(FrameProbe(0));
    centreAt0 = at(Centre(0));
  });
  input().moveAt(200, Centre(1).X, Centre(1).Y);
  input().taskAt(250, [&] {
    centreAt1 = at(Centre(1));
    centre0At1 = at(Centre(0));
  });
  input().moveAt(300, Centre(3).X, Centre(3).Y);  // disabled: never hot
  input().clickAt(400, MouseButton::Left, Centre(3).X, Centre(3).Y);
  input().clickAt(600, MouseButton::Left, Centre(2).X, Centre(2).Y);
  EXPECT_EQ(run(m), 12);
  // The frame comes first; brightening goes over it.
  const TColor frame = GetParam().brighten ? Plus64(0x33FFFF) : 0x33FFFF;
  EXPECT_EQ(frameAt0, GetParam().frame ? frame : Plus64(originalAt(FrameProbe(0))));
  EXPECT_EQ(centreAt0, GetParam().brighten ? Plus64(originalAt(Centre(0))) : originalAt(Centre(0)));
  EXPECT_EQ(centreAt1, GetParam().brighten ? Plus64(originalAt(Centre(1))) : originalAt(Centre(1)));
  EXPECT_EQ(centre0At1, originalAt(Centre(0)));
  // All of the picture is back, but the dimmed region, which stays at half brightness.
  const TRect r = m.ItemRect[3];
  const TRect dimmed{r.Left + kX, r.Top + kY, r.Right + kX, r.Bottom + kY};
  original->HalveBrightness(dimmed, false);
  EXPECT_TRUE(Bytes(*back) == Bytes(*original));
  EXPECT_EQ(sounds(), std::vector<intptr_t>{0});
}

void PrintTo(const Style& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Styles, RegionStyleTest,
                         ::testing::Values(Style{"Frame", true, false}, Style{"Brighten", false, true},
                                           Style{"Both", true, true}),
                         [](const ::testing::TestParamInfo<Style>& i) { return std::string(i.param.name); });

TEST_F(RegionMenuTest, StraightFromOneRegionToTheNextRepaintsOnce) {
  TBtnMenu m = Regions();
  uint64_t paints = 0;
  input().moveAt(100, Centre(0).X, Centre(0).Y);
  input().taskAt(150, [&] { paints = window.paints; });
  input().moveAt(200, Centre(1).X, Centre(1).Y);
  input().taskAt(250, [&] { paints = window.paints - paints; });
  quitAt(300);
  run(m);
  EXPECT_EQ(paints, 1u);
}

TEST_F(RegionMenuTest, FrameBlinksThenTheChosenFrameThenTheWaits) {
  TBtnMenu m = Regions();
  m.SelectEffect[1] = true;
  m.BlinkCount = 2;
  m.AfterDelay = 300;
  m.RestoreItemAfter = true;
  std::vector<std::pair<uint64_t, TColor>> shots;
  window.onPaint = [&] { shots.emplace_back(now(), at(FrameProbe(1))); };
  input().clickAt(100, MouseButton::Left, Centre(1).X, Centre(1).Y);
  EXPECT_EQ(run(m), 11);
  const TColor o = originalAt(FrameProbe(1));
  std::vector<TColor> seen;
  std::vector<uint64_t> times;
  for (const auto& [t, c] : shots)
    if (t >= 100) {
      seen.push_back(c);
      times.push_back(t);
    }
  // The highlight, near-white and back twice, the red frame, the item put back, the end.
  ASSERT_EQ(seen, (std::vector<TColor>{0x33FFFF, 0xFEFEFE, o, 0xFEFEFE, o, 0x3200FE, o, o}));
  EXPECT_NEAR(static_cast<double>(times[2] - times[1]), 60, 2);
  EXPECT_NEAR(static_cast<double>(times[3] - times[2]), 40, 2);
  EXPECT_NEAR(static_cast<double>(times[6] - times[5]), 40 + 300 + 200, 4);
  EXPECT_NEAR(static_cast<double>(now() - times[6]), 200, 3);
}

TEST_F(RegionMenuTest, WithoutAHighlightStyle) {
  // Nothing drawn under the pointer, the hand cursor, no key mode; a click presses the region.
  TBtnMenu m = Regions();
  m.FrameHighlight = false;
  m.ItemRect[0] = RectLTWH(30, -kY, 100, 60);  // its top on the picture's top row
  m.SelectEffect[0] = m.SelectEffect[1] = true;
  m.AfterDelay = 100;
  int cursor = -1;
  TColor hovered = 0;
  input().moveAt(100, Centre(1).X, Centre(1).Y);
  input().taskAt(150, [&] {
    cursor = input().cursor();
    hovered = at(FrameProbe(1));
  });
  input().keyPressAt(200, vk::Down);
  input().keyPressAt(400, vk::Return);
  input().clickAt(600, MouseButton::Left, Centre(1).X, Centre(1).Y);
  // During the wait: the region one pixel down and right, its top and left edges in the colour
  // above it.
  const TPoint corner{kX + 150, kY + 100};
  std::vector<TColor> pressed;
  input().taskAt(700, [&] {
    pressed = {at(corner), at({corner.X + 99, corner.Y}), at({corner.X, corner.Y + 59}),
               at({corner.X + 1, corner.Y + 1}), at({corner.X + 50, corner.Y + 30})};
  });
  EXPECT_EQ(run(m), 11);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(hovered, originalAt(FrameProbe(1)));
  const TColor above = originalAt({corner.X, corner.Y - 1});
  EXPECT_EQ(pressed, (std::vector<TColor>{above, above, above, originalAt(corner),
                                          originalAt({corner.X + 49, corner.Y + 29})}));
  EXPECT_TRUE(Bytes(*back) == Bytes(*original));

  // At the top of the picture there is nothing above: the edges are black.
  const TPoint top{kX + 30, 0};
  input().clickAt(now() + 100, MouseButton::Left, top.X + 50, top.Y + 20);
  TColor edge = 1;
  input().taskAt(now() + 150, [&] { edge = at({top.X + 10, 0}); });
  EXPECT_EQ(run(m), 10);
  EXPECT_EQ(edge, 0u);
}

TEST_F(RegionMenuTest, KeyModeWithAHighlight) {
  TBtnMenu m = Regions();
  m.Enabled[1] = false;
  TColor first = 0, second = 0, firstAfter = 0;
  input().keyPressAt(100, vk::Right);  // enters on Initial 0
  input().taskAt(200, [&] { first = at(FrameProbe(0)); });
  input().keyPressAt(300, vk::Right);  // skips the disabled region
  input().taskAt(400, [&] {
    second = at(FrameProbe(2));
    firstAfter = at(FrameProbe(0));
  });
  input().keyPressAt(600, vk::Return);
  EXPECT_EQ(run(m), 12);
  EXPECT_EQ(first, 0x33FFFFu);
  EXPECT_EQ(second, 0x33FFFFu);
  EXPECT_EQ(firstAfter, originalAt(FrameProbe(0)));
}

TEST_F(RegionMenuTest, TimeLimitWithABar) {
  TBtnMenu m = RegionMenu;  // the script's region record
  m.LastItem = 1;
  m.ItemRect[0] = RectLTWH(100, 100, 50, 50);
  m.ItemRect[1] = RectLTWH(200, 100, 50, 50);
  m.TimeLimit = 3000;
  m.DrawTimeBar = true;
  m.BarRect = RectLTWH(0, 470, 640, 10);
  const uint64_t t0 = now();
  EXPECT_EQ(RunRegionMenu(*back, 0, 0, m, control(), 0, -1), -2);
  EXPECT_NEAR(static_cast<double>(now() - t0), 3000, 3);
  for (int32_t x = 0; x < 640; x += 37) EXPECT_EQ(backAt(x, 475), 0x000000u) << x;
  EXPECT_TRUE(sounds().empty());
  // The bar stays; the rest of the picture is as it was.
  original->FillRect(m.BarRect, 0);
  EXPECT_TRUE(Bytes(*back) == Bytes(*original));
}

TEST_F(RegionMenuTest, PanelIsDrawnAndTheAreaPutBack) {
  auto panel = Solid(300, 200, kPanelColor);
  panel->FillRect(RectLTWH(0, 0, 10, 10), ColorKey);
  for (uint8_t kind : {kMenuLentBitmaps, kMenuOwnBitmaps}) {
    TBtnMenu m = Regions();
    m.SourceKind = kind;
    m.Panel = panel;
    m.PanelShadow = true;
    TColor inside = 0, key = 0, shadow = 0;
    const uint64_t t0 = now();
    input().taskAt(t0 + 50, [&] {
      inside = backAt(kX + 100, kY + 50);
      key = backAt(kX + 5, kY + 5);
      shadow = backAt(kX + 304, kY + 100);
    });
    quitAt(t0 + 100);
    EXPECT_EQ(run(m), -1);
    GameFlags->SetOff(gf::Quit);
    if (kind == kMenuLentBitmaps) {
      EXPECT_EQ(inside, kPanelColor);
      EXPECT_EQ(key, originalAt({kX + 5, kY + 5}));
      TColor half = originalAt({kX + 304, kY + 100});
      half = ((half & 0xFF) >> 1) | ((((half >> 8) & 0xFF) >> 1) << 8) | ((((half >> 16) & 0xFF) >> 1) << 16);
      EXPECT_EQ(shadow, half);
      EXPECT_TRUE(m.Panel);
    } else {
      // Kind 1 is no panel here, and the call frees the pictures.
      EXPECT_EQ(inside, originalAt({kX + 100, kY + 50}));
      EXPECT_FALSE(m.Panel);
    }
    EXPECT_TRUE(Bytes(*back) == Bytes(*original));
  }
}

TEST_F(RegionMenuTest, CancelAndClickOutside) {
  TBtnMenu m = Regions();
  m.CanCancel = true;
  m.ClickOutside = true;
  input().clickAt(100, MouseButton::Right, Centre(0).X, Centre(0).Y);
  EXPECT_EQ(run(m), -1);
  input().clickAt(now() + 100, MouseButton::Left, 5, 400);
  EXPECT_EQ(run(m), -3);
  EXPECT_EQ(sounds(), std::vector<intptr_t>{1});
  EXPECT_TRUE(Bytes(*back) == Bytes(*original));
}

}  // namespace
}  // namespace kiro::menutest
