// Picture and script archives (NAF): a directory read once, entry bytes read from the file
// on every request. The file is never held open between calls, so it may be replaced while
// the game runs; later reads then deliver fewer bytes.
//
// File layout (little-endian): a 64-byte header ('3' at 0, 'a' at 8, 'r' at 16, int32 entry
// count at 48), then one 40-byte directory entry per archive entry (name 20 bytes up to the
// first NUL, type tag 4 bytes up to the first NUL, int32 offset, int32 size, 8-byte stamp),
// and the entries' data at the offsets given.
//
// The directory is outside input: an archive shorter than its header, or whose count is
// negative or larger than a 32-bit offset can address, is closed; a count beyond what the file
// can hold is cut to the entries present; an entry whose data does not lie inside the file is
// treated as absent (by name and by index).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Streams.h"

namespace kiro {

class TNAF {
 public:
  static constexpr int32_t kHeaderSize = 64;
  static constexpr int32_t kEntrySize = 40;
  static constexpr int32_t kNameSize = 20;
  static constexpr int32_t kTypeSize = 4;

  // Never fails for a missing file or a bad header: that gives a closed archive. A file that
  // exists but cannot be opened raises EFOpenError here and in every later read.
  explicit TNAF(const std::string& fileName);
  virtual ~TNAF() = default;
  TNAF(const TNAF&) = delete;
  TNAF& operator=(const TNAF&) = delete;

  bool Opened() const { return opened_; }
  // The file is there but its directory fails the checks above: shorter than its header, a
  // wrong magic, a count the file cannot hold, or an entry whose data lies outside the file.
  bool Damaged() const { return damaged_; }
  // Entries of the directory (the header's count, cut to what the file holds); 0 when closed.
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  const std::string& FileName() const { return fileName_; }
  const uint8_t* Header() const { return header_; }

  // Names compare without regard to the case of ASCII letters (trail bytes of double-byte
  // characters are never folded); of two entries with the same name the later one is found.
  // False with index -1 when absent, -2 when the archive is closed.
  bool FindEntry(const std::string& name, int32_t& index) const;
  // The index, -1 when absent, -2 when closed.
  int32_t IndexOfEntry(const std::string& name) const;
  bool HasEntry(const std::string& name) const;
  // The index, or -1 (closed or absent; the out values are then left alone).
  int32_t GetEntryInfo(const std::string& name, std::string& typeTag, int32_t& offset, int32_t& size) const;
  // The data offset, or -1.
  int32_t EntryOffset(const std::string& name) const;
  // False, out values untouched, when closed, index outside 0..Count-1, or the entry absent.
  bool GetEntryInfoByIndex(int32_t index, std::string& name, std::string& typeTag, int32_t& offset,
                           int32_t& size) const;
  // A new stream of the entry's bytes at position 0, or null (size 0). The stream is sized to
  // the entry first: bytes a short read did not deliver are zero.
  std::unique_ptr<TMemoryStream> ExtractEntry(const std::string& name, int32_t& size) const;
  std::unique_ptr<TMemoryStream> ExtractEntryByIndex(int32_t index, int32_t& size) const;
  // Reads count bytes from the entry's offset. True when the entry was found and all count
  // bytes came; after a short read the rest of the buffer is zero and the result is False.
  bool ReadEntryData(const std::string& name, void* buffer, int32_t count) const;
  // Reads count bytes of the archive file at offset. True only when the archive is open and
  // exactly count bytes came; the part of the buffer that no byte reached is zeroed.
  bool ReadBlock(void* buffer, int32_t count, int32_t offset) const;

 private:
  // The index of the entry by name (already case-folded lookup), -1 absent, -2 closed.
  int32_t lookup(const std::string& name) const;
  bool usable(int32_t index) const;
  std::unique_ptr<TMemoryStream> extract(int32_t index, int32_t& size) const;
  bool readAt(void* buffer, int32_t count, int32_t offset) const;

  bool opened_ = false;
  bool damaged_ = false;
  uint8_t header_[kHeaderSize] = {};
  std::string fileName_;
  std::vector<std::string> names_;
  std::vector<std::string> types_;
  std::vector<int32_t> offsets_;
  std::vector<int32_t> sizes_;
  std::vector<uint8_t> inFile_;                      // the entry's data lies inside the file
  std::unordered_map<std::string, int32_t> index_;  // upper-cased name -> last entry of that name
};

}  // namespace kiro
