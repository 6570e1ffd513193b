// Picture decoding: a 640x480 ZQC of mixed row modes against libpng decoding the same picture
// as PNG in the same run, and a 640x480 24-bit Windows bitmap.
#include <benchmark/benchmark.h>
#include <png.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "presentation/ZQGraphicBM.h"
#include "testkit/BmpWriter.h"
#include "testkit/ZqcWriter.h"

namespace {

constexpr int kW = 640, kH = 480;

// A scene the way game pictures come: flat areas (copies), gentle shading that changes a little
// from row to row (deltas), blocky runs (planes) and detailed bands (raw rows).
const kiro::testkit::ZqcImage& Scene() {
  static const kiro::testkit::ZqcImage img = [] {
    kiro::testkit::ZqcImage s{kW, kH, std::vector<uint8_t>(3 * kW * kH), {}};
    std::mt19937 rng(480);
    for (int y = 0; y < kH; ++y) {
      uint8_t* row = s.bgr.data() + 3 * kW * y;
      const int band = (y / 40) % 4;
      for (int x = 0; x < kW; ++x) {
        uint8_t* p = row + 3 * x;
        switch (band) {
          case 0:  // sky: one colour
            p[0] = 200, p[1] = 150, p[2] = 90;
            break;
          case 1:  // shading: a gradient with a few bytes changing per row
            p[0] = static_cast<uint8_t>(x / 3), p[1] = static_cast<uint8_t>(x / 5 + ((x * 7 + y) % 29 == 0 ? y : 0)),
            p[2] = 60;
            break;
          case 2:  // blocks of colour
            p[0] = static_cast<uint8_t>((x / 23) * 37 + (y / 9) * 11), p[1] = static_cast<uint8_t>((x / 41) * 53),
            p[2] = static_cast<uint8_t>((x / 17) * 29);
            break;
          default:  // detail
            p[0] = static_cast<uint8_t>(rng()), p[1] = static_cast<uint8_t>(rng()), p[2] = static_cast<uint8_t>(rng());
            break;
        }
      }
    }
    return s;
  }();
  return img;
}

const std::vector<uint8_t>& ZqcBytes() {
  static const std::vector<uint8_t> b = kiro::testkit::WriteZqc(Scene());
  return b;
}

// How many records of each mode (copy, raw, delta, planes) the encoder chose, walking the
// records as the decoder does: the picture must mix them.
std::array<int, 4> ModeCounts() {
  const std::vector<uint8_t>& z = ZqcBytes();
  std::array<int, 4> counts{};
  size_t p = 32;
  const size_t n = 3 * kW, mask = (n + 7) / 8;
  for (int k = 0; k < kH && p < z.size(); ++k) {
    const uint8_t mode = z[p++];
    if (mode == 1) {
      ++counts[1];
      p += n;
    } else if (mode == 2) {
      ++counts[2];
      size_t lit = 0;
      for (size_t i = 0; i < n; ++i) lit += (z[p + i / 8] >> (7 - i % 8)) & 1;
      p += mask + lit;
    } else if (mode == 3) {
      ++counts[3];
      for (int c = 0; c < 3; ++c)
        for (;;) {
          const uint8_t cnt = z[p], val = z[p + 1];
          p += 2;
          if (cnt == 0 && val == 0) break;
          if (cnt == 0) p += val;
        }
    } else {
      ++counts[0];
    }
  }
  return counts;
}

struct PngBuffer {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

const std::vector<uint8_t>& PngBytes() {
  static const std::vector<uint8_t> out = [] {
    PngBuffer buf;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &buf,
        [](png_structp p, png_bytep data, png_size_t n) {
          auto* b = static_cast<PngBuffer*>(png_get_io_ptr(p));
          b->bytes.insert(b->bytes.end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < kH; ++y) png_write_row(png, const_cast<uint8_t*>(Scene().bgr.data()) + 3 * kW * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return buf.bytes;
  }();
  return out;
}

void ZqcDecode640x480(benchmark::State& state) {
  const std::vector<uint8_t>& z = ZqcBytes();
  for (auto _ : state) {
    kiro::TBitmapX b;
    b.LoadZqcFromMemory(z.data(), z.size());
    benchmark::DoNotOptimize(b.GetRow(0));
  }
  const std::array<int, 4> m = ModeCounts();
  state.counters["copy_rows"] = m[0];
  state.counters["raw_rows"] = m[1];
  state.counters["delta_rows"] = m[2];
  state.counters["plane_rows"] = m[3];
  state.counters["bytes"] = static_cast<double>(z.size());
}
BENCHMARK(ZqcDecode640x480)->Unit(benchmark::kMicrosecond);

// The reference: libpng decoding the same picture into a 24-bit buffer of its own.
void PngDecode640x480(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PngBytes();
  for (auto _ : state) {
    PngBuffer in{bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, [](png_structp p, png_bytep data, png_size_t n) {
      auto* b = static_cast<PngBuffer*>(png_get_io_ptr(p));
      std::memcpy(data, b->bytes.data() + b->pos, n);
      b->pos += n;
    });
    png_read_info(png, info);
    png_set_bgr(png);
    std::vector<uint8_t> pixels(static_cast<size_t>(kH) * ((3 * kW + 3) & ~3));
    for (int y = 0; y < kH; ++y) png_read_row(png, pixels.data() + static_cast<size_t>(y) * ((3 * kW + 3) & ~3), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(PngDecode640x480)->Unit(benchmark::kMicrosecond);

void BmpDecode640x480(benchmark::State& state) {
  static const std::vector<uint8_t> bmp = kiro::testkit::WriteBmp(kW, kH, Scene().bgr, {});
  for (auto _ : state) {
    kiro::TBitmapX b;
    b.LoadBmpFromMemory(bmp.data(), bmp.size());
    benchmark::DoNotOptimize(b.GetRow(0));
  }
}
BENCHMARK(BmpDecode640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
