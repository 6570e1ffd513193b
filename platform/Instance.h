// Kernel services of the program's own process: the lock that keeps a second copy from
// starting, and handing a document to the desktop's opener.
#pragma once
#include <string>
#include <string_view>

namespace kiro {

// A named lock held for the life of the object: a file locked with flock in the runtime folder
// ($XDG_RUNTIME_DIR, else /tmp with the user's number in the name). The kernel drops the lock
// when the process ends, however it ends, so a crashed copy never blocks the next one.
// A lock can be tied to a folder: the same name then locks each folder on its own, and every
// spelling of one folder (a symbolic link, "x/./") gives the same lock.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result { Acquired, Busy, Unavailable };
  // Busy when another holder has the name (for that folder); Unavailable when the lock file
  // cannot be made at all (then nobody can tell whether another copy runs). An empty folder
  // means one lock of that name per user.
  Result tryAcquire(std::string_view name, const std::string& folder = {});
  bool acquire(std::string_view name, const std::string& folder = {}) {
    return tryAcquire(name, folder) == Result::Acquired;
  }
  void release();
  bool held() const { return fd_ >= 0; }
  // The file that carries the lock of `name` for `folder` (a host path).
  static std::string lockFile(std::string_view name, const std::string& folder = {});

 private:
  int fd_ = -1;
};

// Starts the desktop's opener (xdg-open) on the host path, without a shell and without
// waiting for it; false when it cannot be started.
bool OpenDocumentWithDesktop(const std::string& pathUtf8);

}  // namespace kiro
