// The real backend: an SDL2 window that shows the 640x480 surface.
#pragma once
#include <chrono>
#include <memory>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
union SDL_Event;

namespace kiro {

class SdlAudio;

// The window system's connection as a file descriptor to wait on, or -1 (SystemQueue.cpp).
int SystemQueueFd(SDL_Window* window);

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  const char* name() const override { return "sdl"; }
  bool headless() const override { return false; }
  void openWindow(const std::string& titleUtf8) override;
  void setTitle(const std::string& titleUtf8) override;
  void poll(Application& app) override;
  void waitEvents(Application& app, uint64_t until) override;
  void wake() override;
  uint64_t millis() override;
  void sleep(uint32_t ms) override;
  void present(const PixelView& surface) override;
  void showMessage(const std::string& titleUtf8, const std::string& textUtf8) override;
  void setPointer(TPoint client) override;
  // Opened at the first request.
  AudioDevice* audio() override;
  void defineCursor(int id, const CursorImage& image) override;
  void setCursor(int id) override;
  DisplayMode desktopMode() override;
  bool displayMode(int32_t index, DisplayMode& out) override;
  bool changeDisplay(const DisplayMode& mode, bool test) override;
  bool restoreDisplay() override;
  void setWindowPosition(int32_t left, int32_t top) override;
  void beginWindowDrag() override;

  // Width of the frame drawn around the client area.
  static constexpr int kBorder = 1;

 private:
  void translate(Application& app, const SDL_Event& e);
  TShiftState shiftState(uint32_t buttons) const;

  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  bool shown_ = false;
  std::map<int, SDL_Cursor*> cursors_;
  SDL_Cursor* systemCursor_ = nullptr;
  bool fullScreen_ = false;
  bool needPaint_ = false;
  // Where the 640x480 picture lies in the window: inside the frame, or scaled in full screen.
  struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Placement&) const = default;
  };
  Placement placement() const;
  // Window coordinates of the pointer to client ones.
  void toClient(int wx, int wy, int32_t& x, int32_t& y) const;
  // The surface as last sent to the window: a present sends only the rows that differ from it,
  // unless all of the window must go up again (its first showing, a new size or mode, an
  // uncovered window).
  std::vector<uint8_t> uploaded_;
  bool uploadAll_ = true;
  bool redraw_ = true;
  SDL_Surface* windowSurface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  Placement placed_;
  std::vector<int> columns_;  // full screen: the source column of each window column
  std::vector<uint32_t> scaledRow_;  // full screen: one window row, converted
  std::vector<SDL_Rect> rects_;
  void upload(const PixelView& surface, int32_t top, int32_t bottom);
  std::vector<DisplayMode> modes_;
  bool modesRead_ = false;
  // The system's event queue is read at most once a millisecond (see poll): the millisecond of
  // the last read, or, where the processor's time-stamp counter can tell a millisecond more
  // cheaply than the clock, its ticks a millisecond and the tick of the next read.
  uint64_t polledAt_ = UINT64_MAX;
  uint64_t ticksPerMs_ = 0;
  uint64_t nextReadTick_ = 0;
  // Pumps that come thick and fast look at the counter only every few times.
  uint64_t lastLookTick_ = 0;
  uint32_t lookEvery_ = 1, pumpsToLook_ = 1;
  bool readEvents(Application& app);
  // The event type that wakes a rest from another thread when SDL waits for us.
  uint32_t wakeEvent_ = 0;
  // A rest blocks on the window system's connection and on wakeFd_ (written by wake()), to
  // the microsecond; -1 when the window system gives no descriptor (SDL waits then).
  int systemFd_ = -1;
  int wakeFd_ = -1;
  // The thread that runs the window: what it queues itself needs no waking.
  std::thread::id mainThread_ = std::this_thread::get_id();
  std::unique_ptr<SdlAudio> audio_;
  bool audioTried_ = false;
  bool focused_ = true;
  // A window drag: where the pointer holds the window (window coordinates) while the left
  // button is down.
  bool dragging_ = false;
  int dragX_ = 0, dragY_ = 0;
};

}  // namespace kiro
