// The one long-lived file stream. Reads go through a buffer, so the stage loader's byte-at-a-
// time reads cost a copy each, not a system call.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/CommonEx.h"
#include "core/CommonEx/fileio.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace kiro {
namespace {

// A buffered reader that keeps its own position and passes explicit offsets to the file. Seeking
// therefore moves only pos_, and going back within the buffered range costs no file read.
class SharedStream {
 public:
  static constexpr int64_t kBuffer = 64 * 1024;

  explicit SharedStream(File file) : file_(std::move(file)), buf_(static_cast<size_t>(kBuffer)) {}
  SharedStream(const SharedStream&) = delete;
  SharedStream& operator=(const SharedStream&) = delete;

  void seek(int64_t pos) { pos_ = pos; }

  int32_t read(void* dst, int32_t size) {
    // A write through the file routines may have changed what the buffer holds.
    if (seenWrites_ != fileio::writeCount) {
      seenWrites_ = fileio::writeCount;
      // An empty range makes the hit test below fail, which forces a refill at pos_.
      bufLen_ = 0;
    }
    uint8_t* out = static_cast<uint8_t*>(dst);
    int64_t want = size;
    int64_t done = 0;
    while (done < want) {
      // A read may straddle the buffer's end: with 0..65535 buffered, 10 bytes at 65530 copy 6,
      // refill at 65536 and copy the other 4.
      if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
        int64_t n = std::min(want - done, bufStart_ + bufLen_ - pos_);
        std::memcpy(out + done, buf_.data() + (pos_ - bufStart_), static_cast<size_t>(n));
        done += n;
        pos_ += n;
        continue;
      }
      if (want - done >= kBuffer) {
        // Large reads skip the buffer.
        int64_t n = file_.readAt(out + done, want - done, pos_);
        done += n;
        pos_ += n;
        break;
      }
      bufStart_ = pos_;
      bufLen_ = file_.readAt(buf_.data(), kBuffer, pos_);
      // End of file and a failed read both end the loop, returning what was copied so far.
      if (bufLen_ <= 0) {
        bufLen_ = 0;
        break;
      }
    }
    return static_cast<int32_t>(done);
  }

 private:
  File file_;
  std::vector<uint8_t> buf_;
  int64_t bufStart_ = 0;
  int64_t bufLen_ = 0;
  int64_t pos_ = 0;
  uint64_t seenWrites_ = fileio::writeCount;
};

// Non-null exactly while the shared file is open; it owns the stream.
std::unique_ptr<SharedStream> Shared;

}  // namespace

int32_t OpenSharedFile(const std::string& name, uint32_t mode) {
  if (Shared) return -1;
  const std::string host = ResolvePath(name);
  File f;
  if (IsRegularFile(host)) {
    File::Mode access = File::Mode::Read;
    // Access bits of 3 fall to the default and open for reading.
    switch (mode & 3) {
      case fmOpenWrite: access = File::Mode::Write; break;
      case fmOpenReadWrite: access = File::Mode::ReadWrite; break;
      default: break;
    }
    // Raised before Shared is assigned, so a failed open leaves no stream and another attempt is
    // possible.
    if (!f.open(host, access)) fileio::openFailed(name, f.error());
    Shared = std::make_unique<SharedStream>(std::move(f));
    return 1;
  }
  if (!f.create(host)) fileio::createFailed(name, f.error());
  Shared = std::make_unique<SharedStream>(std::move(f));
  return 0;
}

bool CloseSharedFile() {
  if (!Shared) return false;
  Shared.reset();
  return true;
}

bool SeekSharedFile(int32_t pos) {
  if (!Shared || pos < 0) return false;
  Shared->seek(pos);
  return true;
}

int32_t ReadSharedFile(void* buffer, int32_t size, int32_t pos) {
  if (!Shared || pos < 0) return -1;
  // The seek precedes the size check, so a zero-size read with a position still moves the stream.
  if (pos != MaxInt) Shared->seek(pos);
  if (size <= 0 || !buffer) return 0;
  return Shared->read(buffer, size);
}

}  // namespace kiro
