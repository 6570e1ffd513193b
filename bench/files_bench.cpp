// The file routines as the game uses them: the stage loader's byte-at-a-time reads through the
// shared stream, and a save slot written field by field.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CommonEx.h"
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

// One story slot: the kind, the date, the step, the three variable blocks and the scene
// record, each its own open-seek-write-close, into a file that already holds all 34 slots.
void SaveSlotFieldWrites(benchmark::State& state) {
  Folder dir;
  const std::string name = dir.path.string() + "\\SEQUENCE.DAR";
  const int32_t base = 33 * 200000;
  kiro::WriteIntAt(name, 0, base + 199996);
  std::vector<uint8_t> block(16384, 7);
  struct Field {
    int32_t offset, size;
  };
  std::vector<Field> fields = {{4, 4},     {8, 4},     {12, 4},    {16, 4},    {20, 4},    {24, 4},
                               {28, 4},    {32, 16384}, {16416, 4096}, {20512, 516}, {21028, 4}, {21032, 4},
                               {21036, 32}, {21068, 20}, {21088, 4}, {21092, 20}};
  for (int i = 0; i < 8; ++i) fields.push_back({21112 + 20 * i, 20});
  fields.insert(fields.end(), {{21272, 32}, {21304, 4}, {21308, 4}, {21312, 4}, {21316, 4}});
  state.counters["fields"] = static_cast<double>(fields.size() + 1);
  for (auto _ : state) {
    kiro::WriteIntAt(name, 1, base);
    for (const Field& f : fields) kiro::WriteFileAt(name, block.data(), f.size, base + f.offset);
  }
}
BENCHMARK(SaveSlotFieldWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
