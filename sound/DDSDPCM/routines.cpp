// The game's sound calls, gated by the option flags: 4 music off, 5 interface sounds off,
// 6 effects off.
#include <exception>
#include <string>

#include "core/CommonEx.h"
#include "core/QDArc.h"
#include "sound/DDSDPCM.h"

namespace kiro {

// Decides whether a sound request from the game goes through, then hands it to TDDSDCtrl. Play
// requests are refused when there is no control or their option flag is set, and effects also when
// the channel looked at is busy and Force is false. Effects go to PlayWave with volume -1, the
// master volume, and a centred pan; music goes to PlayStream.
std::string CurrentBGMName;

namespace {

// Without a GameFlags object no option counts as set, so sounds are on.
bool flagSet(int32_t index) { return GameFlags && GameFlags->Get(index); }

// A channel that does not exist counts as stopped, so the request goes on to PlayWave, which then
// starts nothing.
bool channelStopped(TDDSDCtrl* ctrl, int32_t channel) {
  TDDSDChannel* c = ctrl->ChannelOf(channel);
  return !c || c->GetStatus() == 0;
}

}  // namespace

bool PlayUISound(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, const std::string& ID, bool Loop, bool Force) {
  if (!Ctrl || !Ctrl->IsReady() || flagSet(gf::UISoundOff)) return false;
  // Whether channel 1 is free decides, though the sound goes to channel 6: every caller forces.
  if (!Force && !channelStopped(Ctrl, 1)) return false;
  return Ctrl->PlayWave(6, ArchiveFile, ID, Loop, -1, 0);
}

bool PlaySE(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, int32_t Channel, const std::string& ID, bool Loop,
            bool Force) {
  if (!Ctrl || !Ctrl->IsReady() || Channel < 0 || Channel > 6 || flagSet(gf::EffectsOff)) return false;
  if (!Force && !channelStopped(Ctrl, Channel)) return false;
  return Ctrl->PlayWave(Channel, ArchiveFile, ID, Loop, -1, 0);
}

bool PlaySEByIndex(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, int32_t Channel, int32_t Index, bool Loop,
                   bool Force) {
  if (!Ctrl || !Ctrl->IsReady() || Channel < 0 || Channel > 6 || flagSet(gf::EffectsOff)) return false;
  // PlaySE repeats these checks, but making them here keeps a refused call from reading the
  // archive's directory or reporting a failure.
  if (!Force && !channelStopped(Ctrl, Channel)) return false;
  TQDAEntry entry;
  try {
    ReadQDAEntryInfo(ArchiveFile, Index, entry);
  } catch (const std::exception& e) {
    // With an intact directory, index 12 is keyed by the archive and "#12", so each bad index is
    // reported separately.
    ReportSoundFailure(EffectFailureKey(ArchiveFile, "#" + std::to_string(Index)), e.what());
    return false;
  }
  return PlaySE(Ctrl, ArchiveFile, Channel, entry.IdText(), Loop, Force);
}

bool PlayBGM(TDDSDCtrl* Ctrl, const std::string& FileName, bool Loop) {
  CurrentBGMName = FileName;
  if (!Ctrl || flagSet(gf::MusicOff)) return false;
  // -2 keeps channel 0's volume.
  return Ctrl->PlayStream(FileName, Loop, -2, 0);
}

// While the music flag is set this does nothing, so a track still playing has to be stopped
// through StopSound, which ignores the flags. CurrentBGMName keeps its value.
bool StopBGM(TDDSDCtrl* Ctrl) {
  if (!Ctrl || flagSet(gf::MusicOff)) return false;
  return Ctrl->StopStream();
}

bool StopSound(TDDSDCtrl* Ctrl, uint8_t Channel) {
  if (!Ctrl) return false;
  if (Channel == 0) return Ctrl->StopStream();
  if (Channel <= 6) {
    Ctrl->FadeOut(Channel, 0);
    return true;
  }
  if (Channel != 255) Ctrl->StopStream();
  // The channels fade one after another, and each one still sounding takes ten waits of 1 even
  // with a time of 0.
  for (int32_t i = 1; i <= 6; ++i) Ctrl->FadeOut(i, 0);
  return true;
}

}  // namespace kiro
