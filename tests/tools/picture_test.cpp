// kirotool picture: loose files and archive entries to PNG, and its one-line failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"
#include "testkit/Png.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;
using testkit::ShellQuote;

// Runs the built kirotool as a child process and checks each PNG it makes against the pixels the
// input was made from. The test writes its inputs into one temporary folder, passes their quoted
// paths to run() and reads the results back with ExpectPng. All runs share the folder, so each
// successful conversion gets its own output name, while the failing ones share x.png, which must
// not appear.
class PictureTool : public ::testing::Test {
 protected:
  // Runs kirotool with the arguments; the exit status and what it wrote to stderr.
  int run(const std::string& args, std::string* err = nullptr) {
    int status = -1;
    // Stderr goes to a file that the next run overwrites, so a message has to be read before then.
    testkit::CommandOutput(ShellQuote(KIRO_TEST_BIN_DIR "/kirotool") + " " + args + " 2>" + arg("err"), &status);
    if (err) *err = dir_.read("err");
    return status;
  }
  // The file NAME in the test's folder, as one shell word.
  std::string arg(const std::string& name) const { return ShellQuote(dir_.file(name)); }
  testkit::TempDir dir_{"pic"};
};

// 3 x 2, every pixel different; a ZQA adds an alpha map.
testkit::ZqcImage Picture(bool alpha) {
  testkit::ZqcImage img{3, 2, {}, {}};
  // Pixel n gets the bytes 30n, 30n + 10 and 30n + 20, blue first; the last byte is 170, so
  // nothing wraps.
  for (int i = 0; i < 18; ++i) img.bgr.push_back(static_cast<uint8_t>(10 * i));
  if (alpha) img.alpha = {0, 50, 100, 150, 200, 255};
  return img;
}

void ExpectPng(const std::string& path, const testkit::ZqcImage& img) {
  testkit::PngImage png;
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the pixel loop off an
  // unread picture or a wrong size.
  ASSERT_TRUE(testkit::ReadPng(path, png));
  ASSERT_EQ(png.width, img.width);
  ASSERT_EQ(png.height, img.height);
  ASSERT_EQ(png.channels, img.alpha.empty() ? 3 : 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* want = &img.bgr[3 * static_cast<size_t>(y * img.width + x)];
      const uint8_t* got = png.at(x, y);
      // The source holds blue, green, red and the PNG red, green, blue, so the outer two are
      // compared crosswise.
      EXPECT_EQ(got[0], want[2]);
      EXPECT_EQ(got[1], want[1]);
      EXPECT_EQ(got[2], want[0]);
      if (!img.alpha.empty()) {
        EXPECT_EQ(got[3], img.alpha[static_cast<size_t>(y * img.width + x)]);
      }
    }
}

TEST_F(PictureTool, LooseFilesAndArchiveEntries) {
  const testkit::ZqcImage plain = Picture(false), alpha = Picture(true);
  const std::string zqc = dir_.write("p.zqc", testkit::WriteZqc(plain));
  ASSERT_EQ(run("picture " + ShellQuote(zqc) + " " + arg("a.png")), 0);
  ExpectPng(dir_.file("a.png"), plain);

  const std::string bmp = dir_.write("p.bmp", testkit::WriteBmp(3, 2, plain.bgr, {}));
  ASSERT_EQ(run("picture " + ShellQuote(bmp) + " " + arg("b.png")), 0);
  ExpectPng(dir_.file("b.png"), plain);

  testkit::NafWriter w;
  w.add("WITHALPHA", "ZQA", testkit::WriteZqc(alpha));
  w.add("ABMP", "BMP", testkit::WriteBmp(3, 2, plain.bgr, {}));
  // Good picture data under a type that is no picture, so the type alone must cause the failure.
  w.add("ODD", "XYZ", testkit::WriteZqc(plain));
  w.add("BROKEN", "ZQC", Bytes{'Z', 'Q', 'C', '1', 1, 2});
  ASSERT_TRUE(w.write(dir_.file("CG.NAF")));
  // The entry was added as WITHALPHA, so this also covers a lookup in another letter case.
  ASSERT_EQ(run("picture " + arg("CG.NAF:withalpha") + " " + arg("c.png")), 0);
  ExpectPng(dir_.file("c.png"), alpha);
  ASSERT_EQ(run("picture " + arg("CG.NAF:ABMP") + " " + arg("d.png")), 0);
  ExpectPng(dir_.file("d.png"), plain);

  // Each failure: status 1 and one line.
  const std::string failures[] = {
      arg("CG.NAF:MISSING"), arg("CG.NAF:ODD"),    arg("CG.NAF:BROKEN"), arg("NONE.NAF:X"),
      arg("p.zqc.nothere"),  ShellQuote(dir_.write("bad.bmp", Bytes{'B', 'M'})), ShellQuote(zqc + ":X"),
  };
  for (const std::string& src : failures) {
    std::string err;
    EXPECT_EQ(run("picture " + src + " " + arg("x.png"), &err), 1) << src;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << src << ": " << err;
    EXPECT_EQ(err.rfind("kirotool: ", 0), 0u) << err;
    EXPECT_FALSE(std::ifstream(dir_.file("x.png")).good()) << src;
  }
  EXPECT_EQ(run("picture only-one-argument"), 2);
}

}  // namespace
}  // namespace kiro
