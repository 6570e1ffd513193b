// The story steps: the game is a fixed chain of 29 steps, each run by UM_ADVANCE_STORY, and a
// step that ends normally posts the message again to run the next one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

enum class StepKind : uint8_t {
  Opening,      // the opening movie and a new game's set-up, then the first script
  Battle,       // create battle n and start it
  After,        // free the battle, then the script
  AfterRoute,   // free the battle, then one of two scripts by StoryVars entry 14
  Break,        // the episode's closing sequence, then the next episode's script
  BreakMusic,   // the same, but a script that does not end normally leaves the music on
  LastEpisode,  // the closing sequence without title, then two scripts around the sponsor card
  Ending,
};

struct StoryStep {
  StepKind kind;
  int32_t battle;
  const char* script;
  const char* other;  // AfterRoute: the script when entry 14 is zero; LastEpisode: the second
};

constexpr std::array<StoryStep, TKIRBForm::kStoryStepCount> kSteps{{
    {StepKind::Opening, 0, "Ev101", nullptr},       // 0
    {StepKind::Battle, 1, nullptr, nullptr},        // 1
    {StepKind::After, 0, "EV117", nullptr},         // 2
    {StepKind::Break, 0, "EV200", nullptr},         // 3
    {StepKind::Battle, 2, nullptr, nullptr},        // 4
    {StepKind::After, 0, "EV217", nullptr},         // 5
    {StepKind::Break, 0, "EV300", nullptr},         // 6
    {StepKind::Battle, 3, nullptr, nullptr},        // 7
    {StepKind::After, 0, "EV317", nullptr},         // 8
    {StepKind::Break, 0, "EV400", nullptr},         // 9
    {StepKind::Battle, 4, nullptr, nullptr},        // 10
    {StepKind::After, 0, "EV401", nullptr},         // 11
    {StepKind::Battle, 5, nullptr, nullptr},        // 12
    {StepKind::AfterRoute, 0, "EV417", "EV416"},    // 13
    {StepKind::Break, 0, "EV500", nullptr},         // 14
    {StepKind::Battle, 6, nullptr, nullptr},        // 15
    {StepKind::After, 0, "EV518", nullptr},         // 16
    {StepKind::BreakMusic, 0, "EV600", nullptr},    // 17
    {StepKind::Battle, 7, nullptr, nullptr},        // 18
    {StepKind::After, 0, "EV621", nullptr},         // 19
    {StepKind::Break, 0, "EV700", nullptr},         // 20
    {StepKind::Battle, 8, nullptr, nullptr},        // 21
    {StepKind::After, 0, "EV708", nullptr},         // 22
    {StepKind::Battle, 9, nullptr, nullptr},        // 23
    {StepKind::After, 0, "EV726", nullptr},         // 24
    {StepKind::LastEpisode, 0, "EV800", "EV801"},   // 25
    {StepKind::Battle, 10, nullptr, nullptr},       // 26
    {StepKind::After, 0, "EV815", nullptr},         // 27
    {StepKind::Ending, 0, nullptr, nullptr},        // 28
}};

// The ending by route, with the gallery entry it unlocks.
struct Ending {
  const char* picture;
  int32_t entry;
};

Ending ChooseEnding() {
  switch (StoryVars[1]) {
    case 1:
      if (StoryVars[22] != 0) return {"V-ed00", 86};
      break;
    case 2: return {"V-ed03", 89};
    case 3:
      if (StoryVars[17] != 0) return {"V-ed02", 88};
      break;
    case 4:
      if (StoryVars[13] != 0) return {"V-ed01", 87};
      break;
    default: break;
  }
  return {"V-ed04", 90};
}

}  // namespace

void TKIRBForm::ClearStoryVars() {
  std::fill(std::begin(ScriptVars), std::end(ScriptVars), 0);
  std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
}

void TKIRBForm::FollowStoryResult(uint8_t result, bool stopMusic) {
  if (result == erEnded) {
    App.post(UM_ADVANCE_STORY, 1, 256);
    return;
  }
  if (stopMusic) StopBGM(Sound.get());
  if (result == erLoadPicked)
    App.post(UM_LOAD_SLOT, LastSlot, 0);
  else
    Mode = gmIdle;
}

uint8_t TKIRBForm::RunStoryEvent(const std::string& name, int32_t resumeOffset, bool stopMusic) {
  try {
    return Event->RunEvent(name, false, 0, resumeOffset, 0);
  } catch (...) {
    // Nothing else would bring the title back: the screen would stay black.
    FollowStoryResult(erBadScript, stopMusic);
    throw;
  }
}

namespace {

void RunStory(TKIRBForm& f, const char* name, bool stopMusic = true) {
  f.FollowStoryResult(f.RunStoryEvent(name, 0, stopMusic), stopMusic);
}

void FreeStoryBattle(TKIRBForm& f) {
  f.FreeBattle();
  f.Mode = gmStory;
}

void StartStoryBattle(TKIRBForm& f, int32_t n) {
  f.Battle = CreateBattle(n);
  f.App.post(UM_START_BATTLE, n, 0);
}

void EpisodeBreak(TKIRBForm& f) {
  f.Mode = gmStory;
  f.PlayStaffRoll();
  f.ShowNextEpisodePreview();
  f.ShowEpisodeTitle();
  f.ShowSponsorCard();
}

void RunEnding(TKIRBForm& f) {
  SetOptionWord(opt::EndingSeen, -1);
  f.PlayMovie("DATA\\Ending.mpg");
  // A missing movie has asked the program to end: nothing more is shown.
  if (f.App.terminated()) return;
  std::string music;
  ResolveDataFile("Data\\BGM\\EM05.dat", music);
  PlayBGM(f.Sound.get(), music, true);
  WaitRelease(true, true, false);
  const Ending e = ChooseEnding();
  const std::string name = e.picture;
  f.BackBuffer->ShowArchivePicture(0, 0, FindArchive(name), name, 22, 8, 10, &f.App);
  WaitOrClick(2000);
  const std::string second = name + "x";
  f.BackBuffer->ShowArchivePicture(0, 0, FindArchive(second), second, 22, 8, 10, &f.App);
  WaitClick(false);
  OptionsBlock[static_cast<size_t>(opt::CGFlags + e.entry)] = 0xFF;
  f.BackBuffer->Wipe(1, 10, 10, 0, &f.App);
  f.Mode = gmIdle;
}

}  // namespace

void TKIRBForm::UMAdvanceStory(intptr_t wParam, intptr_t) {
  // Wraps as the step counter always has; a step from a damaged save that overflows is simply
  // outside the table.
  if (wParam == 1) Step = static_cast<int32_t>(static_cast<uint32_t>(Step) + 1u);
  if (Step < 0 || Step >= kStoryStepCount) return;
  const StoryStep& s = kSteps[static_cast<size_t>(Step)];
  switch (s.kind) {
    case StepKind::Opening:
      PlayMovie("DATA\\Opening.mpg");
      if (App.terminated()) return;
      Mode = gmStory;
      ShowSponsorCard();
      ClearStoryVars();
      SetOptionWord(opt::GameStarted, -1);
      RunStory(*this, s.script);
      break;
    case StepKind::Battle: StartStoryBattle(*this, s.battle); break;
    case StepKind::After:
      FreeStoryBattle(*this);
      RunStory(*this, s.script);
      break;
    case StepKind::AfterRoute:
      FreeStoryBattle(*this);
      RunStory(*this, StoryVars[14] != 0 ? s.script : s.other);
      break;
    case StepKind::Break:
      EpisodeBreak(*this);
      RunStory(*this, s.script);
      break;
    case StepKind::BreakMusic:
      EpisodeBreak(*this);
      RunStory(*this, s.script, false);
      break;
    case StepKind::LastEpisode: {
      Mode = gmStory;
      PlayStaffRoll();
      ShowNextEpisodePreview();
      const uint8_t result = RunStoryEvent(s.script);
      if (result == erEnded) {
        ShowSponsorCard();
        RunStory(*this, s.other);
      } else {
        FollowStoryResult(result);
      }
      break;
    }
    case StepKind::Ending: RunEnding(*this); break;
  }
}

}  // namespace kiro
