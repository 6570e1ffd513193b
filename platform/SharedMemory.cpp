/*
 * Creates or joins a named POSIX shared-memory object and maps it for reading and writing. open()
 * first lets go of anything held, then takes the descriptor, the size and the mapping in that
 * order, undoing the earlier steps when a later one fails.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/Text.h"

namespace kiro {

SharedMemory::~SharedMemory() { close(); }

std::string SharedMemory::posixName(std::string_view nameCp932) {
  if (nameCp932.empty()) return std::string();
  std::string utf8;
  // A failed conversion leaves a partial result in utf8, so the raw bytes replace it whole.
  if (!Cp932ToUtf8(nameCp932, utf8)) utf8 = std::string(nameCp932);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (char ch : utf8) {
    uint8_t c = static_cast<uint8_t>(ch);
    // '%' is escaped too, so "a/b" becomes "/a%2Fb" while "a%2Fb" becomes "/a%252Fb" and the two
    // stay distinct.
    if (c == '/' || c == '%' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool SharedMemory::open(std::string_view nameCp932, int64_t size) {
  close();
  std::string name = posixName(nameCp932);
  if (name.empty() || size <= 0 || name.size() > NAME_MAX) return false;
  if (static_cast<uint64_t>(size) > static_cast<uint64_t>(SIZE_MAX)) return false;

  bool created = true;
  // O_EXCL makes creation atomic, so just the program that made the object sizes it.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) return false;

  int64_t length = size;
  if (created) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      ::close(fd);
      shm_unlink(name.c_str());
      return false;
    }
  } else {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      ::close(fd);
      return false;
    }
    if (st.st_size < length) length = st.st_size;
  }

  void* p = nullptr;
  // mmap refuses a zero length, so an existing object of size 0 opens with data_ null and size_ 0.
  if (length > 0) {
    p = mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      if (created) shm_unlink(name.c_str());
      return false;
    }
  }
  fd_ = fd;
  data_ = static_cast<uint8_t*>(p);
  size_ = length;
  existed_ = !created;
  // A non-empty name_ marks the creator, and close() unlinks just in that case.
  if (created) name_ = std::move(name);
  return true;
}

void SharedMemory::close() {
  if (data_) munmap(data_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
  if (!name_.empty()) shm_unlink(name_.c_str());
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
  existed_ = false;
  name_.clear();
}

}  // namespace kiro
