// The window's side of the battle: making and freeing the battle object, and what the battle
// is handed before it starts: the host through which it reaches this window (the back buffer,
// the queue, the mode, the slot and settings menus, the quit question, the stage scripts), the
// sound control, the options its attacks read; the story step of a resumed slot comes back to
// the window.
#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "core/Messages.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

// The script engine's mode for stage scripts: its message window offers neither load, save
// nor the system menu, which belong to the battle's own menu while a battle runs.
constexpr uint8_t kStageScriptMode = 2;

class FormBattleHost final : public TBattleHost {
 public:
  explicit FormBattleHost(TKIRBForm& form) : form_(form) {}

  Application* Window() override { return &form_.App; }
  TBitmapX* BackBuffer() override { return form_.BackBuffer.get(); }
  void SetMapInputMode(bool on) override { form_.Mode = on ? gmBattleMapInput : gmBattle; }
  bool HasSaveData(int32_t slot) override { return form_.HasSaveData(slot); }
  void SaveBattle() override {
    form_.App.send(UM_SAVE_BATTLE, 0, 0);
    form_.ShowSaveMenuResult();
  }
  int32_t RunLoadMenu() override { return form_.RunLoadMenu(); }
  void RunSettingsMenu() override { form_.RunSettingsMenu(); }
  int32_t LastSlot() override { return kiro::LastSlot; }
  int32_t RunChoice(int32_t y, bool canCancel, const std::string& prompt,
                    const std::vector<std::string>& items) override {
    return form_.Event ? form_.Event->RunChoice(y, canCancel, prompt, items, false) : -1;
  }
  uint8_t RunStageEvent(const std::string& label) override {
    return form_.Event ? form_.Event->RunEvent(label, true, 0, 0, kStageScriptMode) : uint8_t{erNotFound};
  }

 private:
  TKIRBForm& form_;
};

}  // namespace

// Freeing the battle runs the battle's own end, which keeps the heroes' rows.
void TKIRBForm::FreeBattle() {
  delete Battle;
  Battle = nullptr;
}
TKirobanto* CreateBattle(int32_t number) { return new TKirobanto(number); }

void StartBattle(TKirobanto& battle) {
  battle.EasyBattles = OptionWord(opt::EasyBattles) != 0;
  battle.ShortAnimations = OptionWord(opt::ShortBattleAnimations) != 0;
  if (KIRBForm) {
    if (!KIRBForm->BattleHost) KIRBForm->BattleHost = std::make_unique<FormBattleHost>(*KIRBForm);
    battle.Host = KIRBForm->BattleHost.get();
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
