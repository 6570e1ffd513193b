// The game's sound service: music streamed from a WAVE file on channel 0 through the two
// halves of a ring buffer, effects from the effect archive on channels 1 to 6, and the six
// routines through which the rest of the game makes every sound.
//
// The unit's implementation is split by topic into sound/DDSDPCM/:
//   control.cpp   the sound control: channels, volumes and pans, effects and their slots
//   stream.cpp    the music stream, read half a second at a time into the ring on channel 0
//   routines.cpp  the game's sound calls, gated by the option flags
//   failures.cpp  sounds that cannot be played: said once, then passed over
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "sound/ddsd.h"

namespace kiro {

class Application;

// Seven wave slots, one per channel 0..6.
class TDDSDWav {
 public:
  TDDSDWav(Application* Form, TDDSD* DDSD) : Form(Form), DDSD(DDSD) {}
  virtual ~TDDSDWav() { FreeAll(); }
  TDDSDWav(const TDDSDWav&) = delete;
  TDDSDWav& operator=(const TDDSDWav&) = delete;

  // False for an index above 6 or a missing archive; an entry that cannot be read raises EDDSD.
  bool LoadSlot(int32_t Index, const std::string& ID, const std::string& ArchiveFile);
  bool FreeSlot(int32_t Index);
  void FreeAll();
  TDDSDWaveData* GetSlot(int32_t Index) const;

  struct Slot {
    bool Loaded = false;
    std::unique_ptr<TDDSDWaveData> Wave;
  };
  Application* Form;
  TDDSD* DDSD;
  std::array<Slot, 7> Slots;
};

class TDDSDCtrl {
 public:
  static constexpr int32_t kChannels = 7;  // 0 music, 1..6 effects
  // Where a canonical WAVE file keeps its data size and its samples.
  static constexpr int32_t kDataSizeOffset = 40;
  static constexpr int32_t kSampleOffset = 44;
  // The longest a stop waits for its channel to report stopped.
  static constexpr int32_t kStopWaitMs = 1000;

  // The main window passes (the window, its component, true, "", 44100, true, 16, 88200): a
  // stream buffer of half a second of 44.1 kHz 16-bit stereo in each half.
  TDDSDCtrl(Application* Form, TDDSD* DDSD, bool UseStream, const std::string& Name, int32_t SamplesPerSec,
            bool Stereo, int32_t BitsPerSample, int32_t BufferBytes);
  // Stops everything without pumping messages (the window is going away).
  virtual ~TDDSDCtrl();
  TDDSDCtrl(const TDDSDCtrl&) = delete;
  TDDSDCtrl& operator=(const TDDSDCtrl&) = delete;

  bool IsReady() const { return DDSD != nullptr; }
  void SetMasterVolume(int32_t Percent);
  // Percent -1 means Master; 0..100 sets Percent * 100 - 10000; anything else changes nothing.
  void SetChannelVolume(int32_t Channel, int32_t Percent);
  void ResetVolumes();
  void SetChannelPan(int32_t Channel, int32_t Pan);
  void ResetPans();
  // An effect that cannot be read or decoded is reported once (ReportSoundFailure) and the
  // channel stays silent; True whenever the control has a component.
  bool PlayWave(int32_t Channel, const std::string& ArchiveFile, const std::string& ID, bool Loop, int32_t Volume,
                int32_t Pan);
  void FreeChannelWave(int32_t Channel);
  void ReapChannels();
  void FadeOut(int32_t Channel, int32_t Milliseconds);
  void StopAll();
  bool PlayStream(const std::string& FileName, bool Loop, int32_t Volume, int32_t Pan);
  bool StopStream();
  // The refill, on the notification thread.
  void StreamNotify(TDDSDGenWave* Sender, TDDSDChannel* Channel, uint32_t Offset, uint32_t Count);

  // The component's channel, or null.
  TDDSDChannel* ChannelOf(int32_t Channel) const;

  TDDSD* DDSD;
  int32_t Master = 100;
  bool UseStream;
  int32_t Position = 0;
  bool Loop = false;
  int32_t BufferSize = 0;
  int32_t HalfSize = 0;
  std::vector<uint8_t> TransferBuffer;
  std::atomic<bool> StreamOpen{false};
  std::string CurrentName;
  File FileHandle;
  int32_t LoopStart = kSampleOffset;
  int32_t EndPos = kSampleOffset;
  std::unique_ptr<TDDSDWaveData> StreamWave;
  std::string Name;
  std::atomic<bool> Busy{false};
  std::atomic<bool> Ended{false};
  std::array<TDDSDWaveData*, kChannels> Waves{};

 private:
  // Fills `count` bytes of TransferBuffer from the track at filePos_ on: a looping track
  // starts again at LoopStart, a finished one gives zeros.
  void fillTransfer(uint32_t count);
  void stopQuietly();
  void closeTrack();

  std::unique_ptr<TDDSDWav> holder_;
  int64_t filePos_ = 0;
  // Refills since the track's data ran out: the last data has been heard by the third.
  int32_t tailRefills_ = 0;
  // Counts the tracks started, so that a stop that pumped messages can tell that a handler
  // it ran has started another track meanwhile.
  uint64_t trackSerial_ = 0;
};

// A sound that cannot be played (an effect archive or entry that cannot be read or decoded, a
// music file that exists but cannot be opened) is said once per run in a message box and then
// passed over in silence: the game goes on without it. `key` names what counts as the same
// failure: the archive when its directory is damaged, else the archive and the entry.
void ReportSoundFailure(const std::string& key, const std::string& messageCp932);
// Forgets what was said (tests).
void ForgetSoundFailures();
// The key of an effect's failure: the archive alone when its directory fails the reader's
// checks (one message for the whole archive), else the archive and the entry.
std::string EffectFailureKey(const std::string& archiveFile, const std::string& id);

// The last file name given to PlayBGM, also while music is off (the settings menu resumes it).
extern std::string CurrentBGMName;

// The game's sound calls. ArchiveFile is the path of "DATA\SE.QDA"; ID an entry name in it.
bool PlayUISound(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, const std::string& ID, bool Loop, bool Force);
bool PlaySE(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, int32_t Channel, const std::string& ID, bool Loop,
            bool Force);
// An index outside the archive's directory, or a directory that cannot be read, is reported once
// and plays nothing.
bool PlaySEByIndex(TDDSDCtrl* Ctrl, const std::string& ArchiveFile, int32_t Channel, int32_t Index, bool Loop,
                   bool Force);
bool PlayBGM(TDDSDCtrl* Ctrl, const std::string& FileName, bool Loop);
bool StopBGM(TDDSDCtrl* Ctrl);
// 0 the music; 1..6 that channel; 255 channels 1..6; 7..254 the music and channels 1..6.
bool StopSound(TDDSDCtrl* Ctrl, uint8_t Channel);

}  // namespace kiro
