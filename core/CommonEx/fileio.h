// What the file routines of the service unit share: the errors they raise, and a count of
// writes that tells the shared stream its buffer may be stale.
#pragma once
#include <cstdint>
#include <string>

namespace kiro::fileio {

// Raise EFOpenError, EFCreateError or EFWriteError for the game path `name` (shown as the
// system spells it), with the system's reason.
[[noreturn]] void openFailed(const std::string& name, int err);
[[noreturn]] void createFailed(const std::string& name, int err);
[[noreturn]] void writeFailed(const std::string& name, int err);

// Counts writes through the file routines.
extern uint64_t writeCount;

}  // namespace kiro::fileio
