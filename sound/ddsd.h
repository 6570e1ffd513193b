// The sound component: the window's sound device with a fixed set of playback channels onto
// which wave buffers are attached. Waves come from WAVE files, from entries of the effect
// archive, or are empty stream buffers whose halves a notification thread has refilled.
// Every failure goes to one report routine, which the debug option can make log, raise or
// end the program.
//
// The unit's implementation is split by topic into sound/ddsd/:
//   component.cpp  the component and its channels
//   wave.cpp       wave buffers: WAVE files by their RIFF chunks, empty and stream buffers
//   WaveImage.h    the RIFF reader behind LoadWAV, over a file or bytes in memory
//   archive.cpp    waves from entries of the effect archive
//   thread.cpp     the stream buffer's notification thread
//   report.cpp     the one place every failure of the component goes
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/LittleEndian.h"
#include "platform/Audio.h"

namespace kiro {

class Application;
class TDDSD;
class TDDSDChannel;
class TDDSDGenWave;
class WaveSource;

// The component's exception; its message (also what()) is CP932 text, as every game error's.
class EDDSD : public std::runtime_error {
 public:
  explicit EDDSD(const std::string& messageCp932);
  const std::string Message;
};

// TDDSDDebugOption: a set of these bits.
enum : uint8_t { dsoHaltOnError = 1 << 0, dsoDebugMessage = 1 << 1, dsoExceptOnError = 1 << 2 };
using TDDSDDebugOption = uint8_t;

// Result codes of failed device calls, as "(Error Code(%X))" shows them.
constexpr uint32_t kDDSDErrInvalidParam = 0x80070057u;
constexpr uint32_t kDDSDErrInvalidCall = 0x88780032u;

// The word a chunk tag's four characters make as the file stores them.
constexpr uint32_t MakeFourCC(char c0, char c1, char c2, char c3) {
  const uint8_t tag[4] = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c1), static_cast<uint8_t>(c2),
                          static_cast<uint8_t>(c3)};
  return ReadLE32(tag);
}

// ---------------------------------------------------------------------------------------------
// Reporting (unit-wide state, shared by every component)

// The three switches that TDDSD::SetDebugOption writes: end the program, log, raise.
extern bool DDSDHaltSwitch;
extern bool DDSDLogSwitch;
extern bool DDSDRaiseSwitch;
// Lines written to "ddsd.debug" in this run; the first report rewrites the file.
extern int32_t DDSDLogLines;

// Logs Msg when the log switch is on, then raises EDDSD when the raise switch is on.
void DDSDReport(const std::string& Msg);
// Result 0 passes. Otherwise reports Msg with "(Error Code(%X))" and ends the program when
// the halt switch is on. Returns Result.
uint32_t DDSDCheck(uint32_t Result, const std::string& Msg);
// Ends the program, through the handler tests put in its place.
void DDSDHalt();
void SetDDSDHaltHandler(std::function<void()> handler);

// ---------------------------------------------------------------------------------------------
// Formats and 3D parameter records (the 3D mode is data only: the game never turns it on)

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The 18 bytes of a WAVE format record.
struct TWaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

struct TD3DVector {
  float x = 0, y = 0, z = 0;
};

struct TDS3DBuffer {
  uint32_t dwSize = 64;
  TD3DVector vPosition;
  TD3DVector vVelocity;
  uint32_t dwInsideConeAngle = 360;
  uint32_t dwOutsideConeAngle = 360;
  TD3DVector vConeOrientation{0, 0, 1.0f};
  int32_t lConeOutsideVolume = 0;
  float flMinDistance = 5.0f;
  float flMaxDistance = 100.0f;
  uint32_t dwMode = 0;  // normal
};

struct TDS3DListener {
  uint32_t dwSize = 64;
  TD3DVector vPosition;
  TD3DVector vVelocity;
  TD3DVector vOrientFront{0, 0, 1.0f};
  TD3DVector vOrientTop{0, 1.0f, 0};
  float flDistanceFactor = 1.0f;
  float flRolloffFactor = 1.0f;
  float flDopplerFactor = 1.0f;
};

class TDDSDParams3D {
 public:
  explicit TDDSDParams3D(const void* owner) : Owner(owner) {}
  TDS3DBuffer Params;
  const void* Owner;
};

class TDDSDListener {
 public:
  explicit TDDSDListener(TDDSD* owner) : Owner(owner) {}
  TDS3DListener Params;
  TDDSD* Owner;
};

// ---------------------------------------------------------------------------------------------
// The component

class TDDSD {
 public:
  // ChannelCount 8, StickyFocus on, Use3D off, DebugOption {dsoHaltOnError}. Nothing starts
  // until Loaded().
  explicit TDDSD(Application* AOwner);
  virtual ~TDDSD();
  TDDSD(const TDDSD&) = delete;
  TDDSD& operator=(const TDDSD&) = delete;

  // After the owner has set the properties: applies DebugOption, then InitSound.
  virtual void Loaded();
  // Makes ChannelCount channels and takes the owner's sound device; false, silently, when
  // there is none.
  bool InitSound();
  void SetDebugOption(TDDSDDebugOption Value);
  // Null, after a report, for an index outside 0..ChannelCount-1.
  TDDSDChannel* GetChannel(int32_t Index);
  void SetPrimaryFormat(int32_t SamplesPerSec, int32_t BitsPerSample, bool Stereo);

  Application* Owner;
  AudioDevice* DirectSound = nullptr;
  TWaveFormatEx PrimaryFormat;  // the mixer's own output stays 44.1 kHz, 16-bit stereo
  std::vector<std::unique_ptr<TDDSDChannel>> Channels;
  int32_t ChannelCount = 8;
  bool Ready = false;
  bool Use3D = false;
  std::unique_ptr<TDDSDListener> ListenerParams;
  bool StickyFocus = true;
  TDDSDDebugOption DebugOption = dsoHaltOnError;
};

// ---------------------------------------------------------------------------------------------
// Waves

// Refill request: (Sender, Channel, Offset, Count).
using TDDSDNotifyEvent = std::function<void(TDDSDGenWave*, TDDSDChannel*, uint32_t, uint32_t)>;

// Waits on a stream buffer's notifications and has the half the play cursor just left refilled.
class TDDSDNotifyThread {
 public:
  explicit TDDSDNotifyThread(TDDSDGenWave* wave);
  // Terminates and waits.
  ~TDDSDNotifyThread();
  TDDSDNotifyThread(const TDDSDNotifyThread&) = delete;
  TDDSDNotifyThread& operator=(const TDDSDNotifyThread&) = delete;

  void Terminate();
  // The half the current refill is for: true for the second one.
  bool SecondHalf = false;

 private:
  void Execute();
  TDDSDGenWave* Wave;
  std::shared_ptr<SoundBuffer> buffer_;
  std::atomic<bool> terminated_{false};
  bool expectingStart_ = true;
  std::thread thread_;
};

class TDDSDGenWave {
 public:
  virtual ~TDDSDGenWave();
  TDDSDGenWave(const TDDSDGenWave&) = delete;
  TDDSDGenWave& operator=(const TDDSDGenWave&) = delete;

  // A static buffer holding a WAVE file's samples; without one (after a report) when the
  // file is missing or unusable.
  static std::unique_ptr<TDDSDGenWave> LoadWAV(TDDSD* DDSD, const std::string& FileName, bool Is3D);
  // The archive entry ID as a WAVE file; a missing archive or entry raises EDDSD.
  static std::unique_ptr<TDDSDGenWave> CreateFromArchive(TDDSD* DDSD, const std::string& ArchiveFile,
                                                         const std::string& ID, bool Is3D);
  // An empty buffer; with Notify a stream buffer signalling at 0 and at its half, served by
  // its own notification thread.
  static std::unique_ptr<TDDSDGenWave> CreateBuffer(TDDSD* DDSD, int32_t SamplesPerSec, int32_t BitsPerSample,
                                                    bool Stereo, uint32_t BufferBytes, bool Is3D, bool Notify);

  void WriteData(uint32_t Offset, const void* Data, uint32_t Count);
  // Calls OnNotify for the half the thread says.
  void DoNotify();

  std::shared_ptr<SoundBuffer> Buffer;
  TWaveFormatEx Format;
  uint32_t BufferBytes = 0;
  TDDSD* DDSD = nullptr;
  bool IsStream = false;
  uint32_t HalfSize = 0;
  std::unique_ptr<TDDSDNotifyThread> Thread;
  TDDSDNotifyEvent OnNotify;
  TDDSDChannel* Channel = nullptr;  // the channel a stream buffer was attached to
  // Why the wave holds no sound although the device is ready (its WAVE data could not be
  // read); empty otherwise.
  std::string Failure;

 protected:
  TDDSDGenWave() = default;
  void InitWAV(TDDSD* DDSD, const std::string& FileName, bool Is3D);
  void InitWAVImage(TDDSD* DDSD, const std::vector<uint8_t>& Image, const std::string& Name, bool Is3D);
  void InitFromSource(TDDSD* DDSD, WaveSource& Source, const std::string& Name, bool Is3D);
  void InitFromArchive(TDDSD* DDSD, const std::string& ArchiveFile, const std::string& ID, bool Is3D);
  void InitBuffer(TDDSD* DDSD, int32_t SamplesPerSec, int32_t BitsPerSample, bool Stereo, uint32_t BufferBytes,
                  bool Is3D, bool Notify);
};

class TDDSDWaveData : public TDDSDGenWave {
 public:
  static std::unique_ptr<TDDSDWaveData> Create(TDDSD* DDSD, const std::string& ArchiveFile, const std::string& ID);
  static std::unique_ptr<TDDSDWaveData> CreateStream(TDDSD* DDSD, int32_t SamplesPerSec, int32_t BitsPerSample,
                                                     bool Stereo, uint32_t BufferBytes);

 private:
  TDDSDWaveData() = default;
};

class TDDSDWave3D : public TDDSDGenWave {
 public:
  static std::unique_ptr<TDDSDWave3D> Create(TDDSD* DDSD, const std::string& ArchiveFile, const std::string& ID);
  TDDSDParams3D Params3D{this};

 private:
  TDDSDWave3D() = default;
};

// ---------------------------------------------------------------------------------------------
// Channels

class TDDSDChannel {
 public:
  explicit TDDSDChannel(TDDSD* DDSD);
  virtual ~TDDSDChannel();
  TDDSDChannel(const TDDSDChannel&) = delete;
  TDDSDChannel& operator=(const TDDSDChannel&) = delete;

  // Attaches a wave: a stream wave's own buffer, or a duplicate of a static wave's (so one
  // loaded wave may sound on several channels). Null detaches.
  void SetWaveData(TDDSDGenWave* Wave);
  void Play();
  void PlayLoop();
  void Stop();
  void SetVolume(int32_t Value);
  void SetPan(int32_t Value);
  // Status bits (playing 1, looping 4); 0 when stopped or without a buffer.
  uint32_t GetStatus() const;
  void SetParams3D(const TDS3DBuffer& Params);
  const TDS3DBuffer& GetParams3D() const { return Params3D->Params; }

  std::shared_ptr<SoundBuffer> Buffer;
  void* Buffer3D = nullptr;  // never made: the mixer has no 3D voices
  TDDSD* DDSD;
  int32_t Pan = 0;
  uint32_t Frequency = 0;
  int32_t Volume = 0;
  TDDSDGenWave* Wave = nullptr;
  std::unique_ptr<TDDSDParams3D> Params3D;
  bool IsStream = false;
  bool Is3D = false;
};

}  // namespace kiro
