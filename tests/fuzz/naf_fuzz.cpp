// The NAF reader on arbitrary archive files: every lookup and read stays inside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"

namespace {

// The reader takes a file name: each input is written to one scratch file.
const std::string& scratch() {
  static std::string path = [] {
    char tmpl[] = "/tmp/naf_fuzz_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(scratch().c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  kiro::TNAF naf(scratch());
  int32_t n = std::min<int32_t>(naf.Count(), 64);
  for (int32_t i = -1; i <= n; ++i) {
    std::string name, type;
    int32_t offset = 0, entrySize = 0;
    if (!naf.GetEntryInfoByIndex(i, name, type, offset, entrySize)) continue;
    int32_t index = 0;
    naf.FindEntry(name, index);
    int32_t got = 0;
    auto s = naf.ExtractEntry(name, got);
    auto t = naf.ExtractEntryByIndex(i, got);
    std::vector<uint8_t> buf(static_cast<size_t>(entrySize) + 8);
    naf.ReadEntryData(name, buf.data(), entrySize);
    naf.EntryOffset(name);
  }
  uint8_t block[64];
  int32_t at = size >= 4 ? static_cast<int32_t>(data[size - 1] | data[size - 2] << 8) : 0;
  naf.ReadBlock(block, sizeof block, at);
  naf.HasEntry("TITLE");
  return 0;
}
