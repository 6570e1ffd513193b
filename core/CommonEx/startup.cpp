#include <unistd.h>

#include <climits>
#include <string>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace kiro {

std::string SENames[kSEChannels];
bool SEPending[kSEChannels];

namespace {

// The program's folder with a trailing backslash, as game text. The program runs in that
// folder, so when its name is not expressible in CP932 the relative ".\" names it as well.
std::string programFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".\\";
  std::string host(buf, static_cast<size_t>(n));
  host.erase(host.find_last_of('/') + 1);
  std::string cp932;
  if (!Utf8ToCp932(host, cp932)) return ".\\";
  for (char& c : cp932)
    if (c == '/') c = '\\';
  return cp932;
}

}  // namespace

void StartServiceUnit() {
  delete GameFlags;
  GameFlags = new TFlag(kGameFlagCount);
  AppDir = programFolder();
  DisplayMode desk = Application::instance().backend().desktopMode();
  if (desk.Width <= 640 && desk.Height <= 480) GameFlags->SetLocked(gf::DisplayLocked, true, false);
  if (ProbeDisplay() == 0) GameFlags->SetLocked(gf::DisplayLocked, true, false);
  // Our clock counts single milliseconds.
  TimerPeriod = 1;
  ResetTimers();
  for (int32_t i = 1; i < kSEChannels; ++i) SEPending[i] = false;
  GameFlags->SetOff(gf::BandShown);
}

void StopServiceUnit() {
  delete GameFlags;
  GameFlags = nullptr;
}

}  // namespace kiro
