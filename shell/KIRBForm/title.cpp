// The title: the maker's logo once a run, the title picture with its version label and its
// menu, and the in-scene system menu.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "presentation/MenuUtility.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

// Static, so the logo stays away when the title comes back.
bool TKIRBForm::LogoShown = false;

namespace {

const JpText kNewGameQuestion("ゲームを最初から始めますか？");
const JpText kNewGameStart("始める");
const JpText kNewGameBack("メニューに戻る");

// What the title menu's items give.
enum : int32_t { trStart = 0, trLoad = 1, trSettings = 2, trGallery = 3, trScenes = 4, trExit = 16 };

constexpr int32_t kVersion[3] = {1, 2, 1};

// The format must take exactly three integers. "Ver.1.2.1" needs 10 of the 32 bytes with its
// terminator; a longer text would be cut off.
std::string VersionText(const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, kVersion[0], kVersion[1], kVersion[2]);
  return text;
}

}  // namespace

void TKIRBForm::PlayTitleMusic() {
  std::string music;
  ResolveDataFile("Data\\BGM\\EM01.dat", music);
  PlayBGM(Sound.get(), music, true);
}

// Runs when MainHandler finds Mode at gmIdle and posts UM_TITLE. A branch that sets gmIdle
// therefore brings the title back, while starting or loading a game leaves gmTitle in place, so
// that idle time does not post another title ahead of the story.
void TKIRBForm::UMTitle() {
  if (!LogoShown) {
    LogoShown = true;
    BackBuffer->RevealFromArchive(0, 0, FindArchive("RAVTTL"), "RAVTTL", 22, 10, 20, &App);
    WaitOrClick(1500);
    BackBuffer->Wipe(1, 10, 1, 0, &App);
  }
  PlayTitleMusic();
  Mode = gmTitle;

  BackBuffer->DrawBitmap(0, 0, *TBitmapX::CreateFromArchive(BasicCGArchive, "MainVisual"), 0);
  // The label twice, one pixel apart; the second pass, with its trailing full stop, is shown.
  const std::unique_ptr<TBitmapX> glyphs = TBitmapX::CreateFromArchive(BasicCGArchive, "AN911Alpha");
  DrawFontText(*BackBuffer, *glyphs, 543, 468, VersionText("Ver.%d.%d.%d"), 6, 0, 0);
  DrawFontText(*BackBuffer, *glyphs, 544, 468, VersionText("Ver.%d.%d.%d ."), 6, 0, 0, &App);

  // The tr values serve both as indexes into Enabled and as the menu's results, so their order
  // must match the menu's items.
  TitleMenu.Enabled[trLoad] = HasSaveData(-1);
  TitleMenu.Enabled[trGallery] = AnyCGUnlocked();
  TitleMenu.Enabled[trScenes] = AnySceneUnlocked();
  const int32_t result = RunButtonMenu(*BackBuffer, 0, 60, TitleMenu, App, 0, -1);

  switch (result) {
    case trStart: {
      const int32_t choice = Event->RunChoice(140, true, kNewGameQuestion, {kNewGameStart, kNewGameBack}, false);
      // 0 is the first answer, kNewGameStart; any other result returns to the title.
      if (choice == 0) {
        Step = 0;
        // A first argument of 0 runs Step as it stands. With 1, UMAdvanceStory would add one first
        // and skip the opening at step 0.
        App.post(UM_ADVANCE_STORY, 0, 0);
      } else {
        Mode = gmIdle;
      }
      break;
    }
    case trLoad: {
      const int32_t slot = RunLoadMenu();
      // Slots 0 to 33 are loaded; any other result counts as no choice.
      if (slot >= 0 && slot <= 33)
        App.post(UM_LOAD_SLOT, slot, slot);
      else
        Mode = gmIdle;
      break;
    }
    case trSettings:
      Mode = gmTitleSubMenu;
      RunSettingsMenu();
      Mode = gmIdle;
      break;
    case trGallery:
      Mode = gmTitleSubMenu;
      RunCGMode();
      Mode = gmIdle;
      break;
    case trScenes:
      Mode = gmStory;
      RunSceneMode();
      Mode = gmIdle;
      break;
    case trExit:
      BackBuffer->Wipe(1, 20, 20, 0, &App);
      FormClose();
      break;
    default:
      Mode = gmIdle;
      break;
  }
}

// Hands back the menu's result without acting on it or changing Mode; that is left to the caller.
int32_t TKIRBForm::RunSystemMenu() { return RunButtonMenu(*BackBuffer, 480, 380, TextSystemMenu, App, 0, -1); }

}  // namespace kiro
