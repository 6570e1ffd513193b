// What the window hands a battle: its host, through which the battle reaches the back buffer,
// the queue, the mode, the menus and the script engine.
#include <gtest/gtest.h>

#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "core/Messages.h"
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
  form->Battle = CreateBattle(3);
  testing::internal::CaptureStderr();
  h.app().send(UM_START_BATTLE, 3, 0);  // the test folder holds no stage: the start is refused
  testing::internal::GetCapturedStderr();
  ASSERT_NE(form->Battle, nullptr);
  TBattleHost* host = form->Battle->Host;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Window(), &h.app());
  EXPECT_EQ(host->BackBuffer(), form->BackBuffer.get());
  EXPECT_EQ(form->Battle->Screen(), form->BackBuffer.get());
  EXPECT_EQ(form->Battle->SoundCtrl, form->Sound.get());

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

  form->FreeBattle();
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
  form->Battle = CreateBattle(3);
  testing::internal::CaptureStderr();
  h.app().send(UM_START_BATTLE, 3, 0);  // no stage here: the battle only gets its host
  testing::internal::GetCapturedStderr();
  ASSERT_NE(form->Battle, nullptr);
  TKirobanto& battle = *form->Battle;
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
  form->FreeBattle();
}

}  // namespace
}  // namespace kiro::shelltest
