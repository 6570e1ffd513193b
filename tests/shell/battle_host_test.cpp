// What the window hands a battle: its host, through which the battle reaches the back buffer,
// the queue, the mode, the menus and the script engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "testkit/NafWriter.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::shelltest {
namespace {

class BattleHostTest : public ShellTest {
 protected:
  BattleHostTest() { create(); }
};

TEST_F(BattleHostTest, TheStartHandsTheBattleTheWindowThroughItsHost) {
  form->Mode = gmStory;
  // A battle the window does not own, so that it stays after its refused start (the test
  // folder holds no stage).
  TKirobanto battle(3);
  testing::internal::CaptureStderr();
  StartBattle(battle);
  testing::internal::GetCapturedStderr();
  TBattleHost* host = battle.Host;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Window(), &h.app());
  EXPECT_EQ(host->BackBuffer(), form->BackBuffer.get());
  EXPECT_EQ(battle.Screen(), form->BackBuffer.get());
  EXPECT_EQ(battle.SoundCtrl, form->Sound.get());

  // The map-input mode, which lets the mouse-move handler reach the hover display.
  host->SetMapInputMode(true);
  EXPECT_EQ(form->Mode, gmBattleMapInput);
  host->SetMapInputMode(false);
  EXPECT_EQ(form->Mode, gmBattle);

  LastSlot = 9;
  EXPECT_EQ(host->LastSlot(), 9);
  LastSlot = -1;
  EXPECT_EQ(host->HasSaveData(-1), form->HasSaveData(-1));

  // Stage scripts run in the mode whose message window offers no load, save or system menu.
  ASSERT_NE(form->Event, nullptr);
  form->Event->Mode = 0;
  EXPECT_EQ(host->RunStageEvent("bt300"), erNotFound);
  EXPECT_EQ(form->Event->Mode, 2);

  // The save goes to the window as UM_SAVE_BATTLE (its menu cancelled here), and its result
  // is shown for its second.
  spy->received.clear();
  h.backend().clickAt(h.now() + 300, MouseButton::Right, 320, 240);
  const uint64_t before = h.now();
  host->SaveBattle();
  EXPECT_EQ(spy->count(UM_SAVE_BATTLE), 1u);
  EXPECT_GE(h.now() - before, 1000u);

  // The quit question is the script engine's choice; cancelled, it answers -1.
  h.backend().clickAt(h.now() + 300, MouseButton::Right, 320, 240);
  EXPECT_EQ(host->RunChoice(240, true, "Q", {"A", "B"}), -1);
}

// A battle that cannot start (its stage is not in the folder, or the stage of the battle a slot
// holds) says so in a message box, goes, and leaves the window idle, so that the idle handler
// brings the title back; a refused resume keeps the story where it was.
TEST_F(BattleHostTest, ARefusedStartSaysSoAndGoesBackToTheTitle) {
  struct Case {
    const char* why;
    uint32_t msg;
    intptr_t wParam;
    const char* says;  // UTF-8
  };
  const Case cases[] = {
      {"the story's battle 3", UM_START_BATTLE, 3, "戦闘 3 のステージデータが使えないため"},
      {"the battle of save slot 2", UM_LOAD_SLOT, 2, "このセーブデータの戦闘は"},
  };
  {
    // Slot 2: a battle of battle 1 with its header.
    std::fill(std::begin(StoryVars), std::end(StoryVars), 5);
    TKirobanto saved(1);
    std::vector<uint8_t> image;
    PutSlotHeader(image, skBattle, 7);
    saved.PutSaveBlock(image);
    WriteSaveSlot(2, image);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::fill(std::begin(StoryVars), std::end(StoryVars), 9);
    form->Step = 4;
    form->Mode = gmStory;
    if (c.msg == UM_START_BATTLE) form->Battle = CreateBattle(3);
    const size_t shown = h.backend().messages().size();
    testing::internal::CaptureStderr();
    h.app().send(c.msg, c.wParam, c.wParam);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(h.backend().messages().size(), shown + 1);
    EXPECT_NE(h.backend().messages().back().find(c.says), std::string::npos) << h.backend().messages().back();
    EXPECT_NE(h.backend().messages().back().find("タイトルに戻ります"), std::string::npos);
    EXPECT_EQ(form->Battle, nullptr);
    EXPECT_EQ(form->Mode, gmIdle);
    EXPECT_EQ(form->Step, 4);
    EXPECT_EQ(StoryVars[1], 9);
    // Nothing of the battle is waiting; the idle handler asks for the title.
    std::vector<Received> posted = takePosted();
    EXPECT_TRUE(std::none_of(posted.begin(), posted.end(), [](const Received& r) { return r.msg == UM_BATTLE_STEP; }));
    form->MainHandler();
    posted = takePosted();
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const Received& r) { return r.msg == UM_TITLE; }));
  }
  std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
}

// A stage script that fails: it writes a file into a folder that does not exist.
class FailingStageScript : public ShellTest {
 protected:
  FailingStageScript() {
    testkit::ScriptAssembler a;
    a.op(73).S("NoFolder\\F.BIN").V(0).V(0).V(0).op(2).V(0);
    testkit::NafWriter scenario;
    scenario.add("bt300", "EVT", a.finish());
    dir.write("DATA/Scenario.NAF", scenario.bytes());
    dir.write("Data/BGM/EM03.dat", "x");
    create();
  }
};

// Notes the messages posted to the window without running them.
class Posted : public WindowHandler {
 public:
  intptr_t message(uint32_t msg, intptr_t, intptr_t) override {
    got.push_back(msg);
    return 0;
  }
  std::vector<uint32_t> got;
};

TEST_F(FailingStageScript, IsShownAndTheBattleGoesOn) {
  form->Mode = gmStory;
  // No stage here: the start is refused and the battle only gets its host (it is the test's,
  // so it stays).
  TKirobanto battle(3);
  testing::internal::CaptureStderr();
  StartBattle(battle);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(battle.Host, nullptr);

  // The messages that report the script's error.
  const auto failures = [&] {
    return std::count_if(h.backend().messages().begin(), h.backend().messages().end(),
                         [](const std::string& m) { return m.find("NoFolder") != std::string::npos; });
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(battle.Host->RunStageEvent("bt300"), erBadScript);
  EXPECT_EQ(failures(), 1);

  // The opening script of battle 3 runs at tick 0 and fails there: the tick still ends by
  // posting the next one.
  for (int32_t i = 0; i < 4; ++i) battle.Units[static_cast<size_t>(i)].HP = 1;
  battle.Tick = 0;
  Posted posted;
  h.app().setHandler(&posted);
  EXPECT_NO_THROW(battle.BattleStep());
  h.app().processMessages();
  h.app().setHandler(spy.get());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failures(), 2);
  EXPECT_EQ(std::count(posted.got.begin(), posted.got.end(), UM_BATTLE_STEP), 1);
  EXPECT_EQ(battle.Tick, 1);
}

}  // namespace
}  // namespace kiro::shelltest
