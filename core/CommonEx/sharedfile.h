// The shared service unit: the shared file stream, one long-lived file read through a buffer
// (the stage loader reads it a byte at a time). Main thread only.
#pragma once
#include <cstdint>
#include <string>

namespace kiro {

// Open modes: the access part (the low two bits) is used; sharing bits are accepted as given.
enum : uint32_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
};
constexpr int32_t MaxInt = 0x7FFFFFFF;

// -1 when the stream is already open (nothing changes); 1 when the file existed and was
// opened with Mode; 0 when it was missing and has been created (read/write).
int32_t OpenSharedFile(const std::string& name, uint32_t mode);
// False when no stream was open.
bool CloseSharedFile();
// False when no stream is open or pos is negative.
bool SeekSharedFile(int32_t pos);
// The bytes read; -1 when no stream is open or pos < 0. pos MaxInt reads at the current
// position, any other pos is sought first.
int32_t ReadSharedFile(void* buffer, int32_t size, int32_t pos = MaxInt);

}  // namespace kiro
