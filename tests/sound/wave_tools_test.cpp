// WAVE files written by sox and ffmpeg, which nobody here wrote, load and play as those tools
// decode them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SoundFixture.h"
#include "sound/ddsd.h"

namespace kiro {
namespace {

// Each case has sox or ffmpeg write a WAVE file and then decode that file to raw samples, which
// serve as the expected values. The test first checks the file's own header, so that a case really
// covers the layout it claims, then compares the loaded buffer with the raw bytes, and last
// renders the sound through channel 1 and compares the output with the same samples. Without both
// tools the test is skipped, not failed.
bool have(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The low byte comes first: 0x44, 0xAC gives 0xAC44, which is 44100. The caller keeps at + 1
// inside the vector.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The fmt chunk's size and format tag, found by walking the chunks.
void fmtOf(const std::vector<uint8_t>& f, uint32_t& size, uint16_t& tag, bool& hasList) {
  size = 0;
  tag = 0;
  hasList = false;
  // Starts behind the 12 bytes of RIFF, size and WAVE, and goes on only while a whole 8-byte chunk
  // header is left.
  for (size_t p = 12; p + 8 <= f.size();) {
    uint32_t n = le16(f, p + 4) | uint32_t{le16(f, p + 6)} << 16;
    std::string id(f.begin() + static_cast<ptrdiff_t>(p), f.begin() + static_cast<ptrdiff_t>(p) + 4);
    if (id == "fmt ") {
      size = n;
      tag = le16(f, p + 8);
    }
    if (id == "LIST") hasList = true;
    // The walk ends here, so a LIST chunk counts only when it stands before the samples.
    if (id == "data") break;
    // Chunks are padded to even length, the pad byte not counted in n: a 5-byte chunk advances p
    // by 8 + 5 + 1 = 14.
    p += 8 + n + (n & 1);
  }
}

class WaveToolsTest : public soundtest::SoundFixture {};

TEST_F(WaveToolsTest, FilesFromSoxAndFfmpegLoadAndPlay) {
  if (!have("sox") || !have("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  const std::string ff = "ffmpeg -nostdin -y -loglevel error -f lavfi -i ";
  struct Case {
    const char* what;
    std::string make;  // writes $W
    std::string raw;   // writes the samples it decodes as raw bytes of the same encoding to $R
    uint16_t channels, bits;
    uint32_t rate;
    uint32_t fmtSize;  // 0: any
    // True demands a LIST chunk; false checks nothing.
    bool list;
  } cases[] = {
      {"sox mono 8-bit 22050 Hz", "sox -n -r 22050 -c 1 -b 8 -e unsigned-integer $W synth 0.3 sine 440",
       "sox $W -t raw $R", 1, 8, 22050, 16, false},
      {"sox stereo 16-bit 44100 Hz", "sox -n -r 44100 -c 2 -b 16 -e signed-integer $W synth 0.3 sine 440 sine 660",
       "sox $W -t raw $R", 2, 16, 44100, 16, false},
      {"ffmpeg stereo 16-bit with a LIST chunk",
       ff + "sine=frequency=330:sample_rate=44100:duration=0.3 -ac 2 -c:a pcm_s16le $W", "ffmpeg -nostdin -y -loglevel error -i $W -f s16le $R", 2,
       16, 44100, 0, true},
      {"ffmpeg mono 8-bit 22050 Hz", ff + "sine=frequency=500:sample_rate=22050:duration=0.3 -ac 1 -c:a pcm_u8 $W",
       "ffmpeg -nostdin -y -loglevel error -i $W -f u8 $R", 1, 8, 22050, 0, true},
      {"ffmpeg extensible 96 kHz", ff + "sine=frequency=440:sample_rate=96000:duration=0.3 -ac 2 -c:a pcm_s16le $W",
       "ffmpeg -nostdin -y -loglevel error -i $W -f s16le $R", 2, 16, 96000, 40, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string w = path("t" + std::to_string(n) + ".wav"), r = path("t" + std::to_string(n) + ".raw");
    ++n;
    auto subst = [&](std::string cmd) {
      // The search restarts from the front after each replacement, so the path put in must not
      // hold the marker itself.
      for (size_t at; (at = cmd.find("$W")) != std::string::npos;) cmd.replace(at, 2, w);
      for (size_t at; (at = cmd.find("$R")) != std::string::npos;) cmd.replace(at, 2, r);
      return cmd;
    };
    ASSERT_TRUE(run(subst(c.make))) << c.what;
    ASSERT_TRUE(run(subst(c.raw))) << c.what;
    std::vector<uint8_t> fileBytes = testkit::ReadFileBytes(w), raw = testkit::ReadFileBytes(r);
    uint32_t fmtSize;
    uint16_t tag;
    bool list;
    fmtOf(fileBytes, fmtSize, tag, list);
    if (c.fmtSize) {
      EXPECT_EQ(fmtSize, c.fmtSize) << c.what;
    }
    if (c.fmtSize == 40) {
      EXPECT_EQ(tag, 0xFFFE) << c.what;
    }
    if (c.list) {
      EXPECT_TRUE(list) << c.what << ": no LIST chunk, the case tests less than it says";
    }

    auto wave = TDDSDGenWave::LoadWAV(&dd, w, false);
    ASSERT_TRUE(wave->Buffer) << c.what;
    EXPECT_EQ(wave->Format.nChannels, c.channels) << c.what;
    EXPECT_EQ(wave->Format.wBitsPerSample, c.bits) << c.what;
    EXPECT_EQ(wave->Format.nSamplesPerSec, c.rate) << c.what;
    // Must hold before the read below, which takes its length from raw.
    ASSERT_EQ(wave->BufferBytes, raw.size()) << c.what;
    std::vector<uint8_t> held(raw.size());
    wave->Buffer->read(0, held.data(), static_cast<uint32_t>(held.size()));
    EXPECT_EQ(held, raw) << c.what;

    // Played: 44.1 kHz passes through, lower rates are stretched, higher ones squeezed.
    TDDSDChannel* ch = dd.GetChannel(1);
    ch->SetWaveData(wave.get());
    ch->Play();
    // Output frames at 44.1 kHz: 6615 source frames at 22050 Hz give 13230. The 64-bit product
    // keeps longer sounds from overflowing.
    const uint32_t frames = static_cast<uint32_t>(uint64_t{44100} * (raw.size() / (c.channels * c.bits / 8)) / c.rate);
    std::vector<int16_t> out = audio().render(frames + 10);
    // Mono gives both sides the same sample. Unsigned 8-bit is centred on 128 and scaled to 16
    // bits: 255 becomes 127 * 256 = 32512.
    auto source = [&](size_t frame, int side) -> int32_t {
      size_t i = frame * c.channels + (c.channels == 2 ? side : 0);
      return c.bits == 8 ? (int32_t{raw[i]} - 128) * 256 : static_cast<int16_t>(le16(raw, 2 * i));
    };
    const uint32_t ratio = 44100 / c.rate;  // 2 for 22050, 1 otherwise
    int loud = 0;
    for (uint32_t k = 0; k + 1 < frames; k += 7) {
      // At 96000 Hz ratio is 0, so the modulo must stay behind this test; that case is judged by
      // loudness alone.
      if (c.rate == 44100 || c.rate == 22050) {
        // Odd frames of a stretched sound lie between source samples and have no exact value to
        // compare.
        if (k % ratio) continue;
        ASSERT_EQ(out[2 * k], source(k / ratio, 0)) << c.what << " frame " << k;
        ASSERT_EQ(out[2 * k + 1], source(k / ratio, 1)) << c.what << " frame " << k;
      }
      if (std::abs(out[2 * k]) > 1000) ++loud;
    }
    EXPECT_GT(loud, 100) << c.what;
    // Two frames of slack at the end, then silence; a looping buffer would still sound here.
    for (uint32_t k = frames + 2; k < frames + 10; ++k) EXPECT_EQ(out[2 * k], 0) << c.what << ": plays once";
    // The channel was given a bare pointer and is used again by the next case, so it lets go
    // before wave leaves scope.
    ch->SetWaveData(nullptr);
  }
}

}  // namespace
}  // namespace kiro
