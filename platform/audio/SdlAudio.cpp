/*
 * Plays the mixer through SDL, whose audio thread calls callback whenever it needs samples; the
 * callback turns the byte length into frames and has the core fill the stream.
 */
#include "platform/audio/SdlAudio.h"

#include <SDL.h>

#include "platform/audio/Mixer.h"

namespace kiro {

std::unique_ptr<SdlAudio> SdlAudio::open(bool start) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  std::unique_ptr<SdlAudio> a(new SdlAudio());
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kRate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(kChannels);
  want.samples = kPeriodFrames;
  want.callback = &SdlAudio::callback;
  want.userdata = a.get();
  SDL_AudioSpec have{};
  // SDL converts when the hardware wants another format, so the mixer's output stays fixed.
  a->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (a->device_ == 0) {
    // The destructor skips a zero device_, so the subsystem is given back here instead.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (start) SDL_PauseAudioDevice(a->device_, 0);
  return a;
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    // Closing first ends the callbacks, which use core_ and must not run once the object is gone.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudio::callback(void* self, uint8_t* stream, int len) {
  auto* a = static_cast<SdlAudio*>(self);
  const uint32_t frames = static_cast<uint32_t>(len) / (kChannels * sizeof(int16_t));
  a->core_->render(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace kiro
