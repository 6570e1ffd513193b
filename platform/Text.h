// Conversions between the game's CP932 bytes and UTF-8, for the edges of the program
// (window title, message boxes, file names on disk).
#pragma once
#include <string>
#include <string_view>

namespace kiro {

// False when the input holds a sequence the other side cannot express; `out` then holds
// what converted before it.
bool Cp932ToUtf8(std::string_view cp932, std::string& out);
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// Lenient form for display: bytes that do not convert become '?'.
std::string Cp932ToUtf8Lossy(std::string_view cp932);

}  // namespace kiro
