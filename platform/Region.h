// Clip regions: sets of pixels kept as bands of rows, each band a sorted list of spans.
//
// Shapes are rasterised by pixel centres: pixel (x, y) belongs to a shape when the point
// (x + 0.5, y + 0.5) does. A rectangle covers its half-open pixel area; a rounded rectangle
// covers the centres inside it or on its elliptical corners; a polygon covers the centres
// inside it by the fill rule. A centre exactly on a polygon's edge goes with the side of
// greater x (row centre lines never meet a vertex), so polygons that share an edge never
// share a pixel and leave none out.
//
// Everything lies inside the square [-kLimit, kLimit) in both directions: shapes are cut to
// it, so no caller can make a region of unbounded size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Types.h"

namespace kiro {

class Region {
 public:
  static constexpr int32_t kLimit = 1 << 16;

  struct Span {
    int32_t left = 0;   // first pixel
    int32_t right = 0;  // one past the last
    friend bool operator==(const Span&, const Span&) = default;
  };
  // Rows top..bottom-1 all hold the same spans.
  struct Band {
    int32_t top = 0;
    int32_t bottom = 0;
    uint32_t first = 0;  // index of the band's first span
    uint32_t count = 0;
  };
  enum class FillRule : uint8_t {
    Alternate,  // inside where a ray crosses the outline an odd number of times
    Winding,    // inside where the outline winds around the point at least once
  };

  Region() = default;  // empty

  // The pixels of the rectangle; corners given in either order.
  static Region rect(const TRect& r);
  // A rectangle whose corners are quarters of an ellipse ellipseWidth x ellipseHeight wide
  // (cut to the rectangle's size); a corner size of 0 or less gives the plain rectangle.
  // A square with corners as large as itself is a disc.
  static Region roundRect(const TRect& r, int32_t ellipseWidth, int32_t ellipseHeight);
  // The closed polygon through the points; fewer than three points give an empty region.
  static Region polygon(std::span<const TPoint> points, FillRule rule);

  Region united(const Region& other) const;
  Region intersected(const Region& other) const;
  Region xored(const Region& other) const;
  // Moves the region; what moves past the limit square is cut away.
  void offset(int32_t dx, int32_t dy);

  bool empty() const { return bands_.empty(); }
  // The smallest rectangle holding the region; all zero when it is empty.
  TRect bounds() const { return bounds_; }
  bool contains(int32_t x, int32_t y) const;

  // Bands from the top, without empty ones; neighbouring bands differ or leave a gap.
  const std::vector<Band>& bands() const { return bands_; }
  std::span<const Span> spans(const Band& b) const {
    return std::span<const Span>(spans_.data() + b.first, b.count);
  }
  // Index of the first band whose bottom lies below row y (bands().size() when none).
  size_t firstBandBelow(int32_t y) const;

  // Every set of pixels has exactly one form, so equal sets compare equal.
  friend bool operator==(const Region& a, const Region& b);

 private:
  friend class RegionBuilder;
  enum class Op : uint8_t { Or, And, Xor };
  Region combine(const Region& other, Op op) const;

  std::vector<Band> bands_;
  std::vector<Span> spans_;
  TRect bounds_{};
};

}  // namespace kiro
