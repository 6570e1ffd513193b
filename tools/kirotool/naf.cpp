// kirotool naf: list and extract the entries of a NAF archive (pictures, font, scripts).
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "platform/Text.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

int list(const std::string& file) {
  std::string path, why;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  TNAF naf(path);
  if (!naf.Opened()) return Fail(file + ": not a NAF archive");
  // Entries that cannot be located are counted instead of ending the loop, so the remaining ones
  // are still listed. Any such entry makes the command end with status 1, after the listing.
  int32_t outside = 0;
  for (int32_t i = 0; i < naf.Count(); ++i) {
    std::string name, type;
    int32_t offset = 0, size = 0;
    if (!naf.GetEntryInfoByIndex(i, name, type, offset, size)) {
      ++outside;
      continue;
    }
    std::printf("%" PRId32 "\t%s\t%s\t%" PRId32 "\t%" PRId32 "\n", i, Cp932ToUtf8Lossy(name).c_str(),
                Cp932ToUtf8Lossy(type).c_str(), offset, size);
  }
  std::fflush(stdout);
  if (outside == 1) return Fail(file + ": 1 entry lies outside the file");
  if (outside > 1) return Fail(file + ": " + std::to_string(outside) + " entries lie outside the file");
  return 0;
}

// OUT is opened only once the whole entry has been read, so a missing or truncated entry leaves an
// existing file there untouched. Exceptions from the archive pass up to RunListOrExtract.
int extract(const std::string& file, const std::string& entry, const std::string& out) {
  std::string path, why, name;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  TNAF naf(path);
  if (!naf.Opened()) return Fail(file + ": not a NAF archive");
  std::string type;
  int32_t offset = 0, size = 0;
  // An entry whose data lies outside the file is no entry, as the game sees it.
  if (!Utf8ToCp932(entry, name) || naf.GetEntryInfo(name, type, offset, size) < 0)
    return Fail(file + ": " + NoEntryNamed(entry));
  // `size` is filled in by the GetEntryInfo call above, which the || skips when the name does not
  // convert; that case has already returned.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (!naf.ReadEntryData(name, data.data(), size)) return Fail(file + ": entry " + entry + " is cut short");
  if (!WriteLocalFile(out, data.data(), data.size())) return Fail(out + ": cannot be written");
  return 0;
}

// Adapts the two functions above to the single signature a command needs; the action word and
// argument counts are checked in RunListOrExtract.
int run(const std::vector<std::string>& args) { return RunListOrExtract("naf", args, list, extract); }

// Constructing this object is what registers the command, before main runs. The newline in the
// usage text makes printUsage show two lines, one per action.
const KirotoolCommand kNaf("naf",
                           "naf list FILE               the index, name, type, offset and size of each entry\n"
                           "naf extract FILE NAME OUT   the bytes of the entry named NAME into OUT",
                           run);

}  // namespace
}  // namespace kiro::tool
