// The window's side of the battle: making and freeing the battle object, and what the battle
// is handed before it starts: the host through which it reaches this window (the back buffer,
// the queue, the mode, the slot and settings menus, the quit question, the stage scripts), the
// sound control, the options its attacks read; the story step of a resumed slot comes back to
// the window.
#include <exception>

#include "battle/BattleHost.h"
#include "battle/Kirobanto.h"
#include "core/Cp932.h"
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
    if (!form_.Event) return erNotFound;
    // A script that fails must not take the battle's tick down with it: the tick would never
    // post its successor and the screen would stay as it is. The error is shown as the
    // message loop shows one, and the battle goes on.
    try {
      return form_.Event->RunEvent(label, true, 0, 0, kStageScriptMode);
    } catch (const std::exception& e) {
      form_.App.showMessage(e.what());
    } catch (...) {
      form_.App.reportError("unknown exception");
    }
    return erBadScript;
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

namespace {

// What the window says when a battle cannot start: the stage of a new battle, or the battle of
// a save slot, cannot be used.
const JpText kStageRefused1("戦闘");
const JpText kStageRefused2("のステージデータが使えないため、開始できません。");
const JpText kResumeRefused("このセーブデータの戦闘は、ステージデータが使えないため再開できません。");
const JpText kBackToTitle("\rタイトルに戻ります。");

std::string RefusalText(int32_t battleNo) {
  if (battleNo >= TKirobanto::kResumeBase) return kResumeRefused.str() + kBackToTitle.str();
  return kStageRefused1.str() + " " + std::to_string(battleNo) + " " + kStageRefused2.str() + kBackToTitle.str();
}

}  // namespace

void StartBattle(TKirobanto& battle) {
  battle.EasyBattles = OptionWord(opt::EasyBattles) != 0;
  battle.ShortAnimations = OptionWord(opt::ShortBattleAnimations) != 0;
  if (!KIRBForm) {
    int32_t step = 0;
    battle.StartBattle(step);
    return;
  }
  TKIRBForm& f = *KIRBForm;
  if (!f.BattleHost) f.BattleHost = std::make_unique<FormBattleHost>(f);
  battle.Host = f.BattleHost.get();
  battle.SoundCtrl = f.Sound.get();
  const int32_t number = battle.BattleNo;
  int32_t step = f.Step;
  if (battle.StartBattle(step)) {
    f.Step = step;
    return;
  }
  // No tick was posted: without this the window would stay in the battle's mode with nothing
  // on it. The battle goes, and the idle handler brings the title back.
  f.App.showMessage(RefusalText(number));
  if (f.Battle == &battle) f.FreeBattle();
  f.Mode = gmIdle;
}

void BattleStep(TKirobanto& battle) { battle.BattleStep(); }

}  // namespace kiro
