// The mixer behind every audio device: one lock over the buffers' state, their sample memory
// and their notification queues, taken by the render and by every buffer call.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace kiro {

struct SoundBuffer::Memory {
  explicit Memory(uint32_t bytes) : words((bytes + 1) / 2, 0) {}
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  std::vector<int16_t> words;  // 16-bit samples stay aligned
};

class MixerCore {
 public:
  explicit MixerCore(bool holdNotifications) : hold_(holdNotifications) {}

  // Mixes `frames` frames of interleaved stereo into out.
  void render(int16_t* out, uint32_t frames);

  // Held notifications (headless) move to their buffers' queues; then waits until every
  // buffer that has a waiting thread has handled its queue. Returns how many moved.
  size_t deliver();
  size_t held() const;

  mutable std::mutex lock;
  std::condition_variable handled;  // a notification was taken or finished

 private:
  friend class SoundBuffer;
  friend class AudioDevice;
  void mixVoice(SoundBuffer& b, int32_t* acc, uint32_t frames, bool mute);
  void fireLocked(SoundBuffer& b, int32_t index, bool started);
  void fireRangeLocked(SoundBuffer& b, uint32_t from, uint32_t to);
  void unlistLocked(SoundBuffer& b);
  void dropLocked(SoundBuffer& b);

  struct Held {
    SoundBuffer* buffer;
    SoundBuffer::Notification n;
  };
  const bool hold_;
  bool focused_ = true;
  std::vector<SoundBuffer*> all_;
  std::vector<SoundBuffer*> playing_;
  std::vector<Held> held_;
  std::vector<int32_t> acc_;
};

}  // namespace kiro
