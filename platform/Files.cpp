/*
 * Wraps the system's file calls: questions about a path, one owned descriptor with transfers at an
 * offset, and the replacement of a whole file. Steps that create, write, flush, rename or remove
 * first ask mayChangeDisk(), which counts them against the installed faults; writeAt() also asks
 * writable() how much room is left and reports to spent() what it used. ReplaceFile() joins these
 * parts and depends on their order: temporary file, data, flush, rename, folder flush.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kiro {
namespace {

std::atomic<FileFaults*> gFaults{nullptr};

// One operation that changes the disk. False (errno EIO) once the faults say the program has
// stopped.
bool mayChangeDisk() {
  FileFaults* f = gFaults.load();
  if (!f) return true;
  // With stopAfterOps 2, two calls raise ops to 1 and 2; the third finds 2 >= 2 and fails without
  // being counted.
  if (f->stopAfterOps >= 0 && f->ops >= f->stopAfterOps) {
    errno = EIO;
    return false;
  }
  ++f->ops;
  return true;
}

// How many of `count` bytes a write may still put on the disk.
int64_t writable(int64_t count) {
  FileFaults* f = gFaults.load();
  if (!f || f->bytesLeft < 0) return count;
  // With bytesLeft 10, a request for 16 is cut to 10; after spent(10) the next answer is 0, which
  // writeAt() turns into ENOSPC.
  return count < f->bytesLeft ? count : f->bytesLeft;
}

void spent(int64_t bytes) {
  FileFaults* f = gFaults.load();
  // The subtraction stops at 0, because a negative bytesLeft would switch the fault off.
  if (f && f->bytesLeft >= 0) f->bytesLeft -= bytes < f->bytesLeft ? bytes : f->bytesLeft;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started later.
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void setErr(int* err, int value) {
  if (err) *err = value;
}

// "a/b.dat" gives "a", "/b.dat" gives "/", and a bare "b.dat" gives ".", so the result can always
// be opened as a folder.
std::string folderOf(const std::string& host) {
  const size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

bool flushFolder(const std::string& folder) {
  const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  // Some file systems cannot flush a folder; the rename is then as safe as they make it.
  const bool ok = r == 0 || errno == EINVAL || errno == ENOTSUP;
  ::close(fd);
  return ok;
}

}  // namespace

bool IsRegularFile(const std::string& host, int64_t* size) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts as one. *size is written only when the
  // answer is true.
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = static_cast<int64_t>(st.st_size);
  return true;
}

int64_t RegularFileSize(const std::string& host) {
  int64_t size = -1;
  return IsRegularFile(host, &size) ? size : -1;
}

bool IsFolder(const std::string& host, int* err) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    setErr(err, errno);
    return false;
  }
  setErr(err, 0);
  return S_ISDIR(st.st_mode);
}

bool IsExecutable(const std::string& host) { return ::access(host.c_str(), X_OK) == 0; }

bool MakeOwnerWritable(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file that is already writable returns before mayChangeDisk(), so it costs no operation.
  if (st.st_mode & S_IWUSR) return true;
  if (!mayChangeDisk()) return false;
  if (::chmod(host.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
  // Some file systems accept chmod without keeping the bit, so the mode is read back instead of
  // trusting the return value.
  return ::stat(host.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

bool RemoveFile(const std::string& host, int* err) {
  // Both ways to fail leave their reason in errno: mayChangeDisk() sets EIO itself, unlink sets
  // its own.
  if (!mayChangeDisk() || ::unlink(host.c_str()) != 0) {
    setErr(err, errno);
    return false;
  }
  setErr(err, 0);
  return true;
}

std::string ProgramFolder() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return {};
    // readlink neither ends the text with a zero nor reports that it was cut. A result that fills
    // the buffer may be incomplete, so the buffer is doubled and the link read again.
    if (static_cast<size_t>(n) < buf.size()) {
      std::string path(buf.data(), static_cast<size_t>(n));
      const size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return {};
      path.erase(slash + 1);
      return path;
    }
    buf.resize(buf.size() * 2);
  }
}

bool EnterFolder(const std::string& host, int* err) {
  if (::chdir(host.c_str()) != 0) {
    setErr(err, errno);
    return false;
  }
  setErr(err, 0);
  return true;
}

std::string RealPath(const std::string& host) {
  auto resolved = [](const std::string& path, std::string& out) {
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    out = real;
    std::free(real);
    return true;
  };
  std::string out;
  if (host.empty()) return host;
  if (resolved(host, out)) return out;
  // realpath fails for a file not there yet, so only its folder is resolved: "save/new.dat" with
  // the folder at "/g/save" gives "/g/save/new.dat".
  const size_t slash = host.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  if (!resolved(folder, out)) {
    // Nothing of it is there: a relative path at least says where it would be.
    if (host[0] == '/' || !resolved(".", out)) return host;
    // With "/g" current and no "save" folder, "save/new.dat" becomes "/g/save/new.dat", its text
    // otherwise unresolved. The test for "/" avoids a doubled slash.
    return out == "/" ? "/" + host : out + "/" + host;
  }
  return out == "/" ? "/" + name : out + "/" + name;
}

// ---------------------------------------------------------------------------------------------
// File

File::~File() { close(); }

// The source gives up its descriptor; otherwise its destructor would close the file this object
// now owns.
File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(const std::string& host, Mode mode) {
  close();
  const int access = mode == Mode::Read ? O_RDONLY : mode == Mode::Write ? O_WRONLY : O_RDWR;
  fd_ = openRetrying(host.c_str(), access);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool File::create(const std::string& host) {
  close();
  // Opening what is there changes nothing; only making the file counts as an operation.
  fd_ = openRetrying(host.c_str(), O_RDWR);
  // Only a missing file leads to creation; another reason, such as a refused permission, is
  // reported as it is. Without O_EXCL, a file that someone else makes between the two opens is
  // simply opened.
  if (fd_ < 0 && errno == ENOENT) {
    if (!mayChangeDisk()) {
      error_ = errno;
      return false;
    }
    fd_ = openRetrying(host.c_str(), O_RDWR | O_CREAT, 0666);
  }
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool File::createUnique(std::string& pathTemplate) {
  close();
  if (!mayChangeDisk()) {
    error_ = errno;
    return false;
  }
  do {
    // mkostemp writes the chosen name into the string itself, so the caller reads the new path
    // from pathTemplate afterwards.
    fd_ = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool File::setMode(uint32_t mode) { return fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0; }

void File::close() {
  // Not repeated on EINTR: Linux has released the number by then, and another open may already
  // have it.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t File::size() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool File::isRegular() {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

int64_t File::readAt(void* buffer, int64_t count, int64_t offset) {
  if (fd_ < 0 || !buffer || count <= 0 || offset < 0) return 0;
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    // The end of the file stops the loop without touching error_, and a complete read does not
    // clear it either, so an earlier error can still be there.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t File::writeAt(const void* buffer, int64_t count, int64_t offset) {
  if (fd_ < 0 || !buffer || count <= 0 || offset < 0) return 0;
  int64_t done = 0;
  while (done < count) {
    // Asked in each round, so a transfer that the system splits, or an interrupted one, counts as
    // several operations.
    if (!mayChangeDisk()) {
      error_ = errno;
      break;
    }
    // For 100 bytes with bytesLeft 30, the first round writes at most 30; once they are spent, the
    // next round ends with ENOSPC and the caller gets 30.
    const int64_t allowed = writable(count - done);
    if (allowed <= 0) {
      error_ = ENOSPC;
      break;
    }
    const ssize_t n = ::pwrite(fd_, static_cast<const char*>(buffer) + done, static_cast<size_t>(allowed),
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves nothing without an error would repeat for ever.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    spent(n);
    done += n;
  }
  if (done == count) error_ = 0;
  return done;
}

bool File::flush() {
  if (fd_ < 0) return false;
  if (!mayChangeDisk()) {
    error_ = errno;
    return false;
  }
  int r;
  do {
    r = ::fsync(fd_);
  } while (r != 0 && errno == EINTR);
  error_ = r == 0 ? 0 : errno;
  return r == 0;
}

// ---------------------------------------------------------------------------------------------

ReplaceResult ReplaceFile(const std::string& host, const void* data, size_t size) {
  ReplaceResult r;
  if (host.empty() || (size > 0 && !data)) {
    r.error = EINVAL;
    return r;
  }
  // Through a link the file it names is replaced, not the link.
  const std::string target = RealPath(host);
  struct stat old {};
  // `old` is used below only when this succeeded; it supplies both the type check and the
  // permissions to carry over.
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    r.error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return r;
  }

  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string temp = target + ".XXXXXX";
  File f;
  if (!f.createUnique(temp)) {
    r.error = f.error();
    return r;
  }
  r.created = true;
  // `reason` is a copy taken at the call, since close and RemoveFile may overwrite errno and the
  // file's error before it is stored.
  auto fail = [&](int reason) {
    f.close();
    // Through the fault seam: a program stopped in the middle leaves its file behind.
    RemoveFile(temp);
    r.error = reason ? reason : EIO;
    return r;
  };
  // The old file's permissions; a new file those a plain create would give.
  mode_t mode = 0;
  if (existed) {
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666 &
    // ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkostemp made the file 0600, so its final mode is set before the rename shows it under the
  // real name.
  f.setMode(mode);
  const int64_t want = static_cast<int64_t>(size);
  if (want > 0 && f.writeAt(data, want, 0) != want) return fail(f.error());
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // on a file with missing content.
  if (!f.flush()) return fail(f.error());
  f.close();
  // errno holds the reason whether the faults or rename refused.
  if (!mayChangeDisk() || ::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  // The new file is in place from here on; a folder that cannot be flushed only leaves its
  // lasting through a power cut to the file system.
  if (mayChangeDisk()) flushFolder(folderOf(target));
  r.ok = true;
  return r;
}

void SetFileFaults(FileFaults* faults) { gFaults.store(faults); }

}  // namespace kiro
