// Writes attack cut-in scripts (entries "BBB%3.3d-%d" of the battle-parts archive) for tests
// and the fuzz seeds: a 96-byte header with the sprite sheet's name at 8 (20 bytes), then one
// record per frame, then -1.
//
// A frame record, little-endian 32-bit words: 0, the delay, three sounds, 16 sprite layers and
// 4 effect layers (each either 0x7FFFFFFF for an empty layer or X, Y and a source rectangle),
// then the unit's X, Y, sheet cell and layer, and one unused word.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace kiro::testkit {

struct CutInLayer {
  TPoint at;
  TRect src;
};

struct CutInFrame {
  int32_t delay = 100;
  std::array<int32_t, 3> sounds{};
  std::map<int, CutInLayer> layers;   // sprite layers 0..15
  std::map<int, CutInLayer> effects;  // effect layers 0..3
  int32_t unitX = 0, unitY = 0, unitCell = 0x7FFFFFFF, unitLayer = 10;
};

std::vector<uint8_t> CutInFrameBytes(const CutInFrame& f);
// The whole entry; without `end` the -1 after the last frame is left out.
std::vector<uint8_t> CutInScript(const std::string& sheet, const std::vector<CutInFrame>& frames, bool end = true);

}  // namespace kiro::testkit
