/*
 * A forked child moves into its own mount namespace, mounts the tmpfs and turns the body's result
 * into its exit status. The parent waits and maps that status back, with one reserved code
 * carrying "cannot mount" across the process boundary. MakeSmallDiskReadOnly remounts in the
 * caller's namespace, so it belongs inside the body.
 */
#include "testkit/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

namespace kiro::testkit {
namespace {

// Reserved exit status for a failed setup. A body that returns 77 itself is reported as 1, so it
// does not pass for a skipped test.
constexpr int kCannot = 77;

bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A mount namespace: as root directly, otherwise inside a user namespace where we are root.
bool ownMounts() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // Read before unshare: in a new user namespace without a mapping these calls give the overflow
  // ids.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // Linux lets an unprivileged process write gid_map only after setgroups is denied.
  writeText("/proc/self/setgroups", "deny");
  return writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int RunOnSmallDisk(const std::string& folder, uint64_t bytes, const std::function<int()>& body) {
  // Output still buffered at the fork would be printed twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!ownMounts()) ::_exit(kCannot);
    // Nothing mounted here reaches the parent's view.
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("kiro-small", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) ::_exit(kCannot);
    int status = 1;
    try {
      status = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "small disk: %s\n", e.what());
      status = 1;
    }
    // _exit does not flush stdio, so the body's output would be lost without this.
    std::fflush(nullptr);
    ::_exit(status == kCannot ? 1 : status);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal has no exit status and counts as a failure.
  if (!WIFEXITED(status)) return 1;
  return WEXITSTATUS(status) == kCannot ? -1 : WEXITSTATUS(status);
}

bool MakeSmallDiskReadOnly(const std::string& folder) {
  return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace kiro::testkit
