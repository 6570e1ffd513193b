// The real device: SDL2 audio in callback mode, 44.1 kHz, 16-bit stereo, 1024-frame periods.
// Notifications go straight to the waiting threads from the callback.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/Audio.h"

namespace kiro {

class SdlAudio : public AudioDevice {
 public:
  static constexpr uint16_t kPeriodFrames = 1024;

  // Null when SDL has no audio device (the game then runs silent). With `start` false the
  // device stays paused and only explicit calls of `callback` mix (benchmarks).
  static std::unique_ptr<SdlAudio> open(bool start = true);
  ~SdlAudio() override;

  // What SDL calls for every period.
  static void callback(void* self, uint8_t* stream, int len);

 private:
  SdlAudio() : AudioDevice(false) {}
  uint32_t device_ = 0;
};

}  // namespace kiro
