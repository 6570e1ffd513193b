// What a movie costs per frame: a 640x480 MPEG-1 movie at 25 frames a second with MPEG audio,
// made by the ffmpeg program. The decode and conversion of one frame onto a 640x480 surface,
// and a whole step of the player (frame, conversion, its 40 ms of sound into the mixer), each
// against the frame period (a manual-time benchmark of 40 ms), so the ratio is the share of
// one frame's time that the movie takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Movie.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "platform/movie/Decoder.h"
#include "testkit/Files.h"

namespace {

constexpr double kPeriodSeconds = 0.040;

const std::string& movieFile() {
  static kiro::testkit::TempDir dir("movie-bench");
  static std::string path = [] {
    const std::string p = dir.file("bench.mpg");
    int status = 0;
    kiro::testkit::CommandOutput(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x480:rate=25 -f lavfi "
        "-i sine=f=440:sample_rate=44100 -t 4 -c:v mpeg1video -b:v 3M -c:a mp2 -b:a 192k -f mpeg " +
            kiro::testkit::ShellQuote(p),
        &status);
    return status == 0 ? p : std::string();
  }();
  return path;
}

void MovieFramePeriod25fps(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kPeriodSeconds);
}
BENCHMARK(MovieFramePeriod25fps)->UseManualTime()->Unit(benchmark::kMillisecond);

void MovieDecodeConvertFrame640x480(benchmark::State& state) {
  if (movieFile().empty()) {
    state.SkipWithError("ffmpeg could not make the movie");
    return;
  }
  auto decoder = std::make_unique<kiro::MovieDecoder>();
  if (!decoder->open(movieFile())) {
    state.SkipWithError("the movie does not open");
    return;
  }
  std::vector<uint8_t> screen(640 * 480 * 3);
  const kiro::PixelView surface{screen.data(), 640, 480, 640 * 3};
  for (auto _ : state) {
    int64_t ms = 0;
    if (!decoder->decodeVideo(ms)) {
      state.PauseTiming();
      decoder = std::make_unique<kiro::MovieDecoder>();
      decoder->open(movieFile());
      state.ResumeTiming();
      decoder->decodeVideo(ms);
    }
    decoder->takeVideo();
    kiro::PlacePicture(decoder->picture(640, 480), 0, 0, surface);
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(MovieDecodeConvertFrame640x480)->Unit(benchmark::kMillisecond);

// One pump per frame period on the headless backend, the mixer rendering in step.
void MoviePlayerStep640x480(benchmark::State& state) {
  if (movieFile().empty()) {
    state.SkipWithError("ffmpeg could not make the movie");
    return;
  }
  auto b = std::make_unique<kiro::HeadlessBackend>();
  kiro::HeadlessBackend* hb = b.get();
  kiro::Application app(std::move(b));
  hb->setAudioFollowsClock(true);
  kiro::MoviePlayer player(app);
  if (!player.open(movieFile()) || !player.play()) {
    state.SkipWithError("the movie does not play");
    return;
  }
  for (auto _ : state) {
    if (!player.playing()) {
      state.PauseTiming();
      player.open(movieFile());
      player.play();
      state.ResumeTiming();
    }
    hb->sleep(40);
    app.processMessages();
  }
}
BENCHMARK(MoviePlayerStep640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
