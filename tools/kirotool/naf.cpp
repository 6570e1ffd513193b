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
  if (outside > 0) return Fail(file + ": " + std::to_string(outside) + " entries lie outside the file");
  return 0;
}

int extract(const std::string& file, const std::string& entry, const std::string& out) {
  std::string path, why, name;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  TNAF naf(path);
  if (!naf.Opened()) return Fail(file + ": not a NAF archive");
  std::string type;
  int32_t offset = 0, size = 0;
  if (!Utf8ToCp932(entry, name) || naf.GetEntryInfo(name, type, offset, size) < 0)
    return Fail(file + ": no entry named " + entry);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (!naf.ReadEntryData(name, data.data(), size)) return Fail(file + ": entry " + entry + " is cut short");
  if (!WriteLocalFile(out, data.data(), data.size())) return Fail(out + ": cannot write");
  return 0;
}

int run(const std::vector<std::string>& args) {
  try {
    if (args.size() == 2 && args[0] == "list") return list(args[1]);
    if (args.size() == 4 && args[0] == "extract") return extract(args[1], args[2], args[3]);
  } catch (const std::exception& e) {  // a file that exists but cannot be read
    std::fflush(stdout);
    return Fail(args[1] + ": " + Cp932ToUtf8Lossy(e.what()));
  }
  std::fputs("usage: kirotool naf list FILE | kirotool naf extract FILE NAME OUT\n", stderr);
  return 2;
}

const KirotoolCommand kNaf("naf",
                           "naf list FILE              index, name, type, offset, size of each entry\n"
                           "  kirotool naf extract FILE NAME OUT  the entry's bytes into OUT",
                           run);

}  // namespace
}  // namespace kiro::tool
