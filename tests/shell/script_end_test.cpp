// How a story script's end reaches the main window: the window closing in any wait a script or
// the text renderer can be in, a script that ends with an error, and a story slot saved in a
// script whose name fills the scene record's 20 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/Keys.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"
#include "testkit/NafWriter.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::shelltest {
namespace {

using testkit::ScriptAssembler;

constexpr uint16_t kOpEnd = 2, kOpJump = 10, kOpWaitForClick = 33, kOpLet = 35, kOpArrayWrite = 73,
                   kOpArraySize = 72, kOpPause = 80, kOpWaitReader = 82, kOpStartWaitTimer = 83,
                   kOpAwaitTimer = 84, kOpAwaitTimerOrClick = 85, kOpQuake = 145, kOpShowWindow = 148,
                   kOpTypeText = 155, kOpTypeTextTimed = 156, kOpChoice = 166, kOpListMenu = 168,
                   kOpRegionMenu = 169;
// A number no opcode has.
constexpr uint16_t kOpUnassigned = 20;
constexpr int32_t kLong = 600000;  // ten minutes: longer than any test waits

// StoryVars[mark] := 1.
void Mark(ScriptAssembler& a, int32_t mark) { a.op(kOpLet).D(vkStory, vkLiteral, mark).V(1); }

class ScriptEnd : public ShellTest {
 protected:
  // The window, with these scripts in the Scenario archive.
  TKIRBForm& start(const std::map<std::string, std::vector<uint8_t>>& scripts) {
    testkit::NafWriter scenario;
    for (const auto& [name, bytes] : scripts) scenario.add(name, "EVT", bytes);
    dir.write("DATA/Scenario.NAF", scenario.bytes());
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    std::fill(std::begin(ScriptVars), std::end(ScriptVars), 0);
    return create();
  }
  // Notes, after every pump, when the window first went idle and whether music played then,
  // and when the title first showed.
  void watch() {
    h.app().addFrameTask([this] {
      if (!form) return;
      if (form->Mode == gmStory) storySeen = true;
      if (form->Mode == gmIdle && storySeen && idleAt == 0) {
        idleAt = h.now();
        musicWhenIdle = form->Sound->StreamOpen.load();
      }
      if (form->Mode == gmTitle && titleAt == 0) titleAt = h.now();
    });
  }
  // The next save menu picks slot i.
  void pickSlot(int32_t i) {
    const uint64_t t = h.now() + 300;
    h.backend().moveAt(t - 50, 160, 31 + 26 * i + 12);
    h.backend().clickAt(t, MouseButton::Left, 160, 31 + 26 * i + 12);
  }
  uint64_t idleAt = 0, titleAt = 0;
  bool storySeen = false, musicWhenIdle = true;
};

// ---------------------------------------------------------------------------------------------
// The window closing in a wait

struct CloseCase {
  const char* name;
  std::function<void(ScriptAssembler&)> wait;
  // Input before the close, at this many milliseconds after the start (0: none).
  uint64_t rightClickAt = 0;
  // StoryVars[70] afterwards: the menus give no pick, but the region menu stores its -1.
  int32_t pick = -9;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

std::string TypedText(int32_t n) { return std::string(static_cast<size_t>(n), 'A'); }

const CloseCase kCloseCases[] = {
    {"ClickWait", [](ScriptAssembler& a) { a.op(kOpWaitForClick); }},
    {"PageWait", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpTypeText).S("A|B"); }},
    {"ClickMarkInTheText", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpTypeText).S("A@KB"); }},
    {"Typing", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpTypeText).S(TypedText(300)); }},
    {"TimedText", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpTypeTextTimed).S("A").V(kLong); }},
    {"ReaderWithTheWindowUp", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpWaitReader).V(0); }},
    {"ReaderWithTheWindowDown", [](ScriptAssembler& a) { a.op(kOpWaitReader).V(0); }},
    {"TimedReaderWithTheWindowUp", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpWaitReader).V(kLong); }},
    {"TimedReaderWithTheWindowDown", [](ScriptAssembler& a) { a.op(kOpWaitReader).V(kLong); }},
    {"BandHiddenByTheRightButton", [](ScriptAssembler& a) { a.op(kOpShowWindow).V(0).op(kOpWaitReader).V(0); }, 200},
    {"TimerWait", [](ScriptAssembler& a) { a.op(kOpStartWaitTimer).V(kLong).op(kOpAwaitTimer); }},
    {"TimerOrClickWait", [](ScriptAssembler& a) { a.op(kOpStartWaitTimer).V(kLong).op(kOpAwaitTimerOrClick); }},
    {"Pause", [](ScriptAssembler& a) { a.op(kOpPause).V(kLong); }},
    {"Quake", [](ScriptAssembler& a) { a.op(kOpQuake).V(4).V(4).V(kLong).V(kLong); }},
    {"Choice", [](ScriptAssembler& a) { a.op(kOpChoice).B(2).D(vkStory, vkLiteral, 70).V(0).S("Q").S("A").S("B"); }},
    {"ListMenu",
     [](ScriptAssembler& a) { a.op(kOpListMenu).B(3).D(vkStory, vkLiteral, 70).V(0).S("A").S("B").S("C"); }},
    {"RegionMenu",
     [](ScriptAssembler& a) {
       a.op(kOpRegionMenu).D(vkStory, vkLiteral, 70).B(1).V(0).V(0);
       a.V(100).V(100).V(50).V(50).V(0).V(0).V(10).V(10);
     },
     0, -1},
    {"TightLoop", [](ScriptAssembler& a) { a.label("loop").op(kOpJump).T("loop"); }},
};

class CloseInAWait : public ScriptEnd, public ::testing::WithParamInterface<CloseCase> {};

// The close stops the script with code 5 at once, and the game ends: the program's loop
// returns. A wait the close does not end is ended by a click and a key ten minutes later, so
// that it fails on the time instead of hanging.
TEST_P(CloseInAWait, StopsTheScriptAndEndsTheGame) {
  const CloseCase& c = GetParam();
  ScriptAssembler a;
  c.wait(a);
  Mark(a, 60);
  a.op(kOpEnd).V(0);
  TKIRBForm& f = start({{"EV117", a.finish()}});
  h.app().send(UM_PLAY_BGM, 1, 1);
  f.Step = 2;
  ScriptVars[kScriptVarCount - 1] = 99;
  StoryVars[70] = -9;
  const uint64_t t0 = h.now();
  if (c.rightClickAt) h.backend().clickAt(t0 + c.rightClickAt, MouseButton::Right, 320, 200);
  const uint64_t closeAt = t0 + 600;
  h.backend().clickAt(t0 + kLong, MouseButton::Left, 320, 200);
  h.backend().keyPressAt(t0 + kLong, vk::Return);
  h.app().post(UM_ADVANCE_STORY, 0, 0);
  runUntilClose(closeAt);

  EXPECT_TRUE(h.app().terminated());
  EXPECT_LT(h.now(), closeAt + 1000);
  EXPECT_EQ(f.Event->StopCode, erStopped);
  EXPECT_EQ(ScriptVars[kScriptVarCount - 1], -1);  // a stopped script's result
  EXPECT_EQ(StoryVars[60], 0);                     // nothing after the wait ran
  EXPECT_EQ(StoryVars[70], c.pick);                // no menu gave a pick
  EXPECT_EQ(f.Mode, gmIdle);
  EXPECT_FALSE(f.Sound->StreamOpen.load());
}

INSTANTIATE_TEST_SUITE_P(Waits, CloseInAWait, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// A script that ends with an error

struct ErrorCase {
  const char* name;
  std::function<void(ScriptAssembler&)> fault;
  bool shown;  // the error is shown (a broken script ends without a word on the screen)
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

const ErrorCase kErrorCases[] = {
    {"BrokenScript", [](ScriptAssembler& a) { a.op(kOpUnassigned); }, false},
    {"FileThatCannotBeCreated",
     [](ScriptAssembler& a) { a.op(kOpArraySize).V(1).op(kOpArrayWrite).S("NoFolder\\F.BIN").V(0).V(1).V(0); }, true},
    {"FileOutsideTheGameFolder",
     [](ScriptAssembler& a) { a.op(kOpArraySize).V(1).op(kOpArrayWrite).S("..\\F.BIN").V(0).V(1).V(0); }, true},
};

class ScriptError : public ScriptEnd, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  std::vector<uint8_t> failing() const {
    ScriptAssembler a;
    GetParam().fault(a);
    Mark(a, 60);
    a.op(kOpEnd).V(0);
    return a.finish();
  }
  // Runs the program's loop from `first` until the close, well after the title is back.
  void runFrom(uint32_t msg, intptr_t wParam) {
    watch();
    h.app().send(UM_PLAY_BGM, 1, 1);
    const uint64_t t0 = h.now();
    h.app().post(msg, wParam, 0);
    testing::internal::CaptureStderr();
    runUntilClose(t0 + 4000);
    testing::internal::GetCapturedStderr();
    EXPECT_GT(idleAt, t0);
    EXPECT_FALSE(musicWhenIdle);
    EXPECT_GE(titleAt, idleAt);
    EXPECT_LT(titleAt, t0 + 3000);
    EXPECT_EQ(StoryVars[60], 0);
    EXPECT_EQ(h.backend().messages().size(), GetParam().shown ? 1u : 0u);
    if (GetParam().shown && !h.backend().messages().empty()) {
      EXPECT_NE(h.backend().messages()[0].find("F.BIN"), std::string::npos);
    }
  }
};

// Whatever ended the script, the title comes back by itself, with the music stopped.
TEST_P(ScriptError, InAStoryStepGoesBackToTheTitle) {
  TKIRBForm& f = start({{"EV117", failing()}});
  f.Step = 2;
  testkit::CurrentDirGuard cd(dir.path());
  runFrom(UM_ADVANCE_STORY, 0);
}

TEST_P(ScriptError, InALoadedStorySlotGoesBackToTheTitle) {
  TKIRBForm& f = start({{"EV117", failing()}});
  testkit::CurrentDirGuard cd(dir.path());
  EventInfo.EventName = "EV117";
  EventInfo.ResumePoint = ScriptAssembler::Header{}.firstOffset;
  pickSlot(0);
  f.UMSaveStory();
  ASSERT_EQ(LastSlot, 0);
  runFrom(UM_LOAD_SLOT, 0);
}

INSTANTIATE_TEST_SUITE_P(Errors, ScriptError, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// A story slot of a script with a name of 20 characters

// The script: a mark that only a fresh run sets, then the resume point and the mark of a run
// that goes on from there.
struct ResumeScript {
  std::vector<uint8_t> bytes;
  int32_t resume = 0;
  ResumeScript() {
    ScriptAssembler a;
    Mark(a, 61);
    resume = a.here();
    Mark(a, 60);
    a.op(kOpEnd).V(0);
    bytes = a.finish();
  }
};

const char kTwenty[] = "EvEpisodeSeven_Part1";  // 20 characters
const char kOther[] = "EvEpisodeSeven_Part2";   // the same first 19

TEST_F(ScriptEnd, AStorySlotOfATwentyCharacterScriptLoadsWhenOneScriptFitsItsNineteen) {
  static_assert(sizeof kTwenty == 21 && sizeof kOther == 21);
  const ResumeScript script;
  struct Case {
    const char* what;
    std::map<std::string, std::vector<uint8_t>> archive;
    std::map<std::string, std::vector<uint8_t>> loose;
    bool resumes;
  } cases[] = {
      {"in the archive", {{kTwenty, script.bytes}}, {}, true},
      {"as a loose file", {}, {{kTwenty, script.bytes}}, true},
      {"in the archive and as a loose file in another case", {{kTwenty, script.bytes}},
       {{"EVEPISODESEVEN_PART1", script.bytes}}, true},
      {"two that fit", {{kTwenty, script.bytes}, {kOther, script.bytes}}, {}, false},
      {"one in each place", {{kTwenty, script.bytes}}, {{kOther, script.bytes}}, false},
      {"none", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop();
    testkit::TempDir work{"loose"};
    for (const auto& [name, bytes] : c.loose) testkit::WriteFileBytes(work.file(name), bytes);
    testkit::CurrentDirGuard cd(work.path());
    TKIRBForm& f = start(c.archive);
    f.Step = 10;
    EventInfo.EventName = kTwenty;
    EventInfo.ResumePoint = script.resume;
    pickSlot(3);
    f.UMSaveStory();
    ASSERT_EQ(LastSlot, 3);
    // The slot keeps 19 characters, as it always has.
    EXPECT_EQ(dir.read("SEQUENCE.DAR").substr(3 * kSaveSlotSize + 21068, 20),
              std::string(1, '\x13') + std::string(kTwenty, 19));
    EventInfo.EventName.clear();
    f.UMLoadSlot(3, 0);
    EXPECT_EQ(StoryVars[60], c.resumes ? 1 : 0);
    EXPECT_EQ(StoryVars[61], 0);
    EXPECT_EQ(f.Mode, c.resumes ? gmStory : gmIdle);
    // The next step is asked for only when the script ran to its end.
    const std::vector<Received> posted = takePosted();
    EXPECT_EQ(std::count_if(posted.begin(), posted.end(),
                            [](const Received& r) { return r.msg == UM_ADVANCE_STORY && r.wParam == 1; }),
              c.resumes ? 1 : 0);
  }
}

// A stored name of 19 characters that names a script is that script, whatever else fits it.
TEST_F(ScriptEnd, ANineteenCharacterScriptIsTakenAsItStands) {
  const ResumeScript script;
  ScriptAssembler other;
  Mark(other, 62);
  other.op(kOpEnd).V(0);
  const std::string nineteen(kTwenty, 19);
  TKIRBForm& f = start({{nineteen, script.bytes}, {kTwenty, other.finish()}});
  EXPECT_EQ(f.Event->SavedScriptName(nineteen), nineteen);
  EXPECT_EQ(f.Event->SavedScriptName(std::string(kTwenty, 18)), std::string(kTwenty, 18));
  EXPECT_EQ(f.Event->SavedScriptName("EV117"), "EV117");
  EXPECT_EQ(f.Event->SavedScriptName(std::string(kOther, 19)), nineteen);
}

}  // namespace
}  // namespace kiro::shelltest
