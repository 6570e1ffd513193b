#include "platform/Instance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace kiro {

InstanceLock::~InstanceLock() { release(); }

namespace {

// The folder as the file system knows it: its device and inode, so that a link to it or another
// spelling of its path names the same folder. A folder that cannot be looked at is told by its
// path's text.
std::string folderKey(const std::string& folder) {
  char buf[40];
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    std::snprintf(buf, sizeof buf, "%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return buf;
  }
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : folder) h = (h ^ c) * 0x100000001b3ull;
  std::snprintf(buf, sizeof buf, "p%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

std::string InstanceLock::lockFile(std::string_view name, const std::string& folder) {
  // Only characters that are safe in a file name; anything else becomes '_'.
  std::string safe;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.';
    safe += ok ? c : '_';
  }
  if (!folder.empty()) safe += "-" + folderKey(folder);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/kirobanto-" + safe + ".lock";
  return "/tmp/kirobanto-" + std::to_string(getuid()) + "-" + safe + ".lock";
}

InstanceLock::Result InstanceLock::tryAcquire(std::string_view name, const std::string& folder) {
  release();
  int fd = ::open(lockFile(name, folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
