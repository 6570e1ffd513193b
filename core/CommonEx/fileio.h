// What the file routines of the service unit share: whole transfers at an offset, the errors
// they raise, and a count of writes that tells the shared stream its buffer may be stale.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kiro::fileio {

// A regular file (a folder, a device or a pipe is not one the game can mean).
bool isFile(const std::string& host, int64_t* size = nullptr);

// Whole transfers, carried on after interruptions; the bytes moved before an error or the
// end of the file.
int64_t readAt(int fd, void* buffer, int64_t size, int64_t offset);
int64_t writeAt(int fd, const void* buffer, int64_t size, int64_t offset);

// Raise EFOpenError or EFCreateError for the game path `name`, with the system's reason.
[[noreturn]] void openFailed(const std::string& name, int err);
[[noreturn]] void createFailed(const std::string& name, int err);

// Counts writes through the file routines.
extern uint64_t writeCount;

}  // namespace kiro::fileio
