#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>
#include <string>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/Resources.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace kiro {

std::string SENames[kSEChannels];
bool SEPending[kSEChannels];

namespace {

// The program's folder with a trailing backslash, as game text. The program runs in that
// folder, so when its name is not expressible in CP932 the relative ".\" names it as well.
std::string programFolder() {
  const std::string host = ProgramFolder();
  if (host.empty()) return ".\\";
  std::string cp932;
  if (!Utf8ToCp932(host, cp932)) return ".\\";
  for (char& c : cp932)
    if (c == '/') c = '\\';
  return cp932;
}

// A cursor's text picture: "hotspot X Y", then rows of '#' (black), '.' (white) and ' '.
bool parseCursor(const uint8_t* data, size_t size, CursorImage& out) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (rows.size() < 2 || std::sscanf(rows[0].c_str(), "hotspot %d %d", &out.HotX, &out.HotY) != 2) return false;
  out.Height = static_cast<int32_t>(rows.size() - 1);
  out.Width = 0;
  for (size_t i = 1; i < rows.size(); ++i) out.Width = std::max(out.Width, static_cast<int32_t>(rows[i].size()));
  if (out.Width <= 0) return false;
  out.Pixels.assign(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height), 0);
  for (int32_t y = 0; y < out.Height; ++y) {
    const std::string& r = rows[static_cast<size_t>(y) + 1];
    for (size_t x = 0; x < r.size(); ++x) {
      uint32_t& p = out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(out.Width) + x];
      if (r[x] == '#') p = 0xFF000000u;
      if (r[x] == '.') p = 0xFFFFFFFFu;
    }
  }
  return true;
}

// The cursor table: the numbers the script engine and the battle select them by.
void LoadCursors() {
  static const struct {
    const char* name;
    int id;
  } kCursors[] = {{"CURSOR1", 1}, {"CURSOR2", 2}, {"CURSOR3", 7}, {"RC", 3}, {"UC", 5}, {"LC", 4}, {"DC", 6}};
  Backend& b = Application::instance().backend();
  for (const auto& c : kCursors) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    CursorImage image;
    if (FindResourceData(c.name, "CURSOR", data, size) && parseCursor(data, size, image)) b.defineCursor(c.id, image);
  }
}

}  // namespace

void StartServiceUnit() {
  ResetProgramExitStatus();
  LoadCursors();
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
