/*
 * Pulls samples out of the mixer core on the calling thread and counts the frames rendered;
 * notifications stay in the core until the caller has them delivered.
 */
#include "platform/audio/HeadlessAudio.h"

#include "platform/audio/Mixer.h"

namespace kiro {

std::vector<int16_t> HeadlessAudio::render(uint32_t frames) {
  std::vector<int16_t> out(size_t{frames} * kChannels);
  render(out.data(), frames);
  return out;
}

void HeadlessAudio::render(int16_t* out, uint32_t frames) {
  core_->render(out, frames);
  rendered_ += frames;
}

size_t HeadlessAudio::deliverNotifications() { return core_->deliver(); }

size_t HeadlessAudio::heldNotifications() const { return core_->held(); }

}  // namespace kiro
