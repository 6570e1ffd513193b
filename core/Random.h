// The one random generator of the game: every random choice (filters, transitions, scripts,
// battle chances) draws from it, so a seeded headless run repeats exactly. Main thread only.
// xorshift64* : filters draw once per byte, so a draw is a few inline instructions.
#pragma once
#include <cstdint>

namespace kiro {

// Tests watch or steer the draws through a tap: while one is set, every draw of Random goes
// to it (typically counted and passed on to GeneratorRandom, or answered from a script).
class RandomTap {
 public:
  virtual ~RandomTap() = default;
  virtual int32_t Draw(int32_t n) = 0;
};
// One tap at a time; null removes it.
void SetRandomTap(RandomTap* tap);

namespace detail {
extern uint64_t RandomState;  // never 0
extern RandomTap* ActiveRandomTap;

inline uint64_t RandomNext() {
  uint64_t x = RandomState;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  RandomState = x;
  return x * 0x2545F4914F6CDD1DULL;
}
}  // namespace detail

// The generator's own draw, whatever tap is set: 0 .. n - 1, uniform; 0 for n <= 0.
inline int32_t GeneratorRandom(int32_t n) {
  if (n <= 0) return 0;
  // The high 32 bits scaled to 0..n-1 (multiply and shift), redrawn in the rare case that
  // would favour some results, so every result is exactly as likely.
  const uint64_t range = static_cast<uint32_t>(n);
  uint64_t m = (detail::RandomNext() >> 32) * range;
  if (static_cast<uint32_t>(m) < range) {
    const uint32_t threshold = static_cast<uint32_t>(-static_cast<uint32_t>(range)) % static_cast<uint32_t>(range);
    while (static_cast<uint32_t>(m) < threshold) m = (detail::RandomNext() >> 32) * range;
  }
  return static_cast<int32_t>(m >> 32);
}

// 0 .. n - 1, uniform; 0 for n <= 0.
inline int32_t Random(int32_t n) {
  if (detail::ActiveRandomTap) [[unlikely]]
    return detail::ActiveRandomTap->Draw(n);
  return GeneratorRandom(n);
}

// Seeds the generator: from KIROBANTO_SEED when it is set and the backend is headless (so a
// scripted run repeats), otherwise from the clock.
void Randomize();
// A fixed seed (tests, the headless driver). Every seed, 0 included, gives a usable state.
void RandomSeed(uint64_t seed);

}  // namespace kiro
