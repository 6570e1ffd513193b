// The transitions' constant tables: brightness tables and fade schedules, the ordered-dither
// schedules, the sine and cosine of the script engine's trigonometric opcodes, and the 16
// shards of the shatter effects with their scaling to a rectangle. Nothing writes them.
#pragma once
#include <array>
#include <cstdint>

#include "platform/Types.h"

namespace kiro {

// Table k maps a channel value v to (v * (k + 1)) shr 5: table 31 is the identity.
extern const std::array<std::array<uint8_t, 256>, 32> FadeTables;

// Row S is the schedule of a fade of S + 1 frames: entries 0..S are the FadeTables index of
// each frame in ascending order, the rest 0. Hand-set values, so kept as data.
extern const int32_t FadeStepTable[31][31];

// An ordered-dither schedule over a 4 x 4 cell: per step, per cell row, per cell column, 1
// where that pixel turns at that step. Every pixel turns exactly once per schedule.
using TDitherStep = uint8_t[4][4];
struct TDitherSchedule {
  int32_t Steps;
  const TDitherStep* Masks;  // Steps entries: Masks[s][row][column]
};
// 0: eight steps (two pixels of a cell per step); 1: sixteen steps (one per step).
extern const TDitherSchedule DitherMasks[2];
// The schedule an effect uses for its Param: eight steps below 9, else sixteen.
inline const TDitherSchedule& DitherScheduleFor(int32_t param) { return DitherMasks[param < 9 ? 0 : 1]; }

// round(256 * sin(2 pi i / 256)) and the same for the cosine; valid indexes 0..255.
extern const std::array<int32_t, 256> SineTable;
extern const std::array<int32_t, 256> CosineTable;

// A shard: 4 to 6 points in a 640 x 480 space; slots past Count hold (0, 0). The 16 shards
// together cover the whole space.
struct TShardPolygon {
  int32_t Count;
  TPoint Points[6];
};
extern const TShardPolygon ShardPolygons[16];

// Shard s scaled to the rectangle (left, top, w x h): x' = left + Trunc(x * fx) with
// fx = w / 640 as a 32-bit float and the product in double, y likewise with h / 480; the far
// edges (x = 640, y = 480) land on left + w and top + h exactly, so the shards still cover the
// whole rectangle whatever its size. Returns the point count (0 for s outside 0..15).
int32_t ScaleShard(int32_t s, int32_t left, int32_t top, int32_t w, int32_t h, std::array<TPoint, 6>& out);

}  // namespace kiro
