// kirotool qda: list and extract the entries of a QDA archive (sound effects), expanded.
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/QDArc.h"
#include "platform/Text.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

// The reader's messages are CP932.
int failWith(const std::string& file, const std::exception& e) {
  return Fail(file + ": " + Cp932ToUtf8Lossy(e.what()));
}

int list(const std::string& file) {
  std::string path, why;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  try {
    TQDAHeader h;
    ReadQDAHeader(path, h);
    if (!IsQDAHeader(h)) return Fail(file + ": not a QDA archive");
    if (h.Count < 0) return Fail(file + ": negative entry count");
    for (int32_t i = 0; i < h.Count; ++i) {
      TQDAEntry e;
      ReadQDAEntryInfo(path, i, e);
      std::printf("%" PRId32 "\t%s\t%" PRId32 "\t%" PRId32 "\n", i, Cp932ToUtf8Lossy(e.IdText()).c_str(),
                  e.PackedSize, e.UnpackedSize);
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    return failWith(file, e);
  }
  return 0;
}

int extract(const std::string& file, const std::string& id, const std::string& out) {
  std::string path, why, gameId;
  if (!GameFileArgument(file, path, why)) return Fail(why);
  if (!Utf8ToCp932(id, gameId)) return Fail(file + ": no entry with the ID " + id);
  try {
    auto s = LoadQDAEntry(path, gameId);
    if (!WriteLocalFile(out, s->Memory(), s->Bytes().size())) return Fail(out + ": cannot write");
  } catch (const std::exception& e) {
    return failWith(file, e);
  }
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "list") return list(args[1]);
  if (args.size() == 4 && args[0] == "extract") return extract(args[1], args[2], args[3]);
  std::fputs("usage: kirotool qda list FILE | kirotool qda extract FILE ID OUT\n", stderr);
  return 2;
}

const KirotoolCommand kQda("qda",
                           "qda list FILE              index, ID, packed size, unpacked size of each entry\n"
                           "  kirotool qda extract FILE ID OUT    the entry, expanded, into OUT",
                           run);

}  // namespace
}  // namespace kiro::tool
