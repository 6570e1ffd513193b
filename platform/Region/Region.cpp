// The band form of a region: building it, combining two regions, moving one.
#include <algorithm>
#include <limits>

#include "platform/Region.h"
#include "platform/Region/Builder.h"

namespace kiro {

// Brings the spans into their one form in row_, then either lengthens the last band or appends a
// new one. Equality relies on this: rows 0..3 and 3..6 with the same spans must end up as the
// single band 0..6.
void RegionBuilder::add(int32_t top, int32_t bottom, std::span<const Region::Span> spans) {
  if (bottom <= top) return;
  row_.clear();
  for (const Region::Span& s : spans) {
    if (s.right <= s.left) continue;
    // Touching counts as overlapping: [2,5) and [5,8) become [2,8).
    if (!row_.empty() && s.left <= row_.back().right) {
      row_.back().right = std::max(row_.back().right, s.right);
    } else {
      row_.push_back(s);
    }
  }
  // A band always has at least one span; finish() reads its first and last without checking.
  if (row_.empty()) return;
  auto& bands = r_.bands_;
  auto& all = r_.spans_;
  if (!bands.empty()) {
    Region::Band& last = bands.back();
    if (last.bottom == top && last.count == row_.size() &&
        std::equal(row_.begin(), row_.end(), all.begin() + last.first)) {
      last.bottom = bottom;
      return;
    }
  }
  bands.push_back(Region::Band{top, bottom, static_cast<uint32_t>(all.size()),
                               static_cast<uint32_t>(row_.size())});
  all.insert(all.end(), row_.begin(), row_.end());
}

Region RegionBuilder::finish() {
  Region out = std::move(r_);
  // A moved-from region has no guaranteed content, so it is reset and the builder can start
  // afresh.
  r_ = Region();
  if (out.bands_.empty()) {
    out.bounds_ = TRect{};
    return out;
  }
  int32_t left = std::numeric_limits<int32_t>::max();
  int32_t right = std::numeric_limits<int32_t>::min();
  for (const Region::Band& b : out.bands_) {
    // Spans are sorted, so a band's first and last hold its extremes.
    left = std::min(left, out.spans_[b.first].left);
    right = std::max(right, out.spans_[b.first + b.count - 1].right);
  }
  out.bounds_ = TRect{left, out.bands_.front().top, right, out.bands_.back().bottom};
  return out;
}

namespace {

// The codes follow the order of Region::Op, which is private and cannot be named here; reordering
// that enum changes the results.
bool apply(uint8_t op, bool a, bool b) {
  switch (op) {
    case 0: return a || b;
    case 1: return a && b;
    default: return a != b;
  }
}

// The spans where `op` of membership in a and in b holds. Both lists are sorted and disjoint.
void combineSpans(std::span<const Region::Span> a, std::span<const Region::Span> b, uint8_t op,
                  std::vector<Region::Span>& out) {
  out.clear();
  constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, inside = false;
  int64_t start = 0;
  // Walks the edges of both lists from left to right, noting where the result switches on or off.
  // For [0,10) xor [5,15) the edges 0, 5, 10, 15 give [0,5) and [10,15). No span is left open at
  // the end, since every op is false outside both lists.
  while (i < a.size() || j < b.size()) {
    int64_t ax = i < a.size() ? (inA ? a[i].right : a[i].left) : kEnd;
    int64_t bx = j < b.size() ? (inB ? b[j].right : b[j].left) : kEnd;
    int64_t x = std::min(ax, bx);
    // Edges at the same x are both taken before the test, so [0,5) or [5,9) yields one span
    // without a break at 5.
    if (ax == x) {
      inA = !inA;
      if (!inA) ++i;
    }
    if (bx == x) {
      inB = !inB;
      if (!inB) ++j;
    }
    bool now = apply(op, inA, inB);
    if (now != inside) {
      if (now) {
        start = x;
      } else {
        out.push_back(Region::Span{static_cast<int32_t>(start), static_cast<int32_t>(x)});
      }
      inside = now;
    }
  }
}

}  // namespace

// Cuts the rows into strips within which neither region changes, and combines the spans of each
// strip once. Uniting rows 0..10 with rows 5..15 makes the strips 0..5, 5..10 and 10..15; the
// builder rejoins those that turn out equal.
Region Region::combine(const Region& other, Op op) const {
  const uint8_t code = static_cast<uint8_t>(op);
  RegionBuilder builder;
  std::vector<Span> row;
  const std::vector<Band>& A = bands_;
  const std::vector<Band>& B = other.bands_;
  constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();
  size_t ia = 0, ib = 0;
  int64_t y = std::numeric_limits<int64_t>::min();
  for (;;) {
    while (ia < A.size() && A[ia].bottom <= y) ++ia;
    while (ib < B.size() && B[ib].bottom <= y) ++ib;
    if (ia == A.size() && ib == B.size()) break;
    int64_t ya = ia < A.size() ? A[ia].top : kEnd;
    int64_t yb = ib < B.size() ? B[ib].top : kEnd;
    y = std::max(y, std::min(ya, yb));
    bool inA = ya <= y;
    bool inB = yb <= y;
    // The strip ends at the nearest band edge below y. Bands ending at or above y were skipped, so
    // next is greater than y and the loop advances.
    int64_t next = kEnd;
    if (ia < A.size()) next = std::min<int64_t>(next, inA ? A[ia].bottom : A[ia].top);
    if (ib < B.size()) next = std::min<int64_t>(next, inB ? B[ib].bottom : B[ib].top);
    std::span<const Span> sa = inA ? spans(A[ia]) : std::span<const Span>();
    std::span<const Span> sb = inB ? other.spans(B[ib]) : std::span<const Span>();
    combineSpans(sa, sb, code, row);
    builder.add(static_cast<int32_t>(y), static_cast<int32_t>(next), row);
    y = next;
  }
  return builder.finish();
}

Region Region::united(const Region& other) const { return combine(other, Op::Or); }
Region Region::intersected(const Region& other) const { return combine(other, Op::And); }
Region Region::xored(const Region& other) const { return combine(other, Op::Xor); }

// Rebuilds instead of shifting in place, because cutting can empty spans or make neighbouring
// bands equal. With a limit of 65536, a span 65530..65536 moved by 10 is cut to 65536 at both ends
// and dropped by the builder. Sums are 64-bit so that a large move cannot overflow.
void Region::offset(int32_t dx, int32_t dy) {
  if (empty() || (dx == 0 && dy == 0)) return;
  auto cut = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kLimit, kLimit));
  };
  RegionBuilder builder;
  std::vector<Span> row;
  for (const Band& b : bands_) {
    row.clear();
    for (const Span& s : spans(b)) {
      row.push_back(Span{cut(int64_t{s.left} + dx), cut(int64_t{s.right} + dx)});
    }
    builder.add(cut(int64_t{b.top} + dy), cut(int64_t{b.bottom} + dy), row);
  }
  *this = builder.finish();
}

// Bottoms rise from band to band, which allows a binary search. The band found may start below y:
// with bands 0..5 and 8..10, row 5 gives index 1, so callers must check top as well.
size_t Region::firstBandBelow(int32_t y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int32_t v, const Band& b) { return v < b.bottom; });
  return static_cast<size_t>(it - bands_.begin());
}

bool Region::contains(int32_t x, int32_t y) const {
  size_t i = firstBandBelow(y);
  if (i == bands_.size() || bands_[i].top > y) return false;
  std::span<const Span> row = spans(bands_[i]);
  auto it = std::upper_bound(row.begin(), row.end(), x,
                             [](int32_t v, const Span& s) { return v < s.right; });
  return it != row.end() && it->left <= x;
}

// Bounds and span offsets are not compared, as both follow from the bands and their counts.
bool operator==(const Region& a, const Region& b) {
  if (a.bands_.size() != b.bands_.size()) return false;
  for (size_t i = 0; i < a.bands_.size(); ++i) {
    const Region::Band& x = a.bands_[i];
    const Region::Band& y = b.bands_[i];
    if (x.top != y.top || x.bottom != y.bottom || x.count != y.count) return false;
    std::span<const Region::Span> sx = a.spans(x), sy = b.spans(y);
    if (!std::equal(sx.begin(), sx.end(), sy.begin())) return false;
  }
  return true;
}

}  // namespace kiro
