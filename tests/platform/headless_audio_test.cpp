// The program's headless runs: sound plays in step with the virtual clock.
#include <gtest/gtest.h>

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
  for (int i = 0; i < 200; ++i) app.processMessages();
  EXPECT_TRUE(buf->status() & SoundBuffer::kStatusPlaying);

  // Following the clock: 100 ms of pumps play it out.
  hb->setAudioFollowsClock(true);
  uint64_t start = hb->millis();
  while (hb->millis() < start + 99) app.processMessages();
  EXPECT_TRUE(buf->status() & SoundBuffer::kStatusPlaying);
  while (hb->millis() < start + 102) app.processMessages();
  EXPECT_FALSE(buf->status() & SoundBuffer::kStatusPlaying);
}

}  // namespace
}  // namespace kiro
