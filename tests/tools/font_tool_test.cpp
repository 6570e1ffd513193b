// kirotool font: the FONT file rendered from Debian's IPA Gothic, read back by the renderer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/Text.h"
#include "presentation/FontEx.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"

namespace kiro {
namespace {

using testkit::ShellQuote;

const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class FontTool : public ::testing::Test {
 protected:
  // Runs kirotool with the arguments; the exit status and what it wrote to stderr.
  int run(const std::string& args, std::string* err = nullptr) {
    int status = -1;
    testkit::CommandOutput(ShellQuote(KIRO_TEST_BIN_DIR "/kirotool") + " " + args + " 2>" + arg("err"), &status);
    if (err) *err = dir_.read("err");
    return status;
  }
  // The file NAME in the test's folder, as one shell word.
  std::string arg(const std::string& name) const { return ShellQuote(dir_.file(name)); }
  testkit::TempDir dir_{"fonttool"};
};

bool HasInk(const uint8_t* glyph, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i)
    if (glyph[i] != 0xFF) return true;
  return false;
}

// The columns with ink, as a mask (bit x = column x).
uint32_t InkColumns(const uint8_t* glyph, int32_t bytesPerRow) {
  uint32_t cols = 0;
  for (int32_t k = 0; k < 24; ++k)
    for (int32_t j = 0; j < bytesPerRow; ++j)
      for (int32_t b = 0; b < 8; ++b)
        if (!(glyph[k * bytesPerRow + j] & (0x80 >> b))) cols |= 1u << (8 * j + b);
  return cols;
}

TEST_F(FontTool, RendersEveryCharacterOfTheFile) {
  struct stat st {};
  ASSERT_EQ(stat(kIpaGothic, &st), 0) << kIpaGothic << " is missing (Debian package fonts-ipafont-gothic)";
  ASSERT_EQ(run("font " + ShellQuote(kIpaGothic) + " " + arg("FONT")), 0);
  TFONT24 font(dir_.file("FONT"), nullptr, "", "");
  ASSERT_EQ(font.FontData->Size(), TFONT24::kFileSize);
  const uint8_t* data = font.FontData->Memory();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], 0) << i;

  // Every double-byte glyph that a character owns has ink; the ideographic space and the codes
  // that CP932 leaves unmapped are blank.
  int drawn = 0;
  for (int32_t i = 0; i < testkit::kFontWideGlyphs; ++i) {
    const uint32_t code = testkit::WideGlyphCode(i);
    const std::string s{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::string utf8;
    const bool character = Cp932ToUtf8(s, utf8) && code != 0x8140;
    const uint8_t* g = data + TFONT24::WideGlyphOffset(static_cast<int32_t>(code));
    ASSERT_EQ(HasInk(g, 72), character) << std::hex << code;
    drawn += character;
  }
  EXPECT_EQ(drawn, 6879 - 1 - 32);  // no space, no box-drawing characters (they have no slot)

  // Single bytes: ASCII and half-width katakana, in the left half of their 16 columns or so.
  for (int32_t c = 0x21; c <= 0xDF; ++c) {
    const bool character = c <= 0x7E || c >= 0xA1;
    const uint8_t* g = data + TFONT24::NarrowGlyphOffset(c);
    if (c == 0x7F || (c > 0x7F && c < 0xA0)) continue;  // slot 0
    EXPECT_EQ(HasInk(g, 48), character) << std::hex << c;
    if (character) {
      EXPECT_EQ(InkColumns(g, 2) & 0xE000u, 0u) << std::hex << c;
    }
  }
  EXPECT_FALSE(HasInk(data + TFONT24::NarrowGlyphOffset(' '), 48));
  // Different characters look different.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(data + TFONT24::NarrowGlyphOffset('A')), 48),
            std::string(reinterpret_cast<const char*>(data + TFONT24::NarrowGlyphOffset('B')), 48));
  // A wide glyph uses the width of its cell: 一 (0x88EA) runs across most of it.
  EXPECT_GE(__builtin_popcount(InkColumns(data + TFONT24::WideGlyphOffset(0x88EA), 3)), 18);
}

TEST_F(FontTool, Failures) {
  std::string err;
  EXPECT_EQ(run("font"), 2);
  EXPECT_EQ(run("font a"), 2);
  dir_.write("not.ttf", "not a font");
  // The file as typed, and what is wrong with it.
  const struct {
    std::string ttf, says;
  } cases[] = {
      {"/nonexistent.ttf", "kirotool: /nonexistent.ttf: no such file\n"},
      {dir_.file("missing.ttf"), "kirotool: " + dir_.file("missing.ttf") + ": no such file\n"},
      {dir_.path(), "kirotool: " + dir_.path() + ": a folder, not a file\n"},
      {dir_.file("not.ttf"), "kirotool: " + dir_.file("not.ttf") + ": not a scalable font FreeType can read\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("font " + ShellQuote(c.ttf) + " " + arg("out"), &err), 1) << c.ttf;
    EXPECT_EQ(err, c.says);
  }
  EXPECT_EQ(run("font " + ShellQuote(kIpaGothic) + " " + arg("no/such/dir/FONT"), &err), 1);
  EXPECT_EQ(err, "kirotool: " + dir_.file("no/such/dir/FONT") + ": cannot be written\n");
}

}  // namespace
}  // namespace kiro
