#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/QDArc.h"
#include "testkit/Files.h"
#include "testkit/QdaWriter.h"

namespace kiro {
namespace {

using testkit::BpeBlock;
using testkit::BpeOptions;
using testkit::QdaWriter;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The expansion of raw block bytes, as an archive entry would be expanded.
Bytes expand(const Bytes& packed, int32_t unpackedSize) {
  TMemoryStream s(packed);
  return ExpandBytePairs(s, unpackedSize)->Bytes();
}

Bytes extract(const Bytes& archive, const std::string& id) {
  TMemoryStream s(archive);
  auto out = ExtractQDAEntry(s, id);
  EXPECT_EQ(out->Position(), 0);
  return out->Bytes();
}

std::string errorOf(const Bytes& archive, const std::string& id) {
  try {
    extract(archive, id);
  } catch (const EQDAError& e) {
    return e.what();
  }
  return "(no error)";
}

const std::string kNotQDA = ToCp932("Quadruple D Archiveの扱えるデータではありません");
std::string notFound(const std::string& id) {
  return ToCp932("アーカイブ内には指定されたID '") + id + ToCp932("' を持つデータが見つかりません");
}

class QdaFiles : public ::testing::Test {
 protected:
  std::string write(const Bytes& b, const std::string& name = "SE.QDA") { return dir_.write(name, b); }
  testkit::TempDir dir_{"qda"};
};

// ---------------------------------------------------------------------------------------------
// The block format, by hand

TEST(BytePairs, HandMadeBlocks) {
  const Bytes len3 = {3, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes packed;
    int32_t unpacked;
    Bytes expected;
  } cases[] = {
      // 255 skips to 128, one literal entry for 128, 254 skips to 256: no pairs at all.
      {"table without pairs", concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc")}), 3, bytesOf("abc")},
      // Skips to 128, entry 128, skips to 200, entry 200 = (65, 66), skips to 256.
      {"code 200 is AB", {0xFF, 0x80, 0xC6, 65, 66, 0xB6, 2, 0, 0, 0, 200, 200}, 4, bytesOf("ABAB")},
      // Entries from code 0: count 1 means two entries, 0 = (1, 2) and 1 = (3, 3); then skip.
      // then skip to 130, entry 130, skip to 256.
      {"run of entries from 0", {1, 1, 2, 3, 3, 0xFF, 0x82, 0xFC, 1, 0, 0, 0, 0}, 3, {3, 3, 2}},
      {"two blocks", concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc"), {0xFF, 0x80, 0xFE}, {1, 0, 0, 0}, bytesOf("d")}),
       4, bytesOf("abcd")},
      // The count is 4 bytes little-endian: 0x00000100 codes, not a 2-byte big-endian 1.
      {"count above 255", concat({{0xFF, 0x80, 0xFE}, {0, 1, 0, 0}, Bytes(256, 'x')}), 256, Bytes(256, 'x')},
      {"expansion shorter than the size: zeros", concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc")}), 6,
       {'a', 'b', 'c', 0, 0, 0}},
      {"expansion longer than the size: grows", concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc")}), 1, bytesOf("abc")},
      {"empty input", {}, 2, {0, 0}},
      // Ends of input inside a block end the expansion; what came before stays.
      {"cut inside the table", concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc"), {0xFF}}), 3, bytesOf("abc")},
      {"cut inside a pair entry", {0xFF, 0x80, 0xC6, 65}, 2, {0, 0}},
      {"cut inside the count", {0xFF, 0x80, 0xFE, 3, 0}, 1, {0}},
      {"code bytes cut short", concat({{0xFF, 0x80, 0xFE}, {10, 0, 0, 0}, bytesOf("abc")}), 5,
       {'a', 'b', 'c', 0, 0}},
      {"zero padding after the last block",
       concat({{0xFF, 0x80, 0xFE}, len3, bytesOf("abc"), Bytes(8, 0)}), 3, bytesOf("abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expand(c.packed, c.unpacked), c.expected);
  }
}

// The encoder's table for no pairs is the same run the reader's example gives.
TEST(BytePairs, EncoderTableRuns) {
  BpeBlock none;
  EXPECT_EQ(testkit::EncodePairTable(none.left, none.right), (Bytes{0xFF, 0x80, 0xFE}));
  BpeBlock b;
  b.pair(200, 65, 66);
  EXPECT_EQ(testkit::EncodePairTable(b.left, b.right), (Bytes{0xFF, 0x80, 0xC6, 65, 66, 0xB6}));
  // Pairs at both ends and a single literal between two pairs.
  BpeBlock ends;
  ends.pair(0, 1, 2).pair(2, 1, 1).pair(255, 0, 0);
  // Entries 0..2, skip 128 to 131, its entry, skip 123 to 255, its entry.
  Bytes table = testkit::EncodePairTable(ends.left, ends.right);
  EXPECT_EQ(table, (Bytes{2, 1, 2, 1, 1, 1, 0xFF, 0x83, 0xFA, 0, 0}));
  table.insert(table.end(), {2, 0, 0, 0, 0, 255});
  EXPECT_EQ(expand(table, 9), Bytes(9, 1));  // 0 = 1 (1 1), 255 = 0 0
}

// Pairs nested as deep as 256 codes allow: every code but two literals is a pair of the code
// below it and a literal, so the expansion takes the whole stack, leftward and rightward.
TEST(BytePairs, DeepestNesting) {
  BpeBlock left, right;
  for (int k = 1; k <= 254; ++k) {
    left.pair(static_cast<uint8_t>(k), static_cast<uint8_t>(k - 1), 255);
    right.pair(static_cast<uint8_t>(k), 255, static_cast<uint8_t>(k - 1));
  }
  left.codes = {254, 1};
  right.codes = {254};
  Bytes expectLeft = {0};
  expectLeft.insert(expectLeft.end(), 254, 255);
  expectLeft.push_back(0);
  expectLeft.push_back(255);
  Bytes expectRight(254, 255);
  expectRight.push_back(0);
  EXPECT_EQ(expand(testkit::EncodeBlock(left), 257), expectLeft);
  EXPECT_EQ(expand(testkit::EncodeBlock(right), 255), expectRight);
}

// Tables that do not fit are refused instead of running off their tables or forever.
TEST(BytePairs, TablesThatDoNotFit) {
  auto block = [](BpeBlock b, Bytes codes) {
    b.codes = std::move(codes);
    return testkit::EncodeBlock(b);
  };
  BpeBlock selfRight;  // expands to itself on the right: a shallow stack that never empties
  selfRight.pair(5, 65, 5);
  BpeBlock loop;  // two codes that expand to each other on the left
  loop.pair(5, 6, 65).pair(6, 5, 65);
  BpeBlock unused;  // a cycle in a code the block never uses still marks a broken table
  unused.pair(7, 7 + 1, 65).pair(8, 7, 66);
  BpeBlock doubling;  // each code twice the one below: code 40 would be 2^40 bytes
  for (int k = 1; k <= 40; ++k) doubling.pair(static_cast<uint8_t>(k), static_cast<uint8_t>(k - 1), static_cast<uint8_t>(k - 1));
  BpeBlock justFits;  // 2^26 bytes: the largest expansion allowed
  for (int k = 1; k <= 26; ++k) justFits.pair(static_cast<uint8_t>(k), static_cast<uint8_t>(k - 1), static_cast<uint8_t>(k - 1));

  struct Case {
    const char* what;
    Bytes packed;
  } cases[] = {
      {"code expands to itself", block(selfRight, {5})},
      {"two codes in a loop", block(loop, {5})},
      {"cycle in an unused code", block(unused, {'a'})},
      {"expansion past the limit", block(doubling, {40})},
      {"limit reached over several codes", block(justFits, {26, 0})},
      {"skip past the last code", {0xFF, 0x80, 0xFF}},
      // Skip to 250, its entry, then eleven entries from 251.
      {"run past the last code", {0xFF, 0x80, 0xF8, 0xFA, 10, 251, 252, 253, 254, 255, 0}},
      // Skip to 254, its entry, then two entries from 255.
      {"run past the last code after a skip", {0xFF, 0x80, 0xFC, 254, 1, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(expand(c.packed, 0), EQDAError);
  }
  EXPECT_EQ(expand(block(justFits, {26}), 0).size(), size_t{1} << 26);
  EXPECT_THROW(expand({}, -1), EQDAError);
  EXPECT_THROW(expand({}, kQDAMaxEntrySize + 1), EQDAError);
}

// ---------------------------------------------------------------------------------------------
// Round trips through the encoder

TEST(BytePairs, RoundTrips) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "The quick brown fox " + std::to_string(i) + ToCp932(" 鋼牙騎団キロバント、表示。\n");
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  Bytes run(100000, 'z');  // nests pairs of pairs far beyond the short-copy length
  Bytes wave;
  for (int i = 0; i < 40000; ++i) {
    int16_t v = static_cast<int16_t>(8000 * ((i / 50) % 2 ? 1 : -1) + (i % 7));
    wave.push_back(static_cast<uint8_t>(v));
    wave.push_back(static_cast<uint8_t>(v >> 8));
  }
  BpeOptions noLimit;
  noLimit.maxChars = 256;
  BpeOptions small;
  small.blockSize = 97;

  struct Case {
    const char* what;
    Bytes data;
    BpeOptions options;
  } cases[] = {
      {"random bytes", randomBytes(20000, 1), {}},
      {"random bytes, one big block", randomBytes(20000, 2), {.blockSize = 20000, .maxChars = 256}},
      {"text", bytesOf(text), {}},
      {"all 256 byte values", all, noLimit},
      {"one byte repeated", run, {}},
      {"square wave", wave, {}},
      {"many small blocks", bytesOf(text.substr(0, 3000)), small},
      {"empty", {}, {}},
      {"one byte", {42}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes packed = testkit::EncodeBytePairs(c.data, c.options);
    EXPECT_EQ(expand(packed, static_cast<int32_t>(c.data.size())), c.data);
  }

  // No code is free in a block holding every byte value: the block is stored as it stands.
  Bytes packed = testkit::EncodeBytePairs(all, noLimit);
  EXPECT_EQ(packed, concat({{0xFF, 0x80, 0xFE, 0, 1, 0, 0}, all}));
  // Text does shrink, in several blocks.
  EXPECT_LT(testkit::EncodeBytePairs(bytesOf(text)).size(), text.size() / 2);
}

// ---------------------------------------------------------------------------------------------
// Archives

TEST(QDArchive, FindsEntriesByIdWithoutRegardToCase) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    QdaWriter w(compressed);
    w.add("Click.wav", "click");                  // 0
    w.add("CLICK.WAV", "second click");           // 1: same name: the lower index is found
    w.add("\x82\x61.wav", "fullwidth B");         // 2: the trail byte 'a' is no letter
    w.add("Empty", "");                           // 3
    w.add("Long", Bytes(30000, 7));               // 4
    Bytes a = w.bytes();
    EXPECT_EQ(extract(a, "click.wav"), bytesOf("click"));
    EXPECT_EQ(extract(a, "cLiCk.WaV"), bytesOf("click"));
    EXPECT_EQ(extract(a, "\x82\x61.WAV"), bytesOf("fullwidth B"));
    EXPECT_EQ(errorOf(a, "\x82\x41.wav"), notFound("\x82\x41.wav"));
    EXPECT_EQ(extract(a, "empty"), Bytes{});
    EXPECT_EQ(extract(a, "LONG"), Bytes(30000, 7));
    EXPECT_EQ(errorOf(a, "Click"), notFound("Click"));
    EXPECT_EQ(errorOf(a, ""), notFound(""));
  }
}

// Reading of the Offset-0 rule: an entry with Offset 0 holds no data and is no match, so the
// scan goes on and a later entry of the same name is found; alone it is "not found".
TEST(QDArchive, EntryAtOffsetZeroIsPassedOver) {
  QdaWriter w;
  w.add("Bom05", "deleted").offset = 0;
  w.add("bom05", "live");
  w.add("Gone", "deleted").offset = 0;
  Bytes a = w.bytes();
  EXPECT_EQ(extract(a, "BOM05"), bytesOf("live"));
  EXPECT_EQ(errorOf(a, "Gone"), notFound("Gone"));
}

TEST(QDArchive, CompressedFlag) {
  QdaWriter w;
  w.add("A", "aaaaaaaaaaaaaaaa");
  w.compressedField = 2;  // anything but 1 reads the entry raw: here its encoded bytes
  Bytes packed = testkit::EncodeBytePairs(bytesOf("aaaaaaaaaaaaaaaa"));
  w.entry(0).unpackedSize = static_cast<int32_t>(packed.size());
  EXPECT_EQ(extract(w.bytes(), "A"), packed);
}

// Every field that points outside the file or cannot be a size gives EQDAError.
TEST(QDArchive, CorruptArchives) {
  auto make = [](auto edit, bool compressed = true) {
    QdaWriter w(compressed);
    w.add("First", "first entry");
    w.add("Wave", "the effect");
    edit(w);
    return w.bytes();
  };
  Bytes good = make([](QdaWriter&) {});
  Bytes noNul = good;
  std::fill(noNul.begin() + 256 + 12, noNul.begin() + 256 + 268, 'x');
  Bytes truncated = good;
  truncated.resize(good.size() - 1);

  struct Case {
    const char* what;
    Bytes archive;
  } cases[] = {
      {"bad magic", make([](QdaWriter& w) { w.magic = std::array<char, 4>{'Q', 'D', 'A', '1'}; })},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 255)},
      {"count past the file", make([](QdaWriter& w) { w.count = 3; })},
      {"huge count", make([](QdaWriter& w) { w.count = INT32_MAX; })},
      {"negative count", make([](QdaWriter& w) { w.count = -1; })},
      {"an ID without NUL before the match", noNul},
      {"negative offset", make([](QdaWriter& w) { w.entry(1).offset = -8; })},
      {"negative packed size", make([](QdaWriter& w) { w.entry(1).packedSize = -1; })},
      {"packed data past the end", truncated},
      {"packed size past the end", make([](QdaWriter& w) { w.entry(1).packedSize = INT32_MAX; })},
      {"negative unpacked size", make([](QdaWriter& w) { w.entry(1).unpackedSize = -1; })},
      {"oversized unpacked size", make([](QdaWriter& w) { w.entry(1).unpackedSize = kQDAMaxEntrySize + 1; })},
      {"raw data past the end", make([](QdaWriter& w) { w.entry(1).unpackedSize = 1000; }, false)},
      {"raw offset past the end", make([](QdaWriter& w) { w.entry(1).offset = INT32_MAX - 4; }, false)},
      {"broken pair table", make([](QdaWriter& w) {
         BpeBlock b;
         b.pair(9, 9 + 1, 1).pair(10, 9, 1);
         b.codes = {9};
         w.entry(1).stored = testkit::EncodeBlock(b);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorOf(c.archive, "wave"), kNotQDA);
  }
  // A raw archive ignores the packed size it does not use.
  EXPECT_EQ(extract(make([](QdaWriter& w) { w.entry(1).packedSize = -5; }, false), "wave"), bytesOf("the effect"));
}

TEST_F(QdaFiles, LoadAndDirectoryByIndex) {
  QdaWriter w;
  Bytes effect = randomBytes(5000, 3);
  w.add("Click.wav", effect);
  w.add("Cancel.wav", "cancel");
  std::string p = write(w.bytes());

  EXPECT_EQ(LoadQDAEntry(p, "CLICK.WAV")->Bytes(), effect);
  TQDAHeader h;
  ReadQDAHeader(p, h);
  EXPECT_TRUE(IsQDAHeader(h));
  EXPECT_EQ(h.Compressed, 1);
  EXPECT_EQ(h.Count, 2);

  TQDAEntry e;
  ReadQDAEntryInfo(p, 1, e);
  EXPECT_EQ(e.IdText(), "Cancel.wav");
  EXPECT_EQ(e.UnpackedSize, 6);
  EXPECT_GT(e.Offset, 256 + 2 * 268);
  EXPECT_EQ(LoadQDAEntry(p, e.IdText())->Bytes(), bytesOf("cancel"));

  for (int32_t bad : {2, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(bad);
    try {
      ReadQDAEntryInfo(p, bad, e);
      ADD_FAILURE() << "no error";
    } catch (const EQDAError& err) {
      EXPECT_EQ(err.what(), std::to_string(bad) + ToCp932(" は、無効なQDAファイル内のインデクスです"));
    }
  }
}

TEST_F(QdaFiles, DirectoryEntriesOutsideTheFile) {
  QdaWriter w;
  w.add("A", "a");
  w.count = 5;  // three entries more than the file holds
  Bytes b = w.bytes();
  b.resize(256 + 268);  // the directory entry is there, its data is not
  std::string p = write(b);
  TQDAEntry e;
  ReadQDAEntryInfo(p, 0, e);
  EXPECT_EQ(e.IdText(), "A");
  EXPECT_THROW(ReadQDAEntryInfo(p, 1, e), EQDAError);
  EXPECT_THROW(LoadQDAEntry(p, "A"), EQDAError);  // the count does not fit the file

  // A negative count taken unsigned lets every index through; the file still bounds them.
  w.count = -1;
  p = write(w.bytes(), "NEG.QDA");
  ReadQDAEntryInfo(p, 0, e);
  EXPECT_THROW(ReadQDAEntryInfo(p, -1, e), EQDAError);
  EXPECT_THROW(ReadQDAEntryInfo(p, 1, e), EQDAError);

  QdaWriter bad;
  bad.add("x", "x").rawId = [] {
    std::array<uint8_t, 256> id;
    id.fill('x');
    return id;
  }();
  p = write(bad.bytes(), "NONUL.QDA");
  try {
    ReadQDAEntryInfo(p, 0, e);
    ADD_FAILURE() << "no error";
  } catch (const EQDAError& err) {
    EXPECT_EQ(err.what(), kNotQDA);
  }
}

TEST_F(QdaFiles, ShortAndMissingFiles) {
  std::string p = write(Bytes{1, 0, 0, 0, 'Q', 'D', 'A', '0'}, "SHORT.QDA");
  TQDAHeader h;
  h.Count = 77;
  ReadQDAHeader(p, h);  // no magic test: what is there, zeros for the rest
  EXPECT_TRUE(IsQDAHeader(h));
  EXPECT_EQ(h.Compressed, 1);
  EXPECT_EQ(h.Count, 0);
  EXPECT_THROW(LoadQDAEntry(p, "a"), EQDAError);

  std::string missing = dir_.file("NONE.QDA");
  EXPECT_THROW(LoadQDAEntry(missing, "a"), EFOpenError);
  EXPECT_THROW(ReadQDAHeader(missing, h), EFOpenError);
  TQDAEntry e;
  EXPECT_THROW(ReadQDAEntryInfo(missing, 0, e), EFOpenError);
  EXPECT_THROW(LoadQDAEntry(dir_.path(), "a"), EFOpenError);  // a folder is no archive file
}

}  // namespace
}  // namespace kiro
