// The runs of a sealed picture's rows that its blits treat as wholes: parts a keyed or alpha
// blit skips (key pixels, alpha 0), parts it puts by the plain rule without looking at each
// pixel (no key pixel, alpha 255 throughout) and the rest, left to the per-pixel kernels.
#pragma once
#include <cstdint>
#include <vector>

namespace kiro {
class TBitmapX;
}

namespace kiro::blit {

struct Run {
  int32_t x;    // first pixel
  int32_t end;  // one past the last
  bool solid;   // every pixel is opaque (else: some need the per-pixel test)
};

struct Spans {
  // The runs of row y, left to right, are runs[first[y] .. first[y + 1]); the pixels between
  // them are skipped by every blit that uses the runs.
  std::vector<uint32_t> first;
  std::vector<Run> runs;
};

// Runs of the pixels that are not ColorKey.
Spans BuildKeySpans(const TBitmapX& picture);
// Runs of the pixels whose alpha is not 0; solid where it is 255. The picture has an alpha map.
Spans BuildAlphaSpans(const TBitmapX& picture);

}  // namespace kiro::blit
