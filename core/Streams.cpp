/*
 * Reads and writes a byte vector at one position that each transfer advances by the bytes it
 * copied. Seek may put that position before the start or past the end. A read there returns 0,
 * while a write past the end grows the vector.
 */
#include "core/Streams.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kiro {

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || position_ < 0 || position_ >= static_cast<int64_t>(data_.size())) return 0;
  int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0 || position_ < 0) return 0;
  int64_t end = position_ + count;
  if (end > INT32_MAX) return 0;
  // Writing 2 bytes at position 10 of a 4-byte stream resizes it to 12, and the skipped bytes 4 to
  // 9 become zero.
  if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int32_t TMemoryStream::Seek(int32_t offset, int32_t origin) {
  int64_t p = position_;
  switch (origin) {
    case soFromBeginning: p = offset; break;
    case soFromCurrent: p = position_ + offset; break;
    case soFromEnd: p = static_cast<int64_t>(data_.size()) + offset; break;
    default: break;
  }
  position_ = std::clamp<int64_t>(p, INT32_MIN, INT32_MAX);
  return static_cast<int32_t>(position_);
}

void TMemoryStream::SetSize(int32_t size) {
  data_.resize(static_cast<size_t>(std::max(size, 0)));
  if (position_ > size) position_ = std::max(size, 0);
}

}  // namespace kiro
