// Contact sheets of every reveal style, for a person to look at: every 4th shown frame of each
// of the 38 styles, and the end state, one row a style, put together by ImageMagick's montage
// in the test output folder (reveal_sheet_bitmap.png through the rectangle entry point of
// TBitmapX, reveal_sheet_canvas.png through RevealBitmap on the window canvas).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Png.h"
#include "presentation/ZQGraphicEx.h"
#include "presentation/ZQGraphicEx/kernels.h"
#include "testkit/Files.h"
#include "testkit/Png.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

constexpr int32_t kW = 160, kH = 120;
constexpr size_t kEvery = 4;
constexpr size_t kMaxShots = 20;  // per style, the end state not counted

// A Param for each style that shows it at its usual pace on a small picture.
constexpr int32_t kParams[38] = {1, 1, 1, 1, 15, 4, 9, 8, 8, 8,   // 0..9
                                 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,    // 10..19
                                 8, 8, 15, 60, 1, 8, 4, 8, 8, 4,  // 20..29
                                 8, 8, 1, 8, 8, 8, 8, 1};         // 30..37

// The picture: bands of colour under a grid, with a ring in the middle; the background: a
// grey checkerboard. They differ everywhere.
std::unique_ptr<TBitmapX> Picture() {
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint8_t* p = b->GetRow(y) + 3 * x;
      const int dx = x - kW / 2, dy = y - kH / 2, r2 = dx * dx + dy * dy;
      const bool line = x % 20 == 0 || y % 20 == 0 || (r2 > 30 * 30 && r2 < 34 * 34);
      p[0] = line ? 255 : static_cast<uint8_t>(40 + x);
      p[1] = line ? 255 : static_cast<uint8_t>(60 + 3 * (y / 10) * 5);
      p[2] = line ? 255 : static_cast<uint8_t>(200 - x);
    }
  return b;
}

std::unique_ptr<TBitmapX> Background() {
  auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t v = ((x / 10 + y / 10) & 1) ? 28 : 12;
      uint8_t* p = b->GetRow(y) + 3 * x;
      p[0] = p[1] = p[2] = v;
    }
  return b;
}

// Keeps what the surface shows in the picture's area on every repaint.
class SheetControl : public Control {
 public:
  explicit SheetControl(std::function<PixelView()> shows) : shows_(std::move(shows)) {}
  void Repaint() override { frames.push_back(copy()); }
  std::unique_ptr<TBitmapX> copy() const {
    const PixelView v = fx::SubView(shows_(), TRect{0, 0, kW, kH});
    auto b = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
    for (int32_t y = 0; y < v.height; ++y) std::copy(v.row(y), v.row(y) + 3 * v.width, b->GetRow(y));
    return b;
  }
  std::vector<std::unique_ptr<TBitmapX>> frames;

 private:
  std::function<PixelView()> shows_;
};

class RevealSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v montage >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's montage is missing";
    ResetTimers();
    out_ = std::string(KIRO_TEST_BIN_DIR) + "/tests/output";
    std::filesystem::create_directories(out_);
  }

  // Runs `reveal` for every style and writes the sheet `name`.png: a strip of frames per style
  // (laid side by side here, which is far quicker than a montage tile per frame), labelled
  // and stacked by montage.
  void sheet(const std::string& name, const std::function<PixelView()>& shows,
             const std::function<void(uint8_t, int32_t, Control*)>& reveal) {
    testkit::TempDir dir("sheet");
    constexpr int32_t kGap = 4;
    std::vector<std::vector<std::unique_ptr<TBitmapX>>> kept(38);
    std::vector<size_t> shown(38);
    size_t cols = 0;
    for (int style = 0; style < 38; ++style) {
      SheetControl control(shows);
      RandomSeed(static_cast<uint64_t>(style) + 1);
      reveal(static_cast<uint8_t>(style), kParams[style], &control);
      shown[static_cast<size_t>(style)] = control.frames.size();
      auto& row = kept[static_cast<size_t>(style)];
      for (size_t f = 0; f < control.frames.size() && row.size() < kMaxShots; f += kEvery)
        row.push_back(std::move(control.frames[f]));
      row.push_back(control.copy());
      cols = std::max(cols, row.size());
    }
    const int32_t stripW = static_cast<int32_t>(cols) * (kW + kGap) - kGap;
    std::string cmd = "montage -font DejaVu-Sans -pointsize 12 -background '#202020' -fill '#e0e0e0'";
    for (int style = 0; style < 38; ++style) {
      const auto& row = kept[static_cast<size_t>(style)];
      auto strip = TBitmapX::CreateSize(stripW, kH, 0x202020);
      for (size_t i = 0; i < row.size(); ++i)
        strip->BlitCopy(static_cast<int32_t>(i) * (kW + kGap), 0, row[i]->BoundsRect(), *row[i]);
      char file[32], label[96];
      std::snprintf(file, sizeof file, "%02d.png", style);
      std::snprintf(label, sizeof label, "style %d, Param %d: every %zuth of %zu frames shown, then the end", style,
                    kParams[style], kEvery, shown[static_cast<size_t>(style)]);
      std::string error;
      ASSERT_TRUE(WritePng(dir.file(file), strip->View(), nullptr, &error)) << error;
      cmd += " -label " + testkit::ShellQuote(label) + " " + testkit::ShellQuote(dir.file(file));
    }
    const std::string path = out_ + "/" + name + ".png";
    cmd += " -tile 1x38 -geometry +0+6 -define png:compression-level=1 " + testkit::ShellQuote(path) + " 2>&1";
    int status = 0;
    const std::string said = testkit::CommandOutput(cmd, &status);
    ASSERT_EQ(status, 0) << said;
    testkit::PngImage png;
    ASSERT_TRUE(testkit::ReadPng(path, png)) << path;
    EXPECT_GE(png.width, stripW);
    EXPECT_GE(png.height, 38 * kH);
  }

  testkit::HeadlessApp app;
  std::string out_;
};

TEST_F(RevealSheet, EveryStyleOnABitmap) {
  auto surface = TBitmapX::CreateSize(kW, kH, 0xFFFFFF);
  auto pic = Picture(), bg = Background();
  sheet("reveal_sheet_bitmap", [&] { return surface->View(); }, [&](uint8_t style, int32_t param, Control* c) {
    surface->Assign(*bg);
    surface->RevealRect(0, 0, pic->BoundsRect(), *pic, style, param, 1, c);
  });
}

TEST_F(RevealSheet, EveryStyleOnTheWindowCanvas) {
  auto pic = Picture(), bg = Background();
  Canvas& canvas = app.app().canvas();
  sheet("reveal_sheet_canvas", [&] { return app.app().surface(); }, [&](uint8_t style, int32_t param, Control* c) {
    canvas.draw(0, 0, bg->View());
    RevealBitmap(style, canvas, 0, 0, pic->BoundsRect(), *pic, param, 1, c);
  });
}

}  // namespace
}  // namespace kiro
