// The shell unit, the options block, and the program's entry from the single-instance check to
// the window's destruction.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "platform/Instance.h"
#include "platform/Paths.h"
#include "shell/KIRBForm.h"

namespace kiro {

std::array<uint8_t, kOptionsBlockSize> OptionsBlock{};
int32_t LastSlot = -1;
const char* const kInstanceName = "Nemu2Ri_2003-1";

namespace {

const JpText kAppTitle("鋼牙騎団キロバント(v1.1)");
const JpText kTooFewColours("２５６色以下では\r実行できません");
const JpText kTooSmall("640x480ドット未満では\r実行できません");

// The archives in the order they are opened; they are freed in the reverse order.
struct ArchiveSlot {
  const char* path;
  TNAF** slot;
};
const ArchiveSlot kArchives[] = {
    {"DATA\\AUXFile.NAF", &AuxArchive},         {"DATA\\CG.NAF", &CGArchive},
    {"DATA\\BasicCG.NAF", &BasicCGArchive},     {"DATA\\Scenario.NAF", &ScenarioArchive},
    {"DATA\\StandCG.NAF", &StandCGArchive},     {"DATA\\DOT.NAF", &DotArchive},
    {"DATA\\MAP.NAF", &MapArchive},             {"DATA\\BattleParts.NAF", &BattlePartsArchive},
};

}  // namespace

int32_t OptionWord(int32_t offset) {
  if (offset < 0 || offset > kOptionsBlockSize - 4) return 0;
  return ReadLEInt32(OptionsBlock.data() + offset);
}

void SetOptionWord(int32_t offset, int32_t value) {
  if (offset < 0 || offset > kOptionsBlockSize - 4) return;
  WriteLE32(OptionsBlock.data() + offset, static_cast<uint32_t>(value));
}

std::string OptionsFileName() { return AppDir + "BASIC.DAR"; }

bool WriteOptionsFile(Application& app) {
  try {
    ReplaceFileAt(OptionsFileName(), OptionsBlock.data(), kOptionsBlockSize, 0);
    return true;
  } catch (const std::exception& e) {
    app.showMessage(e.what());
    return false;
  }
}

void StartShellUnit() {
  Randomize();
  for (const ArchiveSlot& a : kArchives) {
    std::string file;
    ResolveDataFile(a.path, file);
    delete *a.slot;
    *a.slot = new TNAF(file);
    // A damaged archive is said by its name, then taken for a missing one.
    if ((*a.slot)->Damaged()) {
      ReportDamagedDataFile(a.path);
      delete *a.slot;
      *a.slot = new TNAF("");
    }
  }
}

void StopShellUnit() {
  for (auto a = std::rbegin(kArchives); a != std::rend(kArchives); ++a) {
    delete *a->slot;
    *a->slot = nullptr;
  }
}

// Ends the process without returning to the loop: the window goes, the units end.
std::function<void()> TKIRBForm::EndProcess = [] {
  if (KIRBForm) KIRBForm->FormDestroy();
  StopShellUnit();
  StopServiceUnit();
  std::exit(0);
};

int RunProgramEntry(Application& app) {
  // The lock guards the options and save files, which live in the program's folder: one copy
  // per folder. A second copy there ends at once, without a window, saying why. A lock that
  // cannot be made at all tells nothing about other copies: the game runs unguarded rather
  // than not at all.
  InstanceLock lock;
  const std::string folder = ResolvePath(AppDir);
  switch (lock.tryAcquire(kInstanceName, folder)) {
    case InstanceLock::Result::Acquired:
      break;
    case InstanceLock::Result::Busy:
      std::fprintf(stderr, "kirobanto: another copy is already running from %s; this one ends\n", folder.c_str());
      return 3;
    case InstanceLock::Result::Unavailable:
      std::fprintf(stderr, "kirobanto: cannot make the single-instance lock %s; running without it\n",
                   InstanceLock::lockFile(kInstanceName, folder).c_str());
      break;
  }
  if (DisplayModes.Modes[0].BitsPerPixel <= 8 && !RaiseColorDepth()) {
    app.showMessage(kTooFewColours);
    return 1;
  }
  DisplayMode screen = app.backend().desktopMode();
  if (screen.Width < Application::kWidth || screen.Height < Application::kHeight) {
    app.showMessage(kTooSmall);
    return 1;
  }
  app.setTitle(kAppTitle);
  app.openWindow(kAppTitle);
  {
    TKIRBForm form(app);
    app.setHandler(&form);
    app.setIdleHandler([&form] { form.MainHandler(); });
    app.run();
    app.setIdleHandler(nullptr);
    app.setHandler(nullptr);
  }
  return ProgramExitStatus();
}

int RunProgram(Application& app) {
  StartServiceUnit();
  StartShellUnit();
  int status = RunProgramEntry(app);
  StopShellUnit();
  StopServiceUnit();
  return status;
}

}  // namespace kiro
