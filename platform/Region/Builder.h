// Builds a region row band by row band, from the top, keeping its one canonical form.
#pragma once
#include <span>

#include "platform/Region.h"

namespace kiro {

class RegionBuilder {
 public:
  // Rows top..bottom-1 hold the spans (sorted, not overlapping; touching ones are joined and
  // empty ones dropped). Calls come in rising order of rows.
  void add(int32_t top, int32_t bottom, std::span<const Region::Span> spans);
  Region finish();

 private:
  Region r_;
  std::vector<Region::Span> row_;
};

}  // namespace kiro
