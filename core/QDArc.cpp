/*
 * Looks up entries of a QDA archive by ID or index and returns their bytes, undoing byte-pair
 * encoding where the header asks for it. Calls that take a file name wrap it in a FileAtStream,
 * then decode the fixed-size header and directory records from raw bytes. Encoded data goes
 * through expand into expandBlocks, where each block brings its own pair table: readTable fills it
 * and PairTable::resolve must run on it before a code is copied. Data that breaks the format ends
 * in corrupt(), while encoded input that merely stops early yields what was decoded so far.
 */
#include "core/QDArc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/LittleEndian.h"

namespace kiro {

namespace {

const JpText kNotQDA("Quadruple D Archiveの扱えるデータではありません");
const JpText kNoSuchID("アーカイブ内には指定されたID '%s' を持つデータが見つかりません");
const JpText kBadIndex("%d は、無効なQDAファイル内のインデクスです");

// The replaced length is fixed at 2, which fits the "%s" and "%d" markers used here. Only the
// first marker is filled, and a pattern without one comes back unchanged.
std::string format(const std::string& pattern, const char* marker, const std::string& value) {
  std::string s = pattern;
  size_t at = s.find(marker);
  if (at != std::string::npos) s.replace(at, 2, value);
  return s;
}

[[noreturn]] void corrupt() { throw EQDAError(kNotQDA); }

void decodeHeader(const uint8_t* p, TQDAHeader& h) {
  h.Compressed = ReadLEInt32(p);
  std::memcpy(h.Magic, p + 4, 4);
  h.Count = ReadLEInt32(p + 8);
  std::memcpy(h.Reserved, p + 12, sizeof h.Reserved);
}

// Needs 268 readable bytes at p. The ID is copied even when it has no NUL, so hasNul has to pass
// before strlen may be used on it.
void decodeEntry(const uint8_t* p, TQDAEntry& e) {
  e.Offset = ReadLEInt32(p);
  e.PackedSize = ReadLEInt32(p + 4);
  e.UnpackedSize = ReadLEInt32(p + 8);
  std::memcpy(e.ID, p + 12, sizeof e.ID);
}

bool hasNul(const TQDAEntry& e) { return std::memchr(e.ID, 0, sizeof e.ID) != nullptr; }

// Reads the archive file in pieces through ReadFileAt, so the file is open only during each
// read and its name goes through the same path resolution as every other game file.
class FileAtStream : public TStream {
 public:
  explicit FileAtStream(const std::string& name) : name_(name) {
    if (!FileExistsNotDir(name))
      throw EFOpenError("Cannot open file \"" + ShownFileName(name) + "\". " + std::strerror(ENOENT));
    // Taken once, for soFromEnd and the callers' bounds checks. Positions are 32-bit, so a larger
    // file counts as INT32_MAX bytes.
    size_ = static_cast<int32_t>(std::clamp<int64_t>(FileSizeOf(name), 0, INT32_MAX));
  }
  int32_t Read(void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    // Held to 0..count, so an odd result can neither move pos_ backwards nor claim more than the
    // buffer holds.
    int32_t got = std::clamp(ReadFileAt(name_, buffer, count, pos_), 0, count);
    pos_ += got;
    return got;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int32_t Seek(int32_t offset, int32_t origin) override {
    // Added in 64 bits so the sum cannot overflow before the clamp. A negative target becomes 0;
    // one past the end is kept.
    int64_t p = origin == soFromCurrent ? int64_t{pos_} + offset
                : origin == soFromEnd   ? int64_t{size_} + offset
                                        : int64_t{offset};
    pos_ = static_cast<int32_t>(std::clamp<int64_t>(p, 0, INT32_MAX));
    return pos_;
  }
  int32_t Size() const override { return size_; }

 private:
  std::string name_;
  int32_t size_ = 0;
  int32_t pos_ = 0;
};

// Reads exactly count bytes at offset; bytes that do not come stay zero.
std::vector<uint8_t> readAt(TStream& s, int32_t offset, int32_t count) {
  std::vector<uint8_t> b(static_cast<size_t>(std::max(count, 0)), 0);
  s.Seek(offset, soFromBeginning);
  size_t done = 0;
  // A read may deliver less than asked, so this goes on until the buffer is full or a read gives
  // nothing.
  while (done < b.size()) {
    int32_t got = s.Read(b.data() + done, static_cast<int32_t>(b.size() - done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return b;
}

// ---------------------------------------------------------------------------------------------
// Byte pair expansion

// Codes whose expansion is at most this long are copied whole from a table.
constexpr uint32_t kShort = 16;

// A code c is a literal when left[c] == c; otherwise it stands for the expansion of left[c]
// followed by that of right[c]. Example: left[128] = 'A' and right[128] = 'B', both literals, give
// "AB"; left[129] = right[129] = 128 then gives "ABAB", length 4.
struct PairTable {
  uint8_t left[256];
  uint8_t right[256];
  uint32_t len[256];            // expanded length, saturated
  // Only the first len[c] bytes have a meaning, and only when len[c] <= kShort.
  uint8_t text[256][kShort];    // the expansion of each short code
  uint8_t state[256];           // 0 unvisited, 1 being expanded, 2 done

  // Lengths and short expansions of every code; a code that reaches itself raises.
  void resolve() {
    // The same table object serves every block; without this, visit would return early with the
    // previous block's lengths.
    std::memset(state, 0, sizeof state);
    for (int c = 0; c < 256; ++c) visit(static_cast<uint8_t>(c));
  }

 private:
  // Depth first: both halves are finished before c, so their lengths and texts can be joined.
  // State 1 marks the codes on the current path, which can hold at most 256 of them.
  void visit(uint8_t c) {
    if (state[c] == 2) return;
    if (state[c] == 1) corrupt();  // a cycle: its expansion would never end
    if (left[c] == c) {
      len[c] = 1;
      text[c][0] = c;
      state[c] = 2;
      return;
    }
    state[c] = 1;
    uint8_t l = left[c], r = right[c];
    visit(l);
    visit(r);
    // Lengths can double at each level, so a long chain of pairs would overflow 32 bits. The
    // capped value still lies far above kShort and kQDAMaxEntrySize, so such a code is never taken
    // for a short one.
    uint64_t n = uint64_t{len[l]} + len[r];
    len[c] = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
    // Every length is at least 1, so a sum within 16 means both halves are short and their texts
    // are filled. Lengths 10 and 6 just fit; 10 and 7 leave text unset.
    if (n <= kShort) {
      std::memcpy(text[c], text[l], len[l]);
      std::memcpy(text[c] + len[l], text[r], len[r]);
    }
    state[c] = 2;
  }
};

// Reads one block's pair table. False when the input ends inside it.
bool readTable(const uint8_t* in, size_t n, size_t& pos, PairTable& t) {
  // All codes start as literals, which also drops the previous block's pairs. Old values in right
  // do no harm, as it is read only where left differs from the code.
  for (int c = 0; c < 256; ++c) t.left[c] = static_cast<uint8_t>(c);
  uint32_t c = 0;
  for (;;) {
    if (pos >= n) return false;
    uint32_t count = in[pos++];
    // A count byte above 127 skips count - 127 codes, which stay literal, and then defines one; a
    // smaller byte defines count + 1 codes. Example: 255, 'A', 'B' skips 128 codes and makes code
    // 128 the pair AB; a following 254 skips 127 more, from 129 to 256, and ends the table.
    if (count > 127) {
      c += count - 127;
      count = 0;
    }
    if (c > 256) corrupt();  // a skip past the last code
    if (c == 256) return true;
    for (uint32_t k = 0; k <= count; ++k, ++c) {
      if (c >= 256) corrupt();  // a run past the last code
      if (pos >= n) return false;
      uint8_t l = in[pos++];
      t.left[c] = l;
      // A left byte equal to its own code marks a literal, and no right byte follows it in the
      // input.
      if (l != c) {
        if (pos >= n) return false;
        t.right[c] = in[pos++];
      }
    }
    if (c == 256) return true;
  }
}

// Expands the blocks of in[0..n) into out from its start; returns the bytes written.
size_t expandBlocks(const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
  PairTable t;
  std::memset(t.right, 0, sizeof t.right);
  size_t written = 0;
  size_t pos = 0;
  while (pos < n) {
    if (!readTable(in, n, pos, t)) break;
    if (n - pos < 4) break;
    uint32_t count = static_cast<uint32_t>(ReadLEInt32(in + pos));
    pos += 4;
    // The count comes from the input, so it is capped at the bytes that are left; the loops below
    // and pos then stay inside in.
    size_t avail = std::min<size_t>(count, n - pos);
    t.resolve();

    const uint8_t* codes = in + pos;
    // A first pass adds up the exact output length, so the size limit is tested before memory is
    // taken and the buffer grows at most once per block.
    uint64_t total = 0;
    for (size_t i = 0; i < avail; ++i) total += t.len[codes[i]];
    if (written + total > static_cast<uint64_t>(kQDAMaxEntrySize)) corrupt();
    // The extra kShort bytes leave room for the last short copy, which writes 16 bytes however few
    // of them count.
    size_t need = written + static_cast<size_t>(total) + kShort;
    if (out.size() < need) out.resize(need);

    // Fetched after the resize, which may have moved the buffer.
    uint8_t* dst = out.data();
    size_t w = written;
    uint8_t stack[256];
    for (size_t i = 0; i < avail; ++i) {
      uint8_t code = codes[i];
      if (t.len[code] <= kShort) {
        // A fixed-size copy, with w advanced by the real length: for "AB" 16 bytes are written, w
        // moves by 2, and the next copy overwrites the surplus.
        std::memcpy(dst + w, t.text[code], kShort);
        w += t.len[code];
        continue;
      }
      // Left is expanded before Right. An acyclic table over 256 codes never nests deeper than
      // 255 pairs, so the stack cannot overflow.
      int sp = 0;
      stack[sp++] = code;
      while (sp > 0) {
        uint8_t c = stack[--sp];
        if (t.len[c] <= kShort) {
          std::memcpy(dst + w, t.text[c], kShort);
          w += t.len[c];
        } else {
          if (sp > 254) corrupt();  // cannot happen after resolve(); kept as the stack's own bound
          stack[sp++] = t.right[c];
          stack[sp++] = t.left[c];
        }
      }
    }
    written = w;
    pos += avail;
    if (avail < count) break;  // the code bytes were cut short
  }
  // The tail of the last short copy lies past the end: bytes not written are zero.
  size_t tail = std::min<size_t>(kShort, out.size() - std::min(out.size(), written));
  if (tail) std::memset(out.data() + written, 0, tail);
  return written;
}

std::unique_ptr<TMemoryStream> expand(const uint8_t* in, size_t n, int32_t unpackedSize) {
  if (unpackedSize < 0 || unpackedSize > kQDAMaxEntrySize) corrupt();
  std::vector<uint8_t> out(static_cast<size_t>(unpackedSize) + kShort, 0);
  size_t written = expandBlocks(in, n, out);
  // Drops the slack but no expanded byte: with unpackedSize 10, 6 bytes written give a stream of
  // 10 and 14 written give one of 14.
  out.resize(std::max<size_t>(static_cast<size_t>(unpackedSize), written));
  return std::make_unique<TMemoryStream>(std::move(out));
}

}  // namespace

std::string TQDAEntry::IdText() const {
  const void* nul = std::memchr(ID, 0, sizeof ID);
  return std::string(ID, nul ? static_cast<const char*>(nul) - ID : sizeof ID);
}

// A memory stream is expanded straight from its own buffer; other streams are read into a vector
// first. Success leaves source at its end. When the expansion throws, a memory stream keeps its
// old position, while another stream has already been moved.
std::unique_ptr<TMemoryStream> ExpandBytePairs(TStream& source, int32_t unpackedSize) {
  int32_t pos = source.Position();
  int32_t size = source.Size();
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    size_t from = static_cast<size_t>(std::clamp(pos, 0, size));
    auto result = expand(mem->Memory() + from, static_cast<size_t>(size) - from, unpackedSize);
    source.Seek(0, soFromEnd);
    return result;
  }
  std::vector<uint8_t> in = readAt(source, pos, std::max(size - std::max(pos, 0), 0));
  source.Seek(0, soFromEnd);
  return expand(in.data(), in.size(), unpackedSize);
}

bool IsQDAHeader(const TQDAHeader& header) { return std::memcmp(header.Magic, "QDA0", 4) == 0; }

// Checks go from the outside in: file size, magic, directory extent, each ID up to the match, then
// the match's own offset and sizes. Entries behind the match are not looked at.
std::unique_ptr<TMemoryStream> ExtractQDAEntry(TStream& stream, const std::string& id) {
  int64_t fileSize = stream.Size();
  if (fileSize < kQDAHeaderSize) corrupt();
  std::vector<uint8_t> raw = readAt(stream, 0, kQDAHeaderSize);
  TQDAHeader header;
  decodeHeader(raw.data(), header);
  if (!IsQDAHeader(header)) corrupt();
  // Needs 64 bits: a Count of 10,000,000 gives 2,680,000,000 bytes, more than an int32_t holds.
  // Once this passes, the 32-bit product in the directory read fits too.
  if (header.Count < 0 || kQDAHeaderSize + int64_t{header.Count} * kQDAEntrySize > fileSize) corrupt();

  std::vector<uint8_t> dir = readAt(stream, kQDAHeaderSize, header.Count * kQDAEntrySize);
  std::string wanted = AsciiLowerCase(id);
  TQDAEntry e;
  bool found = false;
  for (int32_t i = 0; i < header.Count && !found; ++i) {
    decodeEntry(dir.data() + static_cast<size_t>(i) * kQDAEntrySize, e);
    if (!hasNul(e)) corrupt();
    size_t len = std::strlen(e.ID);
    // Passing over an entry with Offset 0 does not end the search, so a later one with the same ID
    // can still match. The loop stops at the match, which leaves it in e.
    found = e.Offset != 0 && len == wanted.size() && AsciiLowerCase(std::string_view(e.ID, len)) == wanted;
  }
  if (!found) throw EQDAError(format(kNoSuchID, "%s", id));

  if (e.Offset < 0 || e.UnpackedSize < 0 || e.UnpackedSize > kQDAMaxEntrySize) corrupt();
  // PackedSize counts only for encoded entries; a raw entry's stored length is its UnpackedSize.
  if (header.Compressed == 1) {
    if (e.PackedSize < 0 || int64_t{e.Offset} + e.PackedSize > fileSize) corrupt();
    std::vector<uint8_t> packed = readAt(stream, e.Offset, e.PackedSize);
    return expand(packed.data(), packed.size(), e.UnpackedSize);
  }
  if (int64_t{e.Offset} + e.UnpackedSize > fileSize) corrupt();
  return std::make_unique<TMemoryStream>(readAt(stream, e.Offset, e.UnpackedSize));
}

std::unique_ptr<TMemoryStream> LoadQDAEntry(const std::string& archiveFile, const std::string& id) {
  FileAtStream s(archiveFile);
  return ExtractQDAEntry(s, id);
}

void ReadQDAHeader(const std::string& archiveFile, TQDAHeader& header) {
  FileAtStream s(archiveFile);
  decodeHeader(readAt(s, 0, kQDAHeaderSize).data(), header);
}

void ReadQDAEntryInfo(const std::string& archiveFile, int32_t index, TQDAEntry& entry) {
  FileAtStream s(archiveFile);
  TQDAHeader header;
  decodeHeader(readAt(s, 0, kQDAHeaderSize).data(), header);
  // Computed in 64 bits because the index is still unchecked; the test below brings it inside the
  // file before it is narrowed for the read.
  int64_t at = kQDAHeaderSize + int64_t{index} * kQDAEntrySize;
  // The entry must also lie inside the file, whatever the count says.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(header.Count) || index < 0 ||
      at + kQDAEntrySize > s.Size())
    throw EQDAError(format(kBadIndex, "%d", std::to_string(index)));
  // Decoded into a local, so the caller's entry stays unchanged when the ID is rejected.
  TQDAEntry e;
  decodeEntry(readAt(s, static_cast<int32_t>(at), kQDAEntrySize).data(), e);
  if (!hasNul(e)) corrupt();
  entry = e;
}

// Expands nothing, so an entry with a bad pair table can still fail later in ExtractQDAEntry.
bool QDADirectoryIntact(const std::string& archiveFile) {
  try {
    FileAtStream s(archiveFile);
    const int64_t fileSize = s.Size();
    if (fileSize < kQDAHeaderSize) return false;
    TQDAHeader header;
    decodeHeader(readAt(s, 0, kQDAHeaderSize).data(), header);
    if (!IsQDAHeader(header) || header.Count < 0 ||
        kQDAHeaderSize + int64_t{header.Count} * kQDAEntrySize > fileSize)
      return false;
    const std::vector<uint8_t> dir = readAt(s, kQDAHeaderSize, header.Count * kQDAEntrySize);
    for (int32_t i = 0; i < header.Count; ++i) {
      TQDAEntry e;
      decodeEntry(dir.data() + static_cast<size_t>(i) * kQDAEntrySize, e);
      if (!hasNul(e)) return false;
      if (e.Offset == 0) continue;
      // Held in 64 bits so that adding the offset below cannot overflow.
      const int64_t stored = header.Compressed == 1 ? e.PackedSize : e.UnpackedSize;
      if (e.Offset < 0 || e.UnpackedSize < 0 || e.UnpackedSize > kQDAMaxEntrySize || stored < 0 ||
          e.Offset + stored > fileSize)
        return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kiro
