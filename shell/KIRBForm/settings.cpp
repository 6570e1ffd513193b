// The settings menu: five options, each a pair of buttons of which only the one that would
// change the option can be pressed. The options block keeps the choices; it reaches
// "BASIC.DAR" when the window closes.
#include <string>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// The option word of each pair: its first button sets the word to 0, its second one sets it.
constexpr int32_t kPairWords[5] = {opt::MusicOff, opt::EffectsOff, opt::FullScreen, opt::ShortBattleAnimations,
                                   opt::EasyBattles};

}  // namespace

void TKIRBForm::RunSettingsMenu() {
  const std::string music = CurrentBGMName;
  BackBuffer->DropShadow(RectLTWH(10, 124, 612, 224), 8, 50);
  for (;;) {
    for (int32_t k = 0; k < 5; ++k) {
      const bool on = OptionWord(kPairWords[k]) != 0;
      SettingsMenu.Enabled[2 * k] = on;
      SettingsMenu.Enabled[2 * k + 1] = !on;
    }
    const int32_t result = RunButtonMenu(*BackBuffer, 10, 124, SettingsMenu, App, 0, -1);
    if (result < 0) return;
    switch (result) {
      case 0:
        SetOptionWord(opt::MusicOff, 0);
        GameFlags->SetOff(gf::MusicOff);
        PlayBGM(Sound.get(), music.empty() ? BGMTable[0] : music, true);
        break;
      case 1:
        SetOptionWord(opt::MusicOff, -1);
        // Stopped while the flag still lets the call through.
        StopBGM(Sound.get());
        GameFlags->SetOn(gf::MusicOff);
        break;
      case 2:
      case 3:
        SetOptionWord(opt::EffectsOff, result == 3 ? -1 : 0);
        GameFlags->SetValue(gf::EffectsOff, result == 3);
        GameFlags->SetValue(gf::UISoundOff, result == 3);
        break;
      case 4:
      case 5:
        SetOptionWord(opt::FullScreen, result == 5 ? -1 : 0);
        if (result == 5)
          EnterFullScreen640();
        else
          RestoreDisplay();
        // The display changed under the window: centred again.
        FormResize();
        break;
      case 6:
      case 7: SetOptionWord(opt::ShortBattleAnimations, result == 7 ? -1 : 0); break;
      case 8:
      case 9: SetOptionWord(opt::EasyBattles, result == 9 ? 1 : 0); break;
      default: break;
    }
  }
}

}  // namespace kiro
