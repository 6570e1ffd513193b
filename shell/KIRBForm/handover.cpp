// Hand-over points: the battle's start and ticks are built as a piece of their own. Until they
// arrive, each entry here logs one line and does nothing else, so the window around it runs
// for real.
#include <cstdio>

#include "battle/Kirobanto.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

void HandOver(const char* routine) { std::fprintf(stderr, "kirobanto: %s: not built yet\n", routine); }

}  // namespace

// The battle object itself exists: making and freeing it are real (freeing runs the battle's
// own end, which keeps the heroes' rows). Starting it and its ticks are the battle's to
// build.
void TKIRBForm::FreeBattle() {
  delete Battle;
  Battle = nullptr;
}
TKirobanto* CreateBattle(int32_t number) { return new TKirobanto(number); }
void StartBattle(TKirobanto&) { HandOver("TKirobanto.StartBattle"); }
void BattleStep(TKirobanto&) { HandOver("TKirobanto.BattleStep"); }

}  // namespace kiro
