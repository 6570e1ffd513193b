/*
 * Exercises the sound component on the in-memory audio device: error reports, loading of WAVE
 * files, channels, streams, archive entries and the 3D records. Waves are loaded from files or
 * archives, attached to a channel and played, and the results are read back from the buffer, the
 * rendered samples or the log. The debug option decides whether a report is logged, raised or
 * halts the program, so tests set it before the call they watch. The log goes to the current
 * directory and its line numbers come from the global DDSDLogLines, so tests that read it enter
 * the scratch folder and reset the counter first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Cp932.h"
#include "core/QDArc.h"
#include "testkit/QdaWriter.h"
#include "SoundFixture.h"
#include "sound/ddsd.h"
#include "sound/ddsd/WaveImage.h"

namespace kiro {
namespace {

using testkit::CurrentDirGuard;
using testkit::MakeWav;
using testkit::WavChunk;
using testkit::WavShape;

// The expected report texts. The phrases about a file follow directly after its name, while
// kArchiveFailed takes the archive and the entry at its two %s marks.
const JpText kNotFound("が、見つかりません");
const JpText kNotWave("は、WAVEファイルではありません");
const JpText kNoFmt("には、fmtチャンクが有りません");
const JpText kBadFmt("のfmtチャンクが不正です");
const JpText kNoData("には、dataチャンクが有りません");
const JpText kCreateFailed("サウンドバッファの作成に失敗しました");
const JpText kBadChannelMinus1("チャンネル番号-1は無効です、0～7の範囲で指定してください");
const JpText kArchiveFailed("アーカイブファイル %s からの %s のオープンに失敗しました");
const JpText kBadChannel8("チャンネル番号8は無効です、0～7の範囲で指定してください");

// A log that was not written gives an empty list: the stream does not open and the loop never
// runs.
std::vector<std::string> logLines(const testkit::TempDir& dir) {
  std::ifstream f(dir.file("ddsd.debug"), std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(f, line)) out.push_back(line);
  return out;
}

std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

class DdsdTest : public soundtest::SoundFixture {
 protected:
  // Loads with logging on; the last log line, or "" when nothing was reported.
  std::string loadReport(const std::string& name, std::unique_ptr<TDDSDGenWave>& out) {
    // The log is written under a bare name in the current directory, and logLines() reads it from
    // the scratch folder, so the two must be the same place.
    CurrentDirGuard in(dir.path());
    dd.SetDebugOption(dsoDebugMessage);
    // Starting the count again makes the first report of every load number 00001. The old log is
    // removed as well, or a load that reports nothing would seem to repeat the previous report.
    DDSDLogLines = 0;
    std::remove("ddsd.debug");
    out = TDDSDGenWave::LoadWAV(&dd, name, false);
    dd.SetDebugOption(0);
    auto lines = logLines(dir);
    return lines.empty() ? "" : lines.back();
  }
};

TEST_F(DdsdTest, ReportLogsRewritesThenAppendsRaisesAndHalts) {
  CurrentDirGuard in(dir.path());
  DDSDLogLines = 0;
  // With the counter at zero the first report replaces the file, so this line must be gone, and
  // the second report is then added behind the first.
  dir.write("ddsd.debug", "left from an earlier run\n");
  dd.SetDebugOption(dsoDebugMessage);
  DDSDReport("first");
  DDSDReport("second");
  EXPECT_EQ(logLines(dir), (std::vector<std::string>{"debug#00001 ... first", "debug#00002 ... second"}));

  EXPECT_EQ(DDSDCheck(0, "fine"), 0u);
  EXPECT_EQ(logLines(dir).size(), 2u) << "a zero result is no failure";
  // A failing result is handed back unchanged, so a caller can wrap a call in the check and still
  // use its result.
  EXPECT_EQ(DDSDCheck(0x80070057u, "bad"), 0x80070057u);
  EXPECT_EQ(logLines(dir).back(), "debug#00003 ... bad(Error Code(80070057))");
  // The code is written in hexadecimal without leading zeros: 0xA appears as A.
  DDSDCheck(0xAu, "ten");
  EXPECT_EQ(logLines(dir).back(), "debug#00004 ... ten(Error Code(A))");

  // Raise: after logging.
  dd.SetDebugOption(dsoDebugMessage | dsoExceptOnError);
  try {
    DDSDReport("raised");
    FAIL() << "no EDDSD";
  } catch (const EDDSD& e) {
    EXPECT_EQ(e.Message, "raised");
    EXPECT_STREQ(e.what(), "raised");
  }
  EXPECT_EQ(logLines(dir).back(), "debug#00005 ... raised");

  // Halt: only a failed check ends the program, and tests can stand in for the end.
  int halts = 0;
  // The handler refers to a local of this test. The fixture's destructor takes it off again, so it
  // does not stay behind for later tests.
  SetDDSDHaltHandler([&] { ++halts; });
  dd.SetDebugOption(dsoHaltOnError);
  DDSDReport("plain report");
  EXPECT_EQ(halts, 0);
  // The same option left the plain report above without effect. It takes a nonzero result passed
  // to DDSDCheck to end the program.
  DDSDCheck(1, "failed call");
  EXPECT_EQ(halts, 1);
  dd.SetDebugOption(0);
  DDSDCheck(1, "failed call");
  EXPECT_EQ(halts, 1);
  // The first letter goes into the lowest byte: 'R' is 0x52 and 'F' is 0x46, which gives
  // 0x46464952, the order in which the letters lie in a little-endian file.
  EXPECT_EQ(MakeFourCC('R', 'I', 'F', 'F'), 0x46464952u);
}

TEST_F(DdsdTest, ChannelsOutsideTheCountAreReportedAndNull) {
  CurrentDirGuard in(dir.path());
  DDSDLogLines = 0;
  int halts = 0;
  SetDDSDHaltHandler([&] { ++halts; });
  dd.SetDebugOption(dsoDebugMessage);
  for (int32_t i = 0; i < 8; ++i) EXPECT_NE(dd.GetChannel(i), nullptr);
  EXPECT_EQ(dd.GetChannel(-1), nullptr);
  EXPECT_EQ(dd.GetChannel(8), nullptr);
  EXPECT_EQ(logLines(dir), (std::vector<std::string>{"debug#00001 ... " + kBadChannelMinus1.str(),
                                                      "debug#00002 ... " + kBadChannel8.str()}));
  EXPECT_EQ(halts, 0);
  dd.SetDebugOption(dsoHaltOnError);
  EXPECT_EQ(dd.GetChannel(8), nullptr);
  EXPECT_EQ(halts, 1);
  // The component's own default is to end the program.
  TDDSD fresh(&h.app());
  // Loaded() has not been called on this one, so these are the values a component has straight
  // from construction.
  EXPECT_EQ(fresh.DebugOption, dsoHaltOnError);
  EXPECT_EQ(fresh.ChannelCount, 8);
  EXPECT_TRUE(fresh.StickyFocus);
  EXPECT_FALSE(fresh.Use3D);
}

TEST_F(DdsdTest, WaveFilesTheLoaderRefuses) {
  const std::vector<uint8_t> pcm = bytes(400, 0x80);
  // Builds a file from the default shape with one thing changed, so each row fails for a single
  // reason.
  auto wav = [&](auto edit) {
    WavShape s;
    edit(s);
    return MakeWav(s, pcm);
  };
  std::vector<uint8_t> truncatedFmt = MakeWav(WavShape{}, {});
  // 12 bytes of RIFF header, 8 of chunk header and 10 of the format's 16: the chunk promises more
  // than the file holds.
  truncatedFmt.resize(12 + 8 + 10);  // the fmt chunk cut by the end of the file
  std::vector<uint8_t> noFmt = {'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
  // Fourteen bytes end just after the block alignment, so the bits per sample are missing.
  std::vector<uint8_t> shortFmt = {'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 14, 0, 0, 0,
                                   1,   0,   2,   0,   0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0};
  // MakeWav's layout: RIFF header 0..12, fmt chunk 12..36, data chunk from 36.
  std::vector<uint8_t> renamedData = MakeWav(WavShape{}, {1, 2, 3, 4});
  // Only the chunk's name changes. The sample bytes are still there, but the loader must not take
  // an unknown chunk for the data.
  std::copy_n("junk", 4, renamedData.begin() + 36);
  std::vector<uint8_t> plain = MakeWav(WavShape{}, {1, 2, 3, 4});
  // Header, then the data chunk, then the fmt chunk. The expected report is a missing data chunk,
  // so data lying ahead of fmt does not count.
  std::vector<uint8_t> dataFirst(plain.begin(), plain.begin() + 12);
  dataFirst.insert(dataFirst.end(), plain.begin() + 36, plain.end());
  dataFirst.insert(dataFirst.end(), plain.begin() + 12, plain.begin() + 36);
  std::vector<uint8_t> avi = wav([](WavShape&) {});
  avi[8] = 'A';
  avi[9] = 'V';
  avi[10] = 'I';
  avi[11] = ' ';
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string suffix;
    bool named = true;  // the file steps name the file; a failed device call does not
  } cases[] = {
      {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, kNotWave},
      {"empty", {}, kNotWave},
      {"another form", avi, kNotWave},
      {"no fmt", noFmt, kNoFmt},
      {"fmt of 14 bytes", shortFmt, kBadFmt},
      {"fmt cut short", truncatedFmt, kBadFmt},
      {"float", wav([](WavShape& s) { s.formatTag = 3; }), kBadFmt},
      {"no channels", wav([](WavShape& s) { s.channels = 0; }), kBadFmt},
      {"3 channels", wav([](WavShape& s) { s.channels = 3; }), kBadFmt},
      {"24 bits", wav([](WavShape& s) { s.bits = 24; }), kBadFmt},
      {"4 bits", wav([](WavShape& s) { s.bits = 4; }), kBadFmt},
      {"rate 0", wav([](WavShape& s) { s.rate = 0; }), kBadFmt},
      {"block align 0", wav([](WavShape& s) { s.blockAlign = 0; }), kBadFmt},
      {"block align off", wav([](WavShape& s) { s.blockAlign = 6; }), kBadFmt},
      {"extensible float", wav([](WavShape& s) { s.formatTag = 0xFFFE, s.fmtSize = 40, s.subFormat = 3; }), kBadFmt},
      {"extensible in 18 bytes", wav([](WavShape& s) { s.formatTag = 0xFFFE, s.fmtSize = 18; }), kBadFmt},
      {"no data", renamedData, kNoData},
      {"data before fmt", dataFirst, kNoData},
      {"no data bytes", MakeWav(WavShape{}, {}), kCreateFailed.str() + "(Error Code(80070057))", false},
      {"fewer bytes than one frame", MakeWav(WavShape{}, {1, 2, 3}), kCreateFailed.str() + "(Error Code(80070057))", false},
  };
  // The last two rows are well-formed files that fail later, when the buffer is made: no bytes at
  // all, and 3 bytes where a frame takes 4. Their reports therefore carry an error code and no
  // file name.
  for (const Case& c : cases) {
    std::string name = file("bad.wav", c.file);
    std::unique_ptr<TDDSDGenWave> w;
    std::string line = loadReport(name, w);
    // A refused file still gives a wave object, and only its Buffer is empty. Callers test the
    // buffer, not the wave.
    ASSERT_TRUE(w) << c.what;
    EXPECT_FALSE(w->Buffer) << c.what;
    EXPECT_EQ(line, "debug#00001 ... " + (c.named ? name : "") + c.suffix) << c.what;
    // A wave without a buffer attaches and plays as silence.
    TDDSDChannel* ch = dd.GetChannel(1);
    ch->SetWaveData(w.get());
    ch->Play();
    EXPECT_EQ(ch->GetStatus(), 0u) << c.what;
    // Detached before the wave goes out of scope at the end of the round.
    ch->SetWaveData(nullptr);
  }
  std::unique_ptr<TDDSDGenWave> w;
  EXPECT_EQ(loadReport(path("missing.wav"), w), "debug#00001 ... " + path("missing.wav") + kNotFound.str());
  EXPECT_FALSE(w->Buffer);
  // With the game's options nothing is logged, raised or halted.
  EXPECT_NO_THROW(w = TDDSDGenWave::LoadWAV(&dd, path("missing.wav"), false));
  EXPECT_FALSE(w->Buffer);
}

TEST_F(DdsdTest, WaveFilesInEveryShapeLoad) {
  std::vector<uint8_t> odd;
  // 403 bytes, an odd count, for the mono 8-bit row, where each byte is a frame and all must be
  // kept. The other rows use the first 400, which is 100 frames of 4 bytes.
  for (int i = 0; i < 403; ++i) odd.push_back(static_cast<uint8_t>(i * 7));
  const std::vector<uint8_t> pcm(odd.begin(), odd.begin() + 400);
  struct Case {
    const char* what;
    WavShape shape;
    std::vector<uint8_t> data;
    uint32_t bytes;      // what the buffer holds
    // The bytes that follow the 18-byte base format: 40 - 18 = 22 for the extensible form, and 0
    // for the others.
    uint16_t cbSize;
  } cases[] = {
      {"16-byte fmt", WavShape{}, pcm, 400, 0},
      {"18-byte fmt", [] { WavShape s; s.fmtSize = 18; return s; }(), pcm, 400, 0},
      {"extensible", [] { WavShape s; s.formatTag = 0xFFFE; s.fmtSize = 40; return s; }(), pcm, 400, 22},
      {"mono 8-bit, odd size", [] { WavShape s; s.channels = 1; s.bits = 8; s.rate = 22050; return s; }(), odd, 403, 0},
      {"LIST before data", [] { WavShape s; s.beforeData = {testkit::InfoChunk("odd text")}; return s; }(), pcm, 400, 0},
      {"odd chunk before fmt", [] { WavShape s; s.beforeFmt = {WavChunk{"junk", {1, 2, 3}}}; return s; }(), pcm, 400, 0},
      {"chunk after data", [] { WavShape s; s.afterData = {WavChunk{"cue ", std::vector<uint8_t>(24, 0)}}; return s; }(), pcm, 400, 0},
      {"data size past the end", [] { WavShape s; s.dataSizeField = 0x7FFFFFF0; return s; }(), pcm, 400, 0},
      {"RIFF size past the end", [] { WavShape s; s.riffSizeField = 0xFFFFFFFF; return s; }(), pcm, 400, 0},
      {"data size short of the data", [] { WavShape s; s.dataSizeField = 101; return s; }(), pcm, 100, 0},
  };
  for (const Case& c : cases) {
    std::string name = file("good.wav", MakeWav(c.shape, c.data));
    std::unique_ptr<TDDSDGenWave> w;
    EXPECT_EQ(loadReport(name, w), "") << c.what;
    ASSERT_TRUE(w->Buffer) << c.what;
    // Sizes that run past the end of the file are cut to what is there, 400 bytes. A declared size
    // of 101 is cut down to whole frames, 25 * 4 = 100.
    EXPECT_EQ(w->BufferBytes, c.bytes) << c.what;
    EXPECT_EQ(w->Format.nChannels, c.shape.channels) << c.what;
    EXPECT_EQ(w->Format.nSamplesPerSec, c.shape.rate) << c.what;
    EXPECT_EQ(w->Format.cbSize, c.cbSize) << c.what;
    EXPECT_FALSE(w->IsStream);
    std::vector<uint8_t> held(c.bytes);
    w->Buffer->read(0, held.data(), c.bytes);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), c.data.begin())) << c.what;
  }
}

TEST_F(DdsdTest, LoadedWavesPlayOnSeveralChannelsAndOutliveTheirWave) {
  std::vector<uint8_t> pcm;
  // In 8-bit samples 128 is silence, so sample i comes out as i * 256. With 60 samples the sum of
  // two channels peaks at 2 * 59 * 256 = 30208, which still fits 16 bits without clipping.
  for (int i = 0; i < 60; ++i) pcm.push_back(static_cast<uint8_t>(128 + i));
  WavShape s;
  s.channels = 1;
  s.bits = 8;
  s.rate = 44100;
  auto w = TDDSDGenWave::LoadWAV(&dd, file("m8.wav", MakeWav(s, pcm)), false);
  ASSERT_TRUE(w->Buffer);
  TDDSDChannel* a = dd.GetChannel(1);
  TDDSDChannel* b = dd.GetChannel(2);
  a->SetWaveData(w.get());
  b->SetWaveData(w.get());
  EXPECT_EQ(a->Frequency, 44100u);
  EXPECT_EQ(a->Wave, w.get());
  EXPECT_NE(a->Buffer, w->Buffer) << "a channel plays a duplicate";
  // The wave's own buffer and the duplicates of the two channels share one block of samples.
  EXPECT_EQ(w->Buffer->sharers(), 3);
  a->Play();
  b->SetPan(10000);  // left side off
  b->Play();
  // The wave goes while both channels play. Their duplicates must keep the samples alive.
  w.reset();
  EXPECT_NE(a->GetStatus(), 0u);
  std::vector<int16_t> out = audio().render(60);
  for (int i = 0; i < 60; ++i) {
    // Only a reaches the left side, as b is panned fully right, while both add up on the right.
    // Frame 10 gives 2560 and 5120.
    ASSERT_EQ(out[2 * i], i * 256) << i;
    ASSERT_EQ(out[2 * i + 1], 2 * i * 256) << i;
  }
  EXPECT_EQ(a->GetStatus(), 0u);
  // Attaching another wave replaces what the channel played.
  a->Play();
  a->SetWaveData(nullptr);
  EXPECT_EQ(a->GetStatus(), 0u);
  EXPECT_EQ(a->Wave, nullptr);
}

TEST_F(DdsdTest, WithoutASoundDeviceNothingSoundsAndNothingFails) {
  // No application means no audio device. The calls below must all be harmless, so the game can
  // use them without asking first.
  TDDSD silent(nullptr);
  silent.DebugOption = 0;
  silent.Loaded();
  EXPECT_FALSE(silent.Ready);
  ASSERT_NE(silent.GetChannel(0), nullptr) << "the channels exist all the same";
  auto w = TDDSDGenWave::LoadWAV(&silent, file("ok.wav", MakeWav(WavShape{}, bytes(64, 1))), false);
  EXPECT_FALSE(w->Buffer);
  auto s = TDDSDWaveData::CreateStream(&silent, 44100, 16, true, 88200);
  EXPECT_FALSE(s->Buffer);
  EXPECT_TRUE(s->IsStream);
  // The stream keeps the size it was asked for although it has no buffer and no thread to fill
  // one.
  EXPECT_EQ(s->BufferBytes, 88200u);
  EXPECT_FALSE(s->Thread);
  TDDSDChannel* c = silent.GetChannel(0);
  c->SetWaveData(s.get());
  c->PlayLoop();
  c->SetVolume(-100);
  EXPECT_EQ(c->GetStatus(), 0u);
  s->WriteData(0, "abcd", 4);
}

TEST_F(DdsdTest, StreamBufferSignalsAtZeroAndHalfAndRefillsTheOtherHalf) {
  auto s = TDDSDWaveData::CreateStream(&dd, 44100, 16, true, 88200);
  ASSERT_TRUE(s->Buffer);
  // Half of 88200 bytes. At 4 bytes a frame that is 11025 frames, the count used for the steps
  // below.
  EXPECT_EQ(s->HalfSize, 44100u);
  struct Call {
    uint32_t offset, count;
    TDDSDChannel* channel;
  };
  std::vector<Call> calls;  // written by the thread while the test waits in a delivery
  s->OnNotify = [&](TDDSDGenWave* sender, TDDSDChannel* ch, uint32_t offset, uint32_t count) {
    EXPECT_EQ(sender, s.get());
    calls.push_back(Call{offset, count, ch});
  };
  TDDSDChannel* c0 = dd.GetChannel(0);
  c0->SetWaveData(s.get());
  EXPECT_EQ(s->Channel, c0);
  EXPECT_TRUE(c0->IsStream);
  EXPECT_EQ(c0->Buffer, s->Buffer) << "a stream plays its own buffer";
  c0->PlayLoop();
  audio().deliverNotifications();
  ASSERT_EQ(calls.size(), 1u);
  // Starting at zero is itself a signal. The first half is now being played, so the half to refill
  // is the second, at 44100.
  EXPECT_EQ(calls[0].offset, 44100u);
  EXPECT_EQ(calls[0].count, 44100u);
  EXPECT_EQ(calls[0].channel, c0);
  // One frame short of the half there must be no signal. The single frame after it reaches the
  // mark and asks for the first half, which has just been played.
  play(11025 - 1);
  EXPECT_EQ(calls.size(), 1u);
  play(1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].offset, 0u);
  EXPECT_EQ(calls[1].count, 44100u);
  play(11025);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].offset, 44100u);
  // Attaching the same stream again changes nothing; stopping and starting over from the top
  // begins with the second half again, wherever the alternation was.
  c0->SetWaveData(s.get());
  EXPECT_NE(c0->GetStatus(), 0u);
  c0->Stop();
  c0->PlayLoop();
  // Renders no frames and only delivers the notification waiting from the restart.
  play(0);
  ASSERT_EQ(calls.size(), 4u);
  // The last request before the stop was also for 44100, so a plain alternation would ask for 0
  // here. Starting over has to reset it.
  EXPECT_EQ(calls[3].offset, 44100u);
  // Stopped while calls still exists, because the callback writes into it.
  c0->Stop();
}

TEST_F(DdsdTest, WavesFromTheEffectArchive) {
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 3000; ++i) pcm.push_back(static_cast<uint8_t>(i * 13 ^ i >> 3));
  WavShape s;
  s.channels = 1;
  s.bits = 8;
  s.rate = 22050;
  for (bool compressed : {true, false}) {
    testkit::QdaWriter w(compressed);
    // A different wave stands first in the archive, so picking the wrong entry would show in the
    // size and the rate.
    w.add("Other.wav", MakeWav(WavShape{}, bytes(400, 3)));
    w.add("Click.wav", MakeWav(s, pcm));
    w.add("NotAWave", std::string("plain text"));
    const std::string qda = path("SE.QDA");
    ASSERT_TRUE(w.write(qda));
    // Found whatever the letter case.
    auto wave = TDDSDWaveData::Create(&dd, qda, "CLICK.WAV");
    ASSERT_TRUE(wave->Buffer) << compressed;
    EXPECT_EQ(wave->BufferBytes, pcm.size());
    EXPECT_EQ(wave->Format.nSamplesPerSec, 22050u);
    std::vector<uint8_t> held(pcm.size());
    wave->Buffer->read(0, held.data(), static_cast<uint32_t>(held.size()));
    EXPECT_EQ(held, pcm);
    // An entry that is no WAVE file gives a wave without a buffer, as a bad file does.
    auto text = TDDSDWaveData::Create(&dd, qda, "NotAWave");
    EXPECT_FALSE(text->Buffer);
  }
  // A missing entry or archive, or a broken archive, raise EDDSD whatever the debug option.
  testkit::QdaWriter bad;
  bad.add("Click.wav", MakeWav(s, pcm));
  // An archive complete but for its signature, which must be refused like one that cannot be
  // opened.
  bad.magic = std::array<char, 4>{'Q', 'D', 'A', '9'};
  ASSERT_TRUE(bad.write(path("BAD.QDA")));
  auto expectRaise = [&](const std::string& archive, const std::string& id) {
    std::string want = kArchiveFailed.str();
    // The first replacement uses up the first mark, so the second search finds the next one:
    // archive first, then entry.
    want.replace(want.find("%s"), 2, archive);
    want.replace(want.find("%s"), 2, id);
    try {
      TDDSDWaveData::Create(&dd, archive, id);
      ADD_FAILURE() << "no EDDSD for " << archive << " " << id;
    } catch (const EDDSD& e) {
      EXPECT_EQ(e.Message, want);
    }
  };
  // With every debug option off, a raise cannot come from dsoExceptOnError. Archive failures raise
  // on their own, unlike a bad WAVE file, which leaves a wave without a buffer.
  dd.SetDebugOption(0);
  expectRaise(path("SE.QDA"), "Missing.wav");
  expectRaise(path("NONE.QDA"), "Click.wav");
  expectRaise(path("BAD.QDA"), "Click.wav");
  TDDSD silent(nullptr);
  silent.DebugOption = 0;
  silent.Loaded();
  // The entry is taken from the archive before the missing device matters, so a wrong name is
  // noticed on a machine without sound as well.
  EXPECT_THROW(TDDSDWaveData::Create(&silent, path("SE.QDA"), "Missing.wav"), EDDSD) << "extracted even when silent";
  EXPECT_FALSE(TDDSDWaveData::Create(&silent, path("SE.QDA"), "Click.wav")->Buffer);
}

TEST_F(DdsdTest, ThreeDimensionalRecordsHoldTheirInitialValues) {
  // Both records have a fixed layout of 64 bytes, the same number that dwSize must hold below.
  static_assert(sizeof(TDS3DBuffer) == 64);
  static_assert(sizeof(TDS3DListener) == 64);
  TDS3DBuffer b;
  EXPECT_EQ(b.dwInsideConeAngle, 360u);
  EXPECT_EQ(b.dwOutsideConeAngle, 360u);
  EXPECT_EQ(b.vConeOrientation.z, 1.0f);
  EXPECT_EQ(b.flMinDistance, 5.0f);
  EXPECT_EQ(b.flMaxDistance, 100.0f);
  TDS3DListener l;
  EXPECT_EQ(l.vOrientFront.z, 1.0f);
  EXPECT_EQ(l.vOrientTop.y, 1.0f);
  EXPECT_EQ(l.flDopplerFactor, 1.0f);
  TDDSD with3D(&h.app());
  // Set before Loaded(), after which the listener record must exist.
  with3D.Use3D = true;
  with3D.DebugOption = 0;
  with3D.Loaded();
  ASSERT_TRUE(with3D.ListenerParams);
  EXPECT_EQ(with3D.ListenerParams->Params.dwSize, 64u);
  TDDSDChannel* c = with3D.GetChannel(0);
  TDS3DBuffer p;
  p.flMinDistance = 2.0f;
  c->SetParams3D(p);
  // Reads back a value other than the default 5, so it shows that the channel took the new record.
  EXPECT_EQ(c->GetParams3D().flMinDistance, 2.0f);
}

}  // namespace
}  // namespace kiro
