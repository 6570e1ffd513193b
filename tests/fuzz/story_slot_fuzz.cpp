// A story save slot and its resume on the headless main window: any slot (see
// story_slot_input.h) is loaded as the window loads one, and its script resumed at the saved
// point with the saved scene (background, stands, music, message window). The scripts are the
// script target's seeds, under names a slot can give. After 50 virtual ms a watchdog stops
// the script and answers every wait; what the load posts is taken, not run.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/WavWriter.h"
#include "tests/fuzz/fuzz_watchdog.h"
#include "tests/fuzz/story_slot_input.h"
#include "tests/script/script_seeds.h"
#include "tests/shell/shell_data.h"

namespace {

using namespace kiro;

// The resume cross-fades the whole window into the saved scene: the watchdog cuts that short
// soon, as the scripts' own transitions, so that an input costs the slot and the scene, not the
// pixels of a fade.
constexpr uint64_t kWatchdogMs = 50;

// Takes what is posted and drops it.
struct Sink : WindowHandler {
  intptr_t message(uint32_t, intptr_t, intptr_t) override { return 0; }
};

struct Env {
  Env() {
    shelltest::WriteShellData(dir.path());
    // Every music file a slot can name, and the scripts under the names of the story's steps.
    for (const std::string& m : BGMTable) {
      std::string path = m;
      for (char& c : path)
        if (c == '\\') c = '/';
      testkit::WriteFileBytes(dir.file(path), testkit::MusicFile(testkit::RampPattern(2000)));
    }
    testkit::NafWriter scenario;
    int n = 0;
    for (const scriptfuzz::Seed& s : scriptfuzz::Seeds()) scenario.add("EV0" + std::to_string(101 + n++), "EVT", s.script);
    scenario.write(dir.file("DATA/Scenario.NAF"));
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    StartServiceUnit();
    AppDir = dir.path() + "/";
    StartShellUnit();
    form = std::make_unique<TKIRBForm>(h.app());
    h.app().setHandler(form.get());
  }
  testkit::HeadlessApp h;
  testkit::TempDir dir{"story-slot-fuzz"};
  std::unique_ptr<TKIRBForm> form;
  uint64_t generation = 0;
};

void Watchdog(Env& e, uint64_t generation) {
  if (generation != e.generation) return;
  fuzz::EndEveryWait(e.form->Event.get(), e.h);
  e.h.backend().taskAt(e.h.now() + 1, [&e, generation] { Watchdog(e, generation); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  Env& e = env;
  if (!testkit::WriteFileBytes(SequenceFileName(), storyslotfuzz::SlotImage(data, size))) return 0;
  for (int32_t f = 0; f < kGameFlagCount; ++f) GameFlags->SetOff(f);
  ResetTimers();
  const uint64_t generation = ++e.generation;
  e.h.backend().taskAt(e.h.now() + kWatchdogMs, [generation] { Watchdog(env, generation); });
  try {
    e.form->UMLoadSlot(0, 0);
  } catch (const std::exception&) {
    // Shown by the window's handler in the game.
  }
  ++e.generation;
  e.h.backend().advance(kWatchdogMs + 1);
  Sink sink;
  e.h.app().setHandler(&sink);
  e.h.app().processMessages();
  e.h.app().setHandler(e.form.get());
  // The scene goes, so that no input inherits another's pictures.
  if (e.form->Event)
    for (auto& p : e.form->Event->Pictures) p.reset();
  EventInfo.StandList.clear();
  // A slot of another kind made a battle to resume; it goes too.
  e.form->FreeBattle();
  e.form->Mode = gmIdle;
  return 0;
}
