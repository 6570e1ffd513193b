// The sound-effect archive (QDA, "DATA\SE.QDA"): find an entry by its ID or its index and hand
// its bytes back, expanding byte-pair-encoded entries. Every call opens the file, reads and
// closes it again (through ReadFileAt); nothing is cached between calls.
//
// File layout (little-endian):
//   0    int32 Compressed   1: entries are byte-pair-encoded; any other value: stored raw
//   4    "QDA0"
//   8    int32 Count        directory entries
//   256  Count x 268        directory: int32 Offset, int32 PackedSize, int32 UnpackedSize,
//                           256-byte ID (NUL-terminated, CP932)
//
// How the sound side uses it:
//   - playing an effect by name:  auto s = LoadQDAEntry(seArchivePath, "Click.wav");
//     s->Bytes() is the whole WAVE file; any failure throws (EQDAError, or EFOpenError of
//     core/CommonEx.h when the archive file is missing or unreadable), which the caller turns
//     into its own error.
//   - an entry number to its name: TQDAEntry e; ReadQDAEntryInfo(seArchivePath, index, e);
//     then e.IdText() is the ID to play; an index outside the directory throws EQDAError.
//
// The archive is outside input: the directory must lie inside the file, every entry's sizes
// must be non-negative and its data inside the file, an ID must end within its 256 bytes, and
// encoded data must fit the pair tables (no cycles, no run past code 255); otherwise
// EQDAError. An entry's expansion never exceeds kQDAMaxEntrySize bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Streams.h"

namespace kiro {

// The unit's error. The message is CP932 (what() gives the bytes).
class EQDAError : public std::runtime_error {
 public:
  explicit EQDAError(const std::string& message) : std::runtime_error(message) {}
};

struct TQDAHeader {
  int32_t Compressed = 0;
  char Magic[4] = {};
  int32_t Count = 0;
  uint8_t Reserved[244] = {};
};
static_assert(sizeof(TQDAHeader) == 256);

struct TQDAEntry {
  int32_t Offset = 0;
  int32_t PackedSize = 0;
  int32_t UnpackedSize = 0;
  char ID[256] = {};
  // The ID up to its NUL (all 256 bytes when there is none).
  std::string IdText() const;
};
static_assert(sizeof(TQDAEntry) == 268);

constexpr int32_t kQDAHeaderSize = 256;
constexpr int32_t kQDAEntrySize = 268;
// Larger than any sound effect; a size or an expansion beyond it is taken for corrupt data.
constexpr int32_t kQDAMaxEntrySize = 64 << 20;

// A new stream of UnpackedSize bytes holding the expansion of the blocks of Source, from its
// position to its end, at position 0. Bytes the expansion does not reach stay zero; an expansion
// longer than UnpackedSize grows the stream (up to kQDAMaxEntrySize). Blocks cut short by the
// end of Source end the expansion quietly; tables that do not fit raise EQDAError, as does a
// negative or oversized UnpackedSize.
std::unique_ptr<TMemoryStream> ExpandBytePairs(TStream& source, int32_t unpackedSize);

// Bytes 4 to 7 are "QDA0".
bool IsQDAHeader(const TQDAHeader& header);

// Stream is the whole archive. The entry whose ID equals ID regardless of ASCII letter case,
// the first in directory order; an entry with Offset 0 is passed over (it holds no data).
// Raises EQDAError for a bad header, an ID not found, or a corrupt entry.
std::unique_ptr<TMemoryStream> ExtractQDAEntry(TStream& stream, const std::string& id);

// ExtractQDAEntry on the archive file. A missing or unreadable file raises EFOpenError.
std::unique_ptr<TMemoryStream> LoadQDAEntry(const std::string& archiveFile, const std::string& id);

// The first 256 bytes of the file (zeros where the file is shorter); the magic is not tested.
// A missing or unreadable file raises EFOpenError.
void ReadQDAHeader(const std::string& archiveFile, TQDAHeader& header);

// Directory entry Index. Raises EQDAError naming the index when Index, taken unsigned, is not
// below Count or the entry is not inside the file, and EQDAError when its ID has no NUL.
// A missing or unreadable file raises EFOpenError.
void ReadQDAEntryInfo(const std::string& archiveFile, int32_t index, TQDAEntry& entry);

// Whether the archive's header and directory pass the reader's checks: the magic, a count whose
// directory lies inside the file, an ID that ends within its 256 bytes in every entry, and the
// data of every entry that holds some inside the file. False for a missing or unreadable file.
bool QDADirectoryIntact(const std::string& archiveFile);

}  // namespace kiro
