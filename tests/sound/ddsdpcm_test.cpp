#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "SoundFixture.h"
#include "core/CommonEx.h"
#include "core/QDArc.h"
#include "testkit/QdaWriter.h"
#include "sound/DDSDPCM.h"

namespace kiro {
namespace {

using testkit::FrameValue;
using testkit::MakeWav;
using testkit::MusicFile;
using testkit::RampPattern;
using testkit::WavShape;

constexpr uint32_t kHalfFrames = 11025;  // half a second of the 88200-byte ring

class DdsdPcmTest : public soundtest::SoundFixture {
 protected:
  DdsdPcmTest() {
    CurrentBGMName.clear();
    ForgetSoundFailures();
  }
  ~DdsdPcmTest() override { ForgetSoundFailures(); }
  size_t shown() { return h.backend().messages().size(); }

  // A music file whose frames read as first, first + 1, ...
  std::string track(const std::string& name, uint32_t frames, uint32_t first) {
    return file(name, MusicFile(RampPattern(frames, first)));
  }
  // An effect loaded straight into a channel, as PlayWave leaves it.
  void sounding(int32_t channel, uint32_t frames = 50000) {
    effects_.push_back(TDDSDGenWave::LoadWAV(&dd, file("fx.wav", MakeWav(WavShape{}, RampPattern(frames, 7))), false));
    TDDSDChannel* c = dd.GetChannel(channel);
    c->SetWaveData(effects_.back().get());
    c->Play();
  }
  bool playing(int32_t channel) { return dd.GetChannel(channel)->GetStatus() != 0; }

  // Expects output frames [from, from + count) to be the track's frames from `at` on, the
  // track being the ramp first, first + 1, ... of `length` frames, looping.
  static void expectRamp(const std::vector<int16_t>& out, size_t from, size_t count, uint32_t first, uint32_t length,
                         const char* what, uint32_t at = 0) {
    for (size_t k = 0; k < count; ++k) {
      uint32_t want = first + static_cast<uint32_t>((at + k) % length);
      uint32_t got = FrameValue(out.data(), from + k);
      ASSERT_EQ(got, want) << what << ": output frame " << from + k;
    }
  }
  static void expectSilence(const std::vector<int16_t>& out, size_t from, size_t count, const char* what) {
    for (size_t k = 0; k < count; ++k) ASSERT_EQ(FrameValue(out.data(), from + k), 0u) << what << ": frame " << from + k;
  }

  TDDSDCtrl ctrl{&h.app(), &dd, true, "", 44100, true, 16, 88200};
  std::vector<std::unique_ptr<TDDSDGenWave>> effects_;
};

TEST_F(DdsdPcmTest, CreatedAsTheMainWindowCreatesIt) {
  EXPECT_TRUE(ctrl.IsReady());
  EXPECT_EQ(ctrl.HalfSize, 44100);
  EXPECT_EQ(ctrl.BufferSize, 88200);
  EXPECT_EQ(ctrl.TransferBuffer.size(), 44100u);
  ASSERT_TRUE(ctrl.StreamWave);
  EXPECT_EQ(dd.GetChannel(0)->Wave, ctrl.StreamWave.get());
  EXPECT_EQ(dd.PrimaryFormat.nChannels, 1) << "mono, whatever the arguments say";
  EXPECT_EQ(ctrl.Master, 100);
  EXPECT_FALSE(ctrl.StreamOpen);
  TDDSDCtrl none(&h.app(), nullptr, true, "", 44100, true, 16, 88200);
  EXPECT_FALSE(none.IsReady());
  EXPECT_FALSE(none.PlayStream(path("x"), true, -2, 0));
  EXPECT_FALSE(none.StopStream());
  EXPECT_FALSE(none.PlayWave(1, path("x"), "a", false, -1, 0));
  EXPECT_FALSE(PlayBGM(&none, path("x"), true));
  EXPECT_FALSE(PlayBGM(nullptr, path("y"), true));
  EXPECT_EQ(CurrentBGMName, path("y"));
}

TEST_F(DdsdPcmTest, LoopingTrackStreamsAcrossManyRefillsWithoutAGap) {
  // Odd length, not a multiple of the half, so the loop point falls anywhere in a refill.
  const uint32_t n = 30001;
  std::string a = track("a.dat", n, 1);
  for (uint32_t period : {1024u, 441u, 4000u}) {
    ASSERT_TRUE(PlayBGM(&ctrl, a, true)) << period;
    EXPECT_EQ(CurrentBGMName, a);
    std::vector<int16_t> out = play(8 * n, period);
    expectRamp(out, 0, 8 * n, 1, n, "looping");
    EXPECT_TRUE(StopBGM(&ctrl));
  }
}

TEST_F(DdsdPcmTest, NonLoopingTrackPlaysToItsLastFrameThenSilenceThenEnds) {
  const uint32_t n = 30001;
  std::string a = track("a.dat", n, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, false));
  std::vector<int16_t> out = play(n + 100);
  expectRamp(out, 0, n, 1, n, "once");
  expectSilence(out, n, 100, "after the end");
  // Its last data is still being heard: the same request leaves it alone.
  EXPECT_FALSE(ctrl.Ended);
  EXPECT_FALSE(PlayBGM(&ctrl, a, false));
  out = play(3 * kHalfFrames);
  expectSilence(out, 0, out.size() / 2, "silence");
  EXPECT_TRUE(ctrl.Ended);
  EXPECT_TRUE(playing(0)) << "finished by the main thread's next call";
  ctrl.ReapChannels();
  EXPECT_FALSE(playing(0));
  EXPECT_EQ(ctrl.CurrentName, "");
  EXPECT_FALSE(ctrl.FileHandle.isOpen());
  // The next request starts it again from the beginning.
  ASSERT_TRUE(PlayBGM(&ctrl, a, false));
  out = play(2 * kHalfFrames);
  expectRamp(out, 0, 2 * kHalfFrames, 1, n, "again");
}

TEST_F(DdsdPcmTest, TrackChangesStartTheNewTrackAtItsFirstFrameWhereverTheRingWas) {
  std::string a = track("a.dat", 50000, 1);
  std::string b = track("b.dat", 40000, 1000000);
  // In the first half (the thread waiting for the half event), at the half, in the second
  // half, a few rounds on.
  for (uint32_t at : {5000u, kHalfFrames, 15000u, 3 * 2 * kHalfFrames + 100}) {
    ASSERT_TRUE(PlayBGM(&ctrl, a, true));
    std::vector<int16_t> out = play(at);
    expectRamp(out, 0, at, 1, 50000, "first track");
    const bool loop = at % 2 == 0;
    ASSERT_TRUE(PlayBGM(&ctrl, b, loop));
    out = play(5 * kHalfFrames);
    if (loop) {
      expectRamp(out, 0, 5 * kHalfFrames, 1000000, 40000, "second track");
    } else {
      expectRamp(out, 0, 40000, 1000000, 40000, "second track");
      expectSilence(out, 40000, 5 * kHalfFrames - 40000, "after the second track");
    }
    // Back to the first: from its start again.
    ASSERT_TRUE(PlayBGM(&ctrl, a, true));
    out = play(3 * kHalfFrames);
    expectRamp(out, 0, 3 * kHalfFrames, 1, 50000, "first track again");
    StopBGM(&ctrl);
  }
}

TEST_F(DdsdPcmTest, TheSameTrackAndLoopFlagDoNotRestartIt) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  std::vector<int16_t> out = play(20000);
  // The battle asks for its music every tick.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(PlayBGM(&ctrl, a, true));
  out = play(1000);
  expectRamp(out, 0, 1000, 1, 50000, "kept playing", 20000);
  // The other loop flag restarts it.
  ASSERT_TRUE(PlayBGM(&ctrl, a, false));
  out = play(1000);
  expectRamp(out, 0, 1000, 1, 50000, "restarted");
  // Letter case counts in the comparison.
  std::string upper = path("A.dat");
  testkit::WriteFileBytes(upper, MusicFile(RampPattern(100, 5)));
  EXPECT_TRUE(PlayBGM(&ctrl, upper, false));
}

TEST_F(DdsdPcmTest, TheDataSizeFieldCountsOnlyAsFarAsTheFileGoes) {
  struct Case {
    const char* what;
    uint32_t frames;    // in the file
    uint32_t declared;  // at offset 40
    uint32_t looped;    // frames that make up the loop
  } cases[] = {
      {"far past the end", 20000, 0x7FFFFFF0u, 20000},
      {"near 4 GB", 20000, 0xFFFFFFFCu, 20000},
      {"a little past the end", 20000, 80004, 20000},
      {"short of the data", 20000, 40000, 10000},
      {"not whole frames", 20000, 40003, 10000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = MusicFile(RampPattern(c.frames, 1));
    for (int i = 0; i < 4; ++i) f[40 + i] = static_cast<uint8_t>(c.declared >> (8 * i));
    ASSERT_TRUE(PlayBGM(&ctrl, file("sized.dat", f), true)) << c.what;
    std::vector<int16_t> out = play(3 * c.frames + 7000);
    expectRamp(out, 0, out.size() / 2, 1, c.looped, c.what);
    StopBGM(&ctrl);
  }
}

TEST_F(DdsdPcmTest, TracksShorterThanAHalf) {
  std::string a = track("short.dat", 1000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  std::vector<int16_t> out = play(5 * kHalfFrames);
  expectRamp(out, 0, out.size() / 2, 1, 1000, "short loop");
  ASSERT_TRUE(PlayBGM(&ctrl, a, false));
  out = play(5 * kHalfFrames);
  expectRamp(out, 0, 1000, 1, 1000, "short once");
  expectSilence(out, 1000, out.size() / 2 - 1000, "after a short track");
  ctrl.ReapChannels();
  EXPECT_FALSE(playing(0));
  // A bare header, or less: silence, and nothing breaks.
  for (size_t size : {size_t{44}, size_t{30}, size_t{0}}) {
    std::vector<uint8_t> f = MusicFile({});
    f.resize(size);
    for (bool loop : {true, false}) {
      ASSERT_TRUE(PlayBGM(&ctrl, file("empty.dat", f), loop));
      out = play(3 * kHalfFrames);
      expectSilence(out, 0, out.size() / 2, "empty");
      StopBGM(&ctrl);
    }
  }
}

TEST_F(DdsdPcmTest, AMissingMusicFilePlaysNothing) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  EXPECT_FALSE(PlayBGM(&ctrl, path("missing.dat"), true));
  EXPECT_EQ(CurrentBGMName, path("missing.dat"));
  EXPECT_FALSE(playing(0));
  EXPECT_FALSE(ctrl.StreamOpen);
  EXPECT_FALSE(PlayBGM(&ctrl, dir.path(), true)) << "a folder is no track";
  EXPECT_FALSE(StopBGM(&ctrl));
}

TEST_F(DdsdPcmTest, VolumesAndPans) {
  struct Case {
    int32_t channel, percent, expect;
  } volumes[] = {{0, 50, -5000}, {0, 0, -10000}, {0, 100, 0}, {3, 1, -9900}, {0, -2, -9900}, {0, 101, -9900}};
  // Each case starts from channel 0 at -9900 and channel 3 at -9900.
  for (const Case& c : volumes) {
    ctrl.SetChannelVolume(0, 1);
    ctrl.SetChannelVolume(3, 1);
    ctrl.SetChannelVolume(c.channel, c.percent);
    EXPECT_EQ(dd.GetChannel(c.channel)->Volume, c.expect) << c.channel << " " << c.percent;
  }
  ctrl.SetChannelVolume(0, -1);
  EXPECT_EQ(dd.GetChannel(0)->Volume, 0) << "-1 is the master volume";
  ctrl.SetMasterVolume(150);
  EXPECT_EQ(ctrl.Master, 100);
  ctrl.SetMasterVolume(-3);
  EXPECT_EQ(ctrl.Master, 0);
  ctrl.SetMasterVolume(40);
  ctrl.SetChannelVolume(2, -1);
  EXPECT_EQ(dd.GetChannel(2)->Volume, -6000);
  ctrl.ResetVolumes();
  EXPECT_EQ(ctrl.Master, 100);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(dd.GetChannel(i)->Volume, 0);
  ctrl.SetChannelVolume(7, 50);
  EXPECT_EQ(dd.GetChannel(7)->Volume, 0) << "channel 7 is not the control's";
  ctrl.SetChannelPan(1, 20000);
  EXPECT_EQ(dd.GetChannel(1)->Pan, 10000);
  ctrl.SetChannelPan(1, -20000);
  EXPECT_EQ(dd.GetChannel(1)->Pan, -10000);
  ctrl.ResetPans();
  EXPECT_EQ(dd.GetChannel(1)->Pan, 0);

  // The music passes bit-exact at full volume; at 50 % it is scaled by the decibel gain.
  std::vector<uint8_t> loud;
  for (int i = 0; i < 40000; ++i) loud.push_back(i % 4 == 1 ? 0x40 : 0);  // 16384 on both sides
  ASSERT_TRUE(PlayBGM(&ctrl, file("loud.dat", MusicFile(loud)), true));
  std::vector<int16_t> out = play(100);
  EXPECT_EQ(out[0], 16384);
  ctrl.SetChannelVolume(0, 50);
  ctrl.SetChannelPan(0, -10000);
  out = play(100);
  EXPECT_EQ(out[0], (16384 * GainOf(-5000)) >> 16);
  EXPECT_EQ(out[1], 0);
  // PlayBGM keeps channel 0's volume.
  ASSERT_TRUE(PlayBGM(&ctrl, file("loud2.dat", MusicFile(loud)), true));
  EXPECT_EQ(dd.GetChannel(0)->Volume, -5000);
}

TEST_F(DdsdPcmTest, OptionFlagsGateTheGameRoutines) {
  // No archive there: an effect that gets through returns true and plays nothing.
  const std::string se = path("SE.QDA");
  std::string a = track("a.dat", 50000, 1);
  struct Case {
    const char* what;
    int32_t flag;       // set before the call, -1 for none
    int32_t busy;       // channel sounding before the call, -1 for none
    bool force;
    int routine;        // 0 PlayUISound, 1 PlaySE on channel 3
    bool result;
  } cases[] = {
      {"ui", -1, -1, false, 0, true},
      {"ui, sounds off", gf::UISoundOff, -1, true, 0, false},
      {"ui, effects off", gf::EffectsOff, -1, true, 0, true},
      {"ui, channel 1 sounding", -1, 1, false, 0, false},
      {"ui, channel 1 sounding, forced", -1, 1, true, 0, true},
      {"ui, channel 6 sounding", -1, 6, false, 0, true},
      {"se", -1, -1, false, 1, true},
      {"se, effects off", gf::EffectsOff, -1, true, 1, false},
      {"se, sounds off", gf::UISoundOff, -1, false, 1, true},
      {"se, channel sounding", -1, 3, false, 1, false},
      {"se, channel sounding, forced", -1, 3, true, 1, true},
      {"se, another channel sounding", -1, 1, false, 1, true},
      {"se, music off", gf::MusicOff, -1, false, 1, true},
  };
  for (const Case& c : cases) {
    for (int32_t i = 4; i <= 6; ++i) GameFlags->SetOff(i);
    if (c.flag >= 0) GameFlags->SetOn(c.flag);
    for (int32_t i = 1; i <= 6; ++i) dd.GetChannel(i)->Stop();
    if (c.busy >= 0) sounding(c.busy);
    bool r = c.routine == 0 ? PlayUISound(&ctrl, se, "Click.wav", false, c.force)
                            : PlaySE(&ctrl, se, 3, "Hit.wav", false, c.force);
    EXPECT_EQ(r, c.result) << c.what;
  }
  for (int32_t i = 4; i <= 6; ++i) GameFlags->SetOff(i);
  EXPECT_FALSE(PlaySE(&ctrl, se, 7, "Hit.wav", false, true)) << "channels above 6 play nothing";
  EXPECT_FALSE(PlaySE(&ctrl, se, -1, "Hit.wav", false, true));

  // Music off: the name is kept, nothing plays; StopBGM leaves a track alone, StopSound(0) not.
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  GameFlags->SetOn(gf::MusicOff);
  std::string b = track("b.dat", 100, 1);
  EXPECT_FALSE(PlayBGM(&ctrl, b, true));
  EXPECT_EQ(CurrentBGMName, b);
  EXPECT_EQ(ctrl.CurrentName, a);
  EXPECT_FALSE(StopBGM(&ctrl));
  EXPECT_TRUE(playing(0));
  EXPECT_TRUE(StopSound(&ctrl, 0));
  EXPECT_FALSE(playing(0));
  GameFlags->SetOff(gf::MusicOff);
  EXPECT_TRUE(PlayBGM(&ctrl, b, true));
  EXPECT_TRUE(StopBGM(&ctrl));
  EXPECT_FALSE(StopBGM(&ctrl)) << "nothing left to stop";
}

TEST_F(DdsdPcmTest, StopSoundByChannel) {
  std::string a = track("a.dat", 50000, 1);
  struct Case {
    uint8_t channel;
    bool result, music;
    std::vector<int32_t> stopped;  // effect channels that stop
  } cases[] = {
      {0, true, false, {}},
      {3, true, true, {3}},
      {6, true, true, {6}},
      {255, true, true, {1, 2, 3, 4, 5, 6}},
      {7, true, false, {1, 2, 3, 4, 5, 6}},
      {100, true, false, {1, 2, 3, 4, 5, 6}},
      {254, true, false, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PlayBGM(&ctrl, a, true));
    for (int32_t i = 1; i <= 6; ++i) sounding(i);
    EXPECT_EQ(StopSound(&ctrl, c.channel), c.result) << int{c.channel};
    EXPECT_EQ(playing(0), c.music) << int{c.channel};
    for (int32_t i = 1; i <= 6; ++i) {
      bool stops = std::find(c.stopped.begin(), c.stopped.end(), i) != c.stopped.end();
      EXPECT_EQ(playing(i), !stops) << int{c.channel} << " channel " << i;
    }
    StopBGM(&ctrl);
  }
  EXPECT_FALSE(StopSound(&ctrl, 0)) << "no music to stop";
}

TEST_F(DdsdPcmTest, FadeOutStopsTheChannelAndKeepsItsVolume) {
  sounding(2);
  ctrl.SetChannelVolume(2, 50);
  uint64_t t = h.now();
  ctrl.FadeOut(2, 0);
  EXPECT_FALSE(playing(2));
  EXPECT_EQ(dd.GetChannel(2)->Volume, -5000);
  EXPECT_GE(h.now() - t, 10u) << "ten 1-ms steps";
  EXPECT_LE(h.now() - t, 40u);
  sounding(2);
  t = h.now();
  ctrl.FadeOut(2, 200);
  EXPECT_GE(h.now() - t, 200u);
  // A channel that is not playing is only freed.
  t = h.now();
  ctrl.FadeOut(2, 200);
  EXPECT_LE(h.now() - t, 1u);
}

TEST_F(DdsdPcmTest, AnEffectOnTheMusicChannelDoesNotBreakTheMusic) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  play(3000);
  // A text's @V code plays an effect on channel 0: it takes the stream's place there.
  sounding(0, 2000);
  EXPECT_NE(dd.GetChannel(0)->Wave, ctrl.StreamWave.get());
  std::vector<int16_t> out = play(2000);
  expectRamp(out, 0, 2000, 7, 2000, "the effect");
  out = play(100);
  EXPECT_FALSE(playing(0));
  // The battle asks for the same music again; it comes back from its start.
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  EXPECT_EQ(dd.GetChannel(0)->Wave, ctrl.StreamWave.get());
  out = play(4 * kHalfFrames);
  expectRamp(out, 0, 4 * kHalfFrames, 1, 50000, "music after the effect");
}

TEST_F(DdsdPcmTest, StopStreamIsIdempotentAndTheRefillSurvivesFailures) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  EXPECT_TRUE(ctrl.FileHandle.isOpen());
  EXPECT_TRUE(ctrl.StopStream());
  EXPECT_FALSE(ctrl.FileHandle.isOpen());
  EXPECT_FALSE(ctrl.StopStream());
  EXPECT_FALSE(ctrl.StopStream());

  // A refill whose write fails, with every debug switch on, neither throws nor stays busy.
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  play(10);
  int halts = 0;
  SetDDSDHaltHandler([&] {
    ++halts;
    throw std::runtime_error("halted");
  });
  for (TDDSDDebugOption o : {TDDSDDebugOption{dsoExceptOnError}, TDDSDDebugOption{dsoHaltOnError}}) {
    dd.SetDebugOption(o);
    EXPECT_NO_THROW(ctrl.StreamNotify(ctrl.StreamWave.get(), dd.GetChannel(0), 88200, 44100));
    EXPECT_FALSE(ctrl.Busy);
  }
  EXPECT_EQ(halts, 1);
  dd.SetDebugOption(0);
  std::vector<int16_t> out = play(3 * kHalfFrames);
  EXPECT_NE(FrameValue(out.data(), 3 * kHalfFrames - 1), 0u) << "the stream goes on";
}

TEST_F(DdsdPcmTest, AnInactiveWindowSilencesTheGameButTheMusicGoesOn) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  std::vector<int16_t> out = play(5000);
  // The game turns sticky focus off: while another window is active nothing is heard, and
  // the stream keeps its place and its refills.
  h.backend().setFocused(false);
  out = play(3 * kHalfFrames);
  expectSilence(out, 0, 3 * kHalfFrames, "inactive");
  h.backend().setFocused(true);
  out = play(2 * kHalfFrames);
  expectRamp(out, 0, 2 * kHalfFrames, 1, 50000, "active again", 5000 + 3 * kHalfFrames);
  StopBGM(&ctrl);
  // The component's own default, sticky focus, is heard all the same.
  TDDSD sticky(&h.app());
  sticky.DebugOption = 0;
  sticky.Loaded();
  auto w = TDDSDGenWave::LoadWAV(&sticky, file("s.wav", MakeWav(WavShape{}, RampPattern(100, 3))), false);
  ASSERT_TRUE(w->Buffer);
  EXPECT_TRUE(w->Buffer->sticky());
  sticky.GetChannel(1)->SetWaveData(w.get());
  sticky.GetChannel(1)->Play();
  h.backend().setFocused(false);
  out = audio().render(100);
  expectRamp(out, 0, 100, 3, 100, "sticky");
  h.backend().setFocused(true);
}

// The effect archive: entry 0 "Click.wav" (3000 frames from 100), 1 "Cancel.wav" (2000 frames
// from 900000), 2 "Hit.wav" (8-bit mono at 22050 Hz).
class DdsdPcmArchiveTest : public DdsdPcmTest {
 protected:
  DdsdPcmArchiveTest() {
    testkit::QdaWriter w;
    w.add("Click.wav", MakeWav(WavShape{}, RampPattern(3000, 100)));
    w.add("Cancel.wav", MakeWav(WavShape{}, RampPattern(2000, 900000)));
    WavShape m8;
    m8.channels = 1;
    m8.bits = 8;
    m8.rate = 22050;
    w.add("Hit.wav", MakeWav(m8, std::vector<uint8_t>(1000, 0xC0)));
    EXPECT_TRUE(w.write(se));
  }
  const std::string se = path("SE.QDA");
};

TEST_F(DdsdPcmArchiveTest, EffectsPlayOnTheirChannelsAndAreReapedWhenDone) {
  ASSERT_TRUE(PlayUISound(&ctrl, se, "Click.wav", false, true));
  EXPECT_TRUE(playing(6));
  EXPECT_NE(ctrl.Waves[6], nullptr);
  ASSERT_TRUE(PlaySE(&ctrl, se, 2, "cancel.WAV", true, false));
  ctrl.SetChannelVolume(2, 0);  // only the interface sound is heard
  std::vector<int16_t> out = play(3100);
  expectRamp(out, 0, 3000, 100, 3000, "interface sound");
  expectSilence(out, 3000, 100, "after it");
  EXPECT_FALSE(playing(6));
  EXPECT_NE(ctrl.Waves[6], nullptr) << "freed by the next call";
  ctrl.ReapChannels();
  EXPECT_EQ(ctrl.Waves[6], nullptr);
  EXPECT_TRUE(playing(2)) << "a looping effect goes on";
  EXPECT_NE(ctrl.Waves[2], nullptr);
  // Every play loads the effect anew, so one may sound on two channels at once.
  ctrl.SetChannelVolume(2, 100);
  ASSERT_TRUE(PlaySE(&ctrl, se, 2, "Cancel.wav", false, true));
  ASSERT_TRUE(PlaySE(&ctrl, se, 3, "Cancel.wav", false, true));
  ctrl.SetChannelVolume(3, 0);
  out = play(2000);
  expectRamp(out, 0, 2000, 900000, 2000, "restarted from the top");

  // By directory index.
  ASSERT_TRUE(PlaySEByIndex(&ctrl, se, 4, 0, false, true));
  out = play(3000);
  expectRamp(out, 0, 3000, 100, 3000, "entry 0");
  // An index outside the directory is said once and plays nothing.
  EXPECT_FALSE(PlaySEByIndex(&ctrl, se, 4, 3, false, true));
  EXPECT_FALSE(PlaySEByIndex(&ctrl, se, 4, 3, false, true));
  EXPECT_FALSE(PlaySEByIndex(&ctrl, se, 4, -1, false, true));
  EXPECT_EQ(shown(), 2u);
  // Gated before the directory is read.
  GameFlags->SetOn(gf::EffectsOff);
  EXPECT_FALSE(PlaySEByIndex(&ctrl, se, 4, 99, false, true));
  GameFlags->SetOff(gf::EffectsOff);
  ASSERT_TRUE(PlaySE(&ctrl, se, 5, "Click.wav", true, true));
  EXPECT_FALSE(PlaySEByIndex(&ctrl, se, 5, 99, false, false)) << "channel sounding";

  // A missing entry is said once, the channel left empty. A missing archive: nothing.
  ASSERT_TRUE(PlaySE(&ctrl, se, 4, "Click.wav", true, true));
  EXPECT_TRUE(PlaySE(&ctrl, se, 4, "Missing.wav", false, true));
  EXPECT_EQ(ctrl.Waves[4], nullptr);
  ASSERT_EQ(shown(), 3u);
  EXPECT_NE(h.backend().messages().back().find("Missing.wav"), std::string::npos);
  PlaySE(&ctrl, se, 4, "Missing.wav", false, true);
  EXPECT_EQ(shown(), 3u);
  EXPECT_TRUE(PlaySE(&ctrl, path("NONE.QDA"), 4, "Click.wav", false, true));
  EXPECT_EQ(ctrl.Waves[4], nullptr);
  // The master volume is the effects' volume.
  ctrl.SetMasterVolume(30);
  ASSERT_TRUE(PlaySE(&ctrl, se, 1, "Hit.wav", false, true));
  EXPECT_EQ(dd.GetChannel(1)->Volume, -7000);
}

// A damaged effect archive: every effect is passed over, with one message for the archive; a
// damaged entry of a sound archive, one message for the entry. Nothing reaches the caller.
TEST_F(DdsdPcmArchiveTest, DamagedEffectsAreSaidOnceAndPassedOver) {
  const std::string good = testkit::ReadFileText(se);
  std::string random(good.size(), '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  struct Case {
    const char* what;
    std::string bytes;
    bool intactDirectory;  // only the last entry's data is gone
  } cases[] = {
      {"cut inside the directory", good.substr(0, 400), false},
      {"cut inside the last entry's data", good.substr(0, good.size() - 2), true},
      {"zeroed", std::string(good.size(), '\0'), false},
      {"random", random, false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetSoundFailures();
    StopSound(&ctrl, 255);
    const size_t before = shown();
    file("BAD.QDA", std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    const std::string bad = path("BAD.QDA");
    for (int round = 0; round < 3; ++round) {
      EXPECT_TRUE(PlaySE(&ctrl, bad, 1, "Hit.wav", false, true));
      EXPECT_TRUE(PlayUISound(&ctrl, bad, "Cancel.wav", false, true));
      PlaySEByIndex(&ctrl, bad, 2, 0, false, true);
    }
    EXPECT_FALSE(playing(1));
    EXPECT_EQ(playing(6), c.intactDirectory);
    EXPECT_EQ(playing(2), c.intactDirectory);
    // One message: for the archive, or (its directory intact) for the one entry it cut.
    EXPECT_EQ(shown() - before, 1u);
  }
  // An entry that is no WAVE file.
  testkit::QdaWriter w;
  w.add("Noise.wav", std::vector<uint8_t>(500, 0x33));
  w.add("Click.wav", MakeWav(WavShape{}, RampPattern(3000, 100)));
  ASSERT_TRUE(w.write(path("MIX.QDA")));
  const size_t before = shown();
  for (int round = 0; round < 2; ++round) EXPECT_TRUE(PlaySE(&ctrl, path("MIX.QDA"), 3, "Noise.wav", false, true));
  EXPECT_EQ(shown() - before, 1u);
  EXPECT_FALSE(playing(3));
  ASSERT_TRUE(PlaySE(&ctrl, path("MIX.QDA"), 3, "Click.wav", false, true));
  EXPECT_TRUE(playing(3)) << "the archive's good entries still play";
}

TEST_F(DdsdPcmTest, AMusicFileThatCannotBeOpenedIsSaidOnce) {
  std::filesystem::create_directory(path("EM09.dat"));
  EXPECT_FALSE(PlayBGM(&ctrl, path("EM09.dat"), true));
  EXPECT_FALSE(PlayBGM(&ctrl, path("EM09.dat"), true));
  ASSERT_EQ(shown(), 1u);
  EXPECT_NE(h.backend().messages()[0].find("EM09.dat"), std::string::npos);
  // A missing one plays nothing without a word.
  EXPECT_FALSE(PlayBGM(&ctrl, path("EM10.dat"), true));
  EXPECT_EQ(shown(), 1u);
  EXPECT_FALSE(playing(0));
}

TEST_F(DdsdPcmArchiveTest, AnEffectRequestedForTheMusicChannel) {
  std::string a = track("a.dat", 50000, 1);
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  play(20000);
  // A text's @V for channel 0.
  ASSERT_TRUE(PlaySE(&ctrl, se, 0, "Cancel.wav", false, true));
  std::vector<int16_t> out = play(1000);
  expectRamp(out, 0, 1000, 900000, 2000, "the effect in the music's place");
  // Asked for again while the effect sounds: the effect finishes.
  EXPECT_FALSE(PlayBGM(&ctrl, a, true));
  out = play(1100);
  expectRamp(out, 0, 1000, 900000, 2000, "the effect's end", 1000);
  expectSilence(out, 1000, 100, "after the effect");
  // Then the music comes back, and stays for the rest of the run.
  ASSERT_TRUE(PlayBGM(&ctrl, a, true));
  EXPECT_EQ(ctrl.Waves[0], nullptr);
  out = play(4 * kHalfFrames);
  expectRamp(out, 0, 4 * kHalfFrames, 1, 50000, "music again");
  std::string b = track("b.dat", 40000, 500000);
  ASSERT_TRUE(PlayBGM(&ctrl, b, true));
  out = play(4 * kHalfFrames);
  expectRamp(out, 0, 4 * kHalfFrames, 500000, 40000, "the next track");
}

class Recorder : public WindowHandler {
 public:
  intptr_t message(uint32_t, intptr_t, intptr_t) override {
    ++count;
    return 0;
  }
  int count = 0;
};

TEST_F(DdsdPcmTest, DestroyingTheControlStopsEverythingWithoutPumping) {
  Recorder r;
  h.setHandler(&r);
  {
    TDDSDCtrl c(&h.app(), &dd, true, "", 44100, true, 16, 88200);
    ASSERT_TRUE(PlayBGM(&c, track("a.dat", 50000, 1), true));
    play(100);
    sounding(1);
    h.app().post(5000);
  }
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(h.app().pending(), 1u);
  EXPECT_FALSE(playing(0));
  EXPECT_EQ(dd.GetChannel(0)->Wave, nullptr);
  EXPECT_FALSE(playing(1));
  h.setHandler(nullptr);
}

// Starts and stops tracks on the main thread while another thread plays the device and the
// refills run; ThreadSanitizer watches the handshake.
TEST_F(DdsdPcmTest, StopWhileRefilling) {
  std::string a = track("a.dat", 30000, 1);
  std::string b = track("b.dat", 20000, 500000);
  std::atomic<bool> done{false};
  std::thread card([&] {
    while (!done) {
      audio().render(512);
      audio().deliverNotifications();
    }
  });
  for (int i = 0; i < 300; ++i) {
    switch (i % 4) {
      case 0: PlayBGM(&ctrl, a, true); break;
      case 1: PlayBGM(&ctrl, b, false); break;
      case 2: StopBGM(&ctrl); break;
      case 3: PlayBGM(&ctrl, a, false); break;
    }
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  StopBGM(&ctrl);
  done = true;
  card.join();
  EXPECT_FALSE(ctrl.Busy);
  EXPECT_FALSE(playing(0));
}

}  // namespace
}  // namespace kiro
