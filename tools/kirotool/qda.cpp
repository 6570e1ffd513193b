// kirotool qda: list and extract the entries of a QDA archive (sound effects), expanded.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/QDArc.h"
#include "platform/Text.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

// The archive's directory as far as the file holds it. The reader's own messages are the
// game's (in Japanese); here each failure is told in the tool's words.
struct Directory {
  TQDAHeader header;
  int32_t present = 0;  // entries of the count that lie inside the file
};

bool readDirectory(const std::string& file, const std::string& path, Directory& d, std::string& why) {
  ReadQDAHeader(path, d.header);
  const int64_t size = FileSizeOf(path);
  if (size < kQDAHeaderSize || !IsQDAHeader(d.header)) {
    why = file + ": not a QDA archive";
    return false;
  }
  if (d.header.Count < 0) {
    why = file + ": the entry count is negative (" + std::to_string(d.header.Count) + ")";
    return false;
  }
  d.present = static_cast<int32_t>(std::min<int64_t>(d.header.Count, (size - kQDAHeaderSize) / kQDAEntrySize));
  return true;
}

// Directory entry i (inside the file), or false when its name does not end within its bytes.
bool entryAt(const std::string& path, int32_t i, TQDAEntry& e) {
  try {
    ReadQDAEntryInfo(path, i, e);
    return true;
  } catch (const EQDAError&) {
    return false;
  }
}

std::string entriesOutside(int32_t n) {
  return n == 1 ? "1 entry lies outside the file" : std::to_string(n) + " entries lie outside the file";
}

int list(const std::string& file) {
  std::string path, why;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  Directory d;
  if (!readDirectory(file, path, d, why)) return Fail(why);
  int32_t unnamed = 0;
  for (int32_t i = 0; i < d.present; ++i) {
    TQDAEntry e;
    if (!entryAt(path, i, e)) {
      ++unnamed;
      continue;
    }
    std::printf("%" PRId32 "\t%s\t%" PRId32 "\t%" PRId32 "\n", i, Cp932ToUtf8Lossy(e.IdText()).c_str(), e.PackedSize,
                e.UnpackedSize);
  }
  std::fflush(stdout);
  const int32_t outside = d.header.Count - d.present;
  if (outside > 0) return Fail(file + ": " + entriesOutside(outside));
  if (unnamed > 0) return Fail(file + ": " + std::to_string(unnamed) + " of the names do not end within their 256 bytes");
  return 0;
}

int extract(const std::string& file, const std::string& name, const std::string& out) {
  std::string path, why, gameName;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  if (!Utf8ToCp932(name, gameName)) return Fail(file + ": " + NoEntryNamed(name));
  Directory d;
  if (!readDirectory(file, path, d, why)) return Fail(why);
  // The reader takes the whole directory or nothing, and the first entry of the name.
  if (d.present < d.header.Count) return Fail(file + ": " + entriesOutside(d.header.Count - d.present));
  const std::string wanted = AsciiLowerCase(gameName);
  bool found = false;
  for (int32_t i = 0; i < d.present && !found; ++i) {
    TQDAEntry e;
    if (!entryAt(path, i, e)) return Fail(file + ": the name of entry " + std::to_string(i) + " does not end");
    found = e.Offset != 0 && AsciiLowerCase(e.IdText()) == wanted;
  }
  if (!found) return Fail(file + ": " + NoEntryNamed(name));
  try {
    auto s = LoadQDAEntry(path, gameName);
    if (!WriteLocalFile(out, s->Memory(), s->Bytes().size())) return Fail(out + ": cannot be written");
  } catch (const EQDAError&) {
    return Fail(file + ": entry " + name + " is damaged and cannot be expanded");
  }
  return 0;
}

int run(const std::vector<std::string>& args) { return RunListOrExtract("qda", args, list, extract); }

const KirotoolCommand kQda("qda",
                           "qda list FILE               the index, name, packed and unpacked size of each entry\n"
                           "qda extract FILE NAME OUT   the entry named NAME, expanded, into OUT",
                           run);

}  // namespace
}  // namespace kiro::tool
