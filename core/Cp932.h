// Game text is CP932 (Shift-JIS) bytes. Japanese constants are written here in UTF-8 and
// converted once, at start, through JpText.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiro {

// First byte of a double-byte character.
constexpr bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<uint8_t>(c)); }

// ASCII letters folded to upper case; the second byte of a double-byte character is left
// alone even when it looks like a letter.
std::string AsciiUpperCase(std::string_view cp932);
std::string AsciiLowerCase(std::string_view cp932);

// A Japanese constant: UTF-8 in the source, CP932 bytes at run time. Define them at namespace
// scope only; each registers itself so one test can check that every constant converts.
class JpText {
 public:
  explicit JpText(const char* utf8);
  JpText(const JpText&) = delete;
  JpText& operator=(const JpText&) = delete;

  const std::string& str() const { return cp932_; }
  operator const std::string&() const { return cp932_; }
  const char* utf8() const { return utf8_; }
  bool converted() const { return ok_; }

  static const std::vector<const JpText*>& all();

 private:
  const char* utf8_;
  std::string cp932_;
  bool ok_;
};

// Converts a UTF-8 text; text that CP932 cannot hold throws std::invalid_argument.
std::string ToCp932(std::string_view utf8);

}  // namespace kiro
