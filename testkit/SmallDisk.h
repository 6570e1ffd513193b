// A small file system of a test's own: a tmpfs mounted in a child process that has a mount
// namespace of its own, so that a full disk or a read-only folder can be met for real without
// touching the machine's disks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kiro::testkit {

// Forks; the child mounts a tmpfs of `bytes` bytes over `folder` (which must exist), runs
// `body` there and ends with its result as exit status. The result is the child's status, or
// -1 when this system does not let a test mount a file system (the test then skips).
int RunOnSmallDisk(const std::string& folder, uint64_t bytes, const std::function<int()>& body);

// Inside `body`: the small file system from now on refuses every write (EROFS).
bool MakeSmallDiskReadOnly(const std::string& folder);

}  // namespace kiro::testkit
