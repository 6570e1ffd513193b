// The sound device: a software mixer of PCM buffers into 44.1 kHz, 16-bit stereo output.
// Buffers play once or looping, carry their own volume, pan and frequency, report play and
// write cursors, and signal position notifications to a thread that waits for them.
// Duplicates share sample memory (reference counted) with their own position and status.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace kiro {

class MixerCore;

struct PcmFormat {
  uint32_t rate = 44100;
  uint16_t channels = 2;
  uint16_t bits = 16;
  uint32_t blockAlign() const { return uint32_t{channels} * (bits / 8u); }
  // 1 or 2 channels, 8-bit unsigned or 16-bit signed samples, any rate above 0.
  bool valid() const { return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0; }
};

// Volumes and pans are hundredths of a decibel: 0 is full, -10000 silence.
constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kUnityGain = 1 << 16;
// The linear gain of an attenuation, in 1/65536: 0 at -10000 and below, 65536 at 0 and above.
int32_t GainOf(int32_t hundredthsDb);
// Left and right gains of a volume and a pan (positive pans attenuate the left side).
void PanGains(int32_t volume, int32_t pan, int32_t& left, int32_t& right);

// One voice: sample memory (possibly shared with duplicates) and its playback state.
class SoundBuffer {
 public:
  enum : uint32_t { kStatusPlaying = 0x1, kStatusLooping = 0x4 };
  // A notification offset that fires when the buffer stops (by stop() or at the end).
  static constexpr uint32_t kNotifyAtStop = 0xFFFFFFFFu;
  static constexpr uint32_t kMinFrequency = 100, kMaxFrequency = 200000;
  static constexpr uint32_t kMaxBytes = 0x0FFFFFFF;

  struct Notification {
    int32_t index = -1;    // which of the offsets given to setNotifications
    bool started = false;  // fired because playback began at that offset
  };

  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const PcmFormat& format() const { return format_; }
  uint32_t bytes() const { return bytes_; }
  bool sticky() const { return sticky_; }

  // Copies count bytes in at offset, wrapping round the end; false when count is larger than
  // the buffer or offset outside it.
  bool write(uint32_t offset, const void* data, uint32_t count);
  bool read(uint32_t offset, void* data, uint32_t count) const;

  // Starts from the current position (or changes the loop flag of a playing buffer).
  void play(bool loop);
  // Has taken effect when it returns: nothing more of this buffer is mixed, its pending
  // notifications are dropped and a notification being handled has finished.
  void stop();
  uint32_t status() const;
  bool setPosition(uint32_t offset);
  // Both are the mixing position in bytes: everything before it has been mixed out.
  void cursors(uint32_t& play, uint32_t& write) const;

  void setVolume(int32_t hundredthsDb);
  int32_t volume() const;
  void setPan(int32_t hundredthsDb);
  int32_t pan() const;
  // 0 restores the format's rate; others are clamped to 100..200000.
  void setFrequency(uint32_t hz);
  uint32_t frequency() const;

  // Offsets in bytes (below bytes(), or kNotifyAtStop); only while stopped.
  bool setNotifications(const std::vector<uint32_t>& offsets);
  // A thread is about to serve this buffer: deliveries wait for it from now on, also before
  // its first wait.
  void expectWaiter();
  // Waits up to timeoutMs for the next notification; false on time-out or after cancelWaits.
  // The caller handles it and then calls notificationDone().
  bool waitNotification(uint32_t timeoutMs, Notification& out);
  void notificationDone();
  // Every present and future wait returns false at once (the waiting thread is ending).
  void cancelWaits();

  // How many buffers share this one's sample memory (itself included).
  long sharers() const;

  // The samples (the mixer's business).
  struct Memory;

 private:
  friend class MixerCore;
  friend class AudioDevice;
  SoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format, uint32_t bytes,
              std::shared_ptr<Memory> memory, bool sticky);
  void updateGainsLocked();
  void updateStepLocked();

  std::shared_ptr<MixerCore> core_;
  const PcmFormat format_;
  const uint32_t bytes_;
  const uint32_t frames_;
  std::shared_ptr<Memory> memory_;
  const bool sticky_;

  // Guarded by the core's lock.
  uint64_t pos_ = 0;  // frames, 32.32 fixed point
  uint64_t step_ = uint64_t{1} << 32;
  bool playing_ = false;
  bool looping_ = false;
  bool listed_ = false;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  uint32_t frequency_;
  int32_t gainL_ = kUnityGain;
  int32_t gainR_ = kUnityGain;
  struct Mark {
    uint32_t frame;
    int32_t index;
  };
  std::vector<Mark> marks_;  // sorted by frame
  int32_t stopIndex_ = -1;
  std::deque<Notification> queue_;
  std::condition_variable wake_;
  bool inFlight_ = false;
  bool consumer_ = false;
  bool cancelled_ = false;
  std::thread::id consumerId_;
};

// The device that buffers are created on. The backend owns it.
class AudioDevice {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChannels = 2;

  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // A silent buffer of `bytes` bytes (whole frames), stopped at position 0; null when the
  // format or the size is refused. A sticky buffer sounds while the window is inactive.
  std::shared_ptr<SoundBuffer> createBuffer(const PcmFormat& format, uint32_t bytes, bool sticky);
  // Shares the original's samples; copies its volume, pan and frequency; stopped at 0.
  std::shared_ptr<SoundBuffer> duplicate(const SoundBuffer& original);

  // While the window is inactive only sticky buffers are heard (the others still advance).
  void setFocused(bool focused);
  bool focused() const;

 protected:
  explicit AudioDevice(bool holdNotifications);
  std::shared_ptr<MixerCore> core_;
};

}  // namespace kiro
