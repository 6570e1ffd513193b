// The test device: mixes into memory when asked, never on its own, and holds position
// notifications until the caller delivers them, so every run gives the same samples.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Audio.h"

namespace kiro {

class HeadlessAudio : public AudioDevice {
 public:
  HeadlessAudio() : AudioDevice(true) {}

  // The next `frames` frames of output, interleaved left and right.
  std::vector<int16_t> render(uint32_t frames);
  void render(int16_t* out, uint32_t frames);
  // Hands the notifications raised so far to the threads that wait for them and returns
  // when those threads have handled them. Returns how many there were.
  size_t deliverNotifications();
  size_t heldNotifications() const;
  // Frames rendered since the device was made.
  uint64_t renderedFrames() const { return rendered_; }

 private:
  uint64_t rendered_ = 0;
};

}  // namespace kiro
