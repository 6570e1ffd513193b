// Byte streams: the abstract stream, and a stream over memory it owns.
#pragma once
#include <cstdint>
#include <vector>

namespace kiro {

enum : int32_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;
  // Each returns the bytes moved; never more than asked, never negative.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Returns the new position.
  virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
  virtual int32_t Size() const = 0;
  int32_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int32_t p) { Seek(p, soFromBeginning); }
};

// A growable stream over its own bytes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t Size() const override { return static_cast<int32_t>(data_.size()); }

  const uint8_t* Memory() const { return data_.data(); }
  uint8_t* Memory() { return data_.data(); }
  void SetSize(int32_t size);
  std::vector<uint8_t>& Bytes() { return data_; }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

}  // namespace kiro
