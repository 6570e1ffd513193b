// The shared service unit: a stream over named shared memory, through which a script exchanges
// data with a program it starts ("EVDATACRUMPET").
#pragma once
#include <cstdint>
#include <string>

#include "core/Streams.h"
#include "platform/SharedMemory.h"

namespace kiro {

class TCommonMemoryStream : public TStream {
 public:
  // Creates the block, zero-filled, or opens it when it exists (then its bytes are kept and
  // Size is at most its real size). Raises EFCreateError when neither works.
  TCommonMemoryStream(const std::string& name, int32_t size);
  ~TCommonMemoryStream() override = default;

  int32_t Read(void* buffer, int32_t count) override;
  // Raises EAccessViolation, writing nothing, when the bytes would pass the end.
  int32_t Write(const void* buffer, int32_t count) override;
  // No range check: a later Read or Write outside 0..Size does nothing.
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t Size() const override { return static_cast<int32_t>(handle_.size()); }

  void ZeroFill();
  uint8_t* Memory() const { return handle_.data(); }
  bool Existed() const { return handle_.existed(); }

 private:
  SharedMemory handle_;
  int64_t position_ = 0;
};

}  // namespace kiro
