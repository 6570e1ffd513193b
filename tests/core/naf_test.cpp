#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"

namespace kiro {
namespace {

using testkit::NafWriter;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

class NafTest : public ::testing::Test {
 protected:
  std::string write(const NafWriter& w, const std::string& name = "A.NAF") {
    std::string p = dir_.file(name);
    EXPECT_TRUE(w.write(p));
    return p;
  }
  std::string writeRaw(const Bytes& b, const std::string& name = "A.NAF") { return dir_.write(name, b); }
  static Bytes extract(const TNAF& a, const std::string& name) {
    int32_t size = -1;
    auto s = a.ExtractEntry(name, size);
    if (!s) return {};
    EXPECT_EQ(size, s->Size());
    EXPECT_EQ(s->Position(), 0);
    return s->Bytes();
  }

  testkit::TempDir dir_{"naf"};
};

// One archive holding every lookup rule: case-folded names where the later duplicate wins,
// a 20-byte name field without NUL, trail bytes that look like letters, bytes after the NUL,
// and entries whose data is not inside the file.
TEST_F(NafTest, LookupByName) {
  NafWriter w;
  w.add("Title", "ZQC", "first");                     // 0
  w.add("TITLE", "BMP", "second");                    // 1: same name, later: wins
  w.add("ABCDEFGHIJKLMNOPQRST", "ZQA", "twenty");     // 2: no NUL in the field
  w.add("\x82\x61", "ZQC", "fullwidth B");            // 3: trail byte 'a'
  w.add("\x82\x41", "ZQC", "other");                  // 4: what folding the trail byte would give
  auto& raw = w.add("", "ZQC", "after nul");          // 5: "AB", then junk after the NUL
  raw.rawName = std::array<uint8_t, 20>{'A', 'B', 0, 'C', 'D', 'E'};
  w.add("Kept", "ZQC", "kept");                       // 6
  w.add("kept", "ZQC", "gone").offset = 0x7FFFFF00;   // 7: later, but its data is past the end
  w.add("Past", "ZQC", "xxxx").size = 1 << 30;        // 8: size runs past the end
  w.add("Negative", "ZQC", "xxxx").size = -1;         // 9
  w.add("NegOffset", "ZQC", "xxxx").offset = -4;      // 10
  w.add("Empty", "ZQW", "");                          // 11: zero bytes, still an entry
  TNAF a(write(w));
  ASSERT_TRUE(a.Opened());
  EXPECT_EQ(a.Count(), 12);

  struct Case {
    const char* query;
    int32_t index;
    const char* data;
  } cases[] = {
      {"Title", 1, "second"},
      {"title", 1, "second"},
      {"TITLE", 1, "second"},
      {"ABCDEFGHIJKLMNOPQRST", 2, "twenty"},
      {"abcdefghijklmnopqrst", 2, "twenty"},
      {"ABCDEFGHIJKLMNOPQRS", -1, ""},
      {"\x82\x61", 3, "fullwidth B"},
      {"\x82\x41", 4, "other"},
      {"ab", 5, "after nul"},
      {"ABCDE", -1, ""},
      {"KEPT", 6, "kept"},
      {"Past", -1, ""},
      {"Negative", -1, ""},
      {"NegOffset", -1, ""},
      {"empty", 11, ""},
      {"Missing", -1, ""},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    int32_t index = 99;
    EXPECT_EQ(a.FindEntry(c.query, index), c.index >= 0);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(a.IndexOfEntry(c.query), c.index);
    EXPECT_EQ(a.HasEntry(c.query), c.index >= 0);
    std::string type = "unchanged";
    int32_t offset = 77, size = 88;
    EXPECT_EQ(a.GetEntryInfo(c.query, type, offset, size), c.index);
    if (c.index < 0) {
      EXPECT_EQ(type, "unchanged");
      EXPECT_EQ(offset, 77);
      EXPECT_EQ(size, 88);
      EXPECT_EQ(a.EntryOffset(c.query), -1);
      int32_t got = 5;
      EXPECT_EQ(a.ExtractEntry(c.query, got), nullptr);
      EXPECT_EQ(got, 0);
      uint8_t buf[4] = {1, 2, 3, 4};
      EXPECT_FALSE(a.ReadEntryData(c.query, buf, 4));
    } else {
      EXPECT_EQ(size, static_cast<int32_t>(std::string_view(c.data).size()));
      EXPECT_EQ(a.EntryOffset(c.query), offset);
      EXPECT_EQ(extract(a, c.query), bytesOf(c.data));
      Bytes buf(size + 1, 0xEE);
      EXPECT_TRUE(a.ReadEntryData(c.query, buf.data(), size));
      EXPECT_EQ(Bytes(buf.begin(), buf.begin() + size), bytesOf(c.data));
      EXPECT_EQ(buf[size], 0xEE);
    }
  }
}

TEST_F(NafTest, LookupByIndex) {
  NafWriter w;
  w.add("One", "ZQC", "1");
  w.add("ABCDEFGHIJKLMNOPQRST", "BMP", "22");
  w.add("Past", "ZQA", "333").offset = 1 << 20;
  TNAF a(write(w));
  ASSERT_EQ(a.Count(), 3);

  std::string name, type;
  int32_t offset = 0, size = 0;
  ASSERT_TRUE(a.GetEntryInfoByIndex(1, name, type, offset, size));
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(type, "BMP");
  EXPECT_EQ(offset, 64 + 3 * 40 + 1);
  EXPECT_EQ(size, 2);
  int32_t got = 0;
  auto s = a.ExtractEntryByIndex(1, got);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(s->Bytes(), bytesOf("22"));

  for (int32_t bad : {-1, 2 /* past the end */, 3 /* = Count */, 1000, INT32_MIN}) {
    SCOPED_TRACE(bad);
    name = "n";
    type = "t";
    offset = size = 9;
    EXPECT_FALSE(a.GetEntryInfoByIndex(bad, name, type, offset, size));
    EXPECT_EQ(name, "n");
    EXPECT_EQ(type, "t");
    EXPECT_EQ(offset, 9);
    EXPECT_EQ(size, 9);
    got = 5;
    EXPECT_EQ(a.ExtractEntryByIndex(bad, got), nullptr);
    EXPECT_EQ(got, 0);
  }
}

// Every way an archive can be closed answers every lookup the same way.
TEST_F(NafTest, ClosedArchives) {
  NafWriter good;
  good.add("Pic", "ZQC", "data");
  Bytes valid = good.bytes();

  struct Case {
    const char* what;
    std::string file;
  };
  std::vector<Case> cases;
  cases.push_back({"missing file", dir_.file("NONE.NAF")});
  cases.push_back({"a folder", dir_.path()});
  for (size_t magic : {0, 8, 16}) {
    Bytes b = valid;
    b[magic] ^= 0x20;
    cases.push_back({"bad magic", writeRaw(b, "magic" + std::to_string(magic))});
  }
  cases.push_back({"10-byte file", writeRaw(Bytes(valid.begin(), valid.begin() + 10), "short10")});
  cases.push_back({"63-byte file", writeRaw(Bytes(valid.begin(), valid.begin() + 63), "short63")});
  cases.push_back({"empty file", writeRaw({}, "empty")});
  NafWriter negative;
  negative.add("Pic", "ZQC", "data");
  negative.count = -1;
  cases.push_back({"negative count", write(negative, "negative")});
  NafWriter huge;
  huge.add("Pic", "ZQC", "data");
  huge.count = INT32_MAX;
  cases.push_back({"count past 32-bit offsets", write(huge, "huge")});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNAF a(c.file);
    EXPECT_FALSE(a.Opened());
    EXPECT_EQ(a.Count(), 0);
    int32_t index = 0;
    EXPECT_FALSE(a.FindEntry("Pic", index));
    EXPECT_EQ(index, -2);
    EXPECT_EQ(a.IndexOfEntry("Pic"), -2);
    EXPECT_FALSE(a.HasEntry("Pic"));
    std::string type = "t";
    int32_t offset = 1, size = 2;
    EXPECT_EQ(a.GetEntryInfo("Pic", type, offset, size), -1);
    EXPECT_EQ(type, "t");
    EXPECT_EQ(a.EntryOffset("Pic"), -1);
    std::string name;
    EXPECT_FALSE(a.GetEntryInfoByIndex(0, name, type, offset, size));
    int32_t got = 3;
    EXPECT_EQ(a.ExtractEntry("Pic", got), nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(a.ExtractEntryByIndex(0, got), nullptr);
    uint8_t buf[4] = {};
    EXPECT_FALSE(a.ReadEntryData("Pic", buf, 4));
    EXPECT_FALSE(a.ReadBlock(buf, 4, 0));
  }
}

// A count larger than the file can hold is cut to the whole entries present; the header still
// reads as it was written.
TEST_F(NafTest, CountCutToWhatTheFileHolds) {
  NafWriter w;
  w.add("A", "ZQC", "");
  w.add("B", "ZQC", "");
  w.count = 1000;
  Bytes b = w.bytes();
  b.resize(b.size() + 39, 0);  // part of a third entry: not an entry
  TNAF a(writeRaw(b));
  ASSERT_TRUE(a.Opened());
  EXPECT_EQ(a.Count(), 2);
  EXPECT_TRUE(a.HasEntry("b"));
  EXPECT_EQ(a.Header()[48], 1000 & 0xFF);
  EXPECT_EQ(a.Header()[49], 1000 >> 8);

  // The directory may also end exactly at the header.
  NafWriter none;
  none.count = 5;
  TNAF empty(write(none, "none"));
  EXPECT_TRUE(empty.Opened());
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.IndexOfEntry("A"), -1);
}

// An archive file that is there but fails the checks is damaged; a missing one or a sound one
// is not, whatever its entries hold.
TEST_F(NafTest, DamagedDirectoriesAreToldApart) {
  NafWriter good;
  good.add("Pic", "ZQC", "data");
  good.add("Two", "BMP", "more bytes");
  const Bytes valid = good.bytes();
  struct Case {
    const char* what;
    Bytes bytes;
    bool damaged;
  };
  Bytes magic = valid;
  magic[8] = 'x';
  Bytes zeroed(valid.size(), 0);
  Bytes random(valid.size());
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  NafWriter outside;
  outside.add("Pic", "ZQC", "data").size = 1 << 20;
  NafWriter counted;
  counted.add("Pic", "ZQC", "data");
  counted.count = 3;
  NafWriter empty;
  const Case cases[] = {
      {"sound", valid, false},
      {"no entries", empty.bytes(), false},
      {"cut inside the header", Bytes(valid.begin(), valid.begin() + 40), true},
      {"cut inside the directory", Bytes(valid.begin(), valid.begin() + 64 + 60), true},
      {"cut inside the data", Bytes(valid.begin(), valid.end() - 3), true},
      {"wrong magic", magic, true},
      {"zeroed", zeroed, true},
      {"random", random, true},
      {"an entry past the end", outside.bytes(), true},
      {"a count past the directory", counted.bytes(), true},
      {"empty file", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNAF a(writeRaw(c.bytes));
    EXPECT_EQ(a.Damaged(), c.damaged);
  }
  EXPECT_FALSE(TNAF(dir_.file("NONE.NAF")).Damaged());
  EXPECT_FALSE(TNAF("").Damaged());
}

TEST_F(NafTest, ReadBlock) {
  NafWriter w;
  w.add("X", "ZQC", "0123456789");
  TNAF a(write(w));
  uint8_t buf[8];
  ASSERT_TRUE(a.ReadBlock(buf, 4, 0));
  EXPECT_EQ(buf[0], 0x33);
  int32_t end = 64 + 40 + 10;
  ASSERT_TRUE(a.ReadBlock(buf, 2, end - 2));
  EXPECT_EQ(buf[1], '9');
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  EXPECT_FALSE(a.ReadBlock(buf, 4, end - 2));
  EXPECT_EQ(buf[0], '8');
  EXPECT_EQ(buf[1], '9');
  EXPECT_EQ(buf[2], 0);  // no byte came here
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(buf[4], 0xEE);  // outside the count
  EXPECT_FALSE(a.ReadBlock(buf, 4, -1));
  EXPECT_FALSE(a.ReadBlock(buf, -1, 0));
  EXPECT_TRUE(a.ReadBlock(buf, 0, 0));
}

// The file is not held open: replaced or cut short after opening, reads deliver what is there
// and zeros for the rest.
TEST_F(NafTest, FileChangedAfterOpening) {
  NafWriter w;
  w.add("First", "ZQC", "abc");
  w.add("Second", "ZQC", "0123456789");
  std::string p = write(w);
  TNAF a(p);
  ASSERT_TRUE(a.HasEntry("Second"));

  Bytes b = w.bytes();
  b.resize(b.size() - 4);  // the last four bytes of "Second" are gone
  writeRaw(b);
  EXPECT_EQ(extract(a, "Second"), bytesOf(std::string("012345") + std::string(4, '\0')));
  Bytes buf(10, 0xEE);
  EXPECT_FALSE(a.ReadEntryData("Second", buf.data(), 10));
  EXPECT_EQ(buf, bytesOf(std::string("012345") + std::string(4, '\0')));
  // Reading more than the entry holds reads on into the file, as far as it goes.
  Bytes two(5, 0xEE);
  EXPECT_TRUE(a.ReadEntryData("First", two.data(), 5));
  EXPECT_EQ(two, bytesOf("abc01"));

  std::filesystem::remove(p);
  EXPECT_TRUE(a.HasEntry("First"));  // the directory stays
  EXPECT_EQ(extract(a, "First"), Bytes(3, 0));
  EXPECT_FALSE(a.ReadEntryData("First", buf.data(), 3));
  EXPECT_EQ(buf[0], 0);
}

}  // namespace
}  // namespace kiro
