// The choice window (its layout, cancel rules and save box), the script's choice with its
// loop, the text list and the region menu.
#include <memory>
#include <string>
#include <vector>

#include "presentation/FontEx.h"
#include "script_fixture.h"
#include "testkit/FontWriter.h"

namespace kiro::scripttest {
namespace {

// Drives the choice window, the text list and the region menu with queued input, and checks
// results, pixels, stored variables and elapsed time. A menu call returns only once it is
// answered, cancelled or timed out, so clicks and screen samples are queued beforehand, at times
// counted from now(). The window tests call RunChoice directly, while the others assemble a script
// whose instruction reads its operands, runs the menu and stores the result. Variables that may
// stay unwritten start at -9, which no menu here returns. Cases of a table share one engine and
// screen, so input must be released between them.
enum : uint16_t { kChoice = 166, kList = 168, kRegion = 169 };

// Each band of the picture has its own colour, so a single pixel tells which part of the window
// was drawn there.
constexpr TColor kTop = 0x302010, kLine = 0x403020, kBottom = 0x504030, kBack = 0x464646;
constexpr TColor kNormal = 0xDFBFCF;
constexpr int32_t kW = 400, kX = (640 - kW) / 2;  // the choice picture's width, the window's left

// Builds the 60-row picture from a 32-row head, a 24-row item line and a 4-row foot. The window
// repeats the middle band per item, so three items give 32 + 72 + 4 = 108 rows.
std::vector<uint8_t> Selector() {
  std::vector<uint8_t> px;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // The two key-coloured columns at the left let a test check that the background shows
      // through.
      const TColor c = x < 2 ? ColorKey : y < 32 ? kTop : y < 56 ? kLine : kBottom;
      px.push_back(static_cast<uint8_t>(c >> 16));
      px.push_back(static_cast<uint8_t>(c >> 8));
      px.push_back(static_cast<uint8_t>(c));
    }
  return testkit::WriteBmp(kW, 60, px, {});
}

class ChoiceTest : public ScriptTest {
 protected:
  ChoiceTest() {
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::DotFont()), nullptr, "", "");
    // The script info only borrows this pointer; the fixture's font member owns the font.
    info.Font = font.get();
    basicCG.add("SELECTOR", "BMP", Selector());
    back->FillRect(back->BoundsRect(), kBack);
    // The handler looks up onSent at each message, so a test can set or drop its own hook without
    // replacing the window's.
    window.onMessage = [this](uint32_t msg, intptr_t, intptr_t) {
      if (onSent) onSent(msg);
    };
  }

  static std::vector<std::string> Items(int32_t n) { return std::vector<std::string>(static_cast<size_t>(n), "A"); }
  // The middle of item line i (1-based) of a window at y.
  static TPoint Line(int32_t y, int32_t i) { return {kX + 150, y + 24 * i + 20}; }
  // The result for this box is 32, which lies above the highest item index, 16.
  static TPoint SaveBox(int32_t y) { return {kX + kW - 16, y + 16}; }
  // Only queues the click: it takes effect when the engine's own waiting reaches time t.
  void click(uint64_t t, TPoint p, MouseButton b = MouseButton::Left) { h.backend().clickAt(t, b, p.X, p.Y); }
  // A script under a name of its own, so that a loop never finds an earlier one.
  uint8_t runOnce(const ScriptAssembler& a) { return runScript(a, "EvC" + std::to_string(++scripts)); }
  // Counts cancels by their sound: a UM_UI_SOUND message with wParam 1.
  size_t cancels() const {
    size_t n = 0;
    for (const Received& r : window.of(UM_UI_SOUND)) n += r.wParam == 1;
    return n;
  }

  std::unique_ptr<TFONT24> font;
  std::function<void(uint32_t)> onSent;
  int scripts = 0;
};

// ---------------------------------------------------------------------------------------------
// The window

TEST_F(ChoiceTest, TheWindowIsLaidOutFromThePictureAndMovedUpWhenItWouldPassTheScreen) {
  struct Case {
    int32_t n, y, placed;
  };
  // A window that would pass row 480 is moved to 12 rows above it. Seventeen items need 32 + 408 +
  // 4 = 444 rows: y 35 ends at 479 and stays, while y 37 would end at 481 and becomes 480 - 444 -
  // 12 = 24. A single item at 440 becomes 480 - 60 - 12 = 408.
  for (const Case c : {Case{3, 200, 200}, Case{17, 200, 24}, Case{1, 440, 408}, Case{20, 0, 0}, Case{17, 37, 24}, Case{17, 35, 35}}) {
    // Items past the seventeenth are dropped, so the sample points and the expected pick use the
    // capped count.
    const int32_t n = std::min(c.n, 17);
    const int32_t y = c.placed;
    std::vector<TColor> seen;
    const uint64_t t0 = now();
    h.backend().moveAt(t0 + 1, 5, 5);  // away from the labels: none is highlighted
    // The pixels must be read while the window is up, between its opening and the click at 500,
    // because RunChoice restores the screen before it returns.
    h.backend().taskAt(t0 + 300, [&] {
      seen = {backAt(kX + 200, y + 2),           backAt(kX + 200, y + 33),
              backAt(kX + 200, y + 32 + 24 * n - 1), backAt(kX + 200, y + 32 + 24 * n + 1),
              backAt(kX + 200, y + 32 + 24 * n + 4), backAt(kX, y + 2),
              backAt(kX + 32, y + 24 * n + 8),    backAt(kX + 36, y + 4),
              backAt(kX + kW - 28, y + 4)};
    });
    click(t0 + 500, Line(y, n));
    EXPECT_EQ(engine().RunChoice(c.y, false, "P", Items(c.n), true), n - 1) << c.n;
    // Stops here if the sampling task did not run, since the checks below index into the vector.
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[0], kTop) << c.n;
    EXPECT_EQ(seen[1], kLine) << c.n;
    EXPECT_EQ(seen[2], kLine) << c.n;
    EXPECT_EQ(seen[3], kBottom) << c.n;
    EXPECT_EQ(seen[4], kBack) << c.n;    // below the window
    EXPECT_EQ(seen[5], kBack) << c.n;    // the key colour shows what is behind
    EXPECT_EQ(seen[6], kNormal) << c.n;  // the last label
    EXPECT_EQ(seen[7], Rgb(234, 255, 250)) << c.n;  // the prompt
    EXPECT_EQ(seen[8], kNormal) << c.n;  // the save box's mark
    // The screen under the window is back.
    EXPECT_EQ(backAt(kX + 200, y + 2), kBack) << c.n;
    EXPECT_EQ(backAt(kX + 32, y + 24 * n + 8), kBack) << c.n;
    // Lets go of the click that ended this window, so that it cannot act on the next case.
    WaitRelease(true, true, true);
  }
}

TEST_F(ChoiceTest, WithoutItemsNothingIsShown) {
  const uint64_t paints = window.paints;
  // An empty list gives the same -1 as a cancel, so a caller cannot tell the two apart by the
  // result.
  EXPECT_EQ(engine().RunChoice(200, true, "P", {}, true), -1);
  EXPECT_EQ(window.paints, paints);
}

TEST_F(ChoiceTest, TheRightButtonCancelsWhenAllowedOrWithASingleItem) {
  struct Case {
    int32_t n;
    bool canCancel;
    int32_t result;
  };
  // With two items and no permission the right click is ignored and the later left click picks
  // index 1. A single item can be cancelled even without permission.
  for (const Case c : {Case{2, false, 1}, Case{2, true, -1}, Case{1, false, -1}}) {
    const uint64_t t0 = now();
    click(t0 + 300, Line(200, 1), MouseButton::Right);
    // Queued only where the right click should be ignored; otherwise it would be left over for the
    // next case.
    if (c.result >= 0) click(t0 + 600, Line(200, 2));
    EXPECT_EQ(engine().RunChoice(200, c.canCancel, "P", Items(c.n), true), c.result) << c.n << c.canCancel;
    WaitRelease(true, true, true);
    h.app().processMessages();
  }
}

TEST_F(ChoiceTest, TheSaveBoxIsOfferedOnlyWhenAskedForAndOutsideReplays) {
  struct Case {
    const char* name;
    bool saveBox;
    uint8_t mode;
    bool offered;
  };
  const Case cases[] = {{"asked for", true, 0, true},
                        {"not asked for", false, 0, false},
                        {"scene replay", true, 1, false},
                        {"no menus", true, 2, false}};
  for (const Case& c : cases) {
    engine().Mode = c.mode;
    TColor mark = 0;
    const uint64_t t0 = now();
    h.backend().taskAt(t0 + 300, [&] { mark = backAt(kX + kW - 28, 200 + 4); });
    click(t0 + 400, SaveBox(200));
    // Where no box is offered, the click on its place must do nothing, so a second click on the
    // first line is needed to end the window with 0.
    if (!c.offered) click(t0 + 800, Line(200, 1));
    EXPECT_EQ(engine().RunChoice(200, false, "P", Items(2), c.saveBox), c.offered ? 32 : 0) << c.name;
    // Without the box, the head of the picture shows at the mark's place.
    EXPECT_EQ(mark, c.offered ? kNormal : kTop) << c.name;
    WaitRelease(true, true, true);
  }
  engine().Mode = 0;
}

// ---------------------------------------------------------------------------------------------
// The script's choice

TEST_F(ChoiceTest, TheChoiceStoresThePickAndSetsTheResumePoint) {
  int32_t resume = 0;
  probe(0, [&](TDoEvent& e) {
    resume = e.Info->ResumePoint;
    return kGoOn;
  });
  click(400, Line(200, 3));
  ScriptAssembler a;
  const int32_t at = a.here();
  // The operands are the item count, the destination (script variable 5), a value, the prompt and
  // the items. The value 99 does not move the window: the click aimed at y 200 still hits, as it
  // does with 0 in the other tests.
  a.op(kChoice).B(3).D(3, 0, 5).V(99).S("Which?").S("A").S("B").S("C").op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runOnce(a), erEnded);
  // The stored pick counts from 0, so the third line gives 2.
  EXPECT_EQ(scriptVars[5], 2);
  EXPECT_EQ(resume, at);
}

TEST_F(ChoiceTest, TheSaveBoxAndACancelShowTheSameChoiceAgain) {
  struct Case {
    const char* name;
    int32_t n;
    TPoint first;
    MouseButton button;
    size_t saves, cancels;
  };
  const Case cases[] = {{"the save box", 2, SaveBox(200), MouseButton::Left, 1, 0},
                        {"a single item cancelled", 1, Line(200, 1), MouseButton::Right, 0, 1}};
  for (const Case& c : cases) {
    // The message counts below are per case, so those of the previous case must go.
    window.received.clear();
    size_t choicesOnScreenAtSave = 0;
    onSent = [&](uint32_t msg) {
      // Row 33 lies in the first item line, so kLine there would mean the window is still drawn
      // when the save request arrives.
      if (msg == UM_SAVE_STORY) choicesOnScreenAtSave = backAt(kX + 200, 200 + 33) == kLine;
    };
    scriptVars[7] = -9;
    const uint64_t t0 = now();
    click(t0 + 400, c.first, c.button);
    // Answers the second showing. Without it the choice would keep waiting, because neither the
    // save box nor the cancel ends the instruction.
    click(t0 + 1200, Line(200, c.n));
    ScriptAssembler a;
    a.op(kChoice).B(static_cast<uint8_t>(c.n)).D(3, 0, 7).V(0).S("P");
    for (int32_t i = 0; i < c.n; ++i) a.S("X");
    a.op(kOpEnd).V(0);
    ASSERT_EQ(runOnce(a), erEnded) << c.name;
    EXPECT_EQ(scriptVars[7], c.n - 1) << c.name;
    EXPECT_EQ(window.of(UM_SAVE_STORY).size(), c.saves) << c.name;
    EXPECT_EQ(cancels(), c.cancels) << c.name;
    // Shows that the second click, not the first, ended the choice.
    EXPECT_GE(now(), t0 + 1200) << c.name;
    if (c.saves) {
      EXPECT_EQ(choicesOnScreenAtSave, 0u) << c.name;  // the save menu runs on the bare screen
    }
    // The hook refers to a local of this loop pass, so it must not outlive it.
    onSent = nullptr;
  }
}

TEST_F(ChoiceTest, AChoiceWithoutItemsOrWithTooManyReadsAllItsOperands) {
  // None: nothing to wait for. Twenty: the first 17 are offered.
  scriptVars[1] = scriptVars[2] = -9;
  // Seventeen lines move the window up to 24, hence the y used here.
  click(400, Line(24, 17));
  ScriptAssembler a;
  a.op(kChoice).B(0).D(3, 0, 1).V(0).S("P");
  // The three strings that are not offered must still be consumed, or the next instruction would
  // be read from the middle of them. The 5 that the end stores in the last variable shows that
  // reading stayed in step.
  a.op(kChoice).B(20).D(3, 0, 2).V(0).S("P");
  for (int32_t i = 0; i < 20; ++i) a.S("X");
  a.op(kOpEnd).V(5);
  ASSERT_EQ(runOnce(a), erEnded);
  EXPECT_EQ(scriptVars[1], -9);
  EXPECT_EQ(scriptVars[2], 16);
  EXPECT_EQ(scriptVars[kScriptVarCount - 1], 5);
}

// The window closing sets the quit flag, which cancels every menu at once: the choice cannot
// be shown again, and the script ends with the stop.
TEST_F(ChoiceTest, TheWindowClosingEndsTheChoice) {
  h.backend().taskAt(400, [this] {
    GameFlags->SetOn(gf::Quit);
    engine().RequestStop(erStopped);
  });
  scriptVars[7] = -9;
  ScriptAssembler a;
  a.op(kChoice).B(2).D(3, 0, 7).V(0).S("P").S("A").S("B").op(kOpEnd).V(0);
  EXPECT_EQ(runOnce(a), erStopped);
  // A stopped choice leaves its destination untouched.
  EXPECT_EQ(scriptVars[7], -9);
}

// ---------------------------------------------------------------------------------------------
// The text list

TEST_F(ChoiceTest, TheListShowsTwoToFiveLinesAndStoresOnlyAPick) {
  struct Case {
    int32_t n;
    bool shown;
  };
  for (const Case c : {Case{3, true}, Case{5, true}, Case{2, true}, Case{1, false}, Case{6, false}, Case{0, false}}) {
    scriptVars[3] = -9;
    TColor label = 0;
    const uint64_t t0 = now();
    // Line k, counted from 0, has its label at y 9 + 24k, so the last of three is sampled at 57
    // and clicked at 67.
    h.backend().taskAt(t0 + 300, [&] { label = backAt(16, 9 + 24 * (c.n - 1)); });
    if (c.shown) click(t0 + 500, {100, 9 + 24 * (c.n - 1) + 10});
    ScriptAssembler a;
    a.op(kList).B(static_cast<uint8_t>(c.n)).D(3, 0, 3).V(0);
    for (int32_t i = 0; i < c.n; ++i) a.S("L" + std::to_string(i));
    a.op(kOpEnd).V(0);
    ASSERT_EQ(runOnce(a), erEnded) << c.n;
    // A count outside 2 to 5 leaves the variable as it was.
    EXPECT_EQ(scriptVars[3], c.shown ? c.n - 1 : -9) << c.n;
    if (c.shown) EXPECT_EQ(label, kNormal) << c.n;
    else EXPECT_LT(now(), t0 + 100) << c.n;
    // The labels are stored whether shown or not.
    if (c.n > 0) {
      // Holds for one and six labels too, although those lists are never displayed.
      EXPECT_EQ(ListMenu.Labels[static_cast<size_t>(c.n - 1)], "L" + std::to_string(c.n - 1)) << c.n;
    }
    WaitRelease(true, true, true);
  }
}

// ---------------------------------------------------------------------------------------------
// The region menu

struct RegionCase {
  const char* name;
  int32_t n;
  // Zero sets no limit: the pick case waits for its click at 300. A time that runs out gives -2.
  int32_t limit;
  bool bar;
  int64_t clickAt;  // on region 1; -1 none
  int32_t result;
  // Bounds for the time from the start of the case until the instruction after the menu runs.
  uint64_t earliest, latest;
};

TEST_F(ChoiceTest, TheRegionMenuStoresWhatItGivesWithItsTimeLimit) {
  const RegionCase cases[] = {
      {"a pick", 2, 0, false, 300, 1, 300, 2000},  // with its selection effect
      {"time runs out, with a bar", 2, 3000, true, -1, -2, 3000, 3100},
      {"time runs out, no bar", 2, 500, false, -1, -2, 500, 600},
      {"more than 24 regions", 30, 200, false, -1, -2, 200, 300},
  };
  for (const RegionCase& c : cases) {
    // A filled bar stays on the screen after its case and would spoil the next pixel check.
    back->FillRect(back->BoundsRect(), kBack);
    scriptVars[4] = -9;
    const uint64_t t0 = now();
    // Region 1 spans x 300 to 350 and y 100 to 150, so this is its centre.
    if (c.clickAt >= 0) click(t0 + static_cast<uint64_t>(c.clickAt), {325, 125});
    uint64_t end = 0;
    // The time is taken right after the menu, because the script's end may itself wait for a
    // button to come up.
    probe(0, [&](TDoEvent&) {
      end = now();
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kRegion).D(3, 0, 4).B(static_cast<uint8_t>(c.n)).V(c.limit).V(c.bar ? 1 : 0);
    // All rectangles are written even for 30 regions, and the bar's rectangle follows them. The
    // BarRect check therefore also shows that the regions past 24 were read.
    for (int32_t i = 0; i < c.n; ++i) a.V(100 + 200 * i).V(100).V(50).V(50);
    a.V(0).V(470).V(640).V(10);
    a.op(kProbeOps[0]).op(kOpEnd).V(0);
    ASSERT_EQ(runOnce(a), erEnded) << c.name;
    EXPECT_EQ(scriptVars[4], c.result) << c.name;
    EXPECT_GE(end - t0, c.earliest) << c.name;
    EXPECT_LT(end - t0, c.latest) << c.name;
    EXPECT_EQ(RegionMenu.BarRect, RectLTWH(0, 470, 640, 10)) << c.name;
    // With the bar, the time that ran out leaves it filled.
    EXPECT_EQ(backAt(5, 475), c.bar ? 0u : kBack) << c.name;
    // The scratch registers from 3 on are reused for each rectangle, so they end up holding the
    // bar's left and height.
    EXPECT_EQ(engine().Regs[3], 0) << c.name;  // the bar's values came last
    EXPECT_EQ(engine().Regs[6], 10) << c.name;
    WaitRelease(true, true, true);
  }
}

TEST_F(ChoiceTest, ARegionMenuWithoutRegionsShowsNothing) {
  scriptVars[4] = -9;
  ScriptAssembler a;
  // The time limit is 0, so a menu opened here would have nothing to end it. The 3 stored by the
  // end shows that the bar's four values were still read.
  a.op(kRegion).D(3, 0, 4).B(0).V(0).V(0).V(0).V(0).V(1).V(1).op(kOpEnd).V(3);
  ASSERT_EQ(runOnce(a), erEnded);
  EXPECT_EQ(scriptVars[4], -9);
  EXPECT_EQ(scriptVars[kScriptVarCount - 1], 3);
  EXPECT_LT(now(), 50u);
}

TEST_F(ChoiceTest, AnInstructionCutShortEndsTheScriptWithCodeTwo) {
  struct Cut {
    const char* name;
    std::function<void(ScriptAssembler&)> write;
  };
  // Each script stops inside its operands: the choice lacks two items, the list one label, and the
  // region menu three of the bar's four values.
  const Cut cuts[] = {
      {"choice", [](ScriptAssembler& a) { a.op(kChoice).B(3).D(3, 0, 1).V(0).S("P").S("A"); }},
      {"list", [](ScriptAssembler& a) { a.op(kList).B(3).D(3, 0, 1).V(0).S("A").S("B"); }},
      {"region", [](ScriptAssembler& a) { a.op(kRegion).D(3, 0, 1).B(1).V(0).V(0).V(1).V(2).V(3).V(4).V(5); }},
  };
  for (const Cut& c : cuts) {
    ScriptAssembler a;
    c.write(a);
    const uint64_t t0 = now();
    EXPECT_EQ(runOnce(a), erBadScript) << c.name;
    // The operands are read in full before a menu opens, so a cut script fails at once instead of
    // waiting for input.
    EXPECT_LT(now(), t0 + 50) << c.name;  // no menu was shown
  }
}

}  // namespace
}  // namespace kiro::scripttest
