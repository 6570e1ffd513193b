// Random scripts through the opcode loop, with the opcodes registered so far, on the headless
// backend: whatever the bytes, the engine reads and writes only inside the script, its variable
// spaces and its pictures, and every run ends. After a virtual second a watchdog asks the
// engine to stop and presses everything a wait may be waiting for, on every pump, and moves the
// clock on past any timer. Each input runs on a fresh engine and leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "script/EventerII.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "tests/fuzz/fuzz_watchdog.h"
#include "tests/script/script_seeds.h"

namespace {

using kiro::TBitmapX;

struct Env {
  Env() {
    // The game folder holds nothing a script could start as a program.
    kiro::AppDir = dir.path() + "/";
    info.ScriptVars = scriptVars.data();
    info.StoryVars = storyVars.data();
    info.StringVars = stringVars.data();
    info.BackBuffer = back.get();
    info.WinBack = winBack.get();
    info.WinMask = winMask.get();
    info.Form = &h.app();
  }
  kiro::testkit::HeadlessApp h;
  // The script goes into an archive here, and the files that scripts write and delete stay
  // here too: every input runs with this as the current folder.
  kiro::testkit::TempDir dir{"script-fuzz"};
  std::unique_ptr<kiro::TNAF> archive;
  // Pictures smaller than the game's: the engine takes every size from the pictures, the fades
  // and cross-fades cost a sixteenth, and random rectangles leave them more often.
  std::unique_ptr<TBitmapX> back = TBitmapX::CreateSize(160, 120, 0);
  std::unique_ptr<TBitmapX> winBack = TBitmapX::CreateSize(160, 34, 0);
  std::unique_ptr<TBitmapX> winMask = TBitmapX::CreateSize(160, 34, 0);
  std::vector<int32_t> scriptVars = std::vector<int32_t>(kiro::kScriptVarCount);
  std::vector<int32_t> storyVars = std::vector<int32_t>(kiro::kStoryVarCount);
  std::vector<std::string> stringVars = std::vector<std::string>(kiro::kStringVarCount);
  kiro::TDoEventInfo info;
  std::unique_ptr<kiro::TDoEvent> ev;
  uint64_t generation = 0;
};

// Virtual time an input runs before the watchdog steps in: long enough for the waits and
// transitions of a short script, short enough that the pixel work of long ones stays small.
constexpr uint64_t kWatchdogMs = 1000;

void Watchdog(Env& e, uint64_t generation) {
  if (generation != e.generation) return;  // left over from an earlier input
  kiro::fuzz::EndEveryWait(e.ev.get(), e.h);
  e.h.backend().taskAt(e.h.now() + 1, [&e, generation] { Watchdog(e, generation); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  Env& e = env;
  const kiro::scriptfuzz::Options o = kiro::scriptfuzz::ParseOptions(data, size);
  const size_t skip = size < kiro::scriptfuzz::kOptionBytes ? size : kiro::scriptfuzz::kOptionBytes;
  kiro::testkit::NafWriter w;
  w.add("FUZZ", "EVT", std::vector<uint8_t>(data + skip, data + size));
  w.write(e.dir.file("S.NAF"));
  e.archive = std::make_unique<kiro::TNAF>(e.dir.file("S.NAF"));

  // Every input starts from the same state.
  for (int32_t f = 0; f < kiro::kGameFlagCount; ++f) kiro::GameFlags->SetOff(f);
  kiro::ResetTimers();
  e.info = kiro::TDoEventInfo{};
  e.info.ScriptVars = e.scriptVars.data();
  e.info.StoryVars = e.storyVars.data();
  e.info.StringVars = e.stringVars.data();
  e.info.BackBuffer = e.back.get();
  e.info.WinBack = e.winBack.get();
  e.info.WinMask = e.winMask.get();
  e.info.Form = &e.h.app();
  e.info.ScenarioArchive = e.archive.get();
  e.info.WindowVisible = o.windowVisible ? -1 : 0;
  for (int32_t s = 0; s < o.stands; ++s) {
    e.info.StandList.push_back(s);
    e.info.StandNames[s] = "S" + std::to_string(s);
  }
  e.ev = std::make_unique<kiro::TDoEvent>(&e.info);

  kiro::testkit::CurrentDirGuard cd(e.dir.path());
  const uint64_t generation = ++e.generation;
  e.h.backend().taskAt(e.h.now() + kWatchdogMs, [generation] { Watchdog(env, generation); });
  try {
    e.ev->RunEvent("FUZZ", o.saveScreen, 0, o.resume, o.mode);
  } catch (const std::exception&) {
    // The platform's errors pass on to the window's handler in the game.
  }
  ++e.generation;
  // What the run left queued, and the watchdog still waiting, run out now (the watchdog of an
  // earlier generation does nothing).
  e.h.backend().advance(kWatchdogMs + 1);
  e.h.app().processMessages();
  // Nothing the input made outlives it: memory kept from one input to the next sends libFuzzer
  // into a full leak scan after every input.
  e.ev.reset();
  e.archive.reset();
  e.info = kiro::TDoEventInfo{};
  for (std::string& v : e.stringVars) std::string().swap(v);
  // The folder listings stay cached: a name left in them after its file went only makes a later
  // lookup miss and read the folder again.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(e.dir.path(), ec))
    if (entry.path().filename() != "S.NAF") std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
