// The message window: the frame and its buttons, typed and timed text with page waits, the
// click wait in all its forms, hiding and baking the band, text put on pictures, and the stand
// pictures with their saved backgrounds.
#include <memory>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "presentation/FontEx.h"
#include "script_fixture.h"
#include "testkit/FontWriter.h"

namespace kiro::scripttest {
namespace {

// Opcode numbers as ScriptAssembler::op takes them. The uint16_t base lets the stand tests put
// kStandShow and kStandPut in one list and run the same script for both.
enum : uint16_t {
  kShow = 148, kClear = 149, kWaitClear = 150, kHide = 151, kHideNow = 152, kWaitHide = 153, kBake = 154,
  kType = 155, kTypeTimed = 156, kPut = 157, kPutSlot = 158, kNameTag = 159, kReserved = 160,
  kStandShow = 161, kStandPut = 162, kStandHide = 163, kStandForget = 164,
};

constexpr TColor kFrame = 0x1E140A;  // the frame picture outside its text area
constexpr TColor kWhite = 0xFFFFFF;
// A TColor keeps red in its lowest byte and blue in its third: kRed is 0x0000FF and kBlue is
// 0xFF0000.
constexpr TColor kGreen = 0x00FF00, kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x464646;

// The buttons' rectangles on the screen and their sheet rows (the band starts at 344).
const TRect kButton[6] = {{600, 351, 632, 367}, {600, 373, 632, 383}, {600, 389, 632, 399},
                          {600, 405, 632, 424}, {600, 430, 632, 449}, {600, 455, 632, 474}};
// The green part carries the button's number and red or blue its state, so one pixel tells both:
// button 4 is (200, 80, 0) when enabled and (0, 80, 200) when disabled.
TColor OnColor(int i) { return Rgb(200, 20 * i, 0); }
TColor OffColor(int i) { return Rgb(0, 20 * i, 200); }
// Where a test clicks to press button i. Halves are cut off: button 4 gives X (600 + 632) / 2 =
// 616 and Y (430 + 449) / 2 = 439, well inside its rectangle.
TPoint Centre(int i) { return {(kButton[i].Left + kButton[i].Right) / 2, (kButton[i].Top + kButton[i].Bottom) / 2}; }

// Builds a picture by asking `at` for the colour of each pixel, row by row from y = 0 and left to
// right, so the lambdas below can speak in picture coordinates.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, const std::function<TColor(int32_t, int32_t)>& at) {
  std::vector<uint8_t> px;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TColor c = at(x, y);
      // The bytes go out blue, green, red, the reverse of their order inside a TColor.
      px.push_back(static_cast<uint8_t>(c >> 16));
      px.push_back(static_cast<uint8_t>(c >> 8));
      px.push_back(static_cast<uint8_t>(c));
    }
  return testkit::WriteBmp(w, h, px, {});
}

// Fixture for the message window: a font whose glyphs show as single known dots, a frame and
// button sheet in flat colours, two stand pictures, and a window that turns pages. Tests read
// single pixels of the frame, text and back buffers and compare them with those colours.
class MessageTest : public ScriptTest {
 protected:
  MessageTest() {
    // The fixture owns the font and the scene only borrows the pointer, which is why the
    // destructor takes it back out of info.
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::DotFont()), nullptr, "", "");
    info.Font = font.get();
    // The frame: see-through where the text goes, its own colour around.
    aux.add("TextFrame", "BMP", Bmp(640, 136, [](int32_t x, int32_t y) {
              // The text area is columns 16 to 591 and rows 9 to 129 of the band. The pixel checks
              // below, such as the edges in the EndPage test, rest on these numbers.
              return x >= 16 && x < 592 && y >= 9 && y < 130 ? kBandSeeThrough : kFrame;
            }));
    // One row per button, the enabled look in column 0, the disabled one in column 1.
    aux.add("FrameBtn", "BMP", Bmp(64, 93, [](int32_t x, int32_t y) {
              // Walks down the stacked rows, whose heights 16, 10, 10, 19, 19 and 19 add up to the
              // sheet's 93. For y = 40 the top moves through 16 and 26 to 36, and the walk stops
              // at button 3, since 40 is less than 36 + 19. The limit of 5 keeps the index inside
              // kButton.
              int i = 0, top = 0;
              while (i < 5 && y >= top + kButton[i].height()) top += kButton[i++].height();
              // Column 0 of the sheet is x 0 to 31, the width of a button.
              return x < 32 ? OnColor(i) : OffColor(i);
            }));
    // StA is twice as wide as StB, so on the same slot a pixel at x = 200 belongs to StA alone and
    // shows whether it is still there.
    standCG.add("StA", "BMP", SolidBmp(320, 480, kRed));
    standCG.add("StB", "BMP", SolidBmp(160, 480, kBlue));
    // The main window's side of a page wait.
    window.onMessage = [this](uint32_t msg, intptr_t, intptr_t l) {
      // The test's hook runs before the page is ended, as EndPage wipes the text the hook may want
      // to look at.
      if (onSent) onSent(msg);
      // An lParam of 0 asks for a wait for the reader before the page is cleared; any other value
      // clears it without waiting.
      if (msg == UM_TEXT_PAGE_WAIT) engine().EndPage(l == 0);
    };
  }
  // This body runs before the members are destroyed, so info never points at a font that is
  // already gone.
  ~MessageTest() override { info.Font = nullptr; }

  // The band has two layers, both read in band coordinates: winMask holds the frame and buttons,
  // winBack the text. Row 0 of the band is row 344 of the screen, which is what button()
  // subtracts.
  TColor maskAt(int32_t x, int32_t y) const { return winMask->GetPixelColor(x, y); }
  TColor textAt(int32_t x, int32_t y) const { return winBack->GetPixelColor(x, y); }
  // The look of button i in the band: its enabled or disabled colour, or the frame's.
  TColor button(int i) const { return maskAt(kButton[i].Left + 1, kButton[i].Top - 344 + 1); }
  // Times are absolute on the backend's clock, so a test that runs several cases adds the current
  // time itself.
  void click(uint64_t t, int32_t x, int32_t y, MouseButton b = MouseButton::Left) {
    h.backend().clickAt(t, b, x, y);
  }
  // A probe that notes the time and what it is given.
  void noteTime(size_t i, uint64_t& at) {
    // The probe keeps a reference to the caller's variable, which therefore has to outlive the
    // run.
    probe(i, [this, &at](TDoEvent&) {
      at = now();
      return kGoOn;
    });
  }
  // The fill takes place where the probe stands in the script, so it is the picture that the
  // opcodes after it draw on and save as background.
  void fillBack(size_t i, TColor c) {
    probe(i, [c](TDoEvent& e) {
      e.Info->BackBuffer->FillRect(e.Info->BackBuffer->BoundsRect(), c);
      return kGoOn;
    });
  }

  std::unique_ptr<TFONT24> font;
  // Set by a test that wants to look at the screen, or ask for a stop, while the engine is still
  // waiting for the window to handle a message.
  std::function<void(uint32_t)> onSent;
};

// ---------------------------------------------------------------------------------------------
// The frame and the buttons

struct SaveCase {
  const char* name;
  // Goes into the engine's SaveAllowed, where 0 forbids saving and -1 allows it.
  int32_t saveAllowed;
  bool callOpen;
  // The script position a save would go on from; -1 means there is none.
  int32_t resumePoint;
  bool offered;
};

// The save button is offered only when three things hold together: saving is allowed, no call is
// open and there is a resume point. Each refused case breaks one of them.
TEST_F(MessageTest, TheFrameGoesUpWithItsButtonsAndTheSaveButtonFollowsTheScene) {
  const SaveCase cases[] = {
      {"nothing allows saving", 0, false, 0, false},
      {"saving allowed", -1, false, 0, true},
      {"inside a call", -1, true, 0, false},
      {"no resume point", -1, false, -1, false},
  };
  for (const SaveCase& c : cases) {
    // Mask and flag are emptied first, so the colours probe 1 finds can't be left over from the
    // case before.
    winMask->FillRect(winMask->BoundsRect(), 0);
    GameFlags->SetOff(gf::BandShown);
    // The scene is set from inside the script, right before kShow, because that opcode chooses the
    // look of the buttons.
    probe(0, [&c](TDoEvent& e) {
      e.SaveAllowed = c.saveAllowed;
      if (c.callOpen) e.CallStack->Push(1);
      e.Info->ResumePoint = c.resumePoint;
      return kGoOn;
    });
    std::array<TColor, 6> looks{};
    int32_t shown = 0;
    // The looks are copied while the window is up; by the time runScript returns, the band has
    // been taken down.
    probe(1, [&](TDoEvent& e) {
      for (int i = 0; i < 6; ++i) looks[i] = button(i);
      shown = e.WindowShown;
      return kGoOn;
    });
    ScriptAssembler a;
    // The operand comes from script variable 1 here and is a constant in the next test. If its
    // length were misjudged, the probe after it would not be reached as an opcode.
    a.op(kProbeOps[0]).op(kShow).V(3, 0, 1).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded) << c.name;
    EXPECT_EQ(looks[0], OnColor(0)) << c.name;
    EXPECT_EQ(looks[1], kFrame) << c.name;  // hidden
    EXPECT_EQ(looks[2], kFrame) << c.name;
    EXPECT_EQ(looks[3], OnColor(3)) << c.name;
    EXPECT_EQ(looks[4], c.offered ? OnColor(4) : OffColor(4)) << c.name;
    EXPECT_EQ(looks[5], OnColor(5)) << c.name;
    EXPECT_EQ(shown, -1) << c.name;
    // The end of the run takes the band down at once.
    EXPECT_EQ(maskAt(5, 5), kBandSeeThrough) << c.name;
    EXPECT_FALSE(GameFlags->Get(gf::BandShown)) << c.name;
    EXPECT_EQ(info.WindowVisible, 0) << c.name;
  }
}

TEST_F(MessageTest, ShowingTheWindowMarksTheSceneAndTheBand) {
  int32_t visible = 0, alt = 1;
  bool band = false;
  TColor frame = 0;
  probe(0, [&](TDoEvent& e) {
    visible = e.Info->WindowVisible;
    alt = e.Info->AltButtons;
    band = GameFlags->Get(gf::BandShown);
    // Row 2 lies above the text area, so an opaque frame pixel is expected there.
    frame = maskAt(300, 2);
    return kGoOn;
  });
  // The scene starts with 3 and the local with 1, so the 0 expected below can only be a value
  // stored during the run.
  info.AltButtons = 3;
  ScriptAssembler a;
  a.op(kShow).V(1).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(visible, -1);
  EXPECT_EQ(alt, 0);
  EXPECT_TRUE(band);
  EXPECT_EQ(frame, kFrame);
}

// ---------------------------------------------------------------------------------------------
// Typed text

TEST_F(MessageTest, TextIsTypedIntoTheBandAtItsSpeedOrAtOnceWhileSkipping) {
  for (const bool skipping : {false, true}) {
    // A script that ends normally leaves its text in winBack, so the second pass needs a clean
    // layer for its check of the empty fifth cell.
    winBack->FillRect(winBack->BoundsRect(), 0);
    window.received.clear();
    if (skipping) h.backend().keyDownAt(now(), vk::Control);
    uint64_t start = 0, end = 0;
    // A start value that can't pass for an offset in the script.
    int32_t resume = -5;
    noteTime(0, start);
    probe(1, [&](TDoEvent& e) {
      end = now();
      resume = e.Info->ResumePoint;
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]);
    // The offset of the kType opcode itself. It is the expected resume point after the text,
    // rather than the offset of the instruction that follows.
    const int32_t at = a.here();
    a.op(kType).S("ABCD").op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded);
    // Each single-byte character takes a cell 12 pixels wide, starting at the corner (16, 9) of
    // the text area. ABCD lights the dots at x 16, 28, 40 and 52, and x 64 has to stay dark.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(textAt(16 + 12 * k, 9), kWhite) << skipping << k;
    EXPECT_EQ(textAt(16 + 12 * 4, 9), 0u) << skipping;
    EXPECT_EQ(resume, at) << skipping;
    if (skipping) {
      EXPECT_TRUE(window.of(UM_TEXT_CHAR).empty());
      // Skipped text is drawn without a message per character, but the instruction as a whole
      // still takes a short pause.
      EXPECT_GE(end - start, 25u);
      EXPECT_LT(end - start, 40u);
      // The key is let go and the release pumped, so that skipping doesn't carry over into what
      // runs next.
      h.backend().keyUpAt(now(), vk::Control);
      h.app().processMessages();
    } else {
      // Half the speed a single-byte character.
      EXPECT_EQ(window.of(UM_TEXT_CHAR).size(), 4u);
      EXPECT_GE(end - start, 4u * 15);
      EXPECT_LT(end - start, 4u * 15 + 20);
    }
  }
}

// The renderer asks the window for an effect only while the channel's mark is clear; the
// window takes each request, so every text's request goes out.
TEST_F(MessageTest, EffectRequestsInTypedTextsReachTheWindow) {
  window.TakesEffects = true;
  ScriptAssembler a;
  // Both texts ask for channel 1. If the mark set by the first were still there, the second
  // request would be dropped and the count below would be 1.
  a.op(kType).S("@V100{SE1}A").op(kType).S("@V100{SE2}B").op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  size_t onChannel1 = 0;
  // Counting by channel leaves out the stops of all effects around a run, which carry -1 instead
  // of a channel.
  for (const Received& r : window.of(UM_PLAY_SE)) onChannel1 += r.lParam == 1;
  EXPECT_EQ(onChannel1, 2u);
  EXPECT_FALSE(SEPending[1]);
}

TEST_F(MessageTest, AClickCompletesTheTextAtOnce) {
  uint64_t end = 0;
  noteTime(0, end);
  click(100, 300, 200);
  ScriptAssembler a;
  a.op(kType).S(std::string(40, 'A')).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  // The last of the 40 characters: 16 + 12 * 39 = 484 is still left of 592, so the whole text fits
  // on one line.
  EXPECT_EQ(textAt(16 + 12 * 39, 9), kWhite);
  EXPECT_LT(end, 300u);  // typed in full it would take 600 ms
}

TEST_F(MessageTest, APageEndWaitsForTheReaderAndTheNextPageStartsOnACleanBand) {
  TColor pageOne = 0;
  // Taken while the page is still up. C is the third character, at x = 16 + 24 = 40, where the
  // second page with its single D leaves nothing.
  onSent = [&](uint32_t msg) {
    if (msg == UM_TEXT_PAGE_WAIT) pageOne = textAt(40, 9);
  };
  uint64_t end = 0;
  noteTime(0, end);
  click(400, 300, 200);
  ScriptAssembler a;
  a.op(kType).S("ABC|D").op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(window.of(UM_TEXT_PAGE_WAIT).size(), 1u);
  EXPECT_EQ(pageOne, kWhite);       // C, before the page was turned
  EXPECT_EQ(textAt(16, 9), kWhite);  // D at the top again
  EXPECT_EQ(textAt(40, 9), 0u);      // C cleared with its page
  EXPECT_GE(end, 400u);
  EXPECT_TRUE(GameFlags->Get(gf::PageWaitDone));
}

// A stop asked for in the middle of a text does not cut it: the request comes at 40 ms, while the
// eight characters need 8 * 15 = 120 ms. Only then does the script end.
TEST_F(MessageTest, AStopAskedForWhileTextIsTypedEndsTheScriptAfterTheTextWithAFade) {
  probe(0, [](TDoEvent& e) {
    // A picture that is not black, so that the black found at the end shows the fade has run.
    e.Info->BackBuffer->FillRect(e.Info->BackBuffer->BoundsRect(), kGrey);
    return kGoOn;
  });
  h.backend().taskAt(40, [this] { engine().RequestStop(erStopped); });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kType).S("ABCDEFGH").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erStopped);
  EXPECT_EQ(textAt(16 + 12 * 7, 9), 0u);  // typed in full, then the band emptied by the stop
  EXPECT_GE(now(), 8u * 15);
  EXPECT_EQ(backAt(320, 240), 0u);  // faded to black
}

// Calls EndPage directly, without a script, once with and once without the wait for the reader.
TEST_F(MessageTest, EndPageClearsTheWidenedTextAreaAndLetsTheRendererGoOn) {
  TDoEvent& e = engine();
  for (const bool waitFirst : {false, true}) {
    // White over the whole layer makes the edges of the cleared area visible: columns 16 to 591
    // and rows 9 to 129 turn to 0, and the pixels just outside stay white.
    winBack->FillRect(winBack->BoundsRect(), kWhite);
    // Both flags start opposite to what EndPage has to leave behind, on the second pass too.
    GameFlags->SetOff(gf::PageWaitDone);
    GameFlags->SetOn(gf::TextAdvance);
    const uint64_t paints = window.paints;
    const uint64_t t0 = now();
    if (waitFirst) h.backend().keyPressAt(t0 + 200, vk::Return);
    e.EndPage(waitFirst);
    EXPECT_EQ(textAt(16, 9), 0u);
    EXPECT_EQ(textAt(591, 129), 0u);
    EXPECT_EQ(textAt(592, 9), kWhite);
    EXPECT_EQ(textAt(16, 130), kWhite);
    EXPECT_EQ(textAt(15, 9), kWhite);
    EXPECT_TRUE(GameFlags->Get(gf::PageWaitDone));
    EXPECT_FALSE(GameFlags->Get(gf::TextAdvance));
    EXPECT_GT(window.paints, paints);
    if (waitFirst) EXPECT_GE(now(), t0 + 200);
    else EXPECT_LT(now(), t0 + 5);
    WaitRelease(true, true, true);
  }
}

struct TimedCase {
  const char* name;
  int64_t clickAt;  // -1 none
  // Limits in milliseconds from the start of the case; the end may equal `earliest` but has to
  // stay below `latest`.
  uint64_t earliest, latest;
};

TEST_F(MessageTest, TimedTextEndsAfterItsTimeOrAtTheFirstLeftClick) {
  const TimedCase cases[] = {{"no click", -1, 2000, 2010}, {"a click", 500, 500, 520}};
  for (const TimedCase& c : cases) {
    uint64_t start = 0, end = 0;
    noteTime(0, start);
    noteTime(1, end);
    const uint64_t t0 = now();
    if (c.clickAt >= 0) click(t0 + static_cast<uint64_t>(c.clickAt), 300, 200);
    const uint64_t paints = window.paints;
    ScriptAssembler a;
    // The 2000 is how long the text stays up. The click at 500 ends that time early, and the text
    // is on the band in either case.
    a.op(kProbeOps[0]).op(kTypeTimed).S("A").V(2000).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded) << c.name;
    EXPECT_GE(end - t0, c.earliest) << c.name;
    EXPECT_LT(end - t0, c.latest) << c.name;
    EXPECT_GT(window.paints, paints) << c.name;
    EXPECT_EQ(textAt(16, 9), kWhite) << c.name;
    // No timer may be left running for the instructions that follow.
    EXPECT_EQ(engine().EffectTimer, -1) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// The click wait

struct WaitCase {
  const char* name;
  bool shown;
  // Zero and negative values both mean a wait without a time limit, which only input or a stop can
  // end.
  int32_t ms;
  enum { None, Click, Key } input;
  uint64_t earliest, latest;
};

TEST_F(MessageTest, TheClickWaitEndsAsItsTimeAndTheWindowSay) {
  const WaitCase cases[] = {
      {"timed, buttons up, no input", true, 1000, WaitCase::None, 1000, 1100},
      {"timed, buttons up, a click beside them", true, 1000, WaitCase::Click, 300, 400},
      {"timed, no window, no input", false, 1000, WaitCase::None, 1000, 1010},
      {"timed, no window, a click", false, 1000, WaitCase::Click, 300, 310},
      {"untimed, no window, a click", false, 0, WaitCase::Click, 300, 310},
      {"untimed, no window, a key", false, -5, WaitCase::Key, 300, 310},
      {"untimed, buttons up, a click beside them", true, 0, WaitCase::Click, 300, 400},
  };
  for (const WaitCase& c : cases) {
    uint64_t start = 0, end = 0;
    std::array<TColor, 6> looks{};
    noteTime(0, start);
    probe(1, [&](TDoEvent&) {
      end = now();
      for (int i = 0; i < 6; ++i) looks[i] = button(i);
      return kGoOn;
    });
    const uint64_t t0 = now() + 1;
    // The point (300, 400) lies on the band but left of the buttons, which start at x = 600, so it
    // counts as the reader going on and presses nothing.
    if (c.input == WaitCase::Click) click(t0 + 300, 300, 400);
    if (c.input == WaitCase::Key) h.backend().keyPressAt(t0 + 300, vk::Space);
    ScriptAssembler a;
    if (c.shown) a.op(kShow).V(0);
    a.op(kProbeOps[0]).op(kWaitClear).V(c.ms).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded) << c.name;
    // The input is planned from a time taken before the run, while the span is measured from probe
    // 0, hence the millisecond of slack.
    EXPECT_GE(end - start, c.earliest - 1) << c.name;
    EXPECT_LT(end - start, c.latest) << c.name;
    if (c.shown && c.ms > 0) {
      // The timed wait offers nothing: every button is drawn disabled.
      for (int i : {0, 3, 4, 5}) EXPECT_EQ(looks[i], OffColor(i)) << c.name << i;
      // Its timer ticks come at an interval, not on every pass of the menu.
      EXPECT_LE(window.of(UM_MENU_TIMER_TICK).size(), 11u) << c.name;
    }
    // Ticks are counted per case, so those of this one must not reach the next.
    window.received.clear();
    WaitRelease(true, true, true);
  }
}

// With Control held, neither the wait without a limit nor the one of 5000 ms holds the script up.
TEST_F(MessageTest, SkippingPassesTheClickWait) {
  h.backend().keyDownAt(0, vk::Control);
  uint64_t end = 0;
  noteTime(0, end);
  ScriptAssembler a;
  a.op(kShow).V(0).op(kWaitClear).V(0).op(kWaitHide).V(5000).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_LT(end, 50u);
}

// The click at 700 only brings the band back and is not taken as the reader going on, so the wait
// lasts until the click at 1100. The two tasks look at the band in between, at 500 and 900.
TEST_F(MessageTest, TheRightButtonHidesTheBandUntilTheNextClickAndTheButtonsComeBack) {
  bool bandWhileHidden = true, bandAfter = false;
  TColor hideButtonAfter = 0;
  uint64_t end = 0;
  noteTime(0, end);
  click(300, 300, 200, MouseButton::Right);
  h.backend().taskAt(500, [&] { bandWhileHidden = GameFlags->Get(gf::BandShown); });
  click(700, 300, 200);
  h.backend().taskAt(900, [&] {
    bandAfter = GameFlags->Get(gf::BandShown);
    hideButtonAfter = button(0);
  });
  click(1100, 300, 400);
  ScriptAssembler a;
  a.op(kShow).V(0).op(kWaitClear).V(0).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_FALSE(bandWhileHidden);
  EXPECT_TRUE(bandAfter);
  EXPECT_EQ(hideButtonAfter, OnColor(0));
  EXPECT_GE(end, 1100u);
}

struct ButtonCase {
  const char* name;
  // Index into kButton: 3 is load, 4 save and 5 system.
  int item;
  uint32_t message;
  uint8_t stop;  // what the window's handler asks for; erEnded none
  uint8_t result;
};

// A press takes the band down, sends the button's message and then does one of two things: if the
// handler asked for a stop, the script ends with that code; otherwise the band returns and the
// same wait goes on.
TEST_F(MessageTest, TheLoadSaveAndSystemButtonsGoToTheMainWindow) {
  const ButtonCase cases[] = {
      {"load, a slot picked", 3, UM_LOAD_MENU, erLoadPicked, erLoadPicked},
      {"load, cancelled", 3, UM_LOAD_MENU, erEnded, erEnded},
      {"system, back to the title", 5, UM_SYSTEM_MENU, erStopped, erStopped},
      {"system, closed", 5, UM_SYSTEM_MENU, erEnded, erEnded},
      {"save", 4, UM_SAVE_STORY, erEnded, erEnded},
  };
  for (const ButtonCase& c : cases) {
    window.received.clear();
    bool bandDuring = true;
    onSent = [&](uint32_t msg) {
      if (msg != c.message) return;
      // Looked at while the window is handling the message, when the band has to be out of the
      // way.
      bandDuring = GameFlags->Get(gf::BandShown);
      if (c.stop != erEnded) engine().RequestStop(c.stop);
    };
    probe(0, [](TDoEvent& e) {
      // Without this the save button is drawn disabled and the save case has nothing to press.
      e.SaveAllowed = -1;
      return kGoOn;
    });
    bool bandAfter = false;
    // A stopped script never gets to this probe, which is why bandAfter is checked only in the
    // cases without a stop.
    probe(1, [&](TDoEvent&) {
      bandAfter = GameFlags->Get(gf::BandShown);
      return kGoOn;
    });
    const uint64_t t0 = now();
    click(t0 + 300, Centre(c.item).X, Centre(c.item).Y);
    // Needed to end the wait that goes on after the menu. A run that finishes before 1500 ms would
    // mean the button press itself had counted as the reader's click.
    if (c.stop == erEnded) click(t0 + 1500, 300, 400);  // beside the buttons: the reader goes on
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(kShow).V(0).op(kWaitClear).V(0).op(kProbeOps[1]).op(kOpEnd).V(0);
    EXPECT_EQ(runScript(a), c.result) << c.name;
    EXPECT_EQ(window.of(c.message).size(), 1u) << c.name;
    EXPECT_FALSE(bandDuring) << c.name;
    if (c.stop == erEnded) {
      EXPECT_TRUE(bandAfter) << c.name;
      EXPECT_GE(now(), t0 + 1500) << c.name;
    } else {
      EXPECT_LT(now(), t0 + 1500) << c.name;
    }
    EXPECT_EQ(maskAt(5, 5), kBandSeeThrough) << c.name;
    // The hook is dropped before the pump, so a message still in the queue can't ask for another
    // stop.
    onSent = nullptr;
    h.app().processMessages();
    WaitRelease(true, true, true);
  }
}

// Mode 0 offers load, save and system, mode 1 only system and mode 2 none of the three. The hide
// button stays enabled in all three modes.
TEST_F(MessageTest, TheRunModeDecidesWhichButtonsAreOffered) {
  struct ModeCase {
    uint8_t mode;
    TColor load, save, system;
  };
  const ModeCase cases[] = {{0, OnColor(3), OnColor(4), OnColor(5)},
                            {1, OffColor(3), OffColor(4), OnColor(5)},
                            {2, OffColor(3), OffColor(4), OffColor(5)}};
  for (const ModeCase& c : cases) {
    std::array<TColor, 6> looks{};
    probe(0, [](TDoEvent& e) {
      e.SaveAllowed = -1;
      return kGoOn;
    });
    // The looks are taken 200 ms in, during the wait, because the end of the run removes the band;
    // the click at 400 ms then ends the wait.
    h.backend().taskAt(now() + 200, [&] {
      for (int i = 0; i < 6; ++i) looks[i] = button(i);
    });
    click(now() + 400, 300, 400);
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(kShow).V(0).op(kWaitClear).V(0).op(kOpEnd).V(0);
    aux.add("EvMode", "EVT", a.finish());
    // The mode is an argument of run(), so the script is stored under a name and started directly
    // instead of through runScript.
    ASSERT_EQ(run("EvMode", 0, false, c.mode), erEnded);
    EXPECT_EQ(looks[0], OnColor(0)) << int(c.mode);
    EXPECT_EQ(looks[3], c.load) << int(c.mode);
    EXPECT_EQ(looks[4], c.save) << int(c.mode);
    EXPECT_EQ(looks[5], c.system) << int(c.mode);
    WaitRelease(true, true, true);
  }
}

// The window closing sets the quit flag and asks the engine to stop, from a handler that runs
// inside the wait: the wait ends, whether the buttons are up or not, and so does the script.
TEST_F(MessageTest, TheWindowClosingDuringTheClickWaitEndsIt) {
  for (const bool shown : {true, false}) {
    // The task of the first pass leaves the flag on, and the second pass has to start without it.
    GameFlags->SetOff(gf::Quit);
    const uint64_t t0 = now();
    h.backend().taskAt(t0 + 300, [this] {
      GameFlags->SetOn(gf::Quit);
      engine().RequestStop(erStopped);
    });
    ScriptAssembler a;
    if (shown) a.op(kShow).V(0);
    a.op(kWaitClear).V(0).op(kOpEnd).V(0);
    EXPECT_EQ(runScript(a), erStopped) << shown;
    // The wait has no time limit and gets no input, so ending within a second can only be due to
    // the stop.
    EXPECT_LT(now(), t0 + 1000) << shown;
  }
}

// ---------------------------------------------------------------------------------------------
// Hiding, clearing and baking the band

TEST_F(MessageTest, HidingTakesTheBandDownByACombOrAtOnce) {
  struct HideCase {
    const char* name;
    uint16_t op;
    bool ctrl;
    bool takesTime;
  };
  const HideCase cases[] = {{"comb", kHide, false, true},
                            {"at once", kHideNow, false, false},
                            {"comb while skipping", kHide, true, false}};
  for (const HideCase& c : cases) {
    if (c.ctrl) h.backend().keyDownAt(now(), vk::Control);
    uint64_t start = 0, end = 0;
    // The start values differ from the expected ones, so a probe that is never reached fails the
    // checks.
    TColor mask = 0, text = 1;
    bool band = true;
    int32_t visible = 1;
    noteTime(0, start);
    probe(1, [&](TDoEvent& e) {
      end = now();
      mask = maskAt(300, 60);
      text = textAt(16, 9);
      band = GameFlags->Get(gf::BandShown);
      visible = e.Info->WindowVisible;
      return kGoOn;
    });
    ScriptAssembler a;
    // A character is typed first so that hiding has text to wipe as well as a frame.
    a.op(kShow).V(0).op(kType).S("A").op(kProbeOps[0]).op(c.op).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded) << c.name;
    EXPECT_EQ(mask, kBandSeeThrough) << c.name;
    EXPECT_EQ(text, 0u) << c.name;
    EXPECT_FALSE(band) << c.name;
    EXPECT_EQ(visible, 0) << c.name;
    if (c.takesTime) EXPECT_GT(end - start, 20u) << c.name;
    else EXPECT_LT(end - start, 5u) << c.name;
    if (c.ctrl) {
      h.backend().keyUpAt(now(), vk::Control);
      h.app().processMessages();
    }
  }
}

TEST_F(MessageTest, HidingAWindowThatIsNotUpDoesNothing) {
  // Grey is neither the frame's colour nor see-through, so a hide that went ahead would be seen to
  // replace it.
  winMask->FillRect(winMask->BoundsRect(), kGrey);
  TColor mask = 0;
  probe(0, [&](TDoEvent&) {
    mask = maskAt(300, 60);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kHide).op(kHideNow).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(mask, kGrey);
}

TEST_F(MessageTest, ClearingTheTextKeepsTheFrameAndMarksTheWindowShown) {
  TColor text = 1, beside = 0, frame = 0;
  int32_t shown = 0;
  probe(0, [&](TDoEvent& e) {
    text = textAt(16, 9);
    beside = textAt(600, 9);
    frame = maskAt(5, 5);
    shown = e.WindowShown;
    return kGoOn;
  });
  // Probe 1 runs before probe 0 here. It paints the whole text layer and takes back the mark set
  // by kShow, so the -1 found afterwards comes from kClear.
  probe(1, [](TDoEvent& e) {
    e.Info->WinBack->FillRect(e.Info->WinBack->BoundsRect(), kWhite);
    e.WindowShown = 0;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kShow).V(0).op(kProbeOps[1]).op(kClear).op(kProbeOps[0]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(text, 0u);
  // The pixel at x = 600 is right of the text area, and clearing has to leave it alone.
  EXPECT_EQ(beside, kWhite);
  EXPECT_EQ(frame, kFrame);
  EXPECT_EQ(shown, -1);
}

TEST_F(MessageTest, BakingLeavesTextAndFrameInTheBackBufferWithTheBandHidden) {
  fillBack(0, kGrey);
  std::vector<TColor> px;
  bool band = true;
  probe(1, [&](TDoEvent&) {
    // Baking puts row 0 of the band at row 368 of the picture, not at 344 where the band stands on
    // the screen. The text dot of band row 9 is thus found at 377, while row 360 would show the
    // frame if the screen position had been used.
    px = {backAt(16, 368 + 9), backAt(300, 368 + 60), backAt(5, 368 + 5), backAt(5, 360), maskAt(5, 5)};
    band = GameFlags->Get(gf::BandShown);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kShow).V(0).op(kType).S("A").op(kBake).op(kProbeOps[1]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  ASSERT_EQ(px.size(), 5u);
  // Adding white to grey has to stop at 0xFF in each colour part; a sum that wrapped round would
  // come out dark.
  EXPECT_EQ(px[0], kWhite);           // the text, added to the picture
  EXPECT_EQ(px[1], kGrey);            // see-through and no text: the picture
  EXPECT_EQ(px[2], kFrame);           // the frame
  EXPECT_EQ(px[3], kGrey);            // above the baked rows
  EXPECT_EQ(px[4], kBandSeeThrough);  // the band itself is gone
  EXPECT_FALSE(band);
}

// ---------------------------------------------------------------------------------------------
// Text on pictures, the name tag, the reserved opcode

TEST_F(MessageTest, TextIsPutOnTheBackBufferOrOnAPictureSlot) {
  std::unique_ptr<TBitmapX> slotPicture;
  TColor onSlot = 0, offSlot = 1;
  probe(0, [](TDoEvent& e) {
    e.Pictures[3] = TBitmapX::CreateSize(100, 100, 0);
    return kGoOn;
  });
  probe(1, [&](TDoEvent& e) {
    onSlot = e.Pictures[3]->GetPixelColor(10, 20);
    // One cell of 12 pixels to the right of the A, where nothing may be drawn.
    offSlot = e.Pictures[3]->GetPixelColor(22, 20);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  a.op(kPut).S("A").V(100).V(50);
  a.op(kPutSlot).S("A").V(10).V(20).V(3);
  a.op(kPutSlot).S("A").V(10).V(20).V(4);   // empty slot
  a.op(kPutSlot).S("A").V(10).V(20).V(58);  // no such slot
  a.op(kProbeOps[1]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(backAt(100, 50), kWhite);
  EXPECT_EQ(onSlot, kWhite);
  EXPECT_EQ(offSlot, 0u);
  // The registers hold the 10 and 20 of the slot instructions, replacing the 100 and 50 of the
  // kPut before them.
  EXPECT_EQ(engine().Regs[3], 10);
  EXPECT_EQ(engine().Regs[4], 20);
}

TEST_F(MessageTest, TheNameTagIsCutTo20AndTheReservedOpcodeOnlyReads) {
  ScriptAssembler a;
  a.op(kNameTag).S("ABCDEFGHIJKLMNOPQRSTUVWXYZ").op(kReserved).V(3, 0, 1).V(3, 0, 2).op(kOpEnd).V(7);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(info.NameTag.str(), "ABCDEFGHIJKLMNOPQRST");
  // The operand of kOpEnd lands in the last script variable. Finding 7 there shows that kReserved
  // took exactly its two operands and left the script in step.
  EXPECT_EQ(scriptVars[kScriptVarCount - 1], 7);
}

// ---------------------------------------------------------------------------------------------
// Stands

struct StandState {
  // Slot numbers of the stands that are up. A number can appear twice, as the chain test shows.
  std::vector<int32_t> list;
  std::string name;
  int32_t param = 0;
  bool saved = false;
  // The saved background at (10, 10), a point that both stand pictures cover on slot 0.
  TColor saved0 = 0;
};

class StandTest : public MessageTest {
 protected:
  // Probe 1 notes the scene of stand slot s.
  void noteStand(int32_t s, StandState& out) {
    probe(1, [s, &out](TDoEvent& e) {
      out.list = e.Info->StandList;
      out.name = e.Info->StandNames[s].str();
      out.param = e.Info->StandParams[s];
      // The background of stand s is kept among the ordinary pictures, at kStandBackSlot + s; an
      // empty entry means none is saved.
      TBitmapX* b = e.Pictures[kStandBackSlot + s].get();
      out.saved = b != nullptr;
      out.saved0 = b ? b->GetPixelColor(10, 10) : 0;
      return kGoOn;
    });
  }
};

// StB covers only the left half of StA, so green at x = 200 proves that StA was taken away first.
// The saved background is green as well: it was taken after that removal, or it would hold StA's
// red.
TEST_F(StandTest, ASecondStandOnASlotPutsTheFirstOnesBackgroundBackFirst) {
  for (const uint16_t op : {kStandShow, kStandPut}) {
    fillBack(0, kGreen);
    StandState st;
    noteStand(0, st);
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(op).S("StA").V(0).V(100).op(op).S("StB").V(0).V(60).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded);
    EXPECT_EQ(backAt(10, 10), kBlue) << op;
    EXPECT_EQ(backAt(200, 10), kGreen) << op;  // the first stand is gone
    EXPECT_EQ(st.list, std::vector<int32_t>{0}) << op;
    EXPECT_EQ(st.name, "StB") << op;
    EXPECT_EQ(st.param, 60) << op;
    EXPECT_TRUE(st.saved) << op;
    EXPECT_EQ(st.saved0, kGreen) << op;
  }
}

TEST_F(StandTest, OnlyTheCrossFadeRepaintsAndSkippingMakesItInstant) {
  struct Case {
    uint16_t op;
    bool ctrl;
    bool repaints;
    bool takesTime;
  };
  // kStandShow repaints the window even when skipping makes it instant; kStandPut changes only the
  // back buffer and leaves the painting to others.
  for (const Case& c : {Case{kStandShow, false, true, true}, Case{kStandShow, true, true, false},
                        Case{kStandPut, false, false, false}}) {
    if (c.ctrl) h.backend().keyDownAt(now(), vk::Control);
    uint64_t paints = 0, start = 0, end = 0;
    probe(0, [&](TDoEvent&) {
      paints = window.paints;
      start = now();
      return kGoOn;
    });
    probe(1, [&](TDoEvent&) {
      // Turns the count noted by probe 0 into the number of paints between the two probes.
      paints = window.paints - paints;
      end = now();
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(c.op).S("StA").V(2).V(100).op(kProbeOps[1]).op(kOpEnd).V(0);
    ASSERT_EQ(runScript(a), erEnded);
    EXPECT_EQ(paints > 0, c.repaints) << c.op << c.ctrl;
    EXPECT_EQ(end - start > 20, c.takesTime) << c.op << c.ctrl;
    EXPECT_EQ(backAt(330, 10), kRed) << c.op << c.ctrl;  // stand 2 stands at 320
    if (c.ctrl) {
      h.backend().keyUpAt(now(), vk::Control);
      h.app().processMessages();
    }
  }
}

TEST_F(StandTest, HidingAStandPutsItsBackgroundBackAndForgetsIt) {
  fillBack(0, kGreen);
  StandState st;
  noteStand(1, st);
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kStandPut).S("StA").V(1).V(100).op(kStandHide).V(1).op(kProbeOps[1]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(backAt(170, 10), kGreen);
  EXPECT_TRUE(st.list.empty());
  EXPECT_EQ(st.name, "");
  // Hiding empties the name, the list entry and the saved background, but the parameter keeps its
  // last value.
  EXPECT_EQ(st.param, 100);
  EXPECT_FALSE(st.saved);
}

// Forgetting drops the stand's record without touching the picture. The next kStandPut on the slot
// therefore has no green to put back, and saves StA's pixels as its own background.
TEST_F(StandTest, AForgottenStandStaysDrawnAndGoesIntoTheNextBackground) {
  fillBack(0, kGreen);
  StandState st;
  noteStand(0, st);
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kStandPut).S("StA").V(0).V(100).op(kStandForget).V(0);
  a.op(kStandPut).S("StB").V(0).V(100).op(kStandHide).V(0).op(kProbeOps[1]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  // Hiding StB brings back what was under it: the forgotten StA.
  EXPECT_EQ(backAt(10, 10), kRed);
  EXPECT_EQ(backAt(200, 10), kRed);
  EXPECT_TRUE(st.list.empty());
}

// The old stand is removed and the background saved before the new picture is looked up. When that
// fails, the slot keeps a saved background, but the list gets no entry and the parameter 50 is not
// stored.
TEST_F(StandTest, AMissingStandLeavesTheOldOneRemovedAndItsBackgroundSavedUnlisted) {
  fillBack(0, kGreen);
  StandState st;
  noteStand(0, st);
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kStandShow).S("StA").V(0).V(100).op(kStandShow).S("Nope").V(0).V(50);
  a.op(kProbeOps[1]).op(kOpEnd).V(0);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(backAt(10, 10), kGreen);
  EXPECT_TRUE(st.list.empty());
  EXPECT_TRUE(st.saved);
  EXPECT_EQ(st.saved0, kGreen);
  EXPECT_NE(st.param, 50);
}

TEST_F(StandTest, SlotsOutsideTheSevenAndSlotsWithoutAStandDoNothing) {
  fillBack(0, kGreen);
  StandState st;
  noteStand(0, st);
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  // Valid slots are 0 to 6, so 7 and -1 are the nearest numbers on either side. The 9 checked
  // below shows that the refused instructions still read all their operands.
  for (const int32_t s : {7, -1, 100000}) {
    a.op(kStandShow).S("StA").V(s).V(100).op(kStandPut).S("StA").V(s).V(100);
    a.op(kStandHide).V(s).op(kStandForget).V(s);
  }
  a.op(kStandHide).V(0).op(kStandForget).V(0).op(kProbeOps[1]).op(kOpEnd).V(9);
  ASSERT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[kScriptVarCount - 1], 9);
  EXPECT_EQ(backAt(10, 10), kGreen);
  EXPECT_EQ(backAt(630, 10), kGreen);
  EXPECT_TRUE(st.list.empty());
}

// A chain keeps the stand list but drops the saved backgrounds. Hide and forget then find nothing
// to work with and leave the old entry, so putting StA again lists slot 0 a second time.
TEST_F(StandTest, AfterAChainTheStandsAreStillUpButTheirBackgroundsAreGone) {
  fillBack(0, kGreen);
  StandState st;
  noteStand(0, st);
  ScriptAssembler first;
  first.op(kProbeOps[0]).op(kStandPut).S("StA").V(0).V(100).op(kOpChain).S("EvNext");
  ScriptAssembler next;
  next.op(kStandHide).V(0).op(kStandForget).V(0).op(kStandPut).S("StA").V(0).V(100).op(kProbeOps[1]).op(kOpEnd).V(0);
  aux.add("EvNext", "EVT", next.finish());
  ASSERT_EQ(runScript(first), erEnded);
  EXPECT_EQ(st.list, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(st.name, "StA");
  EXPECT_EQ(st.saved0, kRed);  // the new background holds the old stand
}

// ---------------------------------------------------------------------------------------------
// Bad scripts

TEST_F(MessageTest, AnInstructionCutShortEndsTheScriptWithCodeTwo) {
  struct Cut {
    const char* name;
    std::function<void(ScriptAssembler&)> write;
  };
  // In the second entry the literal is split before AB because both letters are hex digits and
  // would be read as part of the escape. The explicit lengths are needed since the strings contain
  // zero bytes.
  const Cut cuts[] = {
      {"show", [](ScriptAssembler& a) { a.op(kShow).raw(std::string(3, '\0')); }},
      {"type", [](ScriptAssembler& a) { a.op(kType).raw(std::string("\x09\x00" "AB", 4)); }},
      {"timed", [](ScriptAssembler& a) { a.op(kTypeTimed).S("A").raw(std::string(2, '\0')); }},
      {"put", [](ScriptAssembler& a) { a.op(kPut).S("A").V(1); }},
      {"put on a slot", [](ScriptAssembler& a) { a.op(kPutSlot).S("A").V(1).V(2); }},
      {"stand", [](ScriptAssembler& a) { a.op(kStandShow).S("StA").V(0); }},
      {"stand hide", [](ScriptAssembler& a) { a.op(kStandHide).raw(std::string(5, '\0')); }},
  };
  for (const Cut& c : cuts) {
    ScriptAssembler a;
    c.write(a);
    EXPECT_EQ(runScript(a), erBadScript) << c.name;
  }
}

}  // namespace
}  // namespace kiro::scripttest
