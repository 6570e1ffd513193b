/*
 * Packs entries into an archive, by default through a byte-pair encoder. EncodeBytePairs cuts the
 * data into blocks, encodeBlock folds frequent pairs into unused byte values, and EncodeBlock
 * writes the table and codes. Hand-made BpeBlocks share that last step, so tests can produce
 * tables the encoder would not choose. QdaWriter::bytes encodes the entries first, because the
 * directory needs their stored sizes.
 */
#include "testkit/QdaWriter.h"

#include <cstring>
#include <stdexcept>

#include "core/LittleEndian.h"
#include "testkit/Files.h"

namespace kiro::testkit {

namespace {

// A literal takes one byte; a pair takes two, its left byte differing from its own code.
void appendEntry(std::vector<uint8_t>& out, const std::array<uint8_t, 256>& left,
                 const std::array<uint8_t, 256>& right, int c) {
  out.push_back(left[c]);
  if (left[c] != c) out.push_back(right[c]);
}

// One block of the encoder: pairs replaced most frequent first while free codes remain.
void encodeBlock(std::vector<uint8_t> buf, const BpeOptions& o, std::vector<uint8_t>& out) {
  // Marks byte values that cannot serve as new codes. A value stays marked even when its last copy
  // has been folded into a pair, because the table still refers to it as a literal.
  bool taken[256] = {};
  for (uint8_t b : buf) taken[b] = true;
  BpeBlock block;
  std::vector<uint32_t> counts(65536, 0);
  for (;;) {
    int code = 0;
    while (code < 256 && taken[code]) ++code;
    if (code == 256 || buf.size() < 2) break;
    uint32_t best = 0, bestCount = 0;
    for (size_t i = 0; i + 1 < buf.size(); ++i) {
      uint32_t p = uint32_t{buf[i]} << 8 | buf[i + 1];
      // Overlapping pairs are counted too: three equal bytes count as two pairs, though only one
      // can be replaced. On a tie the pair that reached the count first wins.
      if (++counts[p] > bestCount) {
        bestCount = counts[p];
        best = p;
      }
    }
    // Clears just the counters this pass touched. It must run before buf is rewritten, or the old
    // pairs could not be found again.
    for (size_t i = 0; i + 1 < buf.size(); ++i) counts[uint32_t{buf[i]} << 8 | buf[i + 1]] = 0;
    // With threshold 3, ABABAB counts AB three times and becomes 0 0 0; the pair 0 0 then counts
    // twice, so the loop ends.
    if (bestCount < static_cast<uint32_t>(o.threshold)) break;
    uint8_t l = static_cast<uint8_t>(best >> 8), r = static_cast<uint8_t>(best);
    size_t w = 0;
    for (size_t i = 0; i < buf.size();) {
      if (i + 1 < buf.size() && buf[i] == l && buf[i + 1] == r) {
        // Rewriting in place works because w never gets ahead of i.
        buf[w++] = static_cast<uint8_t>(code);
        i += 2;
      } else {
        buf[w++] = buf[i++];
      }
    }
    buf.resize(w);
    taken[code] = true;
    block.pair(static_cast<uint8_t>(code), l, r);
  }
  block.codes = std::move(buf);
  std::vector<uint8_t> b = EncodeBlock(block);
  out.insert(out.end(), b.begin(), b.end());
}

}  // namespace

BpeBlock::BpeBlock() {
  // A code whose left byte is itself means a literal, so the table starts with no pairs.
  for (int c = 0; c < 256; ++c) left[c] = static_cast<uint8_t>(c);
}

BpeBlock& BpeBlock::pair(uint8_t code, uint8_t l, uint8_t r) {
  left[code] = l;
  right[code] = r;
  return *this;
}

// Walks the 256 codes, switching between skipped literals and listed entries. A table of literals
// alone becomes 255, 128, 254: skip 0..127, take code 128 as an entry, skip 129..255.
std::vector<uint8_t> EncodePairTable(const std::array<uint8_t, 256>& left, const std::array<uint8_t, 256>& right) {
  auto literal = [&](int c) { return left[c] == c; };
  std::vector<uint8_t> out;
  int c = 0;
  while (c < 256) {
    int run = 0;
    while (c + run < 256 && literal(c + run)) ++run;
    if (run > 0) {
      // Skip literals; unless that reaches the end, the reader then takes one entry.
      int skip = std::min(run, 128);
      out.push_back(static_cast<uint8_t>(127 + skip));
      c += skip;
      // The reader expects no entry once the skip has reached code 256.
      if (c == 256) break;
      appendEntry(out, left, right, c++);
      continue;
    }
    // Entries from c on, up to 128, until two literals in a row (cheaper skipped) or the end.
    int m = 0;
    while (c + m < 256 && m < 128) {
      int k = c + m;
      if (literal(k) && (k + 1 == 256 || literal(k + 1))) break;
      ++m;
    }
    // Code c is not a literal here, so m is at least 1 and the count byte lies in 0..127, below
    // the skip values.
    out.push_back(static_cast<uint8_t>(m - 1));
    for (int k = 0; k < m; ++k) appendEntry(out, left, right, c++);
  }
  return out;
}

std::vector<uint8_t> EncodeBlock(const BpeBlock& block) {
  std::vector<uint8_t> out = EncodePairTable(block.left, block.right);
  AppendLE32(out, block.count ? *block.count : static_cast<uint32_t>(block.codes.size()));
  out.insert(out.end(), block.codes.begin(), block.codes.end());
  return out;
}

std::vector<uint8_t> EncodeBytePairs(const std::vector<uint8_t>& data, const BpeOptions& options) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  // A block size of 0 would never move pos forward.
  size_t blockSize = std::max<size_t>(options.blockSize, 1);
  while (pos < data.size()) {
    bool seen[256] = {};
    int distinct = 0;
    size_t end = pos;
    while (end < data.size() && end - pos < blockSize) {
      uint8_t b = data[end];
      if (!seen[b]) {
        // Stops before the byte that would be one too many; end > pos still lets a block take its
        // first byte when maxChars is 0. The default 200 leaves at least 56 codes free for pairs.
        if (distinct >= options.maxChars && end > pos) break;
        seen[b] = true;
        ++distinct;
      }
      ++end;
    }
    encodeBlock(std::vector<uint8_t>(data.begin() + pos, data.begin() + end), options, out);
    pos = end;
  }
  return out;
}

QdaWriter::Entry& QdaWriter::add(std::string id, std::vector<uint8_t> data) {
  if (id.size() > 255) throw std::invalid_argument("QDA entry ID longer than 255 bytes: " + id);
  Entry e;
  e.id = std::move(id);
  e.data = std::move(data);
  entries_.push_back(std::move(e));
  return entries_.back();
}

QdaWriter::Entry& QdaWriter::add(std::string id, std::string_view data) {
  return add(std::move(id), std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> QdaWriter::bytes() const {
  std::vector<std::vector<uint8_t>> stored;
  stored.reserve(entries_.size());
  for (const Entry& e : entries_) {
    if (e.stored)
      stored.push_back(*e.stored);
    else
      stored.push_back(compressed_ ? EncodeBytePairs(e.data, options) : e.data);
  }
  // Data starts after the 256-byte header and 268 bytes per entry, so at 524 with one entry.
  size_t pos = 256 + 268 * entries_.size();
  std::vector<uint8_t> out(pos, 0);
  WriteLE32(out.data(), static_cast<uint32_t>(compressedField ? *compressedField : (compressed_ ? 1 : 0)));
  std::memcpy(&out[4], magic ? magic->data() : "QDA0", 4);
  WriteLE32(out.data() + 8, static_cast<uint32_t>(count ? *count : static_cast<int32_t>(entries_.size())));
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    size_t d = 256 + 268 * i;
    WriteLE32(out.data() + d, static_cast<uint32_t>(e.offset ? *e.offset : static_cast<int32_t>(pos)));
    WriteLE32(out.data() + d + 4,
              static_cast<uint32_t>(e.packedSize ? *e.packedSize : static_cast<int32_t>(stored[i].size())));
    // Taken from data even when stored replaces the encoding, so hand-made blocks need matching
    // data or an override.
    WriteLE32(out.data() + d + 8,
              static_cast<uint32_t>(e.unpackedSize ? *e.unpackedSize : static_cast<int32_t>(e.data.size())));
    if (e.rawId)
      std::memcpy(&out[d + 12], e.rawId->data(), 256);
    else
      std::memcpy(&out[d + 12], e.id.data(), e.id.size());
    // Follows the bytes really stored, whatever the overrides say.
    pos += stored[i].size();
  }
  for (const auto& s : stored) out.insert(out.end(), s.begin(), s.end());
  return out;
}

bool QdaWriter::write(const std::string& path) const { return WriteFileBytes(path, bytes()); }

}  // namespace kiro::testkit
