// Rasterising shapes into regions, by pixel centres and in exact integer arithmetic.
//
// Coordinates are doubled where a pixel centre (x + 0.5) takes part, so every test is made
// on integers and no rounding decides which pixel a boundary takes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Region.h"
#include "platform/Region/Builder.h"
#include "platform/Region/Exact.h"

namespace kiro {

using exact::Int128;

namespace {

constexpr int64_t kLim = Region::kLimit;

int32_t cut(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kLim, kLim)); }

// Largest d with d * d <= v.
uint64_t isqrt(uint64_t v) {
  auto d = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (d > 0 && static_cast<Int128>(d) * d > v) --d;
  while (static_cast<Int128>(d + 1) * (d + 1) <= v) ++d;
  return d;
}

}  // namespace

Region Region::rect(const TRect& r) {
  int32_t left = cut(std::min(r.Left, r.Right)), right = cut(std::max(r.Left, r.Right));
  int32_t top = cut(std::min(r.Top, r.Bottom)), bottom = cut(std::max(r.Top, r.Bottom));
  RegionBuilder builder;
  Span s{left, right};
  builder.add(top, bottom, std::span<const Span>(&s, 1));
  return builder.finish();
}

Region Region::roundRect(const TRect& r, int32_t ellipseWidth, int32_t ellipseHeight) {
  // Far outside the limit square the corners cannot show; bounding the rectangle keeps the
  // products below within 128 bits.
  static constexpr int64_t kFar = int64_t{1} << 24;
  auto far = [](int64_t v) { return std::clamp<int64_t>(v, -kFar, kFar); };
  int64_t L = far(std::min(r.Left, r.Right)), R = far(std::max(r.Left, r.Right));
  int64_t T = far(std::min(r.Top, r.Bottom)), B = far(std::max(r.Top, r.Bottom));
  int64_t ew = std::min<int64_t>(ellipseWidth, R - L);
  int64_t eh = std::min<int64_t>(ellipseHeight, B - T);
  if (ew <= 0 || eh <= 0 || L == R || T == B) {
    return rect(TRect{static_cast<int32_t>(L), static_cast<int32_t>(T), static_cast<int32_t>(R),
                      static_cast<int32_t>(B)});
  }
  // In doubled coordinates the corner ellipses have radii ew and eh and their centres lie on
  // the lines x = ax, x = bx, y = ay, y = by. Pixel (x, y), centre (2x + 1, 2y + 1), is inside
  // when with dx = max(0, ax - PX, PX - bx) and dy likewise: dx^2 eh^2 + dy^2 ew^2 <= ew^2 eh^2.
  const int64_t ax = 2 * L + ew, bx = 2 * R - ew;
  const int64_t ay = 2 * T + eh, by = 2 * B - eh;
  const int32_t left = cut(L), right = cut(R);
  RegionBuilder builder;
  const int64_t rowEnd = std::min(B, kLim);
  for (int64_t y = std::max(T, -kLim); y < rowEnd; ++y) {
    const int64_t py = 2 * y + 1;
    const int64_t dy = std::max<int64_t>({0, ay - py, py - by});
    if (dy == 0) {
      // The straight middle: every row up to the lower corners is the full width.
      int64_t last = std::min(static_cast<int64_t>(exact::floorDiv(by - 1, 2)), rowEnd - 1);
      Span s{left, right};
      builder.add(static_cast<int32_t>(y), static_cast<int32_t>(last + 1),
                  std::span<const Span>(&s, 1));
      y = last;
      continue;
    }
    // Largest dx allowed on this row: dx^2 eh^2 <= ew^2 (eh^2 - dy^2).
    const Int128 room = static_cast<Int128>(ew) * ew * (eh * eh - dy * dy);
    const auto dmax = static_cast<int64_t>(isqrt(static_cast<uint64_t>(room / (eh * eh))));
    // ax - dmax <= 2x + 1 <= bx + dmax
    int64_t x0 = static_cast<int64_t>(exact::ceilDiv(ax - dmax - 1, 2));
    int64_t x1 = static_cast<int64_t>(exact::floorDiv(bx + dmax - 1, 2)) + 1;
    Span s{cut(std::max(x0, L)), cut(std::min(x1, R))};
    builder.add(static_cast<int32_t>(y), static_cast<int32_t>(y + 1), std::span<const Span>(&s, 1));
  }
  return builder.finish();
}

namespace {

struct Edge {
  int64_t x0, y0, x1, y1;  // y0 < y1
  int dir;                 // +1 where the outline runs down, -1 up
};

struct Crossing {
  int64_t x;  // first pixel whose centre lies at or right of the edge
  int dir;
};

}  // namespace

Region Region::polygon(std::span<const TPoint> points, FillRule rule) {
  RegionBuilder builder;
  if (points.size() < 3) return builder.finish();
  std::vector<Edge> edges;
  edges.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const TPoint& p = points[i];
    const TPoint& q = points[(i + 1) % points.size()];
    if (p.Y == q.Y) continue;  // a level edge crosses no row centre line
    if (p.Y < q.Y) {
      edges.push_back(Edge{p.X, p.Y, q.X, q.Y, +1});
    } else {
      edges.push_back(Edge{q.X, q.Y, p.X, p.Y, -1});
    }
  }
  if (edges.empty()) return builder.finish();
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  int64_t top = edges.front().y0, bottom = top;
  for (const Edge& e : edges) bottom = std::max(bottom, e.y1);
  top = std::max(top, -kLim);
  bottom = std::min(bottom, kLim);

  // An edge from y0 to y1 meets the centre lines of rows y0 .. y1 - 1; on row y it is at
  // xa = x0 + (y + 0.5 - y0) (x1 - x0) / (y1 - y0), and pixel x lies right of it when
  // x + 0.5 >= xa, that is x >= ceil(xa - 0.5).
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::vector<Span> row;
  size_t next = 0;
  for (int64_t y = top; y < bottom; ++y) {
    while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
    if (active.empty()) {
      if (next == edges.size()) break;
      y = std::max(y, edges[next].y0 - 1);  // jump the gap before the next edge
      continue;
    }
    crossings.clear();
    for (const Edge* e : active) {
      const int64_t h = e->y1 - e->y0;
      const Int128 n = static_cast<Int128>(2 * e->x0 - 1) * h +
                       static_cast<Int128>(2 * y + 1 - 2 * e->y0) * (e->x1 - e->x0);
      int64_t x = exact::clamp64(exact::ceilDiv(n, static_cast<Int128>(2) * h), -kLim, kLim);
      crossings.push_back(Crossing{x, e->dir});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    row.clear();
    int winding = 0;
    bool inside = false;
    int64_t start = 0;
    for (size_t i = 0; i < crossings.size();) {
      const int64_t x = crossings[i].x;
      for (; i < crossings.size() && crossings[i].x == x; ++i) winding += crossings[i].dir;
      bool now = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
      if (now == inside) continue;
      if (now) {
        start = x;
      } else {
        row.push_back(Span{static_cast<int32_t>(start), static_cast<int32_t>(x)});
      }
      inside = now;
    }
    builder.add(static_cast<int32_t>(y), static_cast<int32_t>(y + 1), row);
  }
  return builder.finish();
}

}  // namespace kiro
