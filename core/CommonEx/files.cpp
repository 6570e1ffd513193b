// Files read and written in small pieces at an offset; every call opens, transfers and closes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/CommonEx.h"
#include "core/CommonEx/fileio.h"
#include "core/LittleEndian.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace kiro {

namespace fileio {

uint64_t writeCount = 0;

void openFailed(const std::string& name, int err) {
  throw EFOpenError("Cannot open file \"" + ShownFileName(name) + "\". " + std::strerror(err));
}

void createFailed(const std::string& name, int err) {
  throw EFCreateError("Cannot create file \"" + ShownFileName(name) + "\". " + std::strerror(err));
}

void writeFailed(const std::string& name, int err) {
  throw EFWriteError("Cannot write file \"" + ShownFileName(name) + "\". " + std::strerror(err));
}

}  // namespace fileio

namespace {

// Text for the user: CP932 where it can be, a '?' for each character it cannot hold.
std::string Utf8ForMessage(const std::string& utf8) {
  std::string out;
  if (Utf8ToCp932(utf8, out)) return out;
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    std::string piece;
    if (i + len <= utf8.size() && Utf8ToCp932(std::string_view(utf8).substr(i, len), piece))
      out += piece;
    else
      out += '?';
    i += len;
  }
  return out;
}

}  // namespace

std::string ShownFileName(const std::string& name) { return Utf8ForMessage(RealPath(ResolvePath(name))); }

// The name is taken literally: no wildcard of a script-supplied name matches anything.
bool FileExistsNotDir(const std::string& name) { return IsRegularFile(ResolvePath(name)); }

int64_t FileSizeOf(const std::string& name) { return RegularFileSize(ResolvePath(name)); }

bool MakeWritable(const std::string& name) { return MakeOwnerWritable(ResolvePath(name)); }

int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset) {
  if (offset < 0 || size <= 0 || !buffer) return 0;
  const std::string host = ResolvePath(name);
  if (!IsRegularFile(host)) return 0;
  File f;
  if (!f.open(host, File::Mode::Read)) fileio::openFailed(name, f.error());
  return static_cast<int32_t>(f.readAt(buffer, size, offset));
}

int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset) {
  // Checked before anything happens on disk: a negative offset creates no file either.
  if (offset < 0 || size < 0 || (size > 0 && !buffer)) return 0;
  const std::string host = ResolvePath(name);
  File f;
  if (IsRegularFile(host)) {
    if (!MakeOwnerWritable(host)) fileio::createFailed(name, EACCES);
    if (!f.open(host, File::Mode::ReadWrite)) fileio::openFailed(name, f.error());
  } else if (!f.create(host)) {
    // No truncation: should the file appear meanwhile, its bytes stay.
    fileio::createFailed(name, f.error());
  }
  ++fileio::writeCount;
  // Writing past the end leaves a gap that reads as zeros. A write that stops short (a full
  // disk) is a failure the caller must see, not a count it may overlook.
  const int64_t done = f.writeAt(buffer, size, offset);
  if (done != size) fileio::writeFailed(name, f.error() ? f.error() : EIO);
  return static_cast<int32_t>(done);
}

int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset) {
  uint8_t b[4];
  WriteLE32(b, static_cast<uint32_t>(value));
  return WriteFileAt(name, b, 4, offset);
}

void ReplaceFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset) {
  if (offset < 0 || size < 0 || (size > 0 && !buffer)) return;
  const std::string host = ResolvePath(name);
  std::vector<uint8_t> bytes;
  int64_t oldSize = 0;
  if (IsRegularFile(host, &oldSize)) {
    // A read-only file is made writable first, as for a write in place.
    if (!MakeOwnerWritable(host)) fileio::createFailed(name, EACCES);
    File old;
    if (!old.open(host, File::Mode::Read)) fileio::openFailed(name, old.error());
    bytes.resize(static_cast<size_t>(oldSize));
    if (old.readAt(bytes.data(), oldSize, 0) != oldSize) fileio::openFailed(name, old.error() ? old.error() : EIO);
  }
  // The old bytes with the range replaced; a gap before it reads as zeros.
  const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(size);
  if (bytes.size() < end) bytes.resize(end, 0);
  if (size > 0) std::memcpy(bytes.data() + offset, buffer, static_cast<size_t>(size));
  ++fileio::writeCount;
  const ReplaceResult r = ReplaceFile(host, bytes.data(), bytes.size());
  if (r.ok) return;
  if (r.created)
    fileio::writeFailed(name, r.error);
  else
    fileio::createFailed(name, r.error);
}

}  // namespace kiro
