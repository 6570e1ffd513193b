// Reading PNG files back in tests (screenshots, picture dumps).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiro::testkit {

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0;           // 3 (RGB) or 4 (RGBA)
  std::vector<uint8_t> data;  // rows top first, R, G, B[, A]
  const uint8_t* at(int x, int y) const {
    return data.data() + (static_cast<size_t>(y) * width + x) * channels;
  }
};

// False when the file is missing or not a PNG; palette and grey files come out as RGB(A).
bool ReadPng(const std::string& path, PngImage& out);

}  // namespace kiro::testkit
