// The custom messages of the main window: the engines ask for music, effects, menus and saves
// this way, and the shell drives the story and the battle by posting to itself.
#include <memory>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

std::string Resolved(const std::string& relName) {
  std::string full;
  ResolveDataFile(relName, full);
  return full;
}

const char* const kSEArchive = "DATA\\SE.QDA";

}  // namespace

intptr_t TKIRBForm::Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case UM_TITLE: UMTitle(); break;
    case UM_SAVE_STORY: UMSaveStory(); break;
    case UM_SAVE_BATTLE: UMSaveBattle(); break;
    case UM_LOAD_MENU: UMLoadMenu(); break;
    case UM_SYSTEM_MENU: UMSystemMenu(); break;
    case UM_UI_SOUND: UMUISound(wParam); break;
    case UM_TEXT_PAGE_WAIT: UMTextPageWait(lParam); break;
    case UM_ADVANCE_STORY: UMAdvanceStory(wParam, lParam); break;
    case UM_START_BATTLE: UMStartBattle(); break;
    case UM_LOAD_SLOT: UMLoadSlot(wParam, lParam); break;
    case UM_BATTLE_STEP: UMBattleStep(); break;
    case UM_BATTLE_QUIT: UMBattleQuit(); break;
    case UM_GAME_OVER: UMGameOver(); break;
    case UM_BATTLE_RELOAD: UMBattleReload(); break;
    case UM_PLAY_BGM: UMPlayBGM(wParam, lParam); break;
    case UM_PLAY_SE: UMPlaySE(wParam, lParam); break;
    default: break;  // the engines' notes to nobody in particular: a sent one gets 0
  }
  return 0;
}

void TKIRBForm::UMLoadMenu() {
  const int32_t slot = RunLoadMenu();
  if (slot >= 0 && slot <= 33 && Event) Event->RequestStop(erLoadPicked);
}

void TKIRBForm::UMSystemMenu() {
  const int32_t result = RunSystemMenu();
  if (result == 0) {
    if (Event) Event->RequestStop(erStopped);
  } else if (result == 1) {
    // The settings draw over the scene; the scene comes back as it was.
    std::unique_ptr<TBitmapX> copy = BackBuffer->CopyRegion(BackBuffer->BoundsRect());
    RunSettingsMenu();
    if (copy) BackBuffer->DrawBitmap(0, 0, *copy, 0);
    App.Repaint();
  }
}

void TKIRBForm::UMUISound(intptr_t wParam) {
  if (wParam == 0 || wParam == 1) {
    const std::string archive = Resolved(kSEArchive);
    PlayUISound(Sound.get(), archive, wParam == 0 ? "Click.wav" : "Cancel.wav", false, true);
  } else {
    StopSound(Sound.get(), 6);
  }
}

void TKIRBForm::UMTextPageWait(intptr_t lParam) {
  if (Event) Event->EndPage(lParam == 0);
}

void TKIRBForm::UMStartBattle() {
  Mode = gmBattle;
  // A refused start says so and leaves the mode idle, which brings the title back.
  if (Battle) StartBattle(*Battle);
}

void TKIRBForm::UMBattleStep() {
  if (Battle) BattleStep(*Battle);
}

void TKIRBForm::UMBattleQuit() {
  FreeBattle();
  Mode = gmIdle;
}

void TKIRBForm::UMGameOver() {
  FreeBattle();
  BackBuffer->RevealFromArchive(0, 0, FindArchive("GameOver"), "GameOver", 4, 8, 10, &App);
  WaitClick(false);
  BackBuffer->Wipe(1, 8, 50, 0, &App);
  PlayBGM(Sound.get(), Resolved("Data\\BGM\\EM01.dat"), true);
  Mode = gmIdle;
}

void TKIRBForm::UMBattleReload() {
  FreeBattle();
  Mode = gmIdle;
  App.post(UM_LOAD_SLOT, LastSlot, LastSlot);
}

void TKIRBForm::UMPlayBGM(intptr_t wParam, intptr_t lParam) {
  if (wParam >= 1 && wParam <= kBGMCount)
    PlayBGM(Sound.get(), Resolved(BGMTable[static_cast<size_t>(wParam - 1)]), (lParam & 1) != 0);
  else
    StopBGM(Sound.get());
}

void TKIRBForm::UMPlaySE(intptr_t wParam, intptr_t lParam) {
  if (lParam < 0) {
    StopSound(Sound.get(), 255);
    for (int32_t c = 1; c < kSEChannels; ++c) SEPending[c] = false;
    return;
  }
  if (lParam >= kSEChannels) return;
  const auto channel = static_cast<int32_t>(lParam);
  if (SENames[channel].empty()) {
    StopSound(Sound.get(), static_cast<uint8_t>(channel));
    return;
  }
  PlaySE(Sound.get(), Resolved(kSEArchive), channel, SENames[channel], (wParam & 0x100) != 0, (wParam & 1) != 0);
}

}  // namespace kiro
