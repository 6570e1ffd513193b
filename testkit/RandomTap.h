// Counts and steers the game's random draws for a test: while it lives, every draw of Random
// passes through it. It notes each draw's range, answers from its script while one is queued
// and from the generator after that.
//
//   testkit::RandomRecorder r;
//   r.script(3, {0, 2});          // the next two draws of Random(3) give 0, then 2
//   battle.ComputeMoveRange(x, y);
//   EXPECT_EQ(r.count(3), w * h);
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "core/Random.h"

namespace kiro::testkit {

class RandomRecorder : public RandomTap {
 public:
  RandomRecorder() : previous_(detail::ActiveRandomTap) { SetRandomTap(this); }
  ~RandomRecorder() override { SetRandomTap(previous_); }
  RandomRecorder(const RandomRecorder&) = delete;
  RandomRecorder& operator=(const RandomRecorder&) = delete;

  int32_t Draw(int32_t n) override {
    ranges.push_back(n);
    if (auto it = scripted_.find(n); it != scripted_.end() && !it->second.empty()) {
      const int32_t v = it->second.front();
      it->second.pop_front();
      return v;
    }
    if (!always_.empty()) {
      if (auto it = always_.find(n); it != always_.end()) return it->second;
    }
    return GeneratorRandom(n);
  }

  // The next draws of Random(n) give these values, in order (returned as they stand).
  void script(int32_t n, std::initializer_list<int32_t> values) {
    for (int32_t v : values) scripted_[n].push_back(v);
  }
  // Every draw of Random(n) gives this value once its script is used up.
  void always(int32_t n, int32_t value) { always_[n] = value; }
  void clear() {
    ranges.clear();
    scripted_.clear();
    always_.clear();
  }

  // Draws so far, of one range or of all.
  int64_t count(int32_t n) const {
    int64_t c = 0;
    for (int32_t r : ranges) c += r == n;
    return c;
  }
  int64_t total() const { return static_cast<int64_t>(ranges.size()); }

  // The range of every draw, in order.
  std::vector<int32_t> ranges;

 private:
  RandomTap* previous_;
  std::map<int32_t, std::deque<int32_t>> scripted_;
  std::map<int32_t, int32_t> always_;
};

}  // namespace kiro::testkit
