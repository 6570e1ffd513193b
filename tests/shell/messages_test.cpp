// The main window's custom messages: sound requests reach the sound control, the battle's
// ending messages, and the messages that go to nobody.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Messages.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"

namespace kiro::shelltest {
namespace {

// Sends the main window its custom messages and checks what they change: the sound channels, the
// form's mode, the back buffer and the messages shown to the player. A sound effect request
// travels in two parts, a name and mark in global tables and then a message carrying the channel
// and flags, so the tables must be filled before the send. Channel 0 is the music and 1 to 6 are
// the effects, with 6 also used for interface sounds. The tables outlive a test, so the fixture
// clears them before it creates the form.
class Messages : public ShellTest {
 protected:
  Messages() {
    for (int32_t c = 0; c < kSEChannels; ++c) {
      SENames[c].clear();
      SEPending[c] = false;
    }
    create();
  }
  // A channel that does not exist reads as 0, which counts as neither playing nor looping.
  uint32_t status(int32_t channel) {
    TDDSDChannel* c = form->Sound->ChannelOf(channel);
    return c ? c->GetStatus() : 0;
  }
  // The status is a set of bits: 5, for example, means playing (1) and looping (4).
  bool playing(int32_t channel) { return (status(channel) & 1) != 0; }
  bool looping(int32_t channel) { return (status(channel) & 4) != 0; }
  // What a sender does: the name in the table, the mark, then the message.
  void requestSE(int32_t channel, const std::string& name, intptr_t wParam) {
    // The handler runs inside send and finds the name by channel, so both entries must be in place
    // first.
    SENames[channel] = name;
    SEPending[channel] = true;
    h.app().send(UM_PLAY_SE, wParam, channel);
  }
};

TEST_F(Messages, EffectRequestPlaysTheNamedEffectOnItsChannel) {
  requestSE(2, "Bell.wav", 0);
  EXPECT_TRUE(playing(2));
  EXPECT_FALSE(looping(2));
  EXPECT_FALSE(playing(1));
  // Not forced: the effect still sounding keeps its channel.
  requestSE(2, "Click.wav", 0x0100);
  // The low byte of wParam forces and the next one loops. 0x0100 asks for a loop without force, so
  // a channel that does not loop has not taken up Click.wav.
  EXPECT_FALSE(looping(2));
  // Forced and looping ($0101) replaces it.
  requestSE(2, "Click.wav", 0x0101);
  EXPECT_TRUE(playing(2));
  EXPECT_TRUE(looping(2));
}

TEST_F(Messages, EffectRequestWithoutNameStopsTheChannel) {
  requestSE(3, "Bell.wav", 0);
  requestSE(4, "Bell.wav", 0);
  ASSERT_TRUE(playing(3));
  // An empty name stops a sounding channel even without the force flag; channel 4 shows that its
  // neighbours play on.
  requestSE(3, "", 0);
  EXPECT_FALSE(playing(3));
  EXPECT_TRUE(playing(4));
}

TEST_F(Messages, EffectRequestOnChannelZeroStopsTheMusicWhileNoNameIsStored) {
  h.app().send(UM_PLAY_BGM, 1, 1);
  ASSERT_TRUE(form->Sound->StreamOpen);
  ASSERT_TRUE(playing(0));
  // The fixture left the name of channel 0 empty, so this is a stop request for the music's
  // channel.
  h.app().send(UM_PLAY_SE, 0, 0);
  EXPECT_FALSE(form->Sound->StreamOpen);
  EXPECT_FALSE(playing(0));
}

TEST_F(Messages, EffectRequestBelowZeroStopsAllEffectsAndClearsTheirMarks) {
  h.app().send(UM_PLAY_BGM, 2, 1);
  for (int32_t c : {1, 5, 6}) requestSE(c, "Bell.wav", 0);
  // Set by hand, so that the last check can tell a mark left alone from one cleared with the
  // effects'.
  SEPending[0] = true;
  h.app().send(UM_PLAY_SE, 0, -1);
  for (int32_t c = 1; c <= 6; ++c) {
    EXPECT_FALSE(playing(c)) << c;
    EXPECT_FALSE(SEPending[c]) << c;
  }
  // The music and its channel's mark are not the effects'.
  EXPECT_TRUE(playing(0));
  EXPECT_TRUE(SEPending[0]);
}

TEST_F(Messages, EffectRequestAboveSixIsIgnored) {
  requestSE(6, "Bell.wav", 0);
  // 7 is the first number past the effect channels. 255 cut to a signed byte would be -1, the
  // request that silences all effects, and 1 << 40 cut to 32 bits would be 0, the music.
  for (intptr_t channel : {intptr_t{7}, intptr_t{255}, intptr_t{1} << 40}) h.app().send(UM_PLAY_SE, 1, channel);
  EXPECT_TRUE(playing(6));
}

TEST_F(Messages, EffectsOffKeepsEffectRequestsSilent) {
  GameFlags->SetOn(gf::EffectsOff);
  // The request is forced (1), and the flag still wins.
  requestSE(2, "Bell.wav", 1);
  EXPECT_FALSE(playing(2));
}

TEST_F(Messages, InterfaceSoundsPlayOnChannelSixAndStop) {
  h.app().send(UM_UI_SOUND, 0, 1);
  EXPECT_TRUE(playing(6));
  h.app().send(UM_UI_SOUND, 2, 1);
  EXPECT_FALSE(playing(6));
  h.app().send(UM_UI_SOUND, 1, 1);
  EXPECT_TRUE(playing(6));
}

TEST_F(Messages, MusicByNumberAndStopOutsideTheTable) {
  struct Case {
    intptr_t number, loop;
    bool plays;
  } cases[] = {{1, 1, true}, {2, 0, true}, {0, 1, false}, {25, 1, false}, {-1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Music is started anew for each case, so silence afterwards is the work of the number under
    // test.
    h.app().send(UM_PLAY_BGM, 1, 1);
    ASSERT_TRUE(form->Sound->StreamOpen);
    h.app().send(UM_PLAY_BGM, c.number, c.loop);
    EXPECT_EQ(form->Sound->StreamOpen.load(), c.plays);
    if (c.plays) {
      // Numbers count from 1: number 2 plays entry 1 of the table.
      EXPECT_EQ(CurrentBGMName, AppDir + BGMTable[static_cast<size_t>(c.number - 1)]);
      EXPECT_EQ(form->Sound->Loop, c.loop != 0);
    }
  }
  // A number outside the table stops the music without a report, unlike a missing file.
  EXPECT_TRUE(h.backend().messages().empty());
}

TEST_F(Messages, MissingMusicFileIsReportedAndEndsTheGame) {
  // Number 3 is in the table, but its file cannot be opened here.
  h.app().send(UM_PLAY_BGM, 3, 1);
  EXPECT_FALSE(form->Sound->StreamOpen);
  ASSERT_EQ(h.backend().messages().size(), 1u);
  EXPECT_NE(h.backend().messages()[0].find("EM03.dat"), std::string::npos);
  EXPECT_TRUE(h.app().terminated());
}

TEST_F(Messages, BattleEndingsGoBackToTheTitle) {
  form->Mode = gmStory;
  h.app().send(UM_START_BATTLE, 3, 0);
  EXPECT_EQ(form->Mode, gmBattle);
  h.app().send(UM_BATTLE_STEP, 0, 0);
  h.app().send(UM_BATTLE_QUIT, 0, 0);
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_EQ(form->Battle, nullptr);

  form->Mode = gmBattle;
  LastSlot = 12;
  h.app().send(UM_BATTLE_RELOAD, LastSlot, LastSlot);
  EXPECT_EQ(form->Mode, gmIdle);
  // Cleared after the send, so what arrives next was posted by the reload and delivered by the
  // pump.
  spy->received.clear();
  pump();
  ASSERT_FALSE(spy->received.empty());
  EXPECT_EQ(spy->received[0].msg, UM_LOAD_SLOT);
  EXPECT_EQ(spy->received[0].wParam, 12);
  EXPECT_EQ(spy->received[0].lParam, 12);
  LastSlot = -1;
}

TEST_F(Messages, GameOverShowsItsPictureUntilAClickThenBlackAndTheTitleMusic) {
  form->Mode = gmBattle;
  uint8_t shown[3] = {};
  bool waited = false;
  // While the handler waits for the click, the picture is on the window.
  h.backend().taskAt(3000, [&] {
    // Three bytes a pixel: this is the pixel at x 300, y 200.
    std::memcpy(shown, h.app().surface().row(200) + 3 * 300, 3);
    waited = true;
  });
  // Scheduled before the send, which does not return until the click comes.
  h.backend().clickAt(3100, MouseButton::Left, 10, 10);
  h.app().send(UM_GAME_OVER, 1, 0);
  EXPECT_TRUE(waited);
  EXPECT_EQ(std::memcmp(shown, kGameOverBgr, 3), 0);
  EXPECT_GE(h.now(), 3100u);
  for (int32_t y : {0, 240, 479}) {
    // Checks the first pixel of the row and the first byte of its last one, at 3 * 639 = 1917.
    const uint8_t* row = form->BackBuffer->GetRow(y);
    EXPECT_EQ(row[0] | row[1] | row[2] | row[3 * 639], 0) << y;
  }
  EXPECT_EQ(CurrentBGMName, AppDir + "Data\\BGM\\EM01.dat");
  EXPECT_TRUE(form->Sound->Loop);
  EXPECT_EQ(form->Mode, gmIdle);
}

TEST_F(Messages, MenusHandedOverLeaveTheScriptRunning) {
  // The load menu, cancelled with the right button.
  h.backend().clickAt(h.now() + 300, MouseButton::Right, 320, 470);
  // The click planned above lands while this call is inside the menu and lets it return.
  h.app().send(UM_LOAD_MENU, 0, 0);
  // The system menu cancelled.
  h.backend().clickAt(h.now() + 300, MouseButton::Right, 5, 5);
  h.app().send(UM_SYSTEM_MENU, 0, 0);
  EXPECT_EQ(form->Event->StopCode, erEnded);
  EXPECT_EQ(LastSlot, -1);
}

TEST_F(Messages, MessagesWithoutHandlerAnswerZero) {
  for (uint32_t msg : {UM_SCRIPT_RESULT, UM_MENU_TIMER_TICK, UM_MENU_TIMER_START, UM_MENU_TIMER_END, UM_TEXT_NOTIFY,
                       UM_TEXT_CHAR, UM_SCRIPT_CALL, UM_SCRIPT_NOTE, UM_SCRIPT_POST, 9999u})
    EXPECT_EQ(h.app().send(msg, 1, 1), 0) << msg;
  // The form must also stay as it was, not merely answer zero.
  EXPECT_EQ(form->Mode, gmIdle);
}

}  // namespace
}  // namespace kiro::shelltest
