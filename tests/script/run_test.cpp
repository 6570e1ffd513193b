// The run cycle: a fresh run, the resume prologue, chains, stop requests, exceptions, where
// scripts are found, and the end steps on each way out.
#include <stdexcept>

#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

constexpr uint32_t kStopMessage = 9999;  // the test window's handler asks the engine to stop
// Colours keep red in the low byte: 0x0000FF is red and 0xFF0000 is blue.
constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kGrey = 0x808080;

bool AllSlotsEmpty(const TDoEvent& e) {
  for (const auto& p : e.Pictures)
    if (p) return false;
  return true;
}

// Stops at the first pixel that differs. A bitmap with no pixels passes, because the loops never
// run.
bool AllBand(const TBitmapX& b, TColor c) {
  for (int32_t y = 0; y < b.H(); ++y)
    for (int32_t x = 0; x < b.W(); ++x)
      if (b.GetPixelColor(x, y) != c) return false;
  return true;
}

// Helpers shared by the run tests. They work through the window's message record and the backend's
// scheduled mouse events, so a test sets them up before it starts a run.
class RunTest : public ScriptTest {
 protected:
  // The window's handler calls RequestStop(code) when it gets kStopMessage.
  void stopOnMessage(uint8_t code) {
    // The handler reads ev when the message arrives, not when it is installed, so the engine has
    // to exist by the time kStopMessage is pumped.
    window.onMessage = [this, code](uint32_t msg, intptr_t, intptr_t) {
      if (msg == kStopMessage) ev->RequestStop(code);
    };
  }
  // The requests to stop all effects the window has got (after a pump for those still queued).
  size_t effectStops() {
    h.app().processMessages();
    size_t n = 0;
    // The comparison adds 0 or 1, so only messages with -1 in both parameters count; other
    // UM_PLAY_SE messages are passed over.
    for (const Received& m : window.of(UM_PLAY_SE)) n += m.wParam == -1 && m.lParam == -1;
    return n;
  }
  // Schedules the press at 0 and the release at ms. A run that waits for the release therefore
  // ends with now() at ms or later, which is how tests tell whether the wait took place.
  void holdLeftButtonUntil(uint64_t ms) {
    h.backend().mouseDownAt(0, MouseButton::Left, 10, 10);
    h.backend().mouseUpAt(ms, MouseButton::Left, 10, 10);
  }
};

// ---------------------------------------------------------------------------------------------
// A fresh run

TEST_F(RunTest, FreshRunResetsTheSceneAndEndsWithTheResultOfOpEnd) {
  // Leftovers of an earlier run, planted in the fields the probe checks. The value 55 goes into
  // the whole array, so the probe can tell the stand slots, reset to 100, from entry 7 behind
  // them, which keeps 55.
  info.StandParams.fill(55);
  info.StandNames[3] = "Old";
  info.ResumePoint = 99;
  info.BackgroundName = "BG";
  info.BGMNumber = 7;
  info.StandList = {3};
  SENames[3] = "Bom05";
  SEPending[3] = true;
  GameFlags->SetOn(gf::TextAdvance);
  engine().Regs[0] = engine().Regs[2] = 9;
  engine().Regs[5] = 11;
  h.backend().setCursor(4);

  // Shows that the probe was reached. Without it the expectations inside the lambda could be
  // skipped and the test would still pass.
  bool probed = false;
  probe(0, [&](TDoEvent& e) {
    probed = true;
    for (int32_t s = 0; s < kStandSlots; ++s) {
      EXPECT_EQ(info.StandParams[s], 100) << s;
      EXPECT_TRUE(info.StandNames[s].empty()) << s;
    }
    EXPECT_EQ(info.StandParams[7], 55);
    EXPECT_EQ(info.StandList, std::vector<int32_t>{3});  // a fresh run keeps the list
    EXPECT_EQ(info.ResumePoint, 0);
    EXPECT_TRUE(info.BackgroundName.empty());
    EXPECT_EQ(info.BGMNumber, 0);
    EXPECT_EQ(info.EventName.str(), "EvFresh");
    EXPECT_EQ(e.SaveAllowed, 0);
    EXPECT_EQ(e.Mode, 2);
    // Registers 0 and 2 held 9 and are cleared, while register 5 keeps its 11: a fresh run does
    // not wipe the whole array.
    EXPECT_EQ(e.Regs[0], 0);
    EXPECT_EQ(e.Regs[2], 0);
    EXPECT_EQ(e.Regs[5], 11);
    EXPECT_TRUE(SENames[3].empty());
    EXPECT_FALSE(SEPending[3]);
    EXPECT_FALSE(GameFlags->Get(gf::TextAdvance));
    EXPECT_EQ(e.CallStack->Top(), 0);
    EXPECT_EQ(e.ForLimit, INT32_MIN);
    // The probe is the first opcode of the script, so the first opcode lies at offset 32 of the
    // assembled data.
    EXPECT_EQ(e.OpOffset, 32);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpEnd).V(7);
  aux.add("EvFresh", "EVT", a.finish());

  // The last argument is the mode the probe sees as 2; the 0 before it means no resume offset,
  // which selects the fresh run.
  EXPECT_EQ(run("EvFresh", 0, false, 2), erEnded);
  EXPECT_TRUE(probed);
  // The operand of kOpEnd lands in variable 4095. The other tests use this to tell which script,
  // or which end of a script, was reached.
  EXPECT_EQ(scriptVars[4095], 7);
  EXPECT_TRUE(info.EventName.empty());
  EXPECT_TRUE(info.StandList.empty());
  EXPECT_EQ(effectStops(), 2u);  // at the start and at the end
  EXPECT_EQ(h.backend().cursor(), crDefault);
  EXPECT_EQ(engine().Buffer, nullptr);
}

TEST_F(RunTest, ScratchRegistersOutliveARunWhileTheLocalsAreCleared) {
  int pass = 0;
  probe(0, [&](TDoEvent& e) {
    // The first run takes the writing branch and the second the checking one. Register 0 is
    // written as well, to show that it is cleared while 3 and 34 survive.
    if (pass++ == 0) {
      e.Regs[0] = 5;
      e.Regs[3] = 7;
      e.Regs[34] = 8;
    } else {
      EXPECT_EQ(e.Regs[0], 0);
      EXPECT_EQ(e.Regs[3], 7);
      EXPECT_EQ(e.Regs[34], 8);
    }
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpEnd).V(0);
  aux.add("Ev", "EVT", a.finish());
  EXPECT_EQ(run("Ev"), erEnded);
  EXPECT_EQ(run("Ev"), erEnded);
  EXPECT_EQ(pass, 2);
}

TEST_F(RunTest, ASavedScreenIsPutBack) {
  back->Clear(kGrey);
  probe(0, [&](TDoEvent&) {
    back->FillRect(back->BoundsRect(), kRed);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpEnd).V(0);
  aux.add("Ev", "EVT", a.finish());
  // The third argument asks for the screen to be saved. The probe paints it red during the run, so
  // grey afterwards can only come from the saved copy.
  EXPECT_EQ(run("Ev", 0, true), erEnded);
  EXPECT_EQ(backAt(320, 240), kGrey);
  EXPECT_EQ(windowAt(320, 240), kGrey);  // drawn back with a repaint
}

// ---------------------------------------------------------------------------------------------
// The resume prologue

struct ResumeCase {
  // Also becomes the suffix of the generated test name, so it must be unique in its suite and made
  // of characters googletest accepts there, such as letters and digits.
  const char* name;
  std::vector<int32_t> standList;
  bool background;
  int32_t bgm, bgmLoop;
  bool windowVisible;
  TColor at100, at200, at600;  // x on the screen, row 10
  TColor slot50At200, slot51At200;  // the saved backgrounds at screen x 200 (0: no picture)
};

// RunTest already brings in the googletest base class, so only the parameter interface is added
// here; TestWithParam would bring in that base a second time.
class ResumeTest : public RunTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, RebuildsTheSceneAndGoesOnAtTheResumeOffset) {
  const ResumeCase& c = GetParam();
  cg.add("BG", "BMP", SolidBmp(640, 480, kGreen));
  standCG.add("StA", "BMP", SolidBmp(320, 480, kRed));   // stand slot 0: x 0..319
  standCG.add("StB", "BMP", SolidBmp(480, 480, kBlue));  // stand slot 1: x 160..639
  basicCG.add("TextFrame", "BMP", SolidBmp(640, 136, kGrey));
  back->Clear(kWhite);
  window.back = nullptr;  // the window shows only what the prologue puts there itself
  info.BackgroundName = c.background ? "BG" : "";
  info.StandNames[0] = "StA";
  info.StandNames[1] = "StB";
  info.StandParams[0] = info.StandParams[1] = 100;
  info.StandList = c.standList;
  info.BGMNumber = c.bgm;
  info.BGMLoop = c.bgmLoop;
  // The flag is stored as an integer with -1 for true, and WindowShown is compared with the same
  // values below.
  info.WindowVisible = c.windowVisible ? -1 : 0;

  ScriptAssembler a;
  a.op(kProbeOps[1]).op(kOpEnd).V(1);  // the start, which a resumed run does not pass
  // Taken after the first kOpEnd, so it is the offset of the second probe. A result of 2 in
  // variable 4095 means the run began here, and 1 would mean it began at the start.
  const int32_t resume = a.here();
  a.op(kProbeOps[0]).op(kOpEnd).V(2);
  aux.add("EvSave", "EVT", a.finish());

  bool fromStart = false, resumed = false;
  probe(1, [&](TDoEvent&) {
    fromStart = true;
    return kGoOn;
  });
  probe(0, [&](TDoEvent& e) {
    resumed = true;
    EXPECT_EQ(e.OpOffset, resume);
    EXPECT_EQ(e.SaveAllowed, -1);
    EXPECT_EQ(backAt(100, 10), c.at100);
    EXPECT_EQ(backAt(200, 10), c.at200);
    EXPECT_EQ(backAt(600, 10), c.at600);
    EXPECT_EQ(windowAt(200, 10), c.at200);
    // Both stands are 480 high, so row 470 has the same expected colour as row 10.
    EXPECT_EQ(windowAt(600, 470), c.at600);
    // Slot 50 plus the stand's slot number holds what was on the screen before that stand was
    // drawn: 50 for stand 0 and 51 for stand 1.
    const TBitmapX* s50 = e.Pictures[50].get();
    const TBitmapX* s51 = e.Pictures[51].get();
    EXPECT_EQ(s50 ? s50->GetPixelColor(200, 10) : 0u, c.slot50At200);
    // The picture saved for stand 1 begins at screen x 160, so screen x 200 is its column 40.
    EXPECT_EQ(s51 ? s51->GetPixelColor(200 - 160, 10) : 0u, c.slot51At200);
    if (s50) {
      EXPECT_EQ(s50->W(), 320);
    }
    if (s51) {
      EXPECT_EQ(s51->H(), 480);
    }
    EXPECT_EQ(e.WindowShown, c.windowVisible ? -1 : 0);
    EXPECT_EQ(GameFlags->Get(gf::BandShown), c.windowVisible);
    EXPECT_EQ(winMask->GetPixelColor(10, 10), c.windowVisible ? kGrey : 0u);
    return kGoOn;
  });

  EXPECT_EQ(run("EvSave", resume), erEnded);
  EXPECT_TRUE(resumed);
  EXPECT_FALSE(fromStart);
  EXPECT_EQ(scriptVars[4095], 2);
  const std::vector<Received> bgm = window.of(UM_PLAY_BGM);
  // Music is requested once and only for a number above 0. The loop flag is reduced to 0 or 1 on
  // the way: the stored -1 of the first case arrives as 1.
  if (c.bgm > 0) {
    ASSERT_EQ(bgm.size(), 1u);
    EXPECT_EQ(bgm[0].wParam, c.bgm);
    EXPECT_EQ(bgm[0].lParam, c.bgmLoop != 0 ? 1 : 0);
  } else {
    EXPECT_TRUE(bgm.empty());
  }
  // The run's end takes the band down and forgets the stands.
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
  EXPECT_TRUE(info.StandList.empty());
  EXPECT_EQ(info.WindowVisible, 0);
}

// googletest finds this overload by argument lookup and prints the case's name in failure messages
// instead of its raw bytes, so it has to stay in the namespace of the type.
void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }
// With list {0, 1}, red is drawn over green and blue over red from x 160, so x 200 ends blue, slot
// 50 holds green and slot 51 red. With {1, 0, 1} the second drawing of stand 1 replaces its saved
// background, so slot 51 holds the red of stand 0 and no longer the green. In the last case entry
// 2 has no name and -1, 7 and 99 are no stand slots, so nothing is drawn.
INSTANTIATE_TEST_SUITE_P(
    Scenes, ResumeTest,
    ::testing::Values(
        ResumeCase{"LaterStandCoversEarlier", {0, 1}, true, 12, -1, true, kRed, kBlue, kBlue, kGreen, kRed},
        ResumeCase{"ListOrderNotSlotOrder", {1, 0}, true, 3, 0, false, kRed, kRed, kBlue, kBlue, kGreen},
        ResumeCase{"SlotListedTwiceIsDrawnTwice", {1, 0, 1}, true, 0, 0, false, kRed, kBlue, kBlue, kBlue, kRed},
        ResumeCase{"NoBackgroundIsBlack", {}, false, 0, 0, true, 0, 0, 0, 0, 0},
        ResumeCase{"UnnamedOrBadEntriesAreSkipped", {2, -1, 7, 99}, false, 0, 0, false, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ResumeCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Chains

struct ChainCase {
  // The opcode that ends the third script, paired with the code the whole chain must return.
  const char* name;
  uint16_t lastEnd;
  uint8_t code;
};

class ChainTest : public RunTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, ThreeScriptsCarryTheLocalsAndTheSceneAndEndWithTheLastCode) {
  // The slot number is kept outside the engine, because LoopTimer is already -1 when the second
  // script looks and the slot could not be found through it.
  int32_t timer = -1;
  probe(0, [&](TDoEvent& e) {  // the first script leaves a scene and a running loop timer
    e.Pictures[3] = TBitmapX::CreateSize(4, 4, 0);
    e.Pictures[52] = TBitmapX::CreateSize(4, 4, 0);
    info.StandNames[2] = "Stand";
    info.StandParams[2] = 40;
    info.StandList = {2};
    e.IntArray = {5, 6};
    e.WindowShown = -1;
    info.WindowVisible = -1;
    GameFlags->SetOn(gf::BandShown);
    timer = e.LoopTimer = StartTimer(100000);
    return kGoOn;
  });
  probe(1, [&](TDoEvent& e) {  // the second starts with empty slots on the carried scene
    EXPECT_EQ(info.EventName.str(), "EvB");
    EXPECT_TRUE(AllSlotsEmpty(e));
    EXPECT_EQ(info.StandNames[2].str(), "Stand");
    EXPECT_EQ(info.StandParams[2], 40);
    EXPECT_EQ(info.StandList, std::vector<int32_t>{2});
    EXPECT_EQ(e.IntArray, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(e.WindowShown, 0);
    EXPECT_TRUE(GameFlags->Get(gf::BandShown));
    EXPECT_EQ(e.LoopTimer, -1);
    EXPECT_EQ(TimerSlots[timer].Active, 0);  // not lost to the rest of the program
    EXPECT_EQ(e.CallStack->Top(), 0);
    EXPECT_EQ(info.ResumePoint, -1);  // the chain cleared it
    return kGoOn;
  });
  winMask->Clear(kWhite);

  ScriptAssembler a, b, c;
  // Each script copies the 11 one local further: A sets local 0, B copies it to local 1, C copies
  // that to local 2 and ends with it. The result is 11 only if the locals survive both chains.
  a.op(kProbeOps[0]).op(kOpLet).D(5, 0, 0).V(11).op(kOpChain).S("EvB");
  b.op(kProbeOps[1]).op(kOpLet).D(5, 0, 1).V(5, 0, 0).op(kOpChain).SVar(0, 7);
  // The second chain names its target through string variable 7, which is read when the opcode
  // runs, so setting it after the script is assembled is early enough.
  stringVars[7] = "EvC";
  c.op(kOpLet).D(5, 0, 2).V(5, 0, 1).op(GetParam().lastEnd).V(5, 0, 2);
  aux.add("EvA", "EVT", a.finish());
  aux.add("EvB", "EVT", b.finish());
  aux.add("EvC", "EVT", c.finish());

  EXPECT_EQ(run("EvA"), GetParam().code);
  EXPECT_EQ(scriptVars[4095], 11);
  EXPECT_EQ(engine().Regs[2], 11);
  // The last script's end releases what the chain carried, the band with it.
  EXPECT_TRUE(info.EventName.empty());
  EXPECT_TRUE(info.StandNames[2].empty());
  EXPECT_EQ(info.StandParams[2], 100);
  EXPECT_TRUE(info.StandList.empty());
  EXPECT_TRUE(engine().IntArray.empty());
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
  EXPECT_EQ(info.WindowVisible, 0);
  EXPECT_TRUE(AllBand(*winMask, kBandSeeThrough));
  EXPECT_EQ(effectStops(), 2u);  // a chain does not stop the effects
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Ends, ChainTest,
                         ::testing::Values(ChainCase{"End", kOpEnd, erEnded},
                                           ChainCase{"EndToTitle", kOpEndToTitle, erToTitle}),
                         [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

// The target has 26 characters. Its first 20 are "Ev_" and 17 digits, which is exactly the name
// stored in the archive, so the chain succeeds only if the cut is made there.
TEST_F(RunTest, AChainCutsTheNameTo20Characters) {
  ScriptAssembler a, b;
  a.op(kOpChain).S("Ev_123456789012345678_tail");
  b.op(kOpEnd).V(3);
  aux.add("EvA", "EVT", a.finish());
  aux.add("Ev_12345678901234567", "EVT", b.finish());
  EXPECT_EQ(run("EvA"), erEnded);
  EXPECT_EQ(scriptVars[4095], 3);
}

// The first script has already handed its scene on when the lookup fails, so no second script is
// there to release it. The run itself must empty the slots, stands and band before it returns
// erNotFound.
TEST_F(RunTest, AChainToAMissingScriptReleasesTheCarriedScene) {
  probe(0, [&](TDoEvent& e) {
    e.Pictures[55] = TBitmapX::CreateSize(4, 4, 0);
    info.StandNames[5] = "Stand";
    info.StandList = {5};
    e.WindowShown = -1;
    GameFlags->SetOn(gf::BandShown);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(kOpChain).S("Nowhere");
  aux.add("EvA", "EVT", a.finish());
  EXPECT_EQ(run("EvA"), erNotFound);
  EXPECT_TRUE(AllSlotsEmpty(engine()));
  EXPECT_TRUE(info.StandNames[5].empty());
  EXPECT_TRUE(info.StandList.empty());
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
  EXPECT_TRUE(info.EventName.empty());
}

// ---------------------------------------------------------------------------------------------
// Stop requests

struct StopCase {
  const char* name;
  uint8_t code;
  bool insideOpcode;  // the request comes from a pump inside an opcode (a message being typed)
};

// Runs one script per case and compares which variables were written, to find the opcode after
// which the run stopped.
class StopTest : public RunTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EndsAfterTheCurrentOpcodeWithAFadeToBlack) {
  const StopCase& c = GetParam();
  stopOnMessage(c.code);
  back->Clear(kWhite);
  winBack->Clear(kWhite);
  winMask->Clear(kWhite);
  probe(0, [&](TDoEvent&) {
    // Posting only queues the message. It is handled at once if the probe pumps, otherwise in the
    // engine's pump before the next opcode.
    h.app().post(kStopMessage);
    if (c.insideOpcode) h.app().processMessages();
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  // A request that arrives in the pump before an opcode still lets that opcode run: variable 2
  // becomes 1 and variable 1 stays 0. A request from inside the probe stops the run right after
  // the probe, so that case has no extra opcode and variable 2 stays 0.
  if (!c.insideOpcode) a.op(kOpLet).D(3, 0, 2).V(1);  // the request comes in the pump before it
  a.op(kOpLet).D(3, 0, 1).V(1).op(kOpEnd).V(9);
  aux.add("Ev", "EVT", a.finish());
  // Earlier paints are subtracted, so only those made during the run count towards the minimum of
  // 9.
  const uint64_t paintsBefore = window.paints;

  EXPECT_EQ(run("Ev"), c.code);
  EXPECT_EQ(scriptVars[1], 0);  // not reached
  EXPECT_EQ(scriptVars[2], c.insideOpcode ? 0 : 1);
  // A stopped run leaves -1 here; the 9 of kOpEnd would mean the script ran to its end.
  EXPECT_EQ(scriptVars[4095], -1);
  EXPECT_EQ(backAt(0, 0), 0u);
  EXPECT_EQ(backAt(639, 479), 0u);
  EXPECT_EQ(windowAt(320, 240), 0u);
  EXPECT_GE(window.paints - paintsBefore, 9u);  // faded over frames, not cleared at once
  EXPECT_TRUE(AllBand(*winMask, kBandSeeThrough));
  EXPECT_TRUE(AllBand(*winBack, 0));
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Codes, StopTest,
                         ::testing::Values(StopCase{"Close", erStopped, false},
                                           StopCase{"LoadPicked", erLoadPicked, false},
                                           StopCase{"OtherCodeReturnedUnchanged", 9, false},
                                           StopCase{"WhileAMessageIsTyped", erStopped, true},
                                           StopCase{"LoadPickedInsideAnOpcode", erLoadPicked, true}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// The request is already pending when the chain opcode executes, so changing scripts must not
// reset it: the run returns erStopped before EvB's first opcode.
TEST_F(RunTest, AStopRequestedJustBeforeAChainIsNotLost) {
  stopOnMessage(erStopped);
  back->Clear(kWhite);
  bool secondRan = false;
  probe(0, [&](TDoEvent&) {
    info.StandNames[1] = "Stand";
    h.app().post(kStopMessage);  // handled in the pump before the chain
    return kGoOn;
  });
  probe(1, [&](TDoEvent&) {
    secondRan = true;
    return kGoOn;
  });
  ScriptAssembler a, b;
  a.op(kProbeOps[0]).op(kOpChain).S("EvB");
  b.op(kProbeOps[1]).op(kOpEnd).V(0);
  aux.add("EvA", "EVT", a.finish());
  aux.add("EvB", "EVT", b.finish());
  EXPECT_EQ(run("EvA"), erStopped);
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(scriptVars[4095], -1);
  EXPECT_TRUE(info.StandNames[1].empty());
  EXPECT_TRUE(info.EventName.empty());
  EXPECT_EQ(backAt(320, 240), 0u);
}

TEST_F(RunTest, AStopRequestedBetweenRunsDoesNotReachTheNextRun) {
  engine().RequestStop(erStopped);
  ScriptAssembler a;
  // The leading kOpNop gives a stale request an opcode to stop after, before kOpEnd can end the
  // run normally. Getting erEnded shows that the request was dropped when the run started.
  a.op(kOpNop).op(kOpEnd).V(1);
  aux.add("Ev", "EVT", a.finish());
  EXPECT_EQ(run("Ev"), erEnded);
}

// ---------------------------------------------------------------------------------------------
// Exceptions

TEST_F(RunTest, AnExceptionLeavesThroughTheEndStepsAndPassesOn) {
  back->Clear(kGrey);
  // A marker that must survive: leaving by an exception stores no result, unlike a stop request,
  // which puts -1 here.
  scriptVars[4095] = 123;
  holdLeftButtonUntil(1000);
  // This probe is the script's first opcode and fills the things the end steps must release; probe
  // 0 throws in the opcode after it.
  probe(1, [&](TDoEvent& e) {
    back->FillRect(back->BoundsRect(), kRed);
    e.Pictures[3] = TBitmapX::CreateSize(4, 4, 0);
    e.Pictures[57] = TBitmapX::CreateSize(4, 4, 0);
    e.Sprites[9].Picture = TBitmapX::CreateSize(4, 4, 0);
    e.Sprites[9].Visible = -1;
    e.WaitTimerSlot = StartTimer(100000);
    info.StandNames[1] = "Stand";
    SENames[2] = "Se";
    SEPending[2] = true;
    h.backend().setCursor(4);
    return kGoOn;
  });
  int32_t timer = -1;
  // The return type is spelled out because the body only throws: the deduced type would be void,
  // which does not fit a probe that has to return a code.
  probe(0, [&](TDoEvent& e) -> uint8_t {
    // Remembered before the throw, so that the timer slot itself can be checked once the engine
    // has cleaned up.
    timer = e.WaitTimerSlot;
    throw std::runtime_error("boom");
  });
  ScriptAssembler a;
  a.op(kProbeOps[1]).op(kProbeOps[0]).op(kOpEnd).V(0);
  aux.add("Ev", "EVT", a.finish());

  openArchives();
  // The saved screen is asked for here too, so the grey expected below shows that it is put back
  // even when the script throws.
  EXPECT_THROW(engine().RunEvent("Ev", true, 0, 0, 0), std::runtime_error);
  EXPECT_LT(now(), 1000u);  // no wait for the button on this way out
  EXPECT_TRUE(AllSlotsEmpty(engine()));
  EXPECT_EQ(engine().Sprites[9].Picture, nullptr);
  EXPECT_EQ(engine().Sprites[9].Visible, 0);
  EXPECT_EQ(TimerSlots[timer].Active, 0);
  EXPECT_EQ(engine().CallStack, nullptr);
  EXPECT_TRUE(info.StandNames[1].empty());
  EXPECT_TRUE(info.EventName.empty());
  EXPECT_TRUE(SENames[2].empty());
  EXPECT_FALSE(SEPending[2]);
  EXPECT_EQ(effectStops(), 2u);
  EXPECT_EQ(h.backend().cursor(), crDefault);
  EXPECT_EQ(backAt(320, 240), kGrey);
  EXPECT_EQ(engine().Buffer, nullptr);
  EXPECT_EQ(scriptVars[4095], 123);
  // The engine runs the next script as usual.
  ScriptAssembler b;
  b.op(kOpEnd).V(5);
  aux.add("Ev2", "EVT", b.finish());
  EXPECT_EQ(run("Ev2"), erEnded);
}

// ---------------------------------------------------------------------------------------------
// Where scripts come from

ScriptAssembler Ending(int32_t result) {
  // A script that does nothing but end with the given result, so variable 4095 tells which of
  // several copies of a name was run.
  ScriptAssembler a;
  a.op(kOpEnd).V(result);
  return a;
}

TEST_F(RunTest, ALooseFileIsFoundByItsBareNameInTheCurrentFolder) {
  dir.write("EvLoose", Ending(21).finish());
  dir.write("EvBoth", Ending(22).finish());
  aux.add("EvBoth", "EVT", Ending(23).finish());
  // The lookup uses the bare name, so the current folder must be the one the loose files were
  // written to before the runs start.
  testkit::CurrentDirGuard cd(dir.path());
  EXPECT_EQ(run("EvLoose"), erEnded);
  EXPECT_EQ(scriptVars[4095], 21);
  EXPECT_EQ(run("EvBoth"), erEnded);  // the archive comes first
  EXPECT_EQ(scriptVars[4095], 23);
}

TEST_F(RunTest, H14IsTakenFromTheScenarioArchiveOnly) {
  // The two copies end with different results: 2 means the scenario archive was used, and 1 the
  // aux archive, which the usual search reaches first.
  aux.add("H14", "EVT", Ending(1).finish());
  scenario.add("H14", "EVT", Ending(2).finish());
  EXPECT_EQ(run("H14"), erEnded);
  EXPECT_EQ(scriptVars[4095], 2);
  EXPECT_EQ(run("h14"), erEnded);  // not exactly "H14": the usual search
  EXPECT_EQ(scriptVars[4095], 1);
}

TEST_F(RunTest, ArchiveOfTakesTheFirstArchiveInItsOrderThatHoldsTheName) {
  // Must list the archives in the same order as the array order below, since bit k of n stands for
  // entry k in both.
  testkit::NafWriter* writers[] = {&aux, &standCG, &basicCG, &cg, &scenario};
  // Name "Pn" is held by the archives whose bit is set in n.
  for (int32_t n = 1; n < 32; ++n)
    for (int32_t k = 0; k < 5; ++k)
      if (n & (1 << k)) writers[k]->add("P" + std::to_string(n), "BMP", SolidBmp(1, 1, 0));
  TDoEvent& e = engine();
  TNAF* const order[] = {info.AuxArchive, info.StandCGArchive, info.BasicCGArchive, info.CGArchive,
                         info.ScenarioArchive};
  for (int32_t n = 1; n < 32; ++n) {
    // The lowest set bit is the first archive holding the name. For n = 6, bits 1 and 2 are set,
    // so the stand archive is expected. The loop ends because n is at least 1.
    int32_t first = 0;
    while (!(n & (1 << first))) ++first;
    EXPECT_EQ(e.ArchiveOf("P" + std::to_string(n)), order[first]) << n;
  }
  EXPECT_EQ(e.ArchiveOf("P0"), nullptr);
  info.AuxArchive = nullptr;  // an archive not assigned is passed over
  // P3 is held by the first two archives, so with the first one gone the second must answer.
  EXPECT_EQ(e.ArchiveOf("P3"), info.StandCGArchive);
}

// When present is false no script is added and op goes unused.
struct WayOutCase {
  const char* name;
  bool present;
  uint16_t op;
  uint8_t code;
  bool waitsForTheButton;
};

class WayOutTest : public RunTest, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOutTest, EndStepsRunAndTheButtonWaitOnlyOnTheNormalWayOut) {
  const WayOutCase& c = GetParam();
  if (c.present) {
    ScriptAssembler a;
    a.op(c.op);
    aux.add("Ev", "EVT", a.finish());
  }
  SENames[4] = "Se";
  holdLeftButtonUntil(1000);
  h.backend().setCursor(4);
  EXPECT_EQ(run("Ev"), c.code);
  // Checks both directions: the normal way out has to reach the release at 1000, and the missing
  // script has to return before it.
  EXPECT_EQ(now() >= 1000, c.waitsForTheButton);
  EXPECT_TRUE(SENames[4].empty());
  EXPECT_EQ(effectStops(), 2u);
  EXPECT_EQ(h.backend().cursor(), crDefault);
}

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Runs, WayOutTest,
    ::testing::Values(WayOutCase{"MissingScriptGivesZero", false, 0, erNotFound, false},
                      WayOutCase{"UnassignedOpcodeGivesTwo", true, 20, erBadScript, true}),
    [](const ::testing::TestParamInfo<WayOutCase>& i) { return std::string(i.param.name); });

TEST_F(RunTest, AnEmptyNameReturnsFiveAndTouchesNothing) {
  SENames[1] = "Keep";
  SEPending[1] = true;
  info.EventName = "Prev";
  info.StandNames[0] = "Stand";
  EXPECT_EQ(run(""), erStopped);
  // Pumps first, so that a message still queued by the run would show up in the window's record.
  // Not even a request to stop the effects may be there.
  h.app().processMessages();
  EXPECT_EQ(SENames[1], "Keep");
  EXPECT_TRUE(SEPending[1]);
  EXPECT_TRUE(window.received.empty());
  EXPECT_EQ(info.EventName.str(), "Prev");
  EXPECT_EQ(info.StandNames[0].str(), "Stand");
}

// ---------------------------------------------------------------------------------------------
// The constructor

TEST_F(RunTest, TheConstructorSetsUpTheFrameTheButtonsAndTheChoiceWindow) {
  // The constructor reads the band position and loads the pictures, so all of them must be in
  // place before engine() is called.
  info.BandTop = 300;
  basicCG.add("TextFrame", "BMP", SolidBmp(640, 136, kGrey));
  basicCG.add("FrameBtn", "BMP", SolidBmp(32, 100, kGrey));
  cg.add("SELECTOR", "BMP", SolidBmp(401, 60, kGrey));
  TDoEvent& e = engine();
  ASSERT_NE(e.MessageFrame, nullptr);
  EXPECT_EQ(e.MessageFrame->W(), 640);
  EXPECT_EQ(MessageButtons.OriginY, 300);
  EXPECT_EQ(MessageButtons.Archive, info.BasicCGArchive);
  EXPECT_EQ(e.ChoiceX, 119);  // (640 - 401) div 2
  EXPECT_EQ(ChoiceMenu.ItemRect[0], (TRect{373, 4, 397, 28}));
  // Entries from 1 on are 24 high and follow each other without a gap: the top of entry n is 32 +
  // 24 * (n - 1), which gives 416 for entry 17. Entry 0 is a separate square of 24 by 24 above
  // them.
  EXPECT_EQ(ChoiceMenu.ItemRect[1], (TRect{32, 32, 397, 56}));
  EXPECT_EQ(ChoiceMenu.ItemRect[17], (TRect{32, 416, 397, 440}));
}

TEST_F(RunTest, WithoutTheChoicePictureTheWindowIsCentredOnNothing) {
  // The missing picture counts as width 0, so the formula gives (640 - 0) div 2 = 320. The message
  // frame object still exists, but holds no picture.
  EXPECT_EQ(engine().ChoiceX, 320);
  EXPECT_TRUE(engine().MessageFrame->Empty());
}

}  // namespace
}  // namespace kiro::scripttest
