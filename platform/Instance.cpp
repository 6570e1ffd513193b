#include "platform/Instance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace kiro {

InstanceLock::~InstanceLock() { release(); }

std::string InstanceLock::lockFile(std::string_view name) {
  // Only characters that are safe in a file name; anything else becomes '_'.
  std::string safe;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.';
    safe += ok ? c : '_';
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/kirobanto-" + safe + ".lock";
  return "/tmp/kirobanto-" + std::to_string(getuid()) + "-" + safe + ".lock";
}

InstanceLock::Result InstanceLock::tryAcquire(std::string_view name) {
  release();
  int fd = ::open(lockFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Result::Unavailable;
  int r;
  while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Result::Busy : Result::Unavailable;
  }
  fd_ = fd;
  return Result::Acquired;
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
}

bool OpenDocumentWithDesktop(const std::string& pathUtf8) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(pathUtf8.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped on the side, so no zombie stays behind while the game runs.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace kiro
