// Writes QDA archives (the sound-effect archive) for tests and the demo data, with the byte
// pair encoder of the format.
//
//   QdaWriter w;                          // entries byte-pair-encoded; QdaWriter(false): raw
//   w.add("Click.wav", waveBytes);
//   w.write(dir + "/SE.QDA");             // or w.bytes()
//
// Encoded data is a sequence of blocks, each: the pair table coded as runs (a count byte; above
// 127 it skips count - 127 literal codes and is followed by one entry, else count + 1 entries
// follow; an entry is Left and, when Left differs from its code, Right), a 4-byte little-endian
// number of code bytes, and the code bytes.
//
// For bad-input tests every field can be written with a deliberately wrong value: the header's
// flag, magic and count, and per entry its offset, sizes, raw ID field or the stored bytes.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiro::testkit {

struct BpeOptions {
  size_t blockSize = 5000;  // input bytes per block at most
  int maxChars = 200;       // a block ends before it holds more distinct bytes (keeps codes free)
  int threshold = 3;        // a pair is replaced only when it occurs at least this often
};

// The encoding of data: as many blocks as needed (none for empty data).
std::vector<uint8_t> EncodeBytePairs(const std::vector<uint8_t>& data, const BpeOptions& options = {});

// One block made by hand: its pair table and its code bytes.
struct BpeBlock {
  BpeBlock();  // every code a literal, no code bytes
  // Code stands for the pair (l, r).
  BpeBlock& pair(uint8_t code, uint8_t l, uint8_t r);
  std::array<uint8_t, 256> left{};
  std::array<uint8_t, 256> right{};
  std::vector<uint8_t> codes;
  std::optional<uint32_t> count;  // written in place of the number of code bytes
};
// The block's bytes: table runs, count, code bytes.
std::vector<uint8_t> EncodeBlock(const BpeBlock& block);
// Only the run-coded table.
std::vector<uint8_t> EncodePairTable(const std::array<uint8_t, 256>& left, const std::array<uint8_t, 256>& right);

class QdaWriter {
 public:
  struct Entry {
    std::string id;             // CP932, at most 255 bytes
    std::vector<uint8_t> data;  // the entry's contents
    // Stored in place of the encoding (or the raw copy) of data, e.g. hand-made blocks.
    std::optional<std::vector<uint8_t>> stored;
    // Written in place of the real values when set.
    std::optional<int32_t> offset;
    std::optional<int32_t> packedSize;
    std::optional<int32_t> unpackedSize;
    std::optional<std::array<uint8_t, 256>> rawId;
  };

  explicit QdaWriter(bool compressed = true) : compressed_(compressed) {}

  // Adds an entry in directory order; the reference stays valid while the writer lives.
  // Throws std::invalid_argument for an ID of more than 255 bytes.
  Entry& add(std::string id, std::vector<uint8_t> data);
  Entry& add(std::string id, std::string_view data);
  Entry& entry(size_t i) { return entries_.at(i); }
  size_t size() const { return entries_.size(); }

  BpeOptions options;
  // Header fields written in place of the real ones when set.
  std::optional<int32_t> compressedField;
  std::optional<std::array<char, 4>> magic;
  std::optional<int32_t> count;

  // Header, directory, then the entries' stored bytes in directory order.
  std::vector<uint8_t> bytes() const;
  bool write(const std::string& path) const;

 private:
  bool compressed_;
  std::deque<Entry> entries_;
};

}  // namespace kiro::testkit
