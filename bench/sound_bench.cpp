// The mixer's cost: a minute of eight voices rendered headless, one period of the SDL callback,
// and playing an effect from the archive (with its expansion).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/SdlAudio.h"

namespace {

using kiro::PcmFormat;
using kiro::SoundBuffer;

// Half at 44.1 kHz 16-bit stereo (passed through), half resampled: 8-bit mono effects at
// 22050 Hz and stereo at 32 kHz, all looping, at various volumes and pans.
std::vector<std::shared_ptr<SoundBuffer>> eightVoices(kiro::AudioDevice& dev) {
  const PcmFormat formats[8] = {{44100, 2, 16}, {44100, 2, 16}, {44100, 2, 16}, {44100, 2, 16},
                                {22050, 1, 8},  {22050, 1, 8},  {32000, 2, 16}, {32000, 2, 16}};
  std::vector<std::shared_ptr<SoundBuffer>> v;
  uint32_t x = 1;
  for (int i = 0; i < 8; ++i) {
    const uint32_t bytes = 100000 * formats[i].blockAlign();
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    auto b = dev.createBuffer(formats[i], bytes, false);
    b->write(0, data.data(), bytes);
    b->setVolume(-300 * i);
    b->setPan(i % 2 ? 500 : -500);
    b->play(true);
    v.push_back(b);
  }
  return v;
}

void HeadlessRender60sEightVoices(benchmark::State& state) {
  kiro::HeadlessAudio dev;
  auto voices = eightVoices(dev);
  const uint32_t frames = 60 * 44100;
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    for (uint32_t done = 0; done < frames; done += 1024) dev.render(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(HeadlessRender60sEightVoices)->Unit(benchmark::kMillisecond);

void SdlCallbackPeriodEightVoices(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Paused: only the calls made here mix.
  std::unique_ptr<kiro::SdlAudio> dev = kiro::SdlAudio::open(false);
  if (!dev) {
    state.SkipWithError("no SDL audio driver");
    return;
  }
  auto voices = eightVoices(*dev);
  std::vector<int16_t> out(kiro::SdlAudio::kPeriodFrames * 2);
  for (auto _ : state) {
    kiro::SdlAudio::callback(dev.get(), reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(SdlCallbackPeriodEightVoices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
