/*
 * Chooses the backend from KIROBANTO_BACKEND: unset, empty or "sdl" gives SDL, "headless" the
 * headless one, and any other value yields null with a message in error.
 */
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/Instance.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/SdlBackend.h"

namespace kiro {

bool Backend::openDocument(const std::string& pathUtf8) { return OpenDocumentWithDesktop(pathUtf8); }

std::unique_ptr<Backend> createBackendFromEnvironment(std::string& error) {
  const char* which = std::getenv("KIROBANTO_BACKEND");
  if (which && std::strcmp(which, "headless") == 0) {
    auto headless = std::make_unique<HeadlessBackend>();
    headless->setAudioFollowsClock(true);
    const char* input = std::getenv("KIROBANTO_INPUT");
    // An unset or empty KIROBANTO_INPUT means no script; one that fails to load discards the
    // backend just made.
    if (input && *input && !headless->loadScript(input, error)) return nullptr;
    return headless;
  }
  if (which && *which && std::strcmp(which, "sdl") != 0) {
    error = std::string("KIROBANTO_BACKEND: unknown backend \"") + which + "\" (headless or sdl)";
    return nullptr;
  }
  // Turns a std::exception from construction into the same null-and-message result; other
  // exception types still reach the caller.
  try {
    return std::make_unique<SdlBackend>();
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace kiro
