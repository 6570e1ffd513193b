// Building the runs of a sealed picture, once, on the first blit that asks for them.
#include "presentation/ZQGraphicBM/spans.h"

#include <algorithm>
#include <memory>

#include "presentation/ZQGraphicBM.h"

namespace kiro {
namespace blit {

namespace {

// Rows are looked at in blocks of this many pixels: a block all of whose pixels are skipped is
// skipped, one whose pixels are all solid is solid, any other block is mixed; neighbouring
// blocks of one kind make one run. The per-pixel kernels then see whole blocks, whose length
// the compiler knows, rather than the few pixels of an edge.
constexpr int32_t kBlock = 16;

// Bits of a block's pixels: a block is mixed unless all of them are skipped or all solid.
constexpr uint8_t Skip = 1, Solid = 2;

template <class ClassOf>
void buildRow(std::vector<Run>& out, int32_t w, ClassOf&& classOf) {
  bool open = false;
  Run run{};
  for (int32_t x = 0; x < w; x += kBlock) {
    const int32_t e = std::min(x + kBlock, w);
    uint8_t seen = 0;
    for (int32_t i = x; i < e; ++i) seen |= classOf(i);
    if (seen == Skip) {
      if (open) out.push_back(run);
      open = false;
      continue;
    }
    const bool solid = seen == Solid;
    if (open && run.solid == solid) {
      run.end = e;
      continue;
    }
    if (open) out.push_back(run);
    run = Run{x, e, solid};
    open = true;
  }
  if (open) out.push_back(run);
}

template <class RowClasses>
Spans build(const TBitmapX& b, RowClasses&& rowClasses) {
  Spans s;
  s.first.reserve(static_cast<size_t>(b.H()) + 1);
  for (int32_t y = 0; y < b.H(); ++y) {
    s.first.push_back(static_cast<uint32_t>(s.runs.size()));
    rowClasses(s.runs, y);
  }
  s.first.push_back(static_cast<uint32_t>(s.runs.size()));
  return s;
}

// A pixel of alpha 1..254: skipped by no blit and solid for none.
constexpr uint8_t kMixed = Skip | Solid;

}  // namespace

Spans BuildKeySpans(const TBitmapX& b) {
  return build(b, [&](std::vector<Run>& out, int32_t y) {
    const uint8_t* p = b.GetRow(y);
    buildRow(out, b.W(), [p](int32_t x) -> uint8_t {
      const uint8_t* q = p + 3 * static_cast<ptrdiff_t>(x);
      return q[0] == 0xFF && q[1] == 0 && q[2] == 0xFF ? Skip : Solid;
    });
  });
}

Spans BuildAlphaSpans(const TBitmapX& b) {
  const uint8_t* alpha = b.AlphaMap();
  return build(b, [&](std::vector<Run>& out, int32_t y) {
    const uint8_t* a = alpha + static_cast<ptrdiff_t>(y) * b.W();
    buildRow(out, b.W(), [a](int32_t x) -> uint8_t { return a[x] == 0 ? Skip : a[x] == 255 ? Solid : kMixed; });
  });
}

}  // namespace blit

const blit::Spans* TBitmapX::KeySpans() const {
  if (!sealed_) return nullptr;
  if (!keySpans_) keySpans_ = std::make_shared<const blit::Spans>(blit::BuildKeySpans(*this));
  return keySpans_.get();
}

const blit::Spans* TBitmapX::AlphaSpans() const {
  if (!sealed_ || !HasAlpha()) return nullptr;
  if (!alphaSpans_) alphaSpans_ = std::make_shared<const blit::Spans>(blit::BuildAlphaSpans(*this));
  return alphaSpans_.get();
}

}  // namespace kiro
