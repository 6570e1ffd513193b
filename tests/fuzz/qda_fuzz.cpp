// The QDA reader on arbitrary input, both as an archive and as byte-pair-encoded data: every
// input ends in bounded time, inside its buffers, with a stream or EQDAError.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QDArc.h"

namespace {

const std::string& scratch() {
  static std::string path = [] {
    char tmpl[] = "/tmp/qda_fuzz_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(scratch().c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

// The IDs of the first few directory entries that the input holds.
std::vector<std::string> someIds(const uint8_t* data, size_t size) {
  std::vector<std::string> ids = {"a"};
  for (size_t i = 0; i < 4; ++i) {
    size_t at = 256 + 268 * i + 12;
    if (at + 256 > size) break;
    const char* id = reinterpret_cast<const char*>(data + at);
    ids.emplace_back(id, strnlen(id, 256));
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiro;
  std::vector<uint8_t> bytes(data, data + size);

  // As encoded data, with an unpacked size taken from the input.
  int32_t unpacked = size >= 2 ? (data[0] | data[1] << 8) : 0;
  try {
    TMemoryStream s(bytes);
    ExpandBytePairs(s, unpacked);
  } catch (const EQDAError&) {
  }

  // As an archive in memory and on disk.
  for (const std::string& id : someIds(data, size)) {
    try {
      TMemoryStream s(bytes);
      ExtractQDAEntry(s, id);
    } catch (const EQDAError&) {
    }
  }
  FILE* f = std::fopen(scratch().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (int32_t i : {0, 1, -1}) {
    try {
      TQDAEntry e;
      ReadQDAEntryInfo(scratch(), i, e);
      LoadQDAEntry(scratch(), e.IdText());
    } catch (const EQDAError&) {
    }
  }
  return 0;
}
