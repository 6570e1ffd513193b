/*
 * Decodes a PNG with libpng's simplified API, which reads the header first and the pixels in a
 * second call.
 */
#include "testkit/Png.h"

#include <png.h>

#include <cstdio>

namespace kiro::testkit {

bool ReadPng(const std::string& path, PngImage& out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: 4 x 2 pixels take 32
  // bytes as RGBA.
  img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.channels = alpha ? 4 : 3;
  out.data.assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, out.data.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  return true;
}

}  // namespace kiro::testkit
