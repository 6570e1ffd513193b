// The start of a battle: a new one from its stage, or a resume from a save slot.
#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Messages.h"
#include "platform/Platform.h"
#include "core/PrjUtils.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

constexpr int32_t kLastResume = TKirobanto::kResumeBase + battleslot::kSlotCount - 1;

}  // namespace

void TKirobanto::PlayIntro() {
  std::string file;
  ResolveDataFile(BGMTable[0], file);
  PlayBGM(SoundCtrl, file, true);
  ShowBriefing();
}

bool TKirobanto::StartBattle(int32_t& step) {
  const bool fresh = BattleNo >= 1 && BattleNo <= kBattles;
  const bool resume = BattleNo >= kResumeBase && BattleNo <= kLastResume;
  if (!fresh && !resume) return false;
  if (fresh) {
    // The window says so and goes back to the title.
    if (!LoadStage()) return false;
    InitUnits();
    // Facings before the scheduler: both draw from the generator, in this order.
    for (int32_t s = 0; s <= LastUnit && s < kUnitSlots; ++s) {
      TBattleUnit& u = Units[static_cast<size_t>(s)];
      if (u.UnitId != -1) u.Facing = ChooseFacing(u);
    }
    for (int32_t s = 0; s <= LastUnit && s < kUnitSlots; ++s) {
      const TBattleUnit& u = Units[static_cast<size_t>(s)];
      if (u.UnitId != -1 && u.Present && s != kFirstAlly) ScheduleUnit(s);
    }
  } else {
    int32_t slotStep = step;
    if (!ResumeFromSlot(slotStep)) return false;
    step = slotStep;
  }
  View = std::make_unique<TBattleView>(*this);
  View->EasyBattles = EasyBattles;
  View->ShortAnimations = ShortAnimations;
  View->BackBuffer = Screen();
  View->Form = Window();
  View->SoundCtrl = SoundCtrl;
  if (fresh) {
    PlayIntro();
    Resumed = 0;
  } else {
    Resumed = 1;
  }
  PostToWindow(UM_BATTLE_STEP, 0, 0);
  return true;
}

}  // namespace kiro
