// The music stream read from a file: any bytes as a music file, played looping or once through
// the sound control's ring on the headless device, its refills run by the notification thread
// as they are in the game. Byte 0: bit 0 loops; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/HeadlessAudio.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"
#include "testkit/HeadlessApp.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

using namespace kiro;

struct Env {
  Env() {
    dd.DebugOption = 0;
    dd.StickyFocus = false;
    dd.Loaded();
    ctrl = std::make_unique<TDDSDCtrl>(&h.app(), &dd, true, "", 44100, true, 16, 88200);
  }
  testkit::HeadlessApp h;
  TDDSD dd{&h.app()};
  std::unique_ptr<TDDSDCtrl> ctrl;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  if (size < 1) return 0;
  const std::string& file = fuzz::ScratchFile("music_fuzz");
  if (!fuzz::WriteScratch(file, data + 1, size - 1)) return 0;
  TDDSDCtrl& c = *env.ctrl;
  if (c.PlayStream(file, (data[0] & 1) != 0, -2, 0)) {
    // A second in quarters: two refills, enough to run past a short track's end and loop it.
    HeadlessAudio& audio = env.h.backend().headlessAudio();
    audio.deliverNotifications();
    for (int i = 0; i < 4; ++i) {
      audio.render(44100 / 4);
      audio.deliverNotifications();
    }
    // Whatever the file held, the stream's positions stay inside its data.
    if (c.EndPos < c.LoopStart) __builtin_trap();
  }
  c.StopStream();
  return 0;
}
