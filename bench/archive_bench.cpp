// The archive readers: a sound effect out of a large effect archive, and a big picture entry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/QDArc.h"
#include "testkit/NafWriter.h"
#include "testkit/QdaWriter.h"

namespace {

const std::string& scratchDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/archive_bench_XXXXXX";
    std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::atexit([] { std::filesystem::remove_all(scratchDir()); });
    return d;
  }();
  return dir;
}

// 300 KB of a 16-bit mono effect: a decaying chirp with a little noise, as effects are.
std::vector<uint8_t> effect() {
  std::vector<uint8_t> b;
  std::mt19937 rng(5);
  const int samples = 150 * 1024;
  for (int i = 0; i < samples; ++i) {
    double t = i / 22050.0;
    double v = std::sin(2 * M_PI * (300 + 400 * t) * t) * std::exp(-t) * 12000 + static_cast<int>(rng() % 64) - 32;
    int16_t s = static_cast<int16_t>(v);
    b.push_back(static_cast<uint8_t>(s));
    b.push_back(static_cast<uint8_t>(s >> 8));
  }
  return b;
}

// 999 short effects, then the 300 KB one: finding it scans the whole directory.
const std::string& effectArchive() {
  static std::string path = [] {
    kiro::testkit::QdaWriter w;
    for (int i = 0; i < 999; ++i) w.add("Se" + std::to_string(i) + ".wav", std::string(64, static_cast<char>(i)));
    w.add("Explosion.wav", effect());
    std::string p = scratchDir() + "/SE.QDA";
    w.write(p);
    return p;
  }();
  return path;
}

void QdaLoad300KOf1000Entries(benchmark::State& state) {
  const std::string& path = effectArchive();
  for (auto _ : state) {
    auto s = kiro::LoadQDAEntry(path, "EXPLOSION.WAV");
    benchmark::DoNotOptimize(s->Memory());
  }
}
BENCHMARK(QdaLoad300KOf1000Entries)->Unit(benchmark::kMillisecond);

// The expansion alone; items are bytes written.
void QdaExpand300K(benchmark::State& state) {
  std::vector<uint8_t> data = effect();
  kiro::TMemoryStream packed(kiro::testkit::EncodeBytePairs(data));
  for (auto _ : state) {
    packed.SetPosition(0);
    auto s = kiro::ExpandBytePairs(packed, static_cast<int32_t>(data.size()));
    benchmark::DoNotOptimize(s->Memory());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(QdaExpand300K)->Unit(benchmark::kMicrosecond);

// A 1 MB entry of a picture archive (from the page cache); items are bytes.
void NafExtract1MB(benchmark::State& state) {
  static std::string path = [] {
    kiro::testkit::NafWriter w;
    for (int i = 0; i < 100; ++i) w.add("Small" + std::to_string(i), "ZQC", std::string(100, 'x'));
    std::vector<uint8_t> big(1 << 20);
    std::mt19937 rng(9);
    for (auto& x : big) x = static_cast<uint8_t>(rng());
    w.add("Big", "ZQC", big);
    std::string p = scratchDir() + "/CG.NAF";
    w.write(p);
    return p;
  }();
  kiro::TNAF naf(path);
  for (auto _ : state) {
    int32_t size = 0;
    auto s = naf.ExtractEntry("big", size);
    benchmark::DoNotOptimize(s->Memory());
  }
  state.SetItemsProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(NafExtract1MB)->Unit(benchmark::kMicrosecond);

// For comparison: copying the same megabyte in memory.
void Memcpy1MB(benchmark::State& state) {
  std::vector<uint8_t> a(1 << 20, 1), b(1 << 20);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(Memcpy1MB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
