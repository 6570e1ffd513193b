// The program's headless runs: sound plays in step with the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace kiro {
namespace {

TEST(HeadlessAudio, FollowsTheVirtualClockWhenAsked) {
  auto b = std::make_unique<HeadlessBackend>();
  HeadlessBackend* hb = b.get();
  Application app(std::move(b));
  AudioDevice* dev = app.audio();
  ASSERT_NE(dev, nullptr);
  // 100 ms of mono 16-bit sound at 44.1 kHz.
  PcmFormat mono{44100, 1, 16};
  auto buf = dev->createBuffer(mono, 4410 * 2, false);
  ASSERT_TRUE(buf);
  buf->play(false);

  // By hand (the tests of the sound itself): the clock moves, the sound does not.
  app.waitMessages(hb->millis() + 200);
  EXPECT_TRUE(buf->status() & SoundBuffer::kStatusPlaying);

  // Following the clock: a wait of 100 ms plays it out.
  hb->setAudioFollowsClock(true);
  uint64_t start = hb->millis();
  app.waitMessages(start + 99);
  EXPECT_TRUE(buf->status() & SoundBuffer::kStatusPlaying);
  app.waitMessages(start + 102);
  EXPECT_FALSE(buf->status() & SoundBuffer::kStatusPlaying);
}

// A long rest plays in short steps: every position notification is handled in its turn, as
// the device's thread would see them, however far the clock jumps.
TEST(HeadlessAudio, ALongRestDeliversEveryNotificationInItsTurn) {
  auto b = std::make_unique<HeadlessBackend>();
  HeadlessBackend* hb = b.get();
  Application app(std::move(b));
  // A 200 ms looping buffer with marks at its start and its middle.
  auto buf = app.audio()->createBuffer(PcmFormat{44100, 1, 16}, 8820 * 2, false);
  ASSERT_TRUE(buf);
  ASSERT_TRUE(buf->setNotifications({0, 4410 * 2}));
  buf->expectWaiter();
  std::vector<uint64_t> seenAt;  // the clock when each one was handled
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    SoundBuffer::Notification n;
    while (!done) {
      if (!buf->waitNotification(50, n)) continue;
      // The main thread is inside the delivery, which waits for this.
      seenAt.push_back(hb->millis());
      buf->notificationDone();
    }
  });
  hb->setAudioFollowsClock(true);
  buf->play(true);
  app.waitMessages(hb->millis() + 5000);
  done = true;
  buf->cancelWaits();
  waiter.join();
  // 25 turns of the buffer, a mark every 100 ms: each one handled within a step of its time.
  ASSERT_GE(seenAt.size(), 49u);
  for (size_t i = 1; i < seenAt.size(); ++i) {
    EXPECT_GE(seenAt[i] - seenAt[i - 1], 90u) << i;
    EXPECT_LE(seenAt[i] - seenAt[i - 1], 110u) << i;
  }
}

}  // namespace
}  // namespace kiro
