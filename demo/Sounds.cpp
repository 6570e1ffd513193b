// The demo's tones: short melodies for the 24 music numbers, the effects, and the movies'
// sound and pictures, all synthesised here (no outside program is needed but for the movies'
// encoding).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "demo/DemoData.h"
#include "testkit/WavWriter.h"

namespace kiro::demo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kMusicRate = 44100;
constexpr uint32_t kEffectRate = 22050;

// A small deterministic generator, so every build writes the same bytes.
struct Lcg {
  uint32_t s;
  uint32_t next() {
    // The arithmetic wraps at 32 bits, which is well defined for unsigned values and forms the
    // generator's modulus.
    s = s * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped. The result
    // lies in 0 to 16777215.
    return s >> 8;
  }
};

// Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880 Hz and -24 gives 110 Hz.
double NoteHz(int32_t semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// One plucked note added into a float buffer: a sine with its octave, decaying.
void AddNote(std::vector<float>& out, size_t start, size_t length, double hz, double level, uint32_t rate) {
  // Stops at the end of the buffer and never enlarges it, so callers must size `out` first.
  // Samples are added to what is there, which lets notes overlap into chords.
  for (size_t i = 0; i < length && start + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The level decays to about 14 percent after half a second. The ramps over the first 64 and
    // last 256 samples bring the note to near zero at both ends, so that it neither starts nor
    // stops with a click.
    const double env = std::exp(-4.0 * t) * std::min(1.0, static_cast<double>(i) / 64.0) *
                       std::min(1.0, static_cast<double>(length - i) / 256.0);
    out[start + i] += static_cast<float>(level * env * (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t)));
  }
}

int16_t Clip(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0)); }

// Interleaves the channels, left first, at four bytes a frame. The length comes from `left`, so
// `right` must be at least as long.
std::vector<uint8_t> Stereo16(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<uint8_t> data(left.size() * 4);
  for (size_t i = 0; i < left.size(); ++i) {
    const int16_t l = Clip(left[i]), r = Clip(right[i]);
    WriteLE16(data.data() + 4 * i, static_cast<uint16_t>(l));
    WriteLE16(data.data() + 4 * i + 2, static_cast<uint16_t>(r));
  }
  return data;
}

std::vector<uint8_t> Mono16Wav(const std::vector<float>& s) {
  std::vector<uint8_t> data(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) WriteLE16(data.data() + 2 * i, static_cast<uint16_t>(Clip(s[i])));
  testkit::WavShape shape;
  shape.channels = 1;
  shape.rate = kEffectRate;
  return testkit::MakeWav(shape, data);
}

// A melody of eight notes from a pentatonic scale over a bass note, its key and tempo chosen by
// the seed; the left channel leads, the right echoes it a little later.
std::vector<uint8_t> Melody(uint32_t seed, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kMusicRate);
  std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
  Lcg g{seed * 2654435761u + 12345u};
  const int32_t scale[5] = {0, 2, 4, 7, 9};
  // Between 9 and 3 semitones below A4. It is drawn once, so all eight notes and the bass share
  // the key.
  const int32_t key = static_cast<int32_t>(g.next() % 7) - 9;
  // Rounds down: 3 seconds are 132300 frames, so a step is 16537 frames and the last 4 frames stay
  // silent.
  const size_t step = frames / 8;
  for (size_t n = 0; n < 8; ++n) {
    // One of the five scale tones, in the lower or the upper octave, hence 0 to 21 semitones above
    // the key.
    const int32_t degree = scale[g.next() % 5] + 12 * static_cast<int32_t>(g.next() % 2);
    const double hz = NoteHz(key + degree);
    AddNote(left, n * step, step, hz, 0.35, kMusicRate);
    // The echo starts a quarter step late and is shorter by the same amount, so it ends with the
    // left channel's note. In a 3-second melody the delay is 4134 frames, about 94 ms.
    AddNote(right, n * step + step / 4, step - step / 4, hz, 0.25, kMusicRate);
    if (n % 4 == 0) {
      // The bass lies two octaves below the key and lasts four steps, so it is struck at notes 0
      // and 4. Its level of 0.25 and the lead's 0.35, each times at most 1.3 for the added octave,
      // stay below 0.78, so Clip does not cut the melody.
      AddNote(left, n * step, 4 * step, NoteHz(key - 24), 0.25, kMusicRate);
      AddNote(right, n * step, 4 * step, NoteHz(key - 24), 0.25, kMusicRate);
    }
  }
  return Stereo16(left, right);
}

// Noise through a one-pole low-pass filter, its cut-off sliding and its level falling, added from
// the start.
void Noise(std::vector<float>& s, double seconds, double fromCut, double toCut, double level, uint32_t seed) {
  const size_t n = static_cast<size_t>(seconds * kEffectRate);
  Lcg g{seed};
  double y = 0;
  // Grows the buffer but never shortens it, so a layer added earlier is kept whole.
  if (s.size() < n) s.resize(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double cut = fromCut + (toCut - fromCut) * t;
    // The share of the way the filter moves towards each new sample. At 22050 Hz a cut-off of 2500
    // Hz gives about 0.51 and 150 Hz about 0.04, so a falling cut-off makes the noise duller.
    const double k = 1.0 - std::exp(-2 * kPi * cut / kEffectRate);
    const double white = static_cast<double>(g.next() % 65536) / 32768.0 - 1.0;
    y += k * (white - y);
    s[i] += static_cast<float>(level * y * (1.0 - t) * std::min(1.0, static_cast<double>(i) / 32.0));
  }
}

// A tone whose pitch slides, decaying, added from `at` seconds.
void Slide(std::vector<float>& s, double at, double seconds, double from, double to, double level) {
  const size_t start = static_cast<size_t>(at * kEffectRate), n = static_cast<size_t>(seconds * kEffectRate);
  if (s.size() < start + n) s.resize(start + n, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    // The phase is summed up sample by sample because the pitch changes; computing it as frequency
    // times elapsed time would bend the slide away from the intended pitches.
    phase += 2 * kPi * (from + (to - from) * t) / kEffectRate;
    s[start + i] += static_cast<float>(level * std::sin(phase) * (1.0 - t));
  }
}

// The battle's effects: the explosion of a fallen unit, the level-up fanfare, the heal chime
// and the sounds of the attack cut-ins.
bool BattleEffect(const std::string& name, std::vector<float>& s) {
  if (name == "Bom05") {
    Noise(s, 0.7, 2500, 150, 0.9, 5);
    Slide(s, 0, 0.4, 90, 40, 0.5);
  } else if (name == "Decide1") {
    // AddNote does not enlarge the buffer, so the branches that use it size `s` first. Noise and
    // Slide extend it themselves.
    s.assign(static_cast<size_t>(0.7 * kEffectRate), 0.0f);
    // Together with the 12 added below, these are 15 to 27 semitones above A4, about 1047 to 2093
    // Hz. The notes enter a tenth of a second apart and all ring until the end of the buffer.
    const int32_t notes[4] = {3, 7, 10, 15};
    for (size_t k = 0; k < 4; ++k)
      AddNote(s, k * kEffectRate / 10, s.size() - k * kEffectRate / 10, NoteHz(notes[k] + 12), 0.25, kEffectRate);
  } else if (name == "STATUS1") {
    s.assign(static_cast<size_t>(0.5 * kEffectRate), 0.0f);
    AddNote(s, 0, s.size(), NoteHz(27), 0.3, kEffectRate);
    AddNote(s, kEffectRate / 12, s.size() - kEffectRate / 12, NoteHz(31), 0.3, kEffectRate);
    AddNote(s, kEffectRate / 6, s.size() - kEffectRate / 6, NoteHz(34), 0.3, kEffectRate);
  } else if (name == "BtlSwing") {
    Noise(s, 0.22, 600, 4000, 0.6, 11);
  } else if (name == "BtlHit") {
    Slide(s, 0, 0.12, 180, 60, 0.8);
    Noise(s, 0.15, 3000, 400, 0.6, 12);
  } else if (name == "BtlShot") {
    Slide(s, 0, 0.25, 1800, 300, 0.5);
  } else if (name == "BtlBlast") {
    Noise(s, 0.5, 3500, 200, 0.9, 13);
    Slide(s, 0, 0.3, 120, 45, 0.5);
  } else if (name == "BtlMiss") {
    Noise(s, 0.3, 300, 2500, 0.4, 14);
  } else if (name == "BtlFinish") {
    Slide(s, 0, 0.35, 2400, 200, 0.4);
    Noise(s, 1.0, 5000, 100, 0.9, 15);
    Slide(s, 0.3, 0.7, 70, 35, 0.6);
  } else {
    // `s` is untouched here, and the caller takes false as an unknown name.
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> BuildMusic(int32_t number) {
  // The staff roll's track is longer; the others loop.
  const double seconds = number == 16 ? 8.0 : 3.0;
  // The number itself is the seed, so each track keeps its melody from one build to the next.
  return testkit::MusicFile(Melody(static_cast<uint32_t>(number), seconds));
}

std::vector<uint8_t> BuildEffect(const std::string& name) {
  std::vector<float> s;
  // Appends at the end of `s` instead of mixing into it, and fades linearly to silence. Each name
  // that uses it calls it once on the empty buffer, so Click.wav is 882 samples long.
  const auto sweep = [&s](double seconds, double from, double to, double level) {
    const size_t n = static_cast<size_t>(seconds * kEffectRate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const double f = from + (to - from) * static_cast<double>(i) / static_cast<double>(n);
      phase += 2 * kPi * f / kEffectRate;
      s.push_back(static_cast<float>(level * std::sin(phase) * (1.0 - static_cast<double>(i) / static_cast<double>(n))));
    }
  };
  if (name == "Click.wav") {
    sweep(0.04, 2000, 1800, 0.5);
  } else if (name == "Cancel.wav") {
    sweep(0.10, 800, 400, 0.5);
  } else if (name == "zorida") {
    s.assign(static_cast<size_t>(1.6 * kEffectRate), 0.0f);
    const int32_t notes[3] = {3, 7, 10};
    for (size_t k = 0; k < 3; ++k)
      AddNote(s, k * kEffectRate / 4, s.size() - k * kEffectRate / 4, NoteHz(notes[k]), 0.3, kEffectRate);
  } else if (name == "Chime") {
    s.assign(static_cast<size_t>(0.9 * kEffectRate), 0.0f);
    AddNote(s, 0, s.size(), NoteHz(15), 0.4, kEffectRate);
    AddNote(s, kEffectRate / 5, s.size() - kEffectRate / 5, NoteHz(10), 0.4, kEffectRate);
  } else if (!BattleEffect(name, s)) {
    // An unknown name gives an empty result, not a WAV file without samples.
    return {};
  }
  return Mono16Wav(s);
}

std::vector<uint8_t> BuildMovieSound(bool ending, double seconds) {
  testkit::WavShape shape;
  // Melody returns interleaved 16-bit stereo at 44100 Hz, so the default WavShape has to describe
  // that format. The two fixed seeds give each movie its own tune.
  return testkit::MakeWav(shape, Melody(ending ? 99 : 98, seconds));
}

std::vector<uint8_t> BuildMovieFrame(bool ending, int32_t index, int32_t count, int32_t width, int32_t height) {
  // A sky that darkens (or brightens) and a sun that crosses it.
  std::vector<uint8_t> f(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Runs from 0 at the first frame to 1 at the last; a movie of a single frame stays at 0 instead
  // of dividing by zero.
  const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
  const double light = ending ? 1.0 - 0.7 * t : 0.3 + 0.7 * t;
  // The sun moves from 10 to 90 percent of the width. Its centre starts and ends at 0.6 of the
  // height and rises to 0.3 in the middle; with a radius of an eighth, its lower edge reaches
  // 0.725 at most and so stays above the ground.
  const double sx = width * (0.1 + 0.8 * t), sy = height * (0.6 - 0.3 * std::sin(kPi * t)), r = height / 8.0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Three bytes a pixel in the order blue, green, red, with the top row first and no padding
      // between rows, so an encoder has to be told this layout.
      uint8_t* p = &f[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
      const double v = static_cast<double>(y) / height;
      double b = (230 - 80 * v) * light, g = (150 - 40 * v) * light, rr = (60 + 60 * v) * light;
      // The lowest quarter is ground and replaces the sky colour, which shifts towards red on its
      // way down. Both are scaled by `light`.
      if (y > height * 3 / 4) b = 40 * light, g = 110 * light, rr = 50 * light;
      const double dx = x - sx, dy = y - sy;
      // Tested last and not scaled by `light`, so the sun keeps its full colour in the dark frames
      // too.
      if (dx * dx + dy * dy < r * r) b = 80, g = 220, rr = 255;
      p[0] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(rr, 0.0, 255.0));
    }
  return f;
}

}  // namespace kiro::demo
