// PNG files of 24-bit pixels (screenshots, picture dumps).
#pragma once
#include <string>

#include "platform/Types.h"

namespace kiro {

// Writes the view as an RGB PNG, or RGBA when `alpha` (one byte per pixel, rows of
// view.width bytes) is given. False with a reason in `error` on failure.
bool WritePng(const std::string& pathUtf8, const PixelView& view, const uint8_t* alpha,
              std::string* error);

}  // namespace kiro
