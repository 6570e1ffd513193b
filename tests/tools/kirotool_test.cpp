// kirotool end to end: the built program on archives from the test kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/Cp932.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"
#include "testkit/QdaWriter.h"

namespace kiro {
namespace {

using testkit::BpeBlock;
using testkit::NafWriter;
using testkit::QdaWriter;
using testkit::ShellQuote;
using Bytes = std::vector<uint8_t>;

// Builds small archives with the test kit's writers, runs the kirotool program on them through a
// shell, and checks exit status, standard output and standard error, which travel together in one
// result. The fixture quotes arguments, captures both streams and holds the check for a failure
// message. Its folder keeps the archives, the extracted file and the captured stderr, so each run
// must be read before the next overwrites it. Archives come both intact and deliberately damaged,
// by changing the writer's fields before writing or the finished bytes afterwards. Expected
// offsets and sizes are worked out from the archive layout.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class Kirotool : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }

  // Runs a shell command line; its status, standard output and standard error.
  Result shell(const std::string& line) {
    // The redirection is appended to the text of the line, so in a line of several commands it
    // would cover just the last one. It truncates the file, so no message from an earlier run can
    // be mistaken for this one's.
    Result r;
    std::string err = path("stderr");
    r.out = testkit::CommandOutput(line + " 2>" + ShellQuote(err), &r.status);
    r.err = testkit::ReadFileText(err);
    return r;
  }
  Result kirotool(const std::vector<std::string>& args) {
    // Each argument is quoted separately, so names with spaces, Japanese text or shell characters
    // reach the program as one argument each.
    std::string line = ShellQuote(KIRO_TEST_BIN_DIR "/kirotool");
    for (const std::string& a : args) line += " " + ShellQuote(a);
    return shell(line);
  }
  // A failure: status 1 and exactly one line on stderr.
  static void expectFailure(const Result& r, const std::string& mentions) {
    EXPECT_EQ(r.status, 1);
    // This check must come before the next one, where size() - 1 would wrap around on an empty
    // string. ASSERT leaves this helper only; the calling test carries on.
    ASSERT_FALSE(r.err.empty());
    // The first newline has to be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("kirotool: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
  }

  testkit::TempDir dir_{"kirotool"};
};

TEST_F(Kirotool, NafListAndExtract) {
  NafWriter w;
  w.add("Title", "ZQC", "title picture");
  // This name has 20 characters and must come back whole in the listing and work for extraction.
  w.add("ABCDEFGHIJKLMNOPQRST", "BMP", "twenty");
  // The archive stores the name in CP932, while the listing and the command line use UTF-8, so
  // this entry exercises the conversion both ways.
  w.add(ToCp932("立ち絵"), "ZQA", "stand");
  // A size of 1048576 reaches far beyond this tiny file, so the entry must be left out of the
  // listing and counted in the error.
  w.add("Past", "ZQC", "x").size = 1 << 20;
  std::string naf = path("CG.NAF");
  ASSERT_TRUE(w.write(naf));

  Result r = kirotool({"naf", "list", naf});
  // The contents start after a 64-byte header and four 40-byte entries, at 224. The bad entry
  // still takes a slot in the table. The next contents follow without gaps: 224 + 13 = 237, then
  // 224 + 19 = 243.
  int32_t data = 64 + 4 * 40;
  EXPECT_EQ(r.out, "0\tTitle\tZQC\t" + std::to_string(data) + "\t13\n" +
                       "1\tABCDEFGHIJKLMNOPQRST\tBMP\t" + std::to_string(data + 13) + "\t6\n" +
                       "2\t立ち絵\tZQA\t" + std::to_string(data + 19) + "\t5\n");
  // A partly bad archive gives both results: the good entries on standard output, and status 1
  // with one line of error.
  expectFailure(r, "CG.NAF: 1 entry lies outside the file");

  struct Case {
    const char* name;
    const char* bytes;
  } cases[] = {{"title", "title picture"}, {"ABCDEFGHIJKLMNOPQRST", "twenty"}, {"立ち絵", "stand"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same output file is used for each entry, and "twenty" is shorter than "title picture",
    // so a file that was not truncated would show leftover bytes here.
    std::string out = path("out.bin");
    r = kirotool({"naf", "extract", naf, c.name, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testkit::ReadFileText(out), c.bytes);
  }

  NafWriter good;
  good.add("One", "ZQC", "1");
  std::string single = path("ONE.NAF");
  ASSERT_TRUE(good.write(single));
  r = kirotool({"naf", "list", single});
  EXPECT_EQ(r.status, 0);
  // With a single entry the contents begin at 64 + 40 = 104, and a listing without bad entries
  // ends with status 0.
  EXPECT_EQ(r.out, "0\tOne\tZQC\t104\t1\n");
}

TEST_F(Kirotool, NafFailures) {
  NafWriter w;
  w.add("Title", "ZQC", "t");
  // Here the offset, not the size, puts the entry outside the file. Extraction then reports it as
  // if the name did not exist.
  w.add("Past", "ZQC", "x").offset = 1 << 20;
  std::string naf = path("CG.NAF");
  ASSERT_TRUE(w.write(naf));
  Bytes bad = w.bytes();
  // One changed byte inside the 64-byte header is enough for the archive to be refused.
  bad[8] = 'x';
  dir_.write("BAD.NAF", bad);
  // Ten bytes cannot hold the 64-byte header, so this covers a file that ends too early.
  dir_.write("SHORT.NAF", Bytes(10, 0x33));
  std::string out = path("out.bin");

  expectFailure(kirotool({"naf", "list", path("NONE.NAF")}), path("NONE.NAF") + ": no such file");
  expectFailure(kirotool({"naf", "list", dir_.path()}), dir_.path() + ": a folder, not a file");
  expectFailure(kirotool({"naf", "list", path("BAD.NAF")}), "BAD.NAF: not a NAF archive");
  expectFailure(kirotool({"naf", "list", path("SHORT.NAF")}), "SHORT.NAF: not a NAF archive");
  expectFailure(kirotool({"naf", "extract", naf, "Missing", out}), "CG.NAF: no entry named Missing");
  expectFailure(kirotool({"naf", "extract", naf, "Past", out}), "CG.NAF: no entry named Past");
  // 0 is the number the listing prints for Title, yet extraction must not accept it in place of a
  // name.
  expectFailure(kirotool({"naf", "extract", naf, "0", out}), "no entry named 0 (entries are taken by the name");
  expectFailure(kirotool({"naf", "extract", path("NONE.NAF"), "Title", out}), "NONE.NAF: no such file");
  expectFailure(kirotool({"naf", "extract", naf, "Title", path("no/such/folder/out")}), "out: cannot be written");
}

// Wrong usage: status 2, what was typed named first, then the usage; a word that names nothing
// of the tool; help on its standard output.
TEST_F(Kirotool, Usage) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // the first line, or null for the bare usage
    // Text that must occur somewhere in stderr, showing that the usage follows the specific
    // message.
    const char* shows;
  } cases[] = {
      {{}, nullptr, "kirotool naf list FILE"},
      {{"nafs", "list"}, "kirotool: no command named \"nafs\"\n", "kirotool qda extract FILE NAME OUT"},
      {{"naf"}, nullptr, "kirotool naf extract FILE NAME OUT"},
      {{"naf", "list"}, "kirotool: naf list: wrong number of arguments\n", "kirotool naf list FILE"},
      {{"naf", "show", "x"}, "kirotool: naf has no action \"show\"\n", "kirotool naf list FILE"},
      {{"qda", "extract", "x"}, "kirotool: qda extract: wrong number of arguments\n", "kirotool qda extract FILE NAME"},
      {{"qda", "ID", "x"}, "kirotool: qda has no action \"ID\"\n", "kirotool qda list FILE"},
      {{"picture", "a"}, "kirotool: picture: wrong number of arguments\n", "kirotool picture SRC OUT.png"},
      {{"font", "a"}, "kirotool: font: wrong number of arguments\n", "kirotool font TTF OUT"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Result r = kirotool(c.args);
    // Status 2 sets wrong usage apart from status 1, which is for a correct command that failed.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (c.says) {
      EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err.rfind("usage:", 0), 0u) << r.err;
    }
    EXPECT_NE(r.err.find(c.shows), std::string::npos) << r.err;
    // The usage must not offer ID as an argument. The case that types ID does not trip this,
    // because the message puts it in quotation marks, not spaces.
    EXPECT_EQ(r.err.find(" ID "), std::string::npos) << r.err;
  }
  Result help = kirotool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The newline and two spaces before the name, and the space after it, require each command to
  // start its own help line and be followed by arguments.
  for (const char* command : {"demo", "font", "naf list", "naf extract", "picture", "qda list", "qda extract"})
    EXPECT_NE(help.out.find(std::string("\n  kirotool ") + command + " "), std::string::npos) << command;
}

TEST_F(Kirotool, QdaListAndExtract) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  Bytes noise(3000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  std::string text;
  // The 18 characters repeated 100 times make the 1800 bytes expected in the listing, and the
  // repetition gives the compressor something to shrink.
  for (int i = 0; i < 100; ++i) text += "click click click ";
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    QdaWriter w(compressed);
    w.add("Click.wav", text);
    w.add("Noise.wav", noise);
    w.add(ToCp932("爆発.wav"), "boom");
    std::string qda = path("SE.QDA");
    ASSERT_TRUE(w.write(qda));
    Bytes archive = w.bytes();

    Result r = kirotool({"qda", "list", qda});
    EXPECT_EQ(r.status, 0) << r.err;
    auto sizeAt = [&](int i, int field) {
      // A 256-byte header is followed by 268-byte entries: three 4-byte fields, then a 256-byte
      // name. Field 1 of entry 1 is at 256 + 268 + 4 = 528. Three little-endian bytes are read,
      // enough for sizes below 16 MiB.
      size_t at = 256 + 268 * i + 4 * field;
      return std::to_string(archive[at] | archive[at + 1] << 8 | archive[at + 2] << 16);
    };
    EXPECT_EQ(r.out, "0\tClick.wav\t" + sizeAt(0, 1) + "\t1800\n" + "1\tNoise.wav\t" + sizeAt(1, 1) +
                         "\t3000\n" + "2\t爆発.wav\t" + sizeAt(2, 1) + "\t4\n");
    if (compressed) {
      // The stored size must be under 450 bytes, which proves that this pass really reads
      // compressed data.
      EXPECT_LT(std::stoi(sizeAt(0, 1)), 1800 / 4);
    }

    std::string out = path("out.bin");
    // Names are matched without regard to letter case: the entry was added as Click.wav.
    r = kirotool({"qda", "extract", qda, "CLICK.WAV", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testkit::ReadFileText(out), text);
    ASSERT_EQ(kirotool({"qda", "extract", qda, "noise.wav", out}).status, 0);
    EXPECT_EQ(testkit::ReadFileBytes(out), noise);
    ASSERT_EQ(kirotool({"qda", "extract", qda, "爆発.WAV", out}).status, 0);
    EXPECT_EQ(testkit::ReadFileText(out), "boom");
  }
}

TEST_F(Kirotool, QdaFailures) {
  QdaWriter w;
  w.add("Click.wav", "click");
  BpeBlock loop;
  // Code 5 stands for a pair that contains 5 again, so expanding it would never finish. The tool
  // has to notice this and report a damaged entry.
  loop.pair(5, 65, 5);
  loop.codes = {5};
  w.add("Loop.wav", "").stored = testkit::EncodeBlock(loop);
  std::string qda = path("SE.QDA");
  ASSERT_TRUE(w.write(qda));
  QdaWriter magic;
  magic.add("Click.wav", "click");
  magic.magic = std::array<char, 4>{'Q', 'D', 'A', '9'};
  ASSERT_TRUE(magic.write(path("MAGIC.QDA")));
  QdaWriter over;
  over.add("Click.wav", "click");
  // The header claims 1000 entries where one was written, which leaves the 999 named in the
  // messages. Even Click.wav, which is present, cannot be extracted from this archive.
  over.count = 1000;
  ASSERT_TRUE(over.write(path("OVER.QDA")));

  // The second entry's name fills its 256 bytes, with no NUL to end it.
  QdaWriter unended;
  unended.add("Click.wav", "click");
  // 255 characters leave one byte of the name field for the closing NUL.
  unended.add(std::string(255, 'n'), "x");
  Bytes unendedBytes = unended.bytes();
  // This is the last byte of entry 1's name, at 256 + 268 + 12 + 255 = 791. Overwriting it removes
  // the NUL.
  unendedBytes[256 + 268 + 12 + 255] = 'n';
  dir_.write("UNENDED.QDA", unendedBytes);
  std::string out = path("out.bin");

  // Every message is the tool's own, in English, naming what was typed.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"qda", "extract", qda, "Bom05", out}, "SE.QDA: no entry named Bom05"},
      {{"qda", "extract", qda, "1", out}, "SE.QDA: no entry named 1 (entries are taken by the name the listing shows"},
      {{"qda", "extract", qda, "Loop.wav", out}, "SE.QDA: entry Loop.wav is damaged and cannot be expanded"},
      {{"qda", "extract", path("MAGIC.QDA"), "Click.wav", out}, "MAGIC.QDA: not a QDA archive"},
      {{"qda", "extract", path("OVER.QDA"), "Click.wav", out}, "OVER.QDA: 999 entries lie outside the file"},
      {{"qda", "extract", path("UNENDED.QDA"), "Other.wav", out}, "UNENDED.QDA: the name of entry 1 does not end"},
      {{"qda", "extract", path("NONE.QDA"), "Click.wav", out}, "NONE.QDA: no such file"},
      {{"qda", "extract", qda, "Click.wav", path("no/such/out")}, "out: cannot be written"},
      {{"qda", "list", path("NONE.QDA")}, "NONE.QDA: no such file"},
      {{"qda", "list", path("MAGIC.QDA")}, "MAGIC.QDA: not a QDA archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Result r = kirotool(c.args);
    expectFailure(r, c.says);
    // The loop variable is unsigned because, where char is signed, bytes from 0x80 up would be
    // negative and pass the comparison.
    for (unsigned char ch : r.err) EXPECT_LT(ch, 0x80) << r.err;
  }
  // What can be listed is listed before the failure is told.
  for (const char* file : {"OVER.QDA", "UNENDED.QDA"}) {
    Result r = kirotool({"qda", "list", path(file)});
    EXPECT_EQ(r.out.rfind("0\tClick.wav\t", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    expectFailure(r, std::string(file) + (file[0] == 'O' ? ": 999 entries lie outside the file"
                                                          : ": 1 of the names do not end within their 256 bytes"));
  }
  // An entry before the unended name is found, as the game's reader finds it.
  Result r = kirotool({"qda", "extract", path("UNENDED.QDA"), "click.wav", out});
  // The search stops at entry 0 and does not reach the bad name. Looking for Other.wav in the same
  // archive goes on to entry 1 and fails.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testkit::ReadFileText(out), "click");
}

// A sound file that nobody here wrote goes through both archive formats unchanged.
TEST_F(Kirotool, WaveFromSoxThroughBothArchives) {
  std::string wav = path("tone.wav");
  Result made = shell("sox -n -r 22050 -c 2 -b 16 " + ShellQuote(wav) + " synth 1.5 sine 440 sine 660 tremolo 5 40");
  ASSERT_EQ(made.status, 0) << "sox is needed (bash build.sh test installs it): " << made.err;
  Bytes wave = testkit::ReadFileBytes(wav);
  // 1.5 seconds at 22050 Hz, two channels and two bytes a sample come to 132300 bytes of sound, so
  // this catches an empty or cut-off file before it is used.
  ASSERT_GT(wave.size(), 100000u);

  QdaWriter q;
  q.add("Tone.wav", wave);
  ASSERT_TRUE(q.write(path("SE.QDA")));
  ASSERT_EQ(kirotool({"qda", "extract", path("SE.QDA"), "tone.wav", path("fromqda.wav")}).status, 0);
  // cmp ends with 0 only when the two files are identical byte for byte.
  EXPECT_EQ(shell("cmp " + ShellQuote(wav) + " " + ShellQuote(path("fromqda.wav"))).status, 0);

  NafWriter n;
  n.add("Tone", "WAV", wave);
  ASSERT_TRUE(n.write(path("SND.NAF")));
  // NAF names also ignore letter case, and the type is kept apart from the name, so TONE finds the
  // entry without ".WAV".
  ASSERT_EQ(kirotool({"naf", "extract", path("SND.NAF"), "TONE", path("fromnaf.wav")}).status, 0);
  EXPECT_EQ(shell("cmp " + ShellQuote(wav) + " " + ShellQuote(path("fromnaf.wav"))).status, 0);
}

}  // namespace
}  // namespace kiro
