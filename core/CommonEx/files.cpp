// Files read and written in small pieces at an offset; every call opens, transfers and closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/CommonEx.h"
#include "core/CommonEx/fileio.h"
#include "platform/Paths.h"

namespace kiro {

namespace fileio {

uint64_t writeCount = 0;

bool isFile(const std::string& host, int64_t* size) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = static_cast<int64_t>(st.st_size);
  return true;
}

int64_t readAt(int fd, void* buffer, int64_t size, int64_t offset) {
  int64_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(size - done),
                      static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t writeAt(int fd, const void* buffer, int64_t size, int64_t offset) {
  int64_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(size - done),
                       static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

void openFailed(const std::string& name, int err) {
  throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(err));
}

void createFailed(const std::string& name, int err) {
  throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(err));
}

}  // namespace fileio

namespace {

// The read-only attribute of Windows is the owner's write permission here.
bool makeWritableHost(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mode & S_IWUSR) return true;
  if (chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
  return stat(host.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

}  // namespace

// The name is taken literally: no wildcard of a script-supplied name matches anything.
bool FileExistsNotDir(const std::string& name) { return fileio::isFile(ResolvePath(name)); }

int64_t FileSizeOf(const std::string& name) {
  int64_t size = -1;
  return fileio::isFile(ResolvePath(name), &size) ? size : -1;
}

bool MakeWritable(const std::string& name) { return makeWritableHost(ResolvePath(name)); }

int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset) {
  if (offset < 0 || size <= 0 || !buffer) return 0;
  const std::string host = ResolvePath(name);
  if (!fileio::isFile(host)) return 0;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fileio::openFailed(name, errno);
  int64_t n = fileio::readAt(fd, buffer, size, offset);
  close(fd);
  return static_cast<int32_t>(n);
}

int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset) {
  // Checked before anything happens on disk: a negative offset creates no file either.
  if (offset < 0 || size < 0 || (size > 0 && !buffer)) return 0;
  const std::string host = ResolvePath(name);
  int fd;
  if (fileio::isFile(host)) {
    if (!makeWritableHost(host)) return 0;
    fd = open(host.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fileio::openFailed(name, errno);
  } else {
    // No O_TRUNC: should the file appear meanwhile, its bytes stay.
    fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fileio::createFailed(name, errno);
  }
  ++fileio::writeCount;
  // Writing past the end leaves a gap that reads as zeros.
  int64_t n = fileio::writeAt(fd, buffer, size, offset);
  close(fd);
  return static_cast<int32_t>(n);
}

int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset) {
  const uint32_t u = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  return WriteFileAt(name, b, 4, offset);
}

}  // namespace kiro
