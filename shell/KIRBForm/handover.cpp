// Hand-over points: the routines of the story steps, the title and its menus, the save files
// and the battle are built as pieces of their own. Until each arrives, its entry here logs
// one line and does nothing else, so the window around it runs for real.
#include <cstdio>

#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

void HandOver(const char* routine) { std::fprintf(stderr, "kirobanto: %s: not built yet\n", routine); }

}  // namespace

// The title and its menus.
void TKIRBForm::UMTitle() {
  HandOver("TKIRBForm.UMTitle");
  // The title handler's own first step: the game is at the title, so the idle handler stops
  // asking for it.
  Mode = gmTitle;
}
int32_t TKIRBForm::RunSystemMenu() {
  HandOver("TKIRBForm.RunSystemMenu");
  return -1;
}
void TKIRBForm::RunSettingsMenu() { HandOver("TKIRBForm.RunSettingsMenu"); }

// The story steps and the movies.
void TKIRBForm::UMAdvanceStory(intptr_t, intptr_t) { HandOver("TKIRBForm.UMAdvanceStory"); }
void TKIRBForm::MovieNotify() { HandOver("TKIRBForm.MovieNotify"); }
void TKIRBForm::StopMovie() { HandOver("TKIRBForm.StopMovie"); }

// The message window's end of page belongs to the script engine's message group. This weak
// stand-in gives way to that group's definition as soon as it is linked in; drop it then.
__attribute__((weak)) void TDoEvent::EndPage(bool) { HandOver("TDoEvent.EndPage"); }

// The battle. No battle is made before the battle is built, so Battle stays none.
void TKIRBForm::FreeBattle() {
  if (Battle) HandOver("TKIRBForm.FreeBattle");
  Battle = nullptr;
}
void StartBattle(TKirobanto&) { HandOver("TKirobanto.StartBattle"); }
void BattleStep(TKirobanto&) { HandOver("TKirobanto.BattleStep"); }
void ShowHoverInfo(TKirobanto&, int32_t, int32_t) { HandOver("TKirobanto.ShowHoverInfo"); }
TKirobanto* CreateBattle(int32_t) {
  HandOver("TKirobanto.Create");
  return nullptr;
}
// A battle slot's header is written by the shell (saves.cpp); the block behind it is the battle's.
void WriteBattleSaveBlock(const TKirobanto&, int32_t) { HandOver("BattleSaveBlock"); }

}  // namespace kiro
