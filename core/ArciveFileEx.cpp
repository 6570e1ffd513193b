/*
 * Turns an archive's directory into parallel vectors that share one entry index, plus a map from
 * upper-cased name to that index, and answers queries from them. The constructor does all the
 * checking and filling; the methods below it are const and change none of it. Queries by name go
 * through lookup, and those by index through usable. Entry bytes are then fetched from the file by
 * extract, into a new stream, or by readAt, into the caller's buffer.
 */
#include "core/ArciveFileEx.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/LittleEndian.h"

namespace kiro {

namespace {

// A field that fills its whole width has no NUL, so the search stops at n: a 20-character name is
// kept whole, while "AB" followed by zeros gives length 2.
std::string fieldText(const uint8_t* p, size_t n) {
  const void* nul = std::memchr(p, 0, n);
  size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n;
  return std::string(reinterpret_cast<const char*>(p), len);
}

// Beyond this the directory would reach past what a 32-bit offset can address.
constexpr int64_t kMaxEntries = (INT32_MAX - TNAF::kHeaderSize) / TNAF::kEntrySize;

}  // namespace

TNAF::TNAF(const std::string& fileName) {
  if (!FileExistsNotDir(fileName)) return;
  fileName_ = fileName;
  int64_t fileSize = FileSizeOf(fileName);
  // Until the directory has passed its checks, the file is a damaged archive.
  damaged_ = true;
  if (ReadFileAt(fileName, header_, kHeaderSize, 0) != kHeaderSize) {
    // A short read may have left some bytes behind; Header() then shows zeros rather than a
    // fragment.
    std::memset(header_, 0, sizeof header_);
    return;  // shorter than its header: nothing here can be an archive
  }
  if (header_[0] != 0x33 || header_[8] != 0x61 || header_[16] != 0x72) return;
  int32_t count = ReadLEInt32(header_ + 48);
  if (count < 0 || count > kMaxEntries) return;
  // Only whole entries that the file holds; anything past them would read as empty entries.
  int64_t present = std::max<int64_t>(0, (fileSize - kHeaderSize) / kEntrySize);
  // A 1000-byte file has room for (1000 - 64) / 40 = 23 entries: a count of 30 is cut to 23 and
  // marks the archive damaged, a count of 20 clears the mark until the loop below finds a bad
  // entry.
  damaged_ = count > present;
  count = static_cast<int32_t>(std::min<int64_t>(count, present));
  opened_ = true;

  std::vector<uint8_t> dir(static_cast<size_t>(count) * kEntrySize, 0);
  // The cast cannot overflow, since kMaxEntries keeps the directory's size within int32.
  if (count > 0) ReadFileAt(fileName, dir.data(), static_cast<int32_t>(dir.size()), kHeaderSize);

  names_.reserve(count);
  types_.reserve(count);
  offsets_.reserve(count);
  sizes_.reserve(count);
  inFile_.reserve(count);
  index_.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = dir.data() + static_cast<size_t>(i) * kEntrySize;
    names_.push_back(fieldText(e, kNameSize));
    types_.push_back(fieldText(e + kNameSize, kTypeSize));
    int32_t offset = ReadLEInt32(e + 24);
    int32_t size = ReadLEInt32(e + 28);
    offsets_.push_back(offset);
    sizes_.push_back(size);
    // Added in 64 bits, because two large int32 values could wrap to a negative sum and pass the
    // test.
    bool inside = offset >= 0 && size >= 0 && static_cast<int64_t>(offset) + size <= fileSize;
    // Entries outside the file still take their place in every vector, so an index here equals the
    // position in the directory.
    inFile_.push_back(inside ? 1 : 0);
    if (!inside) damaged_ = true;
    // Later entries overwrite earlier ones of the same name: the later one is found.
    if (inside) index_[AsciiUpperCase(names_.back())] = i;
  }
}

int32_t TNAF::lookup(const std::string& name) const {
  if (!opened_) return -2;
  auto it = index_.find(AsciiUpperCase(name));
  return it == index_.end() ? -1 : it->second;
}

bool TNAF::usable(int32_t index) const { return opened_ && index >= 0 && index < Count() && inFile_[index]; }

bool TNAF::FindEntry(const std::string& name, int32_t& index) const {
  index = lookup(name);
  return index >= 0;
}

int32_t TNAF::IndexOfEntry(const std::string& name) const { return lookup(name); }

bool TNAF::HasEntry(const std::string& name) const { return lookup(name) >= 0; }

int32_t TNAF::GetEntryInfo(const std::string& name, std::string& typeTag, int32_t& offset,
                           int32_t& size) const {
  int32_t i = lookup(name);
  // Closed (-2) and absent (-1) both end here as -1.
  if (i < 0) return -1;
  typeTag = types_[i];
  offset = offsets_[i];
  size = sizes_[i];
  return i;
}

int32_t TNAF::EntryOffset(const std::string& name) const {
  int32_t i = lookup(name);
  return i < 0 ? -1 : offsets_[i];
}

bool TNAF::GetEntryInfoByIndex(int32_t index, std::string& name, std::string& typeTag, int32_t& offset,
                               int32_t& size) const {
  if (!usable(index)) return false;
  name = names_[index];
  typeTag = types_[index];
  offset = offsets_[index];
  size = sizes_[index];
  return true;
}

// The negative results of lookup may be passed straight in, as usable refuses them. An entry of
// size 0 gives an empty stream, not null.
std::unique_ptr<TMemoryStream> TNAF::extract(int32_t index, int32_t& size) const {
  if (!usable(index)) {
    size = 0;
    return nullptr;
  }
  size = sizes_[index];
  auto stream = std::make_unique<TMemoryStream>();
  stream->SetSize(size);  // zeros wherever the read falls short
  if (size > 0) ReadFileAt(fileName_, stream->Memory(), size, offsets_[index]);
  return stream;
}

std::unique_ptr<TMemoryStream> TNAF::ExtractEntry(const std::string& name, int32_t& size) const {
  return extract(lookup(name), size);
}

std::unique_ptr<TMemoryStream> TNAF::ExtractEntryByIndex(int32_t index, int32_t& size) const {
  return extract(index, size);
}

bool TNAF::readAt(void* buffer, int32_t count, int32_t offset) const {
  if (count <= 0) return count == 0;
  int32_t got = ReadFileAt(fileName_, buffer, count, offset);
  // Keeps the fill below inside the buffer whatever the read returned.
  got = std::clamp(got, 0, count);
  if (got < count) std::memset(static_cast<uint8_t*>(buffer) + got, 0, static_cast<size_t>(count - got));
  return got == count;
}

bool TNAF::ReadEntryData(const std::string& name, void* buffer, int32_t count) const {
  int32_t i = lookup(name);
  if (i < 0 || count < 0) return false;
  // The count is not compared with the entry's size: a larger one reads on into the bytes that
  // follow in the file.
  return readAt(buffer, count, offsets_[i]);
}

bool TNAF::ReadBlock(void* buffer, int32_t count, int32_t offset) const {
  if (!opened_ || count < 0) return false;
  return readAt(buffer, count, offset);
}

}  // namespace kiro
