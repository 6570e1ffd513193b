// Named shared memory that another program can open by the same name: a POSIX shared-memory
// object (mode 0600), mapped read/write. The instance that created the object removes the name
// when it is destroyed; mappings other programs hold stay valid until they let go.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kiro {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Creates the object `nameCp932` with `size` zeroed bytes, or opens it when it exists; an
  // existing object is mapped up to `size` bytes, or its own size when that is smaller. False
  // (and nothing held) when the name is unusable, the size is not positive, or the system
  // refuses.
  bool open(std::string_view nameCp932, int64_t size);
  void close();

  uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }
  // The object was there before open().
  bool existed() const { return existed_; }
  bool isOpen() const { return fd_ >= 0; }

  // The POSIX name for a game name: "/" followed by the name in UTF-8 (its own bytes when it
  // is not CP932), with '/', '%' and control bytes written as %XX so that no game name can
  // reach outside the one flat namespace. Empty for an empty name.
  static std::string posixName(std::string_view nameCp932);

 private:
  int fd_ = -1;
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  bool existed_ = false;
  std::string name_;
};

}  // namespace kiro
