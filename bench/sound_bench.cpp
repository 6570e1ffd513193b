// The mixer's cost: a minute of eight voices rendered headless, one period of the SDL callback,
// and playing an effect from the archive (with its expansion).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/CommonEx.h"

#include "platform/Audio.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/SdlAudio.h"
#include "sound/DDSDPCM.h"
#include "testkit/HeadlessApp.h"
#include "testkit/QdaWriter.h"
#include "testkit/WavWriter.h"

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

// An effect of 300 KB (16-bit stereo, a tone with some noise), byte-pair-encoded in the archive:
// read, expanded, parsed and started on its channel.
void PlaySE300KB(benchmark::State& state) {
  char tmpl[] = "/tmp/kiro-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::vector<uint8_t> pcm;
  uint32_t x = 7;
  for (int i = 0; i < 75000; ++i) {
    int v = static_cast<int>(8000 * std::sin(i * 0.031)) + static_cast<int>((x = x * 1103515245u + 12345u) >> 28);
    for (int side = 0; side < 2; ++side) {
      pcm.push_back(static_cast<uint8_t>(v & 0xFF));
      pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  kiro::testkit::QdaWriter w;
  w.add("Small.wav", kiro::testkit::MakeWav(kiro::testkit::WavShape{}, std::vector<uint8_t>(400, 0)));
  w.add("Big.wav", kiro::testkit::MakeWav(kiro::testkit::WavShape{}, pcm));
  const std::string se = dir + "/SE.QDA";
  w.write(se);
  {
    kiro::testkit::HeadlessApp h;
    kiro::TDDSD dd(&h.app());
    dd.DebugOption = 0;
    dd.StickyFocus = false;
    dd.Loaded();
    kiro::TDDSDCtrl ctrl(&h.app(), &dd, true, "", 44100, true, 16, 88200);
    for (auto _ : state) {
      if (!kiro::PlaySE(&ctrl, se, 1, "Big.wav", false, true)) state.SkipWithError("not played");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pcm.size()));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(PlaySE300KB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
