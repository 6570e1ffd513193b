// The file routines as the game uses them: the stage loader's byte-at-a-time reads through the
// shared stream, and a save slot written as a replace of the save file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the run, removed at the end.
struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "kiro-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void SharedStreamByteReads100K(benchmark::State& state) {
  Folder dir;
  const std::string name = (dir.path / "CMAP.NAF").string();
  std::ofstream(name, std::ios::binary) << std::string(100 * 1024, 'x');
  for (auto _ : state) {
    kiro::OpenSharedFile(name, kiro::fmOpenRead | kiro::fmShareDenyNone);
    char c;
    int64_t n = 0;
    while (kiro::ReadSharedFile(&c, 1, kiro::MaxInt) == 1) ++n;
    kiro::CloseSharedFile();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(SharedStreamByteReads100K)->Unit(benchmark::kMillisecond);

// One story slot saved as the game saves it: the slot's image (header and scene record) made,
// then the file replaced whole (read, written beside, flushed, renamed, folder flushed), into a
// file that already holds all 34 slots.
void SaveSlotReplace(benchmark::State& state) {
  Folder dir;
  kiro::AppDir = dir.path.string() + "/";
  std::vector<uint8_t> full(34 * 200000, 7);
  kiro::ReplaceFileAt(kiro::SequenceFileName(), full.data(), static_cast<int32_t>(full.size()), 0);
  for (auto _ : state) {
    std::vector<uint8_t> image;
    kiro::PutSlotHeader(image, kiro::skStory, 10);
    image.resize(21320, 0);
    kiro::WriteSaveSlot(33, image);
  }
  kiro::AppDir.clear();
}
BENCHMARK(SaveSlotReplace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
