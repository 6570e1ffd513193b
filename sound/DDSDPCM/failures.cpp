// Sounds that cannot be played: said once, then passed over. A damaged effect archive would
// otherwise put up a message for every effect of the game, and a failure that escaped to the
// caller would end the story step that played the sound.
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/Platform.h"
#include "sound/DDSDPCM.h"

namespace kiro {
namespace {

std::mutex gLock;

std::set<std::string>& said() {
  static std::set<std::string> s;
  return s;
}

}  // namespace

void ReportSoundFailure(const std::string& key, const std::string& messageCp932) {
  {
    std::lock_guard<std::mutex> g(gLock);
    if (!said().insert(key).second) return;
  }
  if (Application::exists())
    Application::instance().showMessage(messageCp932);
  else
    std::fprintf(stderr, "kirobanto: %s\n", messageCp932.c_str());
}

void ForgetSoundFailures() {
  std::lock_guard<std::mutex> g(gLock);
  said().clear();
}

}  // namespace kiro
