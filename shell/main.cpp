// Program entry: the backend the environment names, the program's folder as the current one,
// then the game on that application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "shell/KIRBForm.h"

namespace kiro {
namespace {

// Relative names (loose scripts, files named by scripts) are taken from the program's folder.
void EnterProgramFolder() {
  const std::string dir = ProgramFolder();
  if (dir.empty()) return;
  int err = 0;
  if (!EnterFolder(dir, &err))
    std::fprintf(stderr, "kirobanto: cannot enter the program's folder: %s\n", std::strerror(err));
}

// Headless, nothing but the input file ever ends the game: without one it would wait on its
// virtual clock for ever.
bool HeadlessWithoutInput() {
  const char* backend = std::getenv("KIROBANTO_BACKEND");
  const char* input = std::getenv("KIROBANTO_INPUT");
  return backend && std::strcmp(backend, "headless") == 0 && !(input && *input);
}

int Main() {
  if (HeadlessWithoutInput()) {
    std::fputs("kirobanto: the headless backend needs its input: set KIROBANTO_INPUT to a file of timed input lines\n",
               stderr);
    return 2;
  }
  std::string error;
  std::unique_ptr<Backend> backend = createBackendFromEnvironment(error);
  if (!backend) {
    std::fprintf(stderr, "kirobanto: %s\n", error.c_str());
    return 2;
  }
  Application application(std::move(backend));
  EnterProgramFolder();
  return RunProgram(application);
}

}  // namespace
}  // namespace kiro

int main() { return kiro::Main(); }
