// What the picture group's two files share.
#pragma once
#include <algorithm>
#include <cstdint>

#include "script/EventerII/ops.h"

namespace kiro {

// The rectangle from (x, y) to (x + w, y + h), its far corner held to the int32 range.
TRect Bounds(int32_t x, int32_t y, int32_t w, int32_t h);

// ops_picture_sprites.cpp: 94..100 and 145..147.
void RegisterSpriteOps(TOpTable& table);
void RegisterScreenEffectOps(TOpTable& table);

}  // namespace kiro
