// What the sound tests share: a headless application with its in-memory audio device, a
// component set up as the main window sets it up, and a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/HeadlessAudio.h"
#include "sound/ddsd.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/WavWriter.h"

namespace kiro::soundtest {

class SoundFixture : public ::testing::Test {
 protected:
  SoundFixture() {
    // The game's stored properties: nothing logged, raised or halted; no sticky focus.
    dd.DebugOption = 0;
    dd.StickyFocus = false;
    dd.Loaded();
  }
  ~SoundFixture() override { SetDDSDHaltHandler(nullptr); }

  HeadlessAudio& audio() { return h.backend().headlessAudio(); }
  std::string path(const std::string& name) const { return dir.file(name); }
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) { return dir.write(name, bytes); }

  // Plays on: periods of `period` frames, the notifications they raised handled after each
  // (and those waiting before the first), as a sound card's callback would have them.
  std::vector<int16_t> play(uint32_t frames, uint32_t period = 1024) {
    std::vector<int16_t> out;
    out.reserve(size_t{frames} * 2);
    audio().deliverNotifications();
    while (frames > 0) {
      uint32_t n = std::min(frames, period);
      std::vector<int16_t> v = audio().render(n);
      out.insert(out.end(), v.begin(), v.end());
      audio().deliverNotifications();
      frames -= n;
    }
    return out;
  }

  testkit::HeadlessApp h;
  testkit::TempDir dir{"sound"};
  TDDSD dd{&h.app()};
};

}  // namespace kiro::soundtest
