// The stream over named shared memory.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/CommonEx.h"
#include "core/Cp932.h"

namespace kiro {
namespace {
const JpText kCannotOpenHead("共有メモリ[");
const JpText kCannotOpenTail("]を開けません");
const JpText kWritePastEnd("共有メモリを逸脱した書き込み");
}  // namespace

TCommonMemoryStream::TCommonMemoryStream(const std::string& name, int32_t size) {
  if (!handle_.open(name, size)) throw EFCreateError(kCannotOpenHead.str() + name + kCannotOpenTail.str());
  // Only a newly made block is cleared; one that already existed keeps the contents others may be
  // sharing.
  if (!handle_.existed()) ZeroFill();
}

void TCommonMemoryStream::ZeroFill() {
  if (handle_.data()) std::memset(handle_.data(), 0, static_cast<size_t>(handle_.size()));
}

int32_t TCommonMemoryStream::Read(void* buffer, int32_t count) {
  const int64_t size = handle_.size();
  // Seek can leave the position negative or past the end, so the range is checked here, and such a
  // read gives 0.
  if (position_ < 0 || count <= 0 || position_ >= size || !buffer) return 0;
  const int64_t n = std::min<int64_t>(count, size - position_);
  std::memcpy(buffer, handle_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TCommonMemoryStream::Write(const void* buffer, int32_t count) {
  // Nothing to write is no violation, wherever the position is.
  if (position_ < 0 || count <= 0 || !buffer) return 0;
  // Unlike Read, a write is never shortened: at position 90 of 100 bytes, 20 bytes throw before
  // any copying and the position stays 90, where Read would return 10.
  if (position_ + count > handle_.size()) throw EAccessViolation(kWritePastEnd.str());
  std::memcpy(handle_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

// The position is not held to the block's size. An unknown origin leaves it unmoved, and Seek(0,
// soFromCurrent) simply reports it.
int32_t TCommonMemoryStream::Seek(int32_t offset, int32_t origin) {
  switch (origin) {
    case soFromBeginning: position_ = offset; break;
    case soFromCurrent: position_ += offset; break;
    case soFromEnd: position_ = handle_.size() + offset; break;
    default: break;
  }
  // Kept within what 32 bits report, so repeated relative seeks cannot run away.
  position_ = std::clamp<int64_t>(position_, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(position_);
}

}  // namespace kiro
