// Short input in every menu loop: a click whose press and release come at the same moment, and
// Return tapped for 50 ms or for no time at all in key mode, while the animated loops sleep
// their 180 ms steps. The press must count, whatever its release does in the same pump.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "presentation/FontEx.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro::menutest {
namespace {

constexpr int32_t kX = 100, kY = 50;

std::shared_ptr<TBitmapX> WithAlpha(const TBitmapX& b) {
  testkit::ZqcImage z;
  z.width = b.W();
  z.height = b.H();
  for (int32_t y = 0; y < b.H(); ++y) z.bgr.insert(z.bgr.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  z.alpha.assign(static_cast<size_t>(b.W()) * static_cast<size_t>(b.H()), 255);
  const std::vector<uint8_t> bytes = testkit::WriteZqc(z);
  auto out = std::make_shared<TBitmapX>();
  out->LoadZqcFromMemory(bytes.data(), bytes.size());
  return out;
}

TBtnMenu Animated() {
  TBtnMenu m = ThreeButtons();
  m.AnimStrip = Solid(80, 30, 0x123456);
  m.AnimFrames = 4;
  m.AnimInterval = 100;
  return m;
}

// ThreeButtons as the masked loop draws them: alpha pictures and a mask of the three items.
TBtnMenu Masked() {
  TBtnMenu m = Animated();
  m.Panel = WithAlpha(*m.Panel);
  m.Sheet = WithAlpha(*m.Sheet);
  m.AnimStrip = WithAlpha(*m.AnimStrip);
  auto mask = Solid(200, 150, 0xFFFFFF);
  for (int32_t i = 0; i < 3; ++i) mask->FillRect(m.ItemRect[i], MaskColorTable[i]);
  m.HitMask = mask;
  return m;
}

TBtnMenu Regions() {
  TBtnMenu m = ThreeButtons();
  m.SourceKind = kMenuFiles;
  m.Panel.reset();
  m.Sheet.reset();
  m.FrameHighlight = true;
  return m;
}

TWBMenu List() {
  TWBMenu m;
  m.LastItem = 2;
  for (int32_t i = 0; i < 3; ++i) {
    m.ItemRect[i] = RectLTWH(10, 10 + 40 * i, 100, 30);
    m.ItemResult[i] = 100 + i;
    m.Labels[i] = "AB";
    m.Enabled[i] = true;
  }
  return m;
}

class MenuInputTest : public MenuTest {
 public:
  MenuInputTest() {
    static testkit::TempDir dir("menuinput");
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::DotFont()), nullptr, "", "");
  }
  std::unique_ptr<TFONT24> font;
};

struct Loop {
  const char* name;
  std::function<int32_t(MenuInputTest&, TBitmapX&, Control&)> run;
};

struct Input {
  const char* name;
  // Scheduled before the loop runs; the result expected.
  std::function<void(HeadlessBackend&)> schedule;
  int32_t result;
};

// Item 1's centre; items are 100 + their index.
const TPoint kItem1{kX + 60, kY + 25 + 40};

const Loop kLoops[] = {
    {"Button", [](MenuInputTest&, TBitmapX& b, Control& c) {
       TBtnMenu m = ThreeButtons();
       return RunButtonMenu(b, kX, kY, m, c, 0, -1);
     }},
    {"AnimButton", [](MenuInputTest&, TBitmapX& b, Control& c) {
       TBtnMenu m = Animated();
       return RunAnimButtonMenu(b, kX, kY, m, c, 0, -1);
     }},
    {"MaskedButton", [](MenuInputTest&, TBitmapX& b, Control& c) {
       TBtnMenu m = Masked();
       return RunMaskedButtonMenu(b, kX, kY, m, c, -1);
     }},
    {"Region", [](MenuInputTest&, TBitmapX& b, Control& c) {
       TBtnMenu m = Regions();
       return RunRegionMenu(b, kX, kY, m, c, 0, -1);
     }},
    {"Slot", [](MenuInputTest& t, TBitmapX& b, Control& c) { return RunSlotMenu(b, kX, kY, List(), *t.font, c, -1); }},
};

const Input kInputs[] = {
    {"InstantClick", [](HeadlessBackend& in) { in.clickAt(400, MouseButton::Left, kItem1.X, kItem1.Y, 0); }, 101},
    // Down enters key mode on the first item; Return, tapped while a 180 ms step sleeps (the
    // animated loops step on every key pass), chooses it.
    {"ReturnTapped50ms", [](HeadlessBackend& in) {
       in.keyPressAt(100, vk::Down, 30);
       in.keyPressAt(400, vk::Return, 50);
     }, 100},
    {"ReturnTappedAtOnce", [](HeadlessBackend& in) {
       in.keyPressAt(100, vk::Down, 30);
       in.keyPressAt(400, vk::Return, 0);
     }, 100},
};

struct Case {
  Loop loop;
  Input input;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.loop.name << " " << c.input.name; }

class ShortInput : public MenuInputTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ShortInput, IsSeenByTheLoop) {
  const Case& c = GetParam();
  input().moveAt(10, 5, 5);
  c.input.schedule(input());
  input().taskAt(3000, [] { GameFlags->SetOn(gf::Quit); });
  EXPECT_EQ(c.loop.run(*this, *back, control()), c.input.result);
  EXPECT_LT(now(), 1500u);
}

std::vector<Case> AllCases() {
  std::vector<Case> v;
  for (const Loop& l : kLoops)
    for (const Input& i : kInputs) v.push_back(Case{l, i});
  return v;
}

INSTANTIATE_TEST_SUITE_P(EveryMenu, ShortInput, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.loop.name) + "_" + i.param.input.name;
                         });

}  // namespace
}  // namespace kiro::menutest
