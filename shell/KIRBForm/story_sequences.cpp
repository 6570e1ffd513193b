// The movies and the sequences that close an episode: staff roll, next-episode preview, episode
// title and sponsor card.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "platform/Movie.h"
#include "presentation/ZQGraphicBM.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// By step: the preview picture YOKOKU<n> and the preview music's base (track n + 15).
constexpr std::array<int32_t, TKIRBForm::kStoryStepCount> PreviewPic{
    2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8};
// Runs one ahead of PreviewPic from step 15 on. Value 6 is missing because steps 10 to 14 reach it
// by adding the route bonus to their 5.
constexpr std::array<int32_t, TKIRBForm::kStoryStepCount> PreviewBGM{
    2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 7, 7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};

const JpText kBadPreview("Bad 次回予告番号=");

// Tracks count from 1 and BGMTable from 0, hence the track - 1 at each lookup.
constexpr int32_t kFirstPreviewTrack = 16, kLastPreviewTrack = 24;
constexpr int32_t kStaffRollTrack = 16;
constexpr int32_t kStaffRollFrameMs = 26;
// 2481 positions at 26 ms each, so the roll lasts about 64.5 seconds unless it is broken off.
constexpr int32_t kStaffRollFrom = 480, kStaffRollTo = -2000;

const TRect kScreen{0, 0, Application::kWidth, Application::kHeight};
const char* const kSEArchive = "DATA\\SE.QDA";

std::unique_ptr<TBitmapX> ArchivePicture(const std::string& name) {
  return TBitmapX::CreateFromArchive(FindArchive(name), name);
}

}  // namespace

// Mode is the signal between this wait and the player: it is gmMovie while the film runs, and
// MovieNotify sets gmStory to release the loop. Each way out leaves gmStory behind, so a caller
// that must know whether the program is ending asks App.terminated().
void TKIRBForm::PlayMovie(const std::string& fileName) {
  Mode = gmMovie;
  StopBGM(Sound.get());
  BackBuffer->WipeFadeToBlack(kScreen, 2, 0, &App);
  WaitRelease(true, true, false);
  std::string full;
  ResolveDataFile(fileName, full);
  // A movie that cannot be played is passed over as if it had ended: waiting for its
  // notification would never end.
  if (full.empty() || !Movie->open(full)) {
    Mode = gmStory;
    return;
  }
  Movie->setDisplayRect(kScreen);
  if (!Movie->play()) {
    // The file is already open here, so it is closed before giving up.
    Movie->close();
    Mode = gmStory;
    return;
  }
  // The player wakes the rest when its next frame is due; its end notification is posted.
  while (Mode != gmStory && !App.terminated()) WaitForMessages();
  // The program is ending under the movie: it goes without a word.
  if (Mode != gmStory) {
    // The loop ended without MovieNotify having run, so its closing and mode change are done here.
    Movie->close();
    Mode = gmStory;
  }
}

// Called by the player when a film ends or is stopped. The change of Mode is what lets PlayMovie
// return.
void TKIRBForm::MovieNotify() {
  Movie->stop();
  Movie->close();
  Mode = gmStory;
}

// Leaves Mode and the open file alone: the notification that follows the stop deals with both.
void TKIRBForm::StopMovie() {
  if (Movie) Movie->stop();
}

void TKIRBForm::ShowEpisodeTitle() {
  StopBGM(Sound.get());
  BackBuffer->WipeFadeToBlack(kScreen, 4, 0, &App);
  BackBuffer->ShowArchivePicture(0, 0, FindArchive("StartTTL"), "STARTTTL", 10, 20, 1, &App);
  WaitOrClick(4000);
  WaitRelease(true, true, true);
}

void TKIRBForm::ShowSponsorCard() {
  StopBGM(Sound.get());
  BackBuffer->RevealFromArchive(0, 0, FindArchive("Zorida"), "Zorida", 4, 4, 10, &App);
  std::string archive;
  ResolveDataFile(kSEArchive, archive);
  PlaySE(Sound.get(), archive, 1, "zorida", false, true);
  WaitOrClick(5500);
  // A click can end the wait before the sound has played out.
  StopSound(Sound.get(), 1);
  BackBuffer->Wipe(1, 8, 1, 0, &App);
}

void TKIRBForm::PlayStaffRoll() {
  StopBGM(Sound.get());
  Mode = gmStory;
  std::unique_ptr<TBitmapX> roll = ArchivePicture("StaffRoll");
  std::unique_ptr<TBitmapX> credits = ArchivePicture("Staff2");
  BackBuffer->WipeFadeToBlack(kScreen, 8, 20, &App);
  BackBuffer->RevealCrossFade(0, 0, *roll, 10, 20, &App);
  PlayBGM(Sound.get(), BGMTable[kStaffRollTrack - 1], false);
  // A press made before the roll would otherwise break it off at its first frame.
  GameFlags->SetOff(gf::Decide);
  const TRect column{160, 0, 480, Application::kHeight};
  const TRect whole{0, 0, credits->W(), credits->H()};
  for (int32_t y = kStaffRollFrom; y >= kStaffRollTo; --y) {
    // Started before the drawing, so the time spent drawing counts towards the 26 ms.
    const int32_t slot = StartTimer(kStaffRollFrameMs);
    // Puts the background back over the column first; without it the credits of the previous
    // position would show through.
    BackBuffer->BlitCopy(160, 0, column, *roll);
    BackBuffer->BlitAlpha(160, y, whole, *credits, 100);
    App.Repaint();
    WaitTimer(slot, true);
    if (GameFlags->Get(gf::Decide)) break;
  }
  roll.reset();
  credits.reset();
  StopBGM(Sound.get());
  BackBuffer->WipeFadeToBlack(kScreen, 8, 20, &App);
}

// Picture and music go by the current Step, so this has to run before the story advances. A Step
// outside the tables gives just the fade and silence.
void TKIRBForm::ShowNextEpisodePreview() {
  Mode = gmStory;
  BackBuffer->WipeFadeToBlack(kScreen, 8, 20, &App);
  if (Step >= 0 && Step < kStoryStepCount) {
    const auto step = static_cast<size_t>(Step);
    // At step 14 the track is 5 + 15 = 20 when StoryVars entry 14 is set, and 21 when it is zero.
    const int32_t bonus = (Step >= 10 && Step <= 14 && StoryVars[14] == 0) ? 1 : 0;
    const int32_t track = PreviewBGM[step] + bonus + 15;
    if (track < kFirstPreviewTrack || track > kLastPreviewTrack) {
      App.setTitle(kBadPreview.str() + std::to_string(track));
    } else {
      PlayBGM(Sound.get(), BGMTable[static_cast<size_t>(track - 1)], false);
      // Runs from the start of the music, so the 33 seconds cover the title card and the picture
      // together.
      const int32_t slot = StartTimer(33000);
      BackBuffer->ShowArchivePicture(0, 0, FindArchive("YokokuTTL"), "YOKOKUTTL", 22, 10, 20, &App);
      // A click on the title card skips the picture too.
      if (!WaitOrClick(5000)) {
        const std::string picture = "YOKOKU" + std::to_string(PreviewPic[step]);
        BackBuffer->ShowArchivePicture(0, 0, FindArchive(picture), picture, 22, 10, 20, &App);
        WaitTimerOrClick(slot, true);
      }
      // A click may have left the timer running.
      CancelTimer(slot);
    }
  }
  BackBuffer->WipeFadeToBlack(kScreen, 8, 20, &App);
  StopBGM(Sound.get());
}

}  // namespace kiro
