// Hand-over points: the routines of the save files and the battle are built as pieces of
// their own. Until each arrives, its entry here logs one line and does nothing
// else, so the window around it runs for real.
#include <cstdio>

#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

void HandOver(const char* routine) { std::fprintf(stderr, "kirobanto: %s: not built yet\n", routine); }

}  // namespace

// The save files.
void TKIRBForm::UMSaveStory() { HandOver("TKIRBForm.UMSaveStory"); }
void TKIRBForm::UMSaveBattle() { HandOver("TKIRBForm.UMSaveBattle"); }
void TKIRBForm::UMLoadSlot(intptr_t, intptr_t) { HandOver("TKIRBForm.UMLoadSlot"); }
int32_t TKIRBForm::RunLoadMenu() {
  HandOver("TKIRBForm.RunLoadMenu");
  LastSlot = -1;
  return -1;
}
bool TKIRBForm::HasSaveData(int32_t) {
  HandOver("TKIRBForm.HasSaveData");
  return false;
}
void TKIRBForm::ShowSaveMenuResult() { HandOver("TKIRBForm.ShowSaveMenuResult"); }

// The battle. No battle is made before the battle is built, so Battle stays none.
void TKIRBForm::FreeBattle() {
  if (Battle) HandOver("TKIRBForm.FreeBattle");
  Battle = nullptr;
}
void StartBattle(TKirobanto&) { HandOver("TKirobanto.StartBattle"); }
void BattleStep(TKirobanto&) { HandOver("TKirobanto.BattleStep"); }
void ShowHoverInfo(TKirobanto&, int32_t, int32_t) { HandOver("TKirobanto.ShowHoverInfo"); }

}  // namespace kiro
