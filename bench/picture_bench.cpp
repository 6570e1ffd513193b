// Picture decoding: 640x480 ZQC pictures of each kind against libpng decoding the same pixels
// as PNG in the same run, and a 640x480 24-bit Windows bitmap.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "presentation/ZQGraphicBM.h"
#include "testkit/BmpWriter.h"
#include "testkit/ZqcWriter.h"

namespace {

// MakePicture places its panel, disc and figures by fixed coordinates for this size, and the photo
// shading divides by 640 and 480 directly, so a new size needs changes there too.
constexpr int kW = 640, kH = 480;

// The kinds of picture the game holds, each 640x480:
//   flat:  menu and title panels: large areas of a few colours, rectangles and discs;
//   cel:   the story's pictures: figures in flat tones with a shadow tone and dark outlines over
//          a banded sky, so rows change from the one below only near edges;
//   photo: smooth shading with fine grain, where most bytes differ from the row below;
//   scene: the four mixed in bands (flat, gentle shading, blocks, random detail).
enum Kind { Flat, Cel, Photo, Scene };

// Fills tightly packed rows of 1920 bytes, blue first, starting at y = 0. The seed is fixed per
// kind and pixels are visited in row order, so each run of the program decodes the same picture.
kiro::testkit::ZqcImage MakePicture(Kind kind) {
  kiro::testkit::ZqcImage s{kW, kH, std::vector<uint8_t>(3 * kW * kH), {}};
  std::mt19937 rng(480 + kind);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = s.bgr.data() + 3 * kW * y;
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = row + 3 * x;
      // Narrowing to a byte keeps the value modulo 256. The Scene formulas go past 255 and depend
      // on this wrap.
      auto put = [p](int b, int g, int r) {
        p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
      };
      switch (kind) {
        case Flat: {
          const bool panel = x >= 40 && x < 600 && y >= 300 && y < 460;
          const bool frame = panel && (x < 44 || x >= 596 || y < 304 || y >= 456);
          const int dx = x - 320, dy = y - 150;
          const bool disc = dx * dx + dy * dy < 90 * 90;
          const bool button = (x / 120) % 2 == 0 && y >= 40 && y < 80;
          // The order decides overlaps: the frame lies inside the panel, so it is tested first,
          // and the disc covers the part of the middle button that it meets.
          if (frame) put(240, 240, 250);
          else if (panel) put(80, 40, 30);
          else if (disc) put(30, 160, 230);
          else if (button) put(120, 120, 200);
          else put(200, 150, 90);
          break;
        }
        case Cel: {
          // Sky in bands of eight rows, then three figures.
          put(230 - y / 8 * 2, 180 - y / 8, 120);
          // The ellipses span x = 40 to 200, 230 to 410 and 420 to 620, so none overlaps another
          // and their drawing order does not matter.
          for (int f = 0; f < 3; ++f) {
            const int cx = 120 + 200 * f, cy = 260 + 30 * f;
            const int rx = 80 + 10 * f, ry = 150;
            // The squared distance from the centre in units of the radii: 0 at the centre, 1 on
            // the edge. The outline starts at 0.93: for the first figure, on its middle row, 77
            // pixels out gives 0.926 (inside) and 78 gives 0.951 (outline).
            const double e = double(x - cx) * (x - cx) / (rx * rx) + double(y - cy) * (y - cy) / (ry * ry);
            if (e < 1.0) {
              // The shadow's edge slants: in the first figure it starts 27 pixels right of the
              // centre on the middle row, and 10 pixels further right 40 rows lower.
              const bool shadow = (x - cx) > rx / 3 + (y - cy) / 4;
              const int tone = shadow ? 60 : 0;
              if (e > 0.93) put(20, 20, 30);  // outline
              else if (y < cy - 60) put(60 - tone / 2, 50 - tone / 2, 140 - tone);  // hair
              else put(180 - tone, 200 - tone, 250 - tone);  // skin
            }
          }
          break;
        }
        case Photo: {
          const double fx = x / 640.0, fy = y / 480.0;
          // The base stays between 110 and 180, so with grain of -2 to 2 the clamps below do not
          // change a value.
          const int base = static_cast<int>(110 + 70 * fx * fy + 40 * (fx - fy) * (fx - fy));
          const int grain = static_cast<int>(rng() % 5) - 2;
          put(std::clamp(base + grain - 20, 0, 255), std::clamp(base + grain, 0, 255),
              std::clamp(base + 30 + grain / 2, 0, 255));
          break;
        }
        case Scene:
          // Bands of 40 rows, so the four patterns repeat every 160 rows and each fills three
          // bands of the picture.
          switch ((y / 40) % 4) {
            case 0:  // sky: one colour
              put(200, 150, 90);
              break;
            case 1:  // shading: a gradient with a few bytes changing per row
              // On each row one pixel in 29 has y added to its green, and the place shifts from
              // row to row. At x = 19, y = 360 the sum is 493 = 17 * 29, so green is 3 + 360 =
              // 363, stored as 107.
              put(x / 3, x / 5 + ((x * 7 + y) % 29 == 0 ? y : 0), 60);
              break;
            case 2:  // blocks of colour
              // Only blue depends on y, in steps of nine rows, so rows within a step are
              // identical.
              put((x / 23) * 37 + (y / 9) * 11, (x / 41) * 53, (x / 17) * 29);
              break;
            default:  // detail
              put(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
              break;
          }
          break;
      }
    }
  }
  return s;
}

const kiro::testkit::ZqcImage& Picture(Kind kind) {
  // The first call builds all four pictures, whichever is asked for. The list must keep the order
  // of Kind, which is its index.
  static const kiro::testkit::ZqcImage pictures[] = {MakePicture(Flat), MakePicture(Cel), MakePicture(Photo),
                                                      MakePicture(Scene)};
  return pictures[kind];
}

const std::vector<uint8_t>& ZqcBytes(Kind kind) {
  static const std::vector<uint8_t> bytes[] = {kiro::testkit::WriteZqc(Picture(Flat)),
                                               kiro::testkit::WriteZqc(Picture(Cel)),
                                               kiro::testkit::WriteZqc(Picture(Photo)),
                                               kiro::testkit::WriteZqc(Picture(Scene))};
  return bytes[kind];
}

// How many records of each mode (copy, raw, delta, planes) the encoder chose, walking the
// records as the decoder does.
std::array<int, 4> ModeCounts(Kind kind) {
  const std::vector<uint8_t>& z = ZqcBytes(kind);
  std::array<int, 4> counts{};
  // The first record starts at byte 32; each begins with its mode byte.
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
      // The mask has one bit per byte of the row, highest bit first (240 bytes for 1920), and a
      // literal byte follows for each set bit. With 10 bits set, the record's body is 250 bytes.
      for (size_t i = 0; i < n; ++i) lit += (z[p + i / 8] >> (7 - i % 8)) & 1;
      p += mask + lit;
    } else if (mode == 3) {
      ++counts[3];
      // Each of the three planes is a list of byte pairs ended by 0, 0. A zero count with a
      // nonzero value means that many literal bytes follow: 5 9, 0 2, 7 8, 0 0 is one pair, two
      // literals and the end, 8 bytes in all.
      for (int c = 0; c < 3; ++c)
        for (;;) {
          const uint8_t cnt = z[p], val = z[p + 1];
          p += 2;
          if (cnt == 0 && val == 0) break;
          if (cnt == 0) p += val;
        }
    } else {
      // A copy record is the mode byte alone, so there is nothing more to skip.
      ++counts[0];
    }
  }
  return counts;
}

// Serves both directions: the writer appends to bytes, the reader copies from pos and moves it on.
struct PngBuffer {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

std::vector<uint8_t> EncodePng(const kiro::testkit::ZqcImage& img) {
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
  // The pixels are blue first while PNG stores red first; this has libpng swap them, and must be
  // set before the first row is written.
  png_set_bgr(png);
  for (int y = 0; y < kH; ++y) png_write_row(png, const_cast<uint8_t*>(img.bgr.data()) + 3 * kW * y);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return buf.bytes;
}

const std::vector<uint8_t>& PngBytes(Kind kind) {
  static const std::vector<uint8_t> bytes[] = {EncodePng(Picture(Flat)), EncodePng(Picture(Cel)),
                                               EncodePng(Picture(Photo)), EncodePng(Picture(Scene))};
  return bytes[kind];
}

void ZqcDecode(benchmark::State& state, Kind kind) {
  // Fetched before the loop, so making and encoding the pictures stays out of the timing.
  const std::vector<uint8_t>& z = ZqcBytes(kind);
  for (auto _ : state) {
    // A new bitmap on each pass, so its set-up and release are timed along with the decoding.
    kiro::TBitmapX b;
    b.LoadZqcFromMemory(z.data(), z.size());
    benchmark::DoNotOptimize(b.ReadView().data);
  }
  const std::array<int, 4> m = ModeCounts(kind);
  state.counters["copy_rows"] = m[0];
  state.counters["raw_rows"] = m[1];
  state.counters["delta_rows"] = m[2];
  state.counters["plane_rows"] = m[3];
  state.counters["bytes"] = static_cast<double>(z.size());
}

// The reference: libpng decoding the same picture into a 24-bit buffer of its own.
void PngDecode(benchmark::State& state, Kind kind) {
  const std::vector<uint8_t>& bytes = PngBytes(kind);
  for (auto _ : state) {
    // Each pass starts from its own copy of the compressed bytes, with the position back at 0.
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
    // Rows are rounded up to four bytes as in a 24-bit bitmap; 1920 is already a multiple, so the
    // buffer is 921600 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(kH) * ((3 * kW + 3) & ~3));
    for (int y = 0; y < kH; ++y) png_read_row(png, pixels.data() + static_cast<size_t>(y) * ((3 * kW + 3) & ~3), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void ZqcDecodeFlat640x480(benchmark::State& s) { ZqcDecode(s, Flat); }
void ZqcDecodeCel640x480(benchmark::State& s) { ZqcDecode(s, Cel); }
void ZqcDecodePhoto640x480(benchmark::State& s) { ZqcDecode(s, Photo); }
void ZqcDecode640x480(benchmark::State& s) { ZqcDecode(s, Scene); }
void PngDecodeFlat640x480(benchmark::State& s) { PngDecode(s, Flat); }
void PngDecodeCel640x480(benchmark::State& s) { PngDecode(s, Cel); }
void PngDecodePhoto640x480(benchmark::State& s) { PngDecode(s, Photo); }
void PngDecode640x480(benchmark::State& s) { PngDecode(s, Scene); }
// Each ZQC benchmark is registered beside the PNG one for the same picture, in the same unit, so
// the pairs can be read together.
BENCHMARK(ZqcDecodeFlat640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngDecodeFlat640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZqcDecodeCel640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngDecodeCel640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZqcDecodePhoto640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngDecodePhoto640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZqcDecode640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngDecode640x480)->Unit(benchmark::kMicrosecond);

void BmpDecode640x480(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps the bitmap from being written again. It holds the Scene pixels, as
  // ZqcDecode640x480 does.
  static const std::vector<uint8_t> bmp = kiro::testkit::WriteBmp(kW, kH, Picture(Scene).bgr, {});
  for (auto _ : state) {
    kiro::TBitmapX b;
    b.LoadBmpFromMemory(bmp.data(), bmp.size());
    benchmark::DoNotOptimize(b.ReadView().data);
  }
}
BENCHMARK(BmpDecode640x480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
