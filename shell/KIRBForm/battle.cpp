// The window's side of the battle: making and freeing the battle object, and what the battle
// is handed before it starts (the window's sound control, the options its attacks read, the
// last chosen slot); the story step of a resumed slot comes back to the window.
#include "battle/Kirobanto.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

// Freeing the battle runs the battle's own end, which keeps the heroes' rows.
void TKIRBForm::FreeBattle() {
  delete Battle;
  Battle = nullptr;
}
TKirobanto* CreateBattle(int32_t number) { return new TKirobanto(number); }

void StartBattle(TKirobanto& battle) {
  battle.EasyBattles = OptionWord(opt::EasyBattles) != 0;
  battle.ShortAnimations = OptionWord(opt::ShortBattleAnimations) != 0;
  battle.LastSlot = &LastSlot;
  if (KIRBForm) {
    battle.SoundCtrl = KIRBForm->Sound.get();
    int32_t step = KIRBForm->Step;
    if (battle.StartBattle(step)) KIRBForm->Step = step;
  } else {
    int32_t step = 0;
    battle.StartBattle(step);
  }
}

void BattleStep(TKirobanto& battle) { battle.BattleStep(); }

}  // namespace kiro
