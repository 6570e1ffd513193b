// What the window hands a battle: its host, through which the battle reaches the back buffer,
// the queue, the mode, the menus and the script engine.
#include <gtest/gtest.h>

#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "core/Messages.h"
#include "script/EventerII.h"
#include "shell_fixture.h"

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

}  // namespace
}  // namespace kiro::shelltest
