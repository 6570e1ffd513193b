/*
 * Renders sound buffers through the mixer and compares samples, cursors and notifications with
 * values worked out by hand. Most tests use HeadlessAudio, where sound advances only when render
 * is called, so a position can be reached to the exact frame. Notifications reached while playing
 * are held until deliverNotifications; a waiter then takes each one and must answer with
 * notificationDone. The last two tests use the SDL device: in one its callback runs by itself, in
 * the other the test calls it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Audio.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/SdlAudio.h"

namespace kiro {
namespace {

using Notification = SoundBuffer::Notification;

// Lays samples out low byte first: -1234 is 0xFB2E and becomes 2E, FB.
std::vector<uint8_t> words(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> out;
  for (int16_t s : v) {
    out.push_back(static_cast<uint8_t>(s & 0xFF));
    out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return out;
}

// Each frame is a left and a right sample, 4 bytes in all, so 8 frames give 32 bytes.
std::vector<uint8_t> constantFrames(uint32_t frames, int16_t l, int16_t r) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < frames; ++i) {
    auto f = words({l, r});
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

class MixerTest : public ::testing::Test {
 protected:
  HeadlessAudio dev;

  // Makes the buffer exactly as long as its data. A helper that returns a value cannot use ASSERT,
  // so a refused buffer is recorded as a failure and handed back null.
  std::shared_ptr<SoundBuffer> buffer(const PcmFormat& f, const std::vector<uint8_t>& data, bool sticky = false) {
    auto b = dev.createBuffer(f, static_cast<uint32_t>(data.size()), sticky);
    EXPECT_TRUE(b);
    if (b) {
      EXPECT_TRUE(b->write(0, data.data(), static_cast<uint32_t>(data.size())));
    }
    return b;
  }
  // The notifications delivered so far, in order (this thread is the one that waits).
  std::vector<Notification> drain(SoundBuffer& b) {
    dev.deliverNotifications();
    std::vector<Notification> out;
    Notification n;
    // A wait of 0 only polls, so the loop ends when nothing is left. Each notification is answered
    // before the next is asked for.
    while (b.waitNotification(0, n)) {
      out.push_back(n);
      b.notificationDone();
    }
    return out;
  }
};

PcmFormat fmt(uint32_t rate, uint16_t ch, uint16_t bits) { return PcmFormat{rate, ch, bits}; }

TEST_F(MixerTest, RefusesFormatsAndSizesItCannotPlay) {
  // The sizes matter as much as the formats: 6 bytes are one and a half frames of 16-bit stereo,
  // and 3 bytes one and a half of mono.
  struct Case {
    PcmFormat f;
    uint32_t bytes;
  } bad[] = {
      {fmt(44100, 0, 16), 4}, {fmt(44100, 3, 16), 6}, {fmt(44100, 2, 24), 6}, {fmt(44100, 2, 32), 8},
      {fmt(0, 2, 16), 4},     {fmt(44100, 2, 16), 0}, {fmt(44100, 2, 16), 6}, {fmt(44100, 1, 16), 3},
      {fmt(44100, 1, 8), SoundBuffer::kMaxBytes + 1},
  };
  for (const Case& c : bad)
    EXPECT_FALSE(dev.createBuffer(c.f, c.bytes, false)) << c.f.rate << " " << c.f.channels << " " << c.f.bits << " " << c.bytes;
  EXPECT_TRUE(dev.createBuffer(fmt(1, 1, 8), 1, false));
  EXPECT_TRUE(dev.createBuffer(fmt(96000, 2, 16), 4, false));
}

TEST_F(MixerTest, Stereo16At44100PassesThroughBitExactThenSilence) {
  std::vector<uint8_t> data;
  // A fixed seed gives the same noise on each run. The 4000 bytes are 1000 frames, so rendering
  // 1500 leaves 500 that must be silent.
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245u + 12345u;
    data.push_back(static_cast<uint8_t>(x >> 16));
  }
  auto b = buffer(fmt(44100, 2, 16), data);
  b->play(false);
  EXPECT_EQ(b->status(), SoundBuffer::kStatusPlaying);
  std::vector<int16_t> out = dev.render(1500);
  ASSERT_EQ(std::memcmp(out.data(), data.data(), data.size()), 0);
  for (size_t i = data.size() / 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(b->status(), 0u) << "a buffer played once stops at its end";
}

TEST_F(MixerTest, EverySourceFormatReachesBothSides) {
  // 8-bit samples are unsigned around 0x80 and scaled by 256: 0xFF gives 127 * 256 = 32512 and
  // 0x40 gives -64 * 256 = -16384. Mono goes to both sides unchanged.
  struct Case {
    uint16_t ch, bits;
    std::vector<uint8_t> frame;
    int16_t l, r;
  } cases[] = {
      {1, 8, {0x80}, 0, 0},
      {1, 8, {0xFF}, 32512, 32512},
      {1, 8, {0x00}, -32768, -32768},
      {2, 8, {0x40, 0xC0}, -16384, 16384},
      {1, 16, words({-1234}), -1234, -1234},
      {2, 16, words({1000, -2000}), 1000, -2000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 8; ++i) data.insert(data.end(), c.frame.begin(), c.frame.end());
    auto b = buffer(fmt(44100, c.ch, c.bits), data);
    b->play(false);
    std::vector<int16_t> out = dev.render(8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(out[2 * i], c.l) << c.ch << "/" << c.bits;
      EXPECT_EQ(out[2 * i + 1], c.r) << c.ch << "/" << c.bits;
    }
  }
}

TEST_F(MixerTest, VolumeAndPanFollowTheDecibelFormula) {
  // Gain is a fraction of 65536, from hundredths of a decibel: -2000 is a tenth, 6553.6, rounded
  // to 6554. From -10000 down it is exactly 0 rather than the small value the power would give.
  auto formula = [](int32_t hundredths) {
    if (hundredths <= -10000) return 0L;
    return std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0));
  };
  EXPECT_EQ(GainOf(0), 65536);
  EXPECT_EQ(GainOf(500), 65536);
  EXPECT_EQ(GainOf(-10000), 0);
  EXPECT_EQ(GainOf(-20000), 0);
  EXPECT_EQ(GainOf(-2000), 6554);
  struct Case {
    // A positive pan weakens the left side and a negative one the right, added to the volume.
    // Volume -300 with pan 2500 gives -2800 and -300; -9000 with 3000 passes the floor and counts
    // as -10000.
    int32_t volume, pan, left, right;  // attenuations expected on each side
  } cases[] = {
      {0, 0, 0, 0},           {-600, 0, -600, -600},       {-5000, 0, -5000, -5000},
      {0, 1000, -1000, 0},    {0, -1000, 0, -1000},        {-300, 2500, -2800, -300},
      {0, 10000, -10000, 0},  {0, -10000, 0, -10000},      {-9000, 3000, -10000, -9000},
      {-10000, 0, -10000, -10000}, {-1, 1, -2, -1},
  };
  const int16_t s = 30000;
  for (const Case& c : cases) {
    auto b = buffer(fmt(44100, 2, 16), constantFrames(4, s, s));
    b->setVolume(c.volume);
    b->setPan(c.pan);
    EXPECT_EQ(b->volume(), c.volume);
    EXPECT_EQ(b->pan(), c.pan);
    b->play(false);
    std::vector<int16_t> out = dev.render(4);
    // The product is shifted, not rounded. At -600 the gain is 32846, and 30000 * 32846 >> 16 is
    // 15035.
    EXPECT_EQ(out[0], (s * formula(c.left)) >> 16) << c.volume << " " << c.pan;
    EXPECT_EQ(out[1], (s * formula(c.right)) >> 16) << c.volume << " " << c.pan;
  }
  auto b = buffer(fmt(44100, 2, 16), constantFrames(4, s, s));
  // Settings out of range are clamped, and the getters return the clamped value. Volume can only
  // weaken, so 100 becomes 0.
  b->setVolume(-20000);
  b->setPan(30000);
  EXPECT_EQ(b->volume(), -10000);
  EXPECT_EQ(b->pan(), 10000);
  b->setVolume(100);
  EXPECT_EQ(b->volume(), 0);
}

TEST_F(MixerTest, SumsSaturate) {
  // Two voices of 30000 add up to 60000, which must stop at 32767 instead of wrapping to a
  // negative sample; the second round checks the lower limit.
  for (int16_t s : {int16_t{30000}, int16_t{-30000}}) {
    auto a = buffer(fmt(44100, 2, 16), constantFrames(16, s, s));
    auto b = buffer(fmt(44100, 1, 16), words({s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s}));
    a->play(false);
    b->play(false);
    std::vector<int16_t> out = dev.render(16);
    for (int16_t v : out) ASSERT_EQ(v, s > 0 ? 32767 : -32768);
  }
}

TEST_F(MixerTest, LoopingRepeatsWithoutAGapAndStopTakesEffectAtOnce) {
  auto b = buffer(fmt(44100, 2, 16), words({1, 2, 3, 4, 5, 6}));
  b->play(true);
  EXPECT_EQ(b->status(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
  // The buffer has 3 frames, so 7 frames are two full turns and one more, which leaves the cursor
  // at byte 4.
  std::vector<int16_t> out = dev.render(7);
  EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2}));
  uint32_t play = 0, write = 0;
  b->cursors(play, write);
  EXPECT_EQ(play, 4u);
  EXPECT_EQ(write, 4u);
  // Turning the loop flag off lets it run out at the end.
  b->play(false);
  out = dev.render(4);
  EXPECT_EQ(out, (std::vector<int16_t>{3, 4, 5, 6, 0, 0, 0, 0}));
  b->setPosition(4);
  b->play(true);
  b->stop();
  EXPECT_EQ(b->status(), 0u);
  out = dev.render(3);
  EXPECT_EQ(out, std::vector<int16_t>(6, 0));
  b->cursors(play, write);
  EXPECT_EQ(play, 4u) << "stop keeps the position";
  // 12 is the buffer's length, one past the last valid offset.
  EXPECT_FALSE(b->setPosition(12));
}

TEST_F(MixerTest, DuplicatesShareSamplesAndOutliveTheOriginal) {
  auto a = buffer(fmt(44100, 1, 16), words({10, 20, 30, 40}));
  a->setVolume(-600);
  a->setPan(500);
  a->setFrequency(22050);
  auto d = dev.duplicate(*a);
  ASSERT_TRUE(d);
  EXPECT_EQ(a->sharers(), 2);
  EXPECT_EQ(d->volume(), -600);
  EXPECT_EQ(d->pan(), 500);
  EXPECT_EQ(d->frequency(), 22050u);
  d->setVolume(0);
  d->setPan(0);
  // Zero selects the format's own rate, 44100 here, and so undoes the 22050 copied from the
  // original.
  d->setFrequency(0);
  EXPECT_EQ(d->frequency(), 44100u);
  EXPECT_EQ(a->volume(), -600) << "settings are the duplicate's own";
  // Its own status and position.
  d->play(true);
  EXPECT_EQ(a->status(), 0u);
  EXPECT_EQ(dev.render(2), (std::vector<int16_t>{10, 10, 20, 20}));
  // Writes through the original show in the duplicate.
  int16_t w = 99;
  // Byte 4 is the third sample. The duplicate has rendered two, so the new value is the next one
  // it plays.
  a->write(4, &w, 2);
  a.reset();
  EXPECT_EQ(d->sharers(), 1);
  // The duplicate holds the samples after the original is gone: it plays 99 and 40, then loops to
  // the start.
  EXPECT_EQ(dev.render(4), (std::vector<int16_t>{99, 99, 40, 40, 10, 10, 20, 20}));
  HeadlessAudio other;
  EXPECT_FALSE(other.duplicate(*d)) << "buffers belong to one device";
}

TEST_F(MixerTest, FrequencyResamplesByLinearSteps) {
  // At half the output rate each source frame lasts two output frames, the second halfway to the
  // next: 0, 500, 1000.
  auto b = buffer(fmt(22050, 1, 16), words({0, 1000, 2000, -2000}));
  b->play(false);
  std::vector<int16_t> out = dev.render(10);
  std::vector<int16_t> left;
  for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  // The last frame holds its value while it plays out.
  EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 0, -2000, -2000, 0, 0}));
  // Looping interpolates towards the first frame.
  b->setPosition(6);
  b->play(true);
  out = dev.render(2);
  EXPECT_EQ(out[0], -2000);
  EXPECT_EQ(out[2], -1000);
  b->stop();
  b->setFrequency(1);
  EXPECT_EQ(b->frequency(), SoundBuffer::kMinFrequency);
  b->setFrequency(1000000);
  EXPECT_EQ(b->frequency(), SoundBuffer::kMaxFrequency);
}

TEST_F(MixerTest, NotificationsAtOffsetsAtTheStartAndAtStop) {
  // 8 frames of 4 bytes; marks at 0, at 16 (frame 4) and on stop.
  auto b = buffer(fmt(44100, 2, 16), constantFrames(8, 1, 1));
  // An offset equal to the length of 32 bytes is already outside the buffer.
  EXPECT_FALSE(b->setNotifications({32}));
  ASSERT_TRUE(b->setNotifications({0, 16, SoundBuffer::kNotifyAtStop}));
  b->play(true);
  EXPECT_FALSE(b->setNotifications({0})) << "only while stopped";
  // Starting on a mark signals it at once, before a frame is rendered. The started flag tells this
  // from reaching the same mark by looping.
  EXPECT_EQ(dev.heldNotifications(), 1u) << "held until delivered";
  auto got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 0);
  EXPECT_TRUE(got[0].started);
  // Three frames stop one short of the mark at frame 4, which shows that it isn't signalled early.
  dev.render(3);
  EXPECT_TRUE(drain(*b).empty());
  dev.render(1);  // reaches frame 4
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 1);
  dev.render(4);  // wraps to 0
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 0);
  EXPECT_FALSE(got[0].started);
  // Stop drops what is pending and signals the stop mark.
  dev.render(4);
  EXPECT_EQ(dev.heldNotifications(), 1u);
  b->stop();
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 2);
  // Played once to the end: the stop mark again.
  b->setPosition(16);
  b->play(false);
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 1) << "started at a mark";
  // Four frames remain, so the buffer ends within these ten. Only the stop mark comes: ending
  // isn't a return to offset 0.
  dev.render(10);
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 2);
}

TEST_F(MixerTest, FastPlaybackSignalsEveryMarkItStepsOver) {
  auto b = buffer(fmt(44100, 1, 8), std::vector<uint8_t>(100, 0x80));
  ASSERT_TRUE(b->setNotifications({10, 11, 12, 50}));
  // The step is 200000 / 44100, about 4.535 frames. Four steps reach 18.1 and pass marks 10, 11
  // and 12 together; 23 steps reach 104.3, which passes 50 and wraps to 4, short of 10.
  b->setFrequency(200000);  // about 4.5 frames per output frame
  b->play(true);
  dev.render(4);  // reaches frame 18
  auto got = drain(*b);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].index, 0);
  EXPECT_EQ(got[1].index, 1);
  EXPECT_EQ(got[2].index, 2);
  dev.render(19);  // past 100: wraps to frame 4
  got = drain(*b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 3);
}

TEST_F(MixerTest, AnInactiveWindowSilencesAllButStickyBuffers) {
  auto plain = buffer(fmt(44100, 2, 16), constantFrames(8, 100, 100));
  auto sticky = buffer(fmt(44100, 2, 16), constantFrames(8, 7, 7), true);
  // Byte 8 is frame 2, which the plain buffer passes while it is silenced.
  ASSERT_TRUE(plain->setNotifications({8}));
  dev.setFocused(false);
  EXPECT_FALSE(dev.focused());
  plain->play(false);
  sticky->play(false);
  EXPECT_EQ(dev.render(4), std::vector<int16_t>(8, 7));
  EXPECT_EQ(drain(*plain).size(), 1u) << "a silenced buffer goes on playing";
  dev.setFocused(true);
  // Both voices are heard again: 100 + 7 = 107.
  EXPECT_EQ(dev.render(2), std::vector<int16_t>(4, 107));
}

// Four threads take part: one handles the notification, one delivers it, one lets the handler go
// on after a delay, and the test's own calls stop meanwhile.
TEST_F(MixerTest, StopWaitsForTheNotificationBeingHandled) {
  auto b = buffer(fmt(44100, 2, 16), constantFrames(8, 1, 1));
  ASSERT_TRUE(b->setNotifications({0}));
  std::atomic<bool> inHandler{false}, release{false}, handled{false};
  std::thread t([&] {
    Notification n;
    while (!b->waitNotification(1000, n)) {
    }
    inHandler = true;
    while (!release) std::this_thread::yield();
    // Set before notificationDone, because that call is what lets stop return, and the test then
    // reads the flag.
    handled = true;
    b->notificationDone();
    b->waitNotification(0, n);
  });
  b->play(true);
  // Delivery waits for the handler, so it has a thread of its own; called here it would keep the
  // test from reaching stop.
  std::thread d([&] { dev.deliverNotifications(); });
  while (!inHandler) std::this_thread::yield();
  std::thread r([&] {
    // The delay gives stop time to begin while the handler is still busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  b->stop();
  EXPECT_TRUE(handled) << "stop returned while the handler still ran";
  r.join();
  d.join();
  b->cancelWaits();
  t.join();
}

// The real device in callback mode, on SDL's dummy driver when no sound card is there.
TEST(SdlAudioTest, CallbackMixesAndSignals) {
  // The last argument, 0, leaves a driver already chosen in the environment in place.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::unique_ptr<SdlAudio> dev = SdlAudio::open();
  if (!dev) GTEST_SKIP() << "no SDL audio driver";
  auto b = dev->createBuffer(PcmFormat{}, 4410 * 4, false);
  ASSERT_TRUE(b);
  // The second mark lies halfway through the 4410 frames, so both are met in the first turn.
  ASSERT_TRUE(b->setNotifications({0, 2205 * 4}));
  b->play(true);
  Notification n;
  // Nothing is rendered or delivered by the test, so a notification within these two seconds must
  // come from the device's own callback.
  ASSERT_TRUE(b->waitNotification(2000, n));
  EXPECT_EQ(n.index, 0);
  EXPECT_TRUE(n.started);
  b->notificationDone();
  ASSERT_TRUE(b->waitNotification(2000, n));
  EXPECT_EQ(n.index, 1);
  b->notificationDone();
  b->stop();
  b->cancelWaits();
}

TEST(SdlAudioTest, PeriodOfEightVoicesIsMixedByTheCallback) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::unique_ptr<SdlAudio> dev = SdlAudio::open(false);
  if (!dev) GTEST_SKIP() << "no SDL audio driver";
  std::vector<std::shared_ptr<SoundBuffer>> v;
  for (int i = 0; i < 8; ++i) {
    v.push_back(dev->createBuffer(PcmFormat{}, 4096 * 4, false));
    std::vector<uint8_t> d = constantFrames(4096, 100, -100);
    v.back()->write(0, d.data(), static_cast<uint32_t>(d.size()));
    v.back()->play(true);
  }
  std::vector<int16_t> out(SdlAudio::kPeriodFrames * 2);
  // The callback takes its length in bytes: two samples a frame, two bytes a sample.
  SdlAudio::callback(dev.get(), reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
  // Eight voices of 100 and -100 add up to 800 and -800, well inside the 16-bit range, so no
  // sample is clipped.
  EXPECT_EQ(out[0], 800);
  EXPECT_EQ(out[1], -800);
}

}  // namespace
}  // namespace kiro
