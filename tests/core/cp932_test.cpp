#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Cp932.h"
#include "platform/Text.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

std::string hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// What the iconv program makes of a UTF-8 text (an outside check of our conversion).
std::string iconvProgram(const std::string& utf8) {
  const std::string out = testkit::CommandOutput("printf '%s' " + testkit::ShellQuote(utf8) +
                                                 " | iconv -f UTF-8 -t CP932 | od -An -tx1 -v");
  std::string words, w;
  for (char c : out) {
    if (c == ' ' || c == '\n') {
      if (!w.empty()) words += (words.empty() ? "" : " ") + w;
      w.clear();
    } else {
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (!w.empty()) words += (words.empty() ? "" : " ") + w;
  return words;
}

struct Case {
  const char* utf8;
  const char* bytes;
};
const Case kCases[] = {
    {"ABC xyz 09", "41 42 43 20 78 79 7A 20 30 39"},
    {"能", "94 5C"},
    {"ソ", "83 5C"},
    {"表", "95 5C"},
    {"倒", "93 7C"},
    {"＠", "81 97"},
    {"ｱｲ", "B1 B2"},
    {"鋼牙騎団キロバント(v1.1)", "8D 7C 89 E5 8B 52 92 63 83 4C 83 8D 83 6F 83 93 83 67 28 76 31 2E 31 29"},
    {"マニュアル\\Index.htm", "83 7D 83 6A 83 85 83 41 83 8B 5C 49 6E 64 65 78 2E 68 74 6D"},
    {"Windows終了前にゲームを終わらせてください。", nullptr},
    {"「あ」、。", nullptr},
    {"①", "87 40"},
};

TEST(Cp932, ConversionsAgreeWithTheTableAndTheIconvProgram) {
  for (const Case& c : kCases) {
    std::string out;
    ASSERT_TRUE(Utf8ToCp932(c.utf8, out)) << c.utf8;
    if (c.bytes) {
      EXPECT_EQ(hex(out), c.bytes) << c.utf8;
    }
    EXPECT_EQ(hex(out), iconvProgram(c.utf8)) << c.utf8;
    std::string back;
    ASSERT_TRUE(Cp932ToUtf8(out, back));
    EXPECT_EQ(back, c.utf8);
  }
}

TEST(Cp932, BadInputIsRefusedOrMarked) {
  std::string out;
  EXPECT_FALSE(Utf8ToCp932("한국어", out));  // outside CP932
  EXPECT_FALSE(Cp932ToUtf8("\x82", out));   // lead byte cut short by the end
  EXPECT_EQ(Cp932ToUtf8Lossy("A\x82"), "A?");
  EXPECT_EQ(Cp932ToUtf8Lossy("\x82\xA0Z"), "あZ");
  EXPECT_THROW(ToCp932("한"), std::invalid_argument);
}

TEST(Cp932, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<uint8_t>(b)), lead) << b;
  }
}

TEST(Cp932, CaseFoldingStepsOverDoubleByteCharacters) {
  struct Fold {
    std::string in, upper, lower;
  } cases[] = {
      {"data\\se.qda", "DATA\\SE.QDA", "data\\se.qda"},
      // Ｂ is 82 61: its trail byte looks like 'a' and must stay.
      {"\x82\x61" "b", "\x82\x61" "B", "\x82\x61" "b"},
      // ソ is 83 5C; 'z' after it is a letter of its own.
      {"\x83\x5Cz", "\x83\x5CZ", "\x83\x5Cz"},
      // A kanji whose trail byte is 'A' (8A 41) keeps it when lowering.
      {"\x8A\x41Q", "\x8A\x41Q", "\x8A\x41q"},
      // Half-width katakana are single bytes.
      {"\xB1x", "\xB1X", "\xB1x"},
      // A lead byte at the very end.
      {"a\x82", "A\x82", "a\x82"},
  };
  for (const Fold& f : cases) {
    EXPECT_EQ(AsciiUpperCase(f.in), f.upper);
    EXPECT_EQ(AsciiLowerCase(f.in), f.lower);
  }
}

const JpText kSample("鋼牙騎団キロバント");

TEST(Cp932, EveryJapaneseConstantConverts) {
  ASSERT_FALSE(JpText::all().empty());
  for (const JpText* t : JpText::all()) {
    EXPECT_TRUE(t->converted()) << t->utf8();
    std::string back;
    EXPECT_TRUE(Cp932ToUtf8(t->str(), back));
    EXPECT_EQ(back, t->utf8());
    EXPECT_EQ(hex(t->str()), iconvProgram(t->utf8())) << t->utf8();
  }
}

}  // namespace
}  // namespace kiro
