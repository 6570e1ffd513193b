// The file descriptor of the window system's connection, kept apart from the rest of the
// backend because the window system's headers come with it.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/SdlBackend.h"

namespace kiro {

int SystemQueueFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

}  // namespace kiro
