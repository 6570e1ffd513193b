// The battle slot fuzz target's input and the slot image it stands for. The two time lines
// take most of a slot; they come last and may be left short:
//   bytes 0-3     the slot's kind
//   bytes 4-7     the story step
//   bytes 8-11    BattleNo
//   then          the block from Tick to MusicNo (offsets 161320..180415 of the slot)
//   then          PlayerTimeLine, then EnemyTimeLine; what the input does not hold is 255
// An input that ends before the time lines makes a file that ends where the input does.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kiro::battleslotfuzz {

constexpr size_t kHeader = 21028, kBattleNo = 21028, kTimeLines = 21032, kTimeLine = 70144, kTick = 161320,
                 kEnd = 180416;
constexpr size_t kFixed = 12 + (kEnd - kTick);

inline std::vector<uint8_t> SlotImage(const uint8_t* data, size_t size) {
  std::vector<uint8_t> slot(kEnd, 0);
  std::fill(slot.begin() + kTimeLines, slot.begin() + kTick, uint8_t{255});
  const auto put = [&](size_t at, size_t from, size_t n) {
    if (from < size) std::memcpy(slot.data() + at, data + from, std::min(n, size - from));
  };
  put(0, 0, 4);
  put(28, 4, 4);
  put(kBattleNo, 8, 4);
  put(kTick, 12, kEnd - kTick);
  put(kTimeLines, kFixed, 2 * kTimeLine);
  if (size < 12) slot.resize(size < 4 ? size : (size < 8 ? 4 : 32));
  else if (size < kFixed) slot.resize(kTick + (size - 12));
  return slot;
}

inline std::vector<uint8_t> Input(const std::vector<uint8_t>& slot, size_t timeLineBytes) {
  std::vector<uint8_t> in(kFixed + timeLineBytes, 0);
  std::memcpy(in.data(), slot.data(), 4);
  std::memcpy(in.data() + 4, slot.data() + 28, 4);
  std::memcpy(in.data() + 8, slot.data() + kBattleNo, 4);
  std::memcpy(in.data() + 12, slot.data() + kTick, kEnd - kTick);
  std::memcpy(in.data() + kFixed, slot.data() + kTimeLines, timeLineBytes);
  return in;
}

}  // namespace kiro::battleslotfuzz
