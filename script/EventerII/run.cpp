#include <cstdio>
#include <filesystem>
#include <set>

#include "core/ArciveFileEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "presentation/ZQGraphicEx.h"
#include "script/EventerII.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

constexpr int32_t kResultVar = kScriptVarCount - 1;

// The game shows nothing when a damaged script ends; whoever looks at the program's output
// learns where and why. opcode -1: there was none to read.
void SayScriptFault(const TName20& script, int32_t offset, int32_t opcode, const char* why) {
  const std::string name = Cp932ToUtf8Lossy(script.str());
  char where[96];
  if (opcode < 0)
    std::snprintf(where, sizeof where, "offset %d (0x%X), no opcode", offset, static_cast<uint32_t>(offset));
  else
    std::snprintf(where, sizeof where, "offset %d (0x%X), opcode %d", offset, static_cast<uint32_t>(offset), opcode);
  std::fprintf(stderr, "kirobanto: script \"%s\" ended at %s: %s\n", name.c_str(), where, why);
}

// Effects never outlive the run that started them.
void StopAllEffects(const TDoEvent& ev) {
  for (int32_t c = 1; c < kSEChannels; ++c) {
    SENames[c].clear();
    SEPending[c] = false;
  }
  PostToForm(ev, UM_PLAY_SE, -1, -1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The run

uint8_t TDoEvent::RunEvent(const std::string& name, bool saveScreen, int32_t /*extra*/, int32_t resumeOffset,
                           uint8_t mode) {
  if (name.empty()) return erStopped;
  Info->EventName = name;
  ResumeOffset = resumeOffset;
  Mode = mode;
  StopAllEffects(*this);
  if (resumeOffset == 0) {
    Info->ResumePoint = 0;
    Info->BackgroundName.clear();
    Info->BGMNumber = 0;
    for (int32_t s = 0; s < kStandSlots; ++s) {
      Info->StandNames[s].clear();
      Info->StandParams[s] = 100;
    }
    SaveAllowed = 0;
  } else {
    SaveAllowed = -1;
  }
  std::unique_ptr<TBitmapX> savedScreen;
  if (saveScreen && Info->BackBuffer) savedScreen = Info->BackBuffer->CopyRegion(Info->BackBuffer->BoundsRect());
  Regs[0] = Regs[1] = Regs[2] = 0;  // not cleared again between chained scripts

  // On every way out, an exception's too.
  auto endRun = [&] {
    SaveAllowed = 0;
    StopAllEffects(*this);
    Application::instance().backend().setCursor(crDefault);
    if (savedScreen) {
      Info->BackBuffer->DrawBitmap(0, 0, *savedScreen, 0, FormControl(*this));
      savedScreen.reset();
    }
  };
  auto freeScript = [this] {
    std::vector<uint8_t>().swap(script_);
    Header = Buffer = Base = PC = nullptr;
    ScriptSize = 0;
    ResumeOffset = 0;
  };

  uint8_t code = erNotFound;
  try {
    bool chained = false;
    for (;;) {
      if (!loadScript(Info->EventName.str())) {
        // The scene a chain carried over has no script left to end it.
        if (chained) releaseScene();
        code = erNotFound;
        break;
      }
      StopCode = erEnded;
      int32_t result = 0;
      code = Execute(result);
      if (Info->ScriptVars) Info->ScriptVars[kResultVar] = result;
      freeScript();
      Pump();
      if (code != erChain) break;
      // A stop asked for in the pump before the chaining opcode, or in the pump just now, would
      // be lost when the next script set StopCode back: it ends the run here instead.
      if (StopCode != erEnded) {
        code = StopCode;
        if (Info->ScriptVars) Info->ScriptVars[kResultVar] = -1;
        stopFade();
        releaseScene();
        break;
      }
      chained = true;
    }
  } catch (...) {
    freeScript();
    endRun();
    throw;
  }
  endRun();
  if (code != erNotFound) WaitRelease(true, false, false);
  return code;
}

bool TDoEvent::loadScript(const std::string& name) {
  script_.clear();
  TNAF* archive = name == "H14" ? Info->ScenarioArchive : ArchiveOf(name);
  if (archive && archive->HasEntry(name)) {
    std::string type;
    int32_t offset = 0, size = 0;
    archive->GetEntryInfo(name, type, offset, size);
    // A size the engine refuses leaves the buffer empty, which the loop ends with code 2.
    if (size > 0 && size <= kMaxScriptSize) {
      script_.assign(static_cast<size_t>(size), 0);
      archive->ReadEntryData(name, script_.data(), size);
    }
  } else {
    if (!FileExistsNotDir(name)) return false;
    const int64_t size = FileSizeOf(name);
    if (size > 0 && size <= kMaxScriptSize) {
      script_.assign(static_cast<size_t>(size), 0);
      ReadFileAt(name, script_.data(), static_cast<int32_t>(size), 0);
    }
  }
  ScriptSize = static_cast<int32_t>(script_.size());
  Header = Buffer = Base = PC = script_.data();
  return true;
}

// Where loadScript would find it.
bool TDoEvent::scriptExists(const std::string& name) const {
  TNAF* archive = name == "H14" ? Info->ScenarioArchive : ArchiveOf(name);
  return (archive && archive->HasEntry(name)) || FileExistsNotDir(name);
}

std::string TDoEvent::SavedScriptName(const std::string& stored) const {
  constexpr size_t kKept = TName20::kCapacity - 1;
  if (stored.size() != kKept || scriptExists(stored)) return stored;
  const std::string prefix = AsciiUpperCase(stored);
  // Names compare as the lookups do, without regard to the case of ASCII letters; the same
  // name in two places is one script (the first place that holds it is where it loads from).
  std::set<std::string> seen;
  std::string found;
  const auto consider = [&](const std::string& name) {
    if (name.size() != kKept + 1) return;
    const std::string folded = AsciiUpperCase(name);
    if (folded.compare(0, kKept, prefix) != 0) return;
    if (seen.insert(folded).second) found = name;
  };
  for (const TNAF* a : {Info->AuxArchive, Info->StandCGArchive, Info->BasicCGArchive, Info->CGArchive,
                        Info->ScenarioArchive}) {
    if (!a) continue;
    for (int32_t i = 0; i < a->Count(); ++i) {
      std::string name, type;
      int32_t offset = 0, size = 0;
      if (a->GetEntryInfoByIndex(i, name, type, offset, size)) consider(name);
    }
  }
  std::error_code err;
  for (std::filesystem::directory_iterator it(".", err), end; !err && it != end; it.increment(err)) {
    std::error_code typeErr;
    if (!it->is_regular_file(typeErr)) continue;
    std::string name;
    if (Utf8ToCp932(it->path().filename().string(), name)) consider(name);
  }
  return seen.size() == 1 ? found : stored;
}

// ---------------------------------------------------------------------------------------------
// One execution

uint8_t TDoEvent::Execute(int32_t& result) {
  beginExecution();
  uint8_t code = erEnded;
  try {
    code = runLoop();
  } catch (...) {
    releaseScene();
    CallStack.reset();
    throw;
  }
  if (code != erChain) releaseScene();
  // A chained script starts with no timers of its own, so the slots held now would stay
  // taken for the rest of the program.
  cancelRunTimers();
  CallStack.reset();
  result = Result;
  return code;
}

void TDoEvent::beginExecution() {
  Result = 0;
  LoopTimer = WaitTimerSlot = EffectTimer = -1;
  for (std::unique_ptr<TBitmapX>& p : Pictures) p.reset();
  ResetAllSprites();
  CallStack = std::make_unique<TIntStack>(kCallStackDepth);
  ForVariable = TOperand{};
  ForLimit = INT32_MIN;
  PendingTarget = 0;
  WindowShown = 0;
  GameFlags->SetOff(gf::TextAdvance);
}

uint8_t TDoEvent::runLoop() {
  // A script that cannot hold its header, or starts or resumes outside itself, ends at once.
  const TName20& name = Info->EventName;
  if (ScriptSize < kScriptHeaderSize) {
    SayScriptFault(name, 0, -1,
                   ScriptSize == 0 ? "the script is empty or larger than any script"
                                   : "the script is shorter than its header");
    return erBadScript;
  }
  const int32_t firstOffset = PeekDWord(Header, 8);
  const bool scrambled = PeekDWord(Header, 12) != 0;
  scrambleMask_ = scrambled ? static_cast<uint8_t>(Header[16] ^ 0xFF) : 0;
  if (firstOffset < 0 || firstOffset >= ScriptSize) {
    SayScriptFault(name, firstOffset, -1, "its header puts the first opcode outside the script");
    return erBadScript;
  }
  PC = Buffer + firstOffset;
  if (ResumeOffset != 0) {
    if (ResumeOffset < 0 || ResumeOffset >= ScriptSize) {
      SayScriptFault(name, ResumeOffset, -1, "the saved resume point lies outside the script");
      return erBadScript;
    }
    resumeScene();
    PC = Base + ResumeOffset;
  }

  const TOpTable& table = OpTable();
  Application& app = Application::instance();
  int32_t op = -1;
  try {
    for (;;) {
      app.processMessages();
      OpOffset = static_cast<int32_t>(PC - Buffer);
      op = -1;
      if (ScriptSize - OpOffset < 2) throw EScriptFault{"the code runs past the end of the script"};
      op = ReadOpcode();
      const TOpHandler handler = op < kOpcodeCount ? table[static_cast<size_t>(op)] : nullptr;
      if (!handler) throw EScriptFault{"an unassigned opcode"};
      const uint8_t r = handler(*this);
      if (r == erBadScript) throw EScriptFault{"a bad instruction"};
      if (r != kGoOn) return r;
      if (StopCode != erEnded) {
        Result = -1;
        stopFade();
        return StopCode;
      }
    }
  } catch (const EScriptFault& fault) {
    SayScriptFault(name, OpOffset, op, fault.why);
    return erBadScript;
  }
}

// The scene of a story save, rebuilt before the script goes on at its resume offset.
void TDoEvent::resumeScene() {
  TDoEventInfo& in = *Info;
  if (in.BGMNumber > 0) PostToForm(*this, UM_PLAY_BGM, in.BGMNumber, in.BGMLoop != 0 ? 1 : 0);
  TBitmapX* back = in.BackBuffer;
  if (back) {
    if (!in.BackgroundName.empty()) {
      const std::string name = in.BackgroundName.str();
      back->RevealFromArchive(0, 0, ArchiveOf(name), name, 0, 0, 0, nullptr);
    } else {
      back->Clear(0, nullptr);
    }
    for (const int32_t s : in.StandList) {
      // The list comes from a save file.
      if (s < 0 || s >= kStandSlots || in.StandNames[s].empty()) continue;
      const std::string name = in.StandNames[s].str();
      Pictures[kStandBackSlot + s] = back->CopyRegion(RectLTWH(in.StandX[s], 0, in.StandWidth[s], 480));
      if (TNAF* archive = ArchiveOf(name)) back->DrawArchivePicture(in.StandX[s], 0, archive, name, in.StandParams[s]);
    }
    if (in.Form) RevealBitmap(22, in.Form->canvas(), 0, 0, back->BoundsRect(), *back, 16, 0, nullptr);
  }
  if (in.WindowVisible != 0) {
    if (in.WinMask && MessageFrame) in.WinMask->DrawBitmap(0, 0, *MessageFrame, 0, nullptr);
    WindowShown = -1;
    GameFlags->SetOn(gf::BandShown);
  }
}

// A stop: the band emptied, the screen faded to black.
void TDoEvent::stopFade() {
  if (Info->WinMask) Info->WinMask->FillRect(Info->WinMask->BoundsRect(), kBandSeeThrough);
  if (Info->WinBack) Info->WinBack->FillRect(Info->WinBack->BoundsRect(), 0);
  if (Info->BackBuffer) Info->BackBuffer->Wipe(1, 8, 1, 0, FormControl(*this));
}

// The end of an execution that does not chain.
void TDoEvent::releaseScene() {
  Info->EventName.clear();
  Info->AltButtons = 0;
  IntArray.clear();
  for (int32_t i = 0; i < kStandBackSlot; ++i) Pictures[i].reset();
  for (int32_t s = 0; s < kStandSlots; ++s) {
    Pictures[kStandBackSlot + s].reset();
    Info->StandNames[s].clear();
    Info->StandParams[s] = 100;
  }
  Info->StandList.clear();
  Pictures[kSavedScreenSlot].reset();
  ResetAllSprites();
  // A band carried over from a chained script is still on the screen although this script
  // never showed it: it goes too.
  if (WindowShown == 0 && GameFlags->Get(gf::BandShown)) WindowShown = -1;
  HideMessageWindow(true);
  cancelRunTimers();
}

void TDoEvent::cancelRunTimers() {
  for (int32_t* t : {&LoopTimer, &WaitTimerSlot, &EffectTimer}) {
    if (*t != -1) CancelTimer(*t);
    *t = -1;
  }
}

}  // namespace kiro
