// The story slot fuzz target's input and the slot image it stands for:
//   bytes 0-3     the slot's kind
//   bytes 4-7     the story step
//   bytes 8-299   the story block (offsets 21028..21319 of the slot: read mark, stand list,
//                 event name, resume point, background, stand names and places, music, window)
//   the rest      ScriptVars from its first word on (the scripts read them)
// An input shorter than the block makes a file that ends where the input does.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kiro::storyslotfuzz {

constexpr size_t kBlock = 21028, kEnd = 21320, kScriptVars = 32, kScriptVarBytes = 16384;
constexpr size_t kFixed = 8 + (kEnd - kBlock);

inline std::vector<uint8_t> SlotImage(const uint8_t* data, size_t size) {
  std::vector<uint8_t> slot(kEnd, 0);
  const auto put = [&](size_t at, size_t from, size_t n) {
    if (from < size) std::memcpy(slot.data() + at, data + from, std::min(n, size - from));
  };
  put(0, 0, 4);
  put(28, 4, 4);
  put(kBlock, 8, kEnd - kBlock);
  put(kScriptVars, kFixed, kScriptVarBytes);
  if (size < kFixed) slot.resize(size < 8 ? std::min<size_t>(size, 4) : kBlock + (size - 8));
  return slot;
}

inline std::vector<uint8_t> Input(const std::vector<uint8_t>& slot, size_t scriptVarBytes) {
  std::vector<uint8_t> in(kFixed + scriptVarBytes, 0);
  std::memcpy(in.data(), slot.data(), 4);
  std::memcpy(in.data() + 4, slot.data() + 28, 4);
  std::memcpy(in.data() + 8, slot.data() + kBlock, kEnd - kBlock);
  std::memcpy(in.data() + kFixed, slot.data() + kScriptVars, scriptVarBytes);
  return in;
}

}  // namespace kiro::storyslotfuzz
