/*
 * Folds the case of ASCII letters in CP932 text and converts UTF-8 to CP932, either strictly with
 * an exception or through constants that note their own success and join one shared list.
 */
#include "core/Cp932.h"

#include <stdexcept>

#include "platform/Text.h"

namespace kiro {
namespace {

// Built on first use, so constants defined in other source files can register during static
// initialization, whichever file is initialized first.
std::vector<const JpText*>& registry() {
  static std::vector<const JpText*> r;
  return r;
}

template <typename Fold>
std::string foldCase(std::string_view s, Fold fold) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(out[i]);
    if (IsLeadByte(c)) {
      ++i;  // the trail byte stays as it is
      continue;
    }
    out[i] = static_cast<char>(fold(c));
  }
  return out;
}

}  // namespace

std::string AsciiUpperCase(std::string_view cp932) {
  return foldCase(cp932, [](uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
}

std::string AsciiLowerCase(std::string_view cp932) {
  return foldCase(cp932, [](uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
}

JpText::JpText(const char* utf8) : utf8_(utf8) {
  // A failure is only recorded: an exception thrown during static initialization would end the
  // program before main.
  ok_ = Utf8ToCp932(utf8, cp932_);
  registry().push_back(this);
}

const std::vector<const JpText*>& JpText::all() { return registry(); }

std::string ToCp932(std::string_view utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out))
    throw std::invalid_argument("text has characters outside CP932: " + std::string(utf8));
  return out;
}

}  // namespace kiro
