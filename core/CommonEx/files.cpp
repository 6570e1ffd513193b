// First plain version, without path resolution.
#include <sys/stat.h>

#include <cstdio>

#include "core/CommonEx.h"

namespace kiro {

namespace {
std::string local(const std::string& name) {
  std::string p = name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}
}  // namespace

bool FileExistsNotDir(const std::string& name) {
  struct stat st {};
  return stat(local(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t FileSizeOf(const std::string& name) {
  struct stat st {};
  if (stat(local(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

bool MakeWritable(const std::string& name) { return FileExistsNotDir(name); }

int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset) {
  if (offset < 0 || size <= 0 || !FileExistsNotDir(name)) return 0;
  FILE* f = std::fopen(local(name).c_str(), "rb");
  if (!f) return 0;
  int32_t n = 0;
  if (std::fseek(f, offset, SEEK_SET) == 0) n = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), f));
  std::fclose(f);
  return n;
}

int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset) {
  if (offset < 0 || size < 0) return 0;
  FILE* f = std::fopen(local(name).c_str(), FileExistsNotDir(name) ? "r+b" : "w+b");
  if (!f) return 0;
  int32_t n = 0;
  if (std::fseek(f, offset, SEEK_SET) == 0) n = static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), f));
  std::fclose(f);
  return n;
}

int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)};
  return WriteFileAt(name, b, 4, offset);
}

}  // namespace kiro
