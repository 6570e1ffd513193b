/*
 * Writes a picture held in memory to a PNG file through libpng, converting one row at a time.
 * Failures return false through one helper, which stores the reason if the caller gave a place for
 * it. Errors inside libpng jump back to one recovery point that frees the structs and closes the
 * file, leaving what was written so far on disk.
 */
#include "platform/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kiro {

bool WritePng(const std::string& pathUtf8, const PixelView& view, const uint8_t* alpha,
              std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (view.empty()) return fail("empty picture");
  FILE* f = std::fopen(pathUtf8.c_str(), "wb");
  if (!f) return fail(std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return fail("out of memory");
  }
  const int channels = alpha ? 4 : 3;
  // Built before setjmp, so a jump back from libpng skips no destructor and the buffer is freed on
  // return.
  std::vector<uint8_t> row(static_cast<size_t>(view.width) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return fail("write error");
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(view.width), static_cast<png_uint_32>(view.height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int32_t y = 0; y < view.height; ++y) {
    const uint8_t* src = view.row(y);
    const uint8_t* a = alpha ? alpha + static_cast<size_t>(y) * view.width : nullptr;
    uint8_t* d = row.data();
    for (int32_t x = 0; x < view.width; ++x) {
      // The view holds blue, green, red; PNG wants red first.
      d[0] = src[2];
      d[1] = src[1];
      d[2] = src[0];
      if (a) d[3] = a[x];
      src += 3;
      d += channels;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written only now, so a full disk can first show here.
  if (std::fclose(f) != 0) return fail(std::strerror(errno));
  return true;
}

}  // namespace kiro
