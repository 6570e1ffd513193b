// The component and its channels.
#include <cstdio>

#include "core/Cp932.h"
#include "platform/Platform.h"
#include "sound/ddsd.h"

namespace kiro {
namespace {

const JpText kBadChannel("チャンネル番号%dは無効です、%d～%dの範囲で指定してください");
const JpText kPrimaryFormatFailed("プライマリ・バッファのフォーマットの設定に失敗しました");
const JpText kDuplicateFailed("setWaveData サウンドバッファの複製に失敗しました");

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDDSD

TDDSD::TDDSD(Application* AOwner) : Owner(AOwner) {}

// Channels go first: their destructors let go of the sound buffers while DirectSound is still set.
TDDSD::~TDDSD() {
  Channels.clear();
  ListenerParams.reset();
  DirectSound = nullptr;
}

void TDDSD::Loaded() {
  SetDebugOption(DebugOption);
  InitSound();
}

// The channels are built before the audio is asked for, so GetChannel gives valid pointers even on
// a machine without sound. There Ready stays false, SetWaveData returns at once, no channel gets a
// Buffer and Play does nothing. A second call destroys the old channels, and pointers taken from
// GetChannel before it dangle.
bool TDDSD::InitSound() {
  Channels.clear();
  for (int32_t i = 0; i < ChannelCount; ++i) Channels.push_back(std::make_unique<TDDSDChannel>(this));
  DirectSound = Owner ? Owner->audio() : nullptr;
  Ready = DirectSound != nullptr;
  if (!Ready) return false;
  PrimaryFormat = TWaveFormatEx{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  if (Use3D) ListenerParams = std::make_unique<TDDSDListener>(this);
  return true;
}

// The three switches are globals of report.cpp, so the last component to set its option decides
// for the whole process.
void TDDSD::SetDebugOption(TDDSDDebugOption Value) {
  DebugOption = Value;
  DDSDHaltSwitch = (Value & dsoHaltOnError) != 0;
  DDSDLogSwitch = (Value & dsoDebugMessage) != 0;
  DDSDRaiseSwitch = (Value & dsoExceptOnError) != 0;
}

TDDSDChannel* TDDSD::GetChannel(int32_t Index) {
  // The unsigned compare rejects negative indexes too: -1 becomes 4294967295. The second test
  // covers a call before InitSound has filled Channels.
  if (static_cast<uint32_t>(Index) < static_cast<uint32_t>(ChannelCount) &&
      static_cast<size_t>(Index) < Channels.size())
    return Channels[static_cast<size_t>(Index)].get();
  char text[256];
  std::snprintf(text, sizeof text, kBadChannel.str().c_str(), Index, 0, ChannelCount - 1);
  // This throws when raising is on, so the halt and the null result are reached only without it.
  DDSDReport(text);
  if (DDSDHaltSwitch) DDSDHalt();
  return nullptr;
}

void TDDSD::SetPrimaryFormat(int32_t SamplesPerSec, int32_t BitsPerSample, bool Stereo) {
  if (!Ready) return;
  const uint16_t channels = Stereo ? 2 : 1;
  const uint16_t align = static_cast<uint16_t>(channels * (static_cast<uint32_t>(BitsPerSample) >> 3));
  const PcmFormat f{static_cast<uint32_t>(SamplesPerSec), channels, static_cast<uint16_t>(BitsPerSample)};
  // The rate is tested while still signed, since a negative one would turn into a large positive
  // number in f.rate.
  if (SamplesPerSec <= 0 || !f.valid()) {
    DDSDCheck(kDDSDErrInvalidParam, kPrimaryFormatFailed);
    return;
  }
  PrimaryFormat = TWaveFormatEx{WAVE_FORMAT_PCM, channels, f.rate, f.rate * align, align, f.bits, 0};
}

// ---------------------------------------------------------------------------------------------
// TDDSDChannel

TDDSDChannel::TDDSDChannel(TDDSD* DDSD) : DDSD(DDSD), Params3D(std::make_unique<TDDSDParams3D>(this)) {}

TDDSDChannel::~TDDSDChannel() {
  Buffer3D = nullptr;
  // A duplicate stops with its last reference; a stream buffer is its wave's to stop.
  Buffer.reset();
}

// A stream wave lends the channel its own buffer, while any other wave is duplicated, so several
// channels can play it at once. A null wave just empties the channel.
void TDDSDChannel::SetWaveData(TDDSDGenWave* NewWave) {
  if (!DDSD->Ready) return;
  if (Buffer) {
    if (IsStream) {
      // Setting the same stream again leaves it playing; any other wave stops it first.
      if (NewWave == Wave) return;
      Buffer->stop();
    } else {
      Buffer3D = nullptr;
    }
    Buffer.reset();
  }
  if (!NewWave) {
    Wave = nullptr;
    IsStream = false;
    Is3D = false;
    return;
  }
  if (NewWave->IsStream) {
    Buffer = NewWave->Buffer;
    // DoNotify hands this channel on to the wave's OnNotify handler.
    NewWave->Channel = this;
  } else if (NewWave->Buffer) {
    Buffer = DDSD->DirectSound->duplicate(*NewWave->Buffer);
    if (!Buffer) DDSDCheck(kDDSDErrInvalidParam, kDuplicateFailed);
  }
  IsStream = NewWave->IsStream;
  if (auto* w3 = dynamic_cast<TDDSDWave3D*>(NewWave)) {
    Is3D = true;
    Params3D->Params = w3->Params3D.Params;
  } else {
    Is3D = false;
  }
  Frequency = NewWave->Format.nSamplesPerSec;
  Wave = NewWave;
}

void TDDSDChannel::Play() {
  if (!Buffer) return;
  Buffer->setPosition(0);
  Buffer->play(false);
}

void TDDSDChannel::PlayLoop() {
  if (!Buffer) return;
  Buffer->setPosition(0);
  Buffer->play(true);
}

void TDDSDChannel::Stop() {
  if (Buffer) Buffer->stop();
}

void TDDSDChannel::SetVolume(int32_t Value) {
  Volume = Value;
  if (Buffer) Buffer->setVolume(Value);
}

void TDDSDChannel::SetPan(int32_t Value) {
  // A 3D channel ignores pan altogether: the value is not even remembered.
  if (Is3D) return;
  Pan = Value;
  if (Buffer) Buffer->setPan(Value);
}

uint32_t TDDSDChannel::GetStatus() const { return Buffer ? Buffer->status() : 0; }

void TDDSDChannel::SetParams3D(const TDS3DBuffer& Params) { Params3D->Params = Params; }

}  // namespace kiro
