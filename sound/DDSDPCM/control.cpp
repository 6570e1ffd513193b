// The sound control: channels, volumes and pans, effects and their slots.
#include <algorithm>
#include <exception>
#include <thread>

#include "core/CommonEx.h"
#include "core/QDArc.h"
#include "platform/Platform.h"
#include "sound/DDSDPCM.h"

namespace kiro {

// Sounds effects on the component's channels, sets volumes and pans, and builds and tears down the
// stream buffer that the music uses. TDDSDWav owns the loaded waves, and TDDSDCtrl borrows them
// through Waves while a channel plays them. PlayWave frees the channel's old wave, loads the new
// one, attaches it and starts it. Finished effects are found by polling: playing, fading and the
// resets end with ReapChannels, which frees the waves of stopped channels and closes a track that
// has ended.
std::string EffectFailureKey(const std::string& archiveFile, const std::string& id) {
  return QDADirectoryIntact(archiveFile) ? archiveFile + '\n' + id : archiveFile;
}

// ---------------------------------------------------------------------------------------------
// TDDSDWav

bool TDDSDWav::LoadSlot(int32_t Index, const std::string& ID, const std::string& ArchiveFile) {
  if (Index < 0 || Index > 6) return false;
  // The old wave goes first, so a missing archive or an exception from Create leaves the slot
  // empty with Loaded still false.
  FreeSlot(Index);
  if (!FileExistsNotDir(ArchiveFile)) return false;
  Slot& s = Slots[static_cast<size_t>(Index)];
  s.Wave = TDDSDWaveData::Create(DDSD, ArchiveFile, ID);
  s.Loaded = true;
  return true;
}

bool TDDSDWav::FreeSlot(int32_t Index) {
  if (Index < 0 || Index > 6) return false;
  Slot& s = Slots[static_cast<size_t>(Index)];
  if (!s.Loaded) return false;
  s.Wave.reset();
  s.Loaded = false;
  return true;
}

void TDDSDWav::FreeAll() {
  for (int32_t i = 0; i < 7; ++i) FreeSlot(i);
}

TDDSDWaveData* TDDSDWav::GetSlot(int32_t Index) const {
  if (Index < 0 || Index > 6) return nullptr;
  return Slots[static_cast<size_t>(Index)].Wave.get();
}

// ---------------------------------------------------------------------------------------------
// TDDSDCtrl

TDDSDCtrl::TDDSDCtrl(Application* Form, TDDSD* dd, bool useStream, const std::string& name, int32_t SamplesPerSec,
                     bool Stereo, int32_t BitsPerSample, int32_t BufferBytes)
    : DDSD(dd), UseStream(useStream && dd != nullptr), Name(name) {
  if (!DDSD) return;
  // The primary format is always set to mono, whatever the arguments say.
  DDSD->SetPrimaryFormat(44100, 16, false);
  holder_ = std::make_unique<TDDSDWav>(Form, DDSD);
  if (UseStream) {
    // Both halves must be equal, so an odd size loses a byte: 88201 gives halves of 44100 and a
    // buffer of 88200. A negative size counts as 0.
    HalfSize = std::max(BufferBytes, 0) >> 1;
    BufferSize = 2 * HalfSize;
    TransferBuffer.assign(static_cast<size_t>(HalfSize), 0);
    StreamWave = TDDSDWaveData::CreateStream(DDSD, SamplesPerSec, BitsPerSample, Stereo,
                                             static_cast<uint32_t>(BufferSize));
    // The callback captures this and runs on the wave's notification thread, so the wave has to be
    // destroyed while the control's members still exist; stopQuietly sees to that.
    StreamWave->OnNotify = [this](TDDSDGenWave* s, TDDSDChannel* c, uint32_t o, uint32_t n) {
      StreamNotify(s, c, o, n);
    };
    if (TDDSDChannel* c = ChannelOf(0)) c->SetWaveData(StreamWave.get());
  }
  StreamOpen = false;
  ResetVolumes();
  ResetPans();
}

TDDSDCtrl::~TDDSDCtrl() { stopQuietly(); }

// What StopAll does, but without pumping messages and without waits: the window that would
// handle them is being destroyed.
void TDDSDCtrl::stopQuietly() {
  if (!DDSD) return;
  // The flag must fall before the wait. A refill looks at StreamOpen again after setting Busy, so
  // once Busy is clear no later refill touches the file or TransferBuffer.
  StreamOpen = false;
  while (Busy) std::this_thread::yield();
  for (int32_t i = 0; i < kChannels; ++i) {
    if (TDDSDChannel* c = ChannelOf(i)) {
      c->Stop();
      // The channels outlive the waves they point at.
      if (c->Wave == StreamWave.get() || c->Wave == Waves[static_cast<size_t>(i)]) c->SetWaveData(nullptr);
    }
    Waves[static_cast<size_t>(i)] = nullptr;
  }
  closeTrack();
  StreamWave.reset();  // ends the notification thread
  holder_.reset();
}

TDDSDChannel* TDDSDCtrl::ChannelOf(int32_t Channel) const { return DDSD ? DDSD->GetChannel(Channel) : nullptr; }

void TDDSDCtrl::SetMasterVolume(int32_t Percent) {
  if (!DDSD) return;
  // A new master does not reach channels already sounding; it is read when a later
  // SetChannelVolume passes -1.
  Master = std::clamp(Percent, 0, 100);
  ReapChannels();
}

void TDDSDCtrl::SetChannelVolume(int32_t Channel, int32_t Percent) {
  if (!DDSD || Channel < 0 || Channel > 6) return;
  if (Percent == -1) Percent = Master;
  // A value such as PlayBGM's -2 ends here, leaving the channel at its present volume. Accepted
  // values map linearly: 100 gives 0, 75 gives -2500 and 0 gives -10000.
  if (Percent < 0 || Percent > 100) return;
  if (TDDSDChannel* c = ChannelOf(Channel)) c->SetVolume(Percent * 100 - 10000);
}

void TDDSDCtrl::ResetVolumes() {
  if (!DDSD) return;
  Master = 100;
  for (int32_t i = 0; i < kChannels; ++i) SetChannelVolume(i, Master);
  ReapChannels();
}

void TDDSDCtrl::SetChannelPan(int32_t Channel, int32_t Pan) {
  if (!DDSD || Channel < 0 || Channel > 6) return;
  // Unlike a volume, a pan out of range is pulled to the nearest limit instead of being ignored.
  if (TDDSDChannel* c = ChannelOf(Channel)) c->SetPan(std::clamp(Pan, -10000, 10000));
}

void TDDSDCtrl::ResetPans() {
  if (!DDSD) return;
  for (int32_t i = 0; i < kChannels; ++i) SetChannelPan(i, 0);
  ReapChannels();
}

bool TDDSDCtrl::PlayWave(int32_t Channel, const std::string& ArchiveFile, const std::string& ID, bool PlayLooped,
                         int32_t Volume, int32_t Pan) {
  if (!DDSD) return false;
  if (Channel < 0 || Channel > 6) return false;
  FreeChannelWave(Channel);
  bool loaded = false;
  try {
    // A missing archive returns false and is passed over without a report; only an exception leads
    // to one.
    loaded = holder_->LoadSlot(Channel, ID, ArchiveFile);
  } catch (const std::exception& e) {
    ReportSoundFailure(EffectFailureKey(ArchiveFile, ID), e.what());
  }
  TDDSDWaveData* w = loaded ? holder_->GetSlot(Channel) : nullptr;
  // Ready is asked because a wave also lacks a buffer when there is no sound device, which is no
  // fault of the entry.
  if (w && DDSD->Ready && !w->Buffer && !w->Failure.empty()) {
    // The entry is there but holds no sound that can be played.
    ReportSoundFailure(ArchiveFile + '\n' + ID, w->Failure);
    holder_->FreeSlot(Channel);
    w = nullptr;
  }
  if (w) {
    if (TDDSDChannel* c = ChannelOf(Channel)) {
      c->SetWaveData(w);
      Waves[static_cast<size_t>(Channel)] = w;
      if (PlayLooped)
        c->PlayLoop();
      else
        c->Play();
      SetChannelVolume(Channel, Volume);
      SetChannelPan(Channel, Pan);
    }
  }
  // This also looks at the wave just started: if its channel reports 0, as one without a buffer
  // does, the wave is freed again at once.
  ReapChannels();
  return true;
}

// Clears the owning slot and the borrowed pointer together, so Waves does not keep the address of
// a destroyed wave.
void TDDSDCtrl::FreeChannelWave(int32_t Channel) {
  if (!DDSD || Channel < 0 || Channel > 6) return;
  holder_->FreeSlot(Channel);
  Waves[static_cast<size_t>(Channel)] = nullptr;
}

void TDDSDCtrl::ReapChannels() {
  if (!DDSD) return;
  // The refill only sets Ended, because StopStream waits for Busy to clear and would wait forever
  // inside a refill. On closing the track StopStream clears Ended before it calls back here, which
  // ends the recursion.
  if (Ended) StopStream();
  for (int32_t i = 0; i < kChannels; ++i) {
    // The music wave is not entered in Waves, so entry 0 is set only while an effect has taken
    // channel 0.
    if (!Waves[static_cast<size_t>(i)]) continue;
    TDDSDChannel* c = ChannelOf(i);
    if (!c || c->GetStatus() == 0) FreeChannelWave(i);
  }
}

void TDDSDCtrl::FadeOut(int32_t Channel, int32_t Milliseconds) {
  if (!DDSD || Channel < 0 || Channel > 6) return;
  TDDSDChannel* c = ChannelOf(Channel);
  if (c && c->GetStatus() != 0) {
    const int32_t remembered = c->Volume;
    for (int32_t i = 0; i < 10; ++i) {
      // The levels double from -10 through -20 and -40 to -5120. Only a lower level is applied, so
      // a channel at -2500 stays there until the ninth step, -2560.
      const int32_t level = -10 * (1 << i);
      if (level < c->Volume) c->SetVolume(level);
      Wait(Milliseconds > 0 ? Milliseconds / 10 : 1, true);
    }
    c->SetVolume(-10000);
    c->Stop();
    // A stop takes effect when it returns; should a device not say so, a second is the end.
    for (int32_t i = 0; c->GetStatus() != 0 && i < kStopWaitMs; ++i) Wait(1, true);
    // The old level returns once the channel is stopped; otherwise music started with -2 on
    // channel 0 would stay at -10000.
    c->SetVolume(remembered);
  }
  FreeChannelWave(Channel);
  ReapChannels();
}

void TDDSDCtrl::StopAll() {
  if (!DDSD) return;
  StopStream();
  // Channel 0 is included because StopStream leaves an effect sounding there when no track is
  // open.
  for (int32_t i = 0; i < kChannels; ++i) FadeOut(i, 0);
}

}  // namespace kiro
