/*
 * Seeds the shared generator state and holds the pointer that diverts draws to a tap. Randomize
 * picks a seed from the environment or the clocks and hands it to RandomSeed, which scrambles it
 * and stores the state the inline draws advance. The same seed restarts the same sequence.
 */
#include "core/Random.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace kiro {

namespace detail {
uint64_t RandomState = 0x9E3779B97F4A7C15ULL;
RandomTap* ActiveRandomTap = nullptr;
}  // namespace detail

void SetRandomTap(RandomTap* tap) { detail::ActiveRandomTap = tap; }

namespace {

// splitmix64: spreads any seed, even 0 or a small counter, over the whole state.
uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

bool headlessBackend() {
  if (Application::exists()) return Application::instance().backend().headless();
  const char* b = std::getenv("KIROBANTO_BACKEND");
  return b && std::strcmp(b, "headless") == 0;
}

}  // namespace

void RandomSeed(uint64_t seed) {
  uint64_t s = mix(seed);
  // A zero state would make the xorshift steps yield zero forever.
  detail::RandomState = s ? s : 0x9E3779B97F4A7C15ULL;
}

void Randomize() {
  if (headlessBackend()) {
    if (const char* text = std::getenv("KIROBANTO_SEED"); text && *text) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(text, &end, 10);
      // The whole text must be a number: "12x" falls through to the clock.
      if (end && *end == '\0') {
        RandomSeed(v);
        return;
      }
    }
  }
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const auto mono = std::chrono::steady_clock::now().time_since_epoch().count();
  RandomSeed(static_cast<uint64_t>(wall) ^ mix(static_cast<uint64_t>(mono)));
}

}  // namespace kiro
