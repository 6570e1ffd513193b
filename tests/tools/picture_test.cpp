// kirotool picture: loose files and archive entries to PNG, and its one-line failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testkit/BmpWriter.h"
#include "testkit/NafWriter.h"
#include "testkit/Png.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;

class PictureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kiro_pic_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string put(const std::string& name, const Bytes& b) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  // Runs kirotool with the arguments; the exit status and what it wrote to stderr.
  int run(const std::string& args, std::string* err = nullptr) {
    const std::string cmd = std::string(KIRO_TEST_BIN_DIR) + "/kirotool " + args + " 2>'" + dir_ + "/err'";
    const int status = std::system(cmd.c_str());
    if (err) {
      std::ifstream f(dir_ + "/err");
      *err = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
};

// 3 x 2, every pixel different; a ZQA adds an alpha map.
testkit::ZqcImage Picture(bool alpha) {
  testkit::ZqcImage img{3, 2, {}, {}};
  for (int i = 0; i < 18; ++i) img.bgr.push_back(static_cast<uint8_t>(10 * i));
  if (alpha) img.alpha = {0, 50, 100, 150, 200, 255};
  return img;
}

void ExpectPng(const std::string& path, const testkit::ZqcImage& img) {
  testkit::PngImage png;
  ASSERT_TRUE(testkit::ReadPng(path, png));
  ASSERT_EQ(png.width, img.width);
  ASSERT_EQ(png.height, img.height);
  ASSERT_EQ(png.channels, img.alpha.empty() ? 3 : 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* want = &img.bgr[3 * static_cast<size_t>(y * img.width + x)];
      const uint8_t* got = png.at(x, y);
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
  const std::string zqc = put("p.zqc", testkit::WriteZqc(plain));
  ASSERT_EQ(run("picture '" + zqc + "' '" + dir_ + "/a.png'"), 0);
  ExpectPng(dir_ + "/a.png", plain);

  const std::string bmp = put("p.bmp", testkit::WriteBmp(3, 2, plain.bgr, {}));
  ASSERT_EQ(run("picture '" + bmp + "' '" + dir_ + "/b.png'"), 0);
  ExpectPng(dir_ + "/b.png", plain);

  testkit::NafWriter w;
  w.add("WITHALPHA", "ZQA", testkit::WriteZqc(alpha));
  w.add("ABMP", "BMP", testkit::WriteBmp(3, 2, plain.bgr, {}));
  w.add("ODD", "XYZ", testkit::WriteZqc(plain));
  w.add("BROKEN", "ZQC", Bytes{'Z', 'Q', 'C', '1', 1, 2});
  ASSERT_TRUE(w.write(dir_ + "/CG.NAF"));
  ASSERT_EQ(run("picture '" + dir_ + "/CG.NAF:withalpha' '" + dir_ + "/c.png'"), 0);
  ExpectPng(dir_ + "/c.png", alpha);
  ASSERT_EQ(run("picture '" + dir_ + "/CG.NAF:ABMP' '" + dir_ + "/d.png'"), 0);
  ExpectPng(dir_ + "/d.png", plain);

  // Each failure: status 1 and one line.
  const std::string failures[] = {
      "'" + dir_ + "/CG.NAF:MISSING'", "'" + dir_ + "/CG.NAF:ODD'",   "'" + dir_ + "/CG.NAF:BROKEN'",
      "'" + dir_ + "/NONE.NAF:X'",     "'" + dir_ + "/p.zqc.nothere'", "'" + put("bad.bmp", Bytes{'B', 'M'}) + "'",
      "'" + zqc + ":X'",
  };
  for (const std::string& src : failures) {
    std::string err;
    EXPECT_EQ(run("picture " + src + " '" + dir_ + "/x.png'", &err), 1) << src;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << src << ": " << err;
    EXPECT_EQ(err.rfind("kirotool: ", 0), 0u) << err;
    EXPECT_FALSE(std::ifstream(dir_ + "/x.png").good()) << src;
  }
  EXPECT_EQ(run("picture only-one-argument"), 2);
}

}  // namespace
}  // namespace kiro
