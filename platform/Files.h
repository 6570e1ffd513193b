// Files on disk, by host path (UTF-8, '/' separators): the one place the engine reaches the
// system's file calls. Reads and writes at an offset carry on after interruptions; a file that
// replaces another is written beside it, flushed and renamed over it, so that a crash or a full
// disk leaves either the old file or the new one, never a mix.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kiro {

// A regular file (a folder, a device or a pipe is not one the game can mean); its size when
// asked for.
bool IsRegularFile(const std::string& host, int64_t* size = nullptr);
// The size of a regular file, -1 when there is none.
int64_t RegularFileSize(const std::string& host);
// A folder; when not, *err gets the system's reason nothing could be found there, or 0 when
// something other than a folder is there.
bool IsFolder(const std::string& host, int* err = nullptr);
// The system would let this process run the file (a search along PATH asks this).
bool IsExecutable(const std::string& host);
// The owner may write the file (the read-only attribute of Windows is the owner's write
// permission here). When not, the permission is given; false when the file is not a regular
// file or the permission cannot be given.
bool MakeOwnerWritable(const std::string& host);
// Removes a file (not a folder); false with the system's reason in *err when it cannot.
bool RemoveFile(const std::string& host, int* err = nullptr);
// The folder of the running program, with a trailing '/'; empty when the system does not say.
std::string ProgramFolder();
// Makes `host` the current folder; false with the reason in *err when it cannot.
bool EnterFolder(const std::string& host, int* err = nullptr);
// The absolute path the system knows the file by, links and "." or ".." resolved: for a file
// not there yet, its folder's path and its own name; for one whose folder is not there either,
// the path from the current folder.
std::string RealPath(const std::string& host);

// One open file; closed when the object goes.
class File {
 public:
  enum class Mode { Read, Write, ReadWrite };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file. False with the system's reason in error() when it cannot be opened.
  bool open(const std::string& host, Mode mode);
  // Opens the file for reading and writing, making it (mode 0666 less the umask) when it is
  // not there; existing bytes stay.
  bool create(const std::string& host);
  // A new file named from `pathTemplate`, whose last six characters "XXXXXX" are replaced to
  // make a name that was not taken; readable and writable by the owner only.
  bool createUnique(std::string& pathTemplate);
  // The permission bits (07777).
  bool setMode(uint32_t mode);
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // The system's reason for the last failure, 0 when there was none.
  int error() const { return error_; }
  // The file's size, -1 when it cannot be told; whether it is a regular file.
  int64_t size();
  bool isRegular();

  // Whole transfers: the bytes moved before an error or the end of the file. A write that
  // moves fewer bytes than asked leaves the reason in error().
  int64_t readAt(void* buffer, int64_t count, int64_t offset);
  int64_t writeAt(const void* buffer, int64_t count, int64_t offset);
  // What was written reaches the disk.
  bool flush();

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Replaces the whole content of `host` with `size` bytes: they are written to a new file
// beside it, flushed, renamed over the old one and the folder flushed. The new file keeps the
// old one's permissions (a new one gets 0666 less the umask); through a link, the file it names
// is replaced. On failure the old file is as it was and nothing is left beside it.
struct ReplaceResult {
  bool ok = false;
  // The new file could be made beside the old one (a failure after it is a failed write).
  bool created = false;
  // The system's reason for the failure, 0 when there was none.
  int error = 0;
};
ReplaceResult ReplaceFile(const std::string& host, const void* data, size_t size);

// Test seam: faults in the file writes of this layer. Each write, flush, rename, create and
// removal is one operation. With `stopAfterOps` k >= 0, the first k operations happen and
// every later one fails with EIO and changes nothing, as if the program had been killed after
// the k-th; with `bytesLeft` n >= 0, writes put at most n bytes more on the disk and then fail
// with ENOSPC, as a full disk does. Negative values switch a fault off. `ops` counts the
// operations made while faults are set.
struct FileFaults {
  int64_t stopAfterOps = -1;
  int64_t bytesLeft = -1;
  int64_t ops = 0;
};
// Installs faults (null removes them); the caller keeps the record alive while it is set.
void SetFileFaults(FileFaults* faults);

}  // namespace kiro
