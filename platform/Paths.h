// Game paths to host paths. The game names its files in CP932 with '\\' separators and in any
// letter case ("DATA\SE.QDA", "Data\BGM\EM01.dat"), as a Windows disk allows; on Linux each
// component is converted to UTF-8 and matched against what exists, ignoring the case of ASCII
// letters. A component that exists in no case keeps the case given, so new files are created
// as the game spells them.
#pragma once
#include <string>
#include <string_view>

namespace kiro {

// The host path (UTF-8) that a game path names. '\\' and '/' both separate components; a
// '\\' that is the second byte of a double-byte character does not. A path starting with a
// separator is absolute, any other is relative to the current folder (and so is the result).
// A component that does not decode as CP932 (a host folder name CP932 cannot hold, passed on
// as its own bytes) is matched byte for byte. The path ends at a NUL byte, as the Windows
// calls the game was written for read it.
std::string ResolvePath(std::string_view gamePath);

// Folder listings are cached and read again when a lookup misses; a name that was deleted
// stays in the cache until this is called (after deleting a file, in tests).
void ForgetPathListings();

}  // namespace kiro
