// Hand-over points: the battle is built as a piece of its own. Until it arrives, each entry
// here logs one line and does nothing else, so the window around it runs for real.
#include <cstdio>

#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

void HandOver(const char* routine) { std::fprintf(stderr, "kirobanto: %s: not built yet\n", routine); }

}  // namespace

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
