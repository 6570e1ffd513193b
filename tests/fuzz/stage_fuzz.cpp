// The stage loader on arbitrary attribute and composition entries: every read and every write
// into the unit table and the grids stays inside them, and a refused stage is only refused.
//
// Input: byte 0 and 1 the map's width and height in cells (taken mod 4, plus 1: the map picture
// is decoded on every run), bytes 2..3 the length of the attribute entry (little-endian, cut to
// what follows), then the attribute entry, then the composition entry (the rest).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/ArciveFileEx.h"
#include "core/PrjUtils.h"
#include "testkit/BmpWriter.h"
#include "testkit/NafWriter.h"

namespace {

const std::string& scratch() {
  static std::string path = [] {
    char tmpl[] = "/tmp/stage_fuzz_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    std::atexit([] { std::remove(scratch().c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

const std::vector<uint8_t>& mapPicture(int32_t w, int32_t h) {
  static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> cache;
  std::vector<uint8_t>& bmp = cache[{w, h}];
  if (bmp.empty()) {
    const int32_t pw = w * kiro::kCellSize, ph = h * kiro::kCellSize;
    bmp = kiro::testkit::WriteBmp(pw, ph, std::vector<uint8_t>(static_cast<size_t>(pw) * static_cast<size_t>(ph), 0),
                                  {kiro::testkit::BgrEntry{1, 2, 3}, kiro::testkit::BgrEntry{4, 5, 6}}, {.bits = 1});
  }
  return bmp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t w = data[0] % 4 + 1;
  const int32_t h = data[1] % 4 + 1;
  size_t attrSize = static_cast<size_t>(data[2] | (data[3] << 8));
  const uint8_t* rest = data + 4;
  size_t left = size - 4;
  if (attrSize > left) attrSize = left;
  const std::vector<uint8_t> attributes(rest, rest + attrSize);
  const std::vector<uint8_t> composition(rest + attrSize, rest + left);

  kiro::TComposition parsed;
  kiro::ParseComposition(composition.data(), composition.size(), parsed);

  kiro::testkit::NafWriter naf;
  naf.add("Map1", "BMP", mapPicture(w, h));
  naf.add("aMap1", "DAT", attributes);
  naf.add("cMap1", "TXT", composition);
  naf.add("Trailer", "DAT", std::vector<uint8_t>(32, ','));
  if (!naf.write(scratch())) return 0;
  kiro::TNAF archive(scratch());
  kiro::MapArchive = &archive;

  static int32_t route = 0;
  kiro::StoryVars[1] = route++ % 3;
  kiro::TKirobanto battle(1);
  if (battle.LoadStage()) {
    battle.InitUnits();
    // The same stage again as a resume over the table it just set up.
    battle.ReloadStage();
  }
  kiro::MapArchive = nullptr;
  return 0;
}
