// The program's window, its message queue and loop, and the clock: what the game needs of an
// operating system. One Application exists at a time; it owns the backend and the window.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace kiro {

class Application;
class AudioDevice;
class Canvas;

// Something whose picture can be brought up to date at once (the game's "Control").
class Control {
 public:
  virtual ~Control() = default;
  virtual void Repaint() = 0;
};

// The game's side of the window: every input event and every message ends up here.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual void paint() {}
  virtual void mouseDown(MouseButton, TShiftState, int32_t /*x*/, int32_t /*y*/) {}
  virtual void mouseUp(MouseButton, TShiftState, int32_t /*x*/, int32_t /*y*/) {}
  virtual void mouseMove(TShiftState, int32_t /*x*/, int32_t /*y*/) {}
  virtual void click() {}
  virtual void keyDown(uint8_t /*key*/, TShiftState) {}
  virtual void keyUp(uint8_t /*key*/, TShiftState) {}
  // A key pressed while Alt is held (Alt+F4, Alt+Enter), or F10 or Alt itself.
  virtual void sysKeyDown(uint8_t /*key*/, TShiftState) {}
  // The system or the player asks the window to close. The default ends the loop.
  virtual void closeRequest();
  virtual void displayChanged() {}
  // Numbered messages posted or sent to the window.
  virtual intptr_t message(uint32_t /*msg*/, intptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
};

struct Message {
  enum class Kind : uint8_t {
    User,
    Paint,
    KeyDown,
    KeyUp,
    SysKeyDown,
    MouseDown,
    MouseUp,
    MouseMove,
    Click,
    Close,
    DisplayChange,
    Task,  // the platform's own work, run in queue order (a headless screenshot)
  };
  Kind kind = Kind::User;
  uint8_t key = 0;
  bool repeat = false;
  MouseButton button = MouseButton::Left;
  TShiftState shift = 0;
  uint32_t msg = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::function<void()> task;
};

// A display mode: size in pixels and colour depth.
struct DisplayMode {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// A cursor picture: 32-bit pixels, 0xAARRGGBB, rows top first.
struct CursorImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t HotX = 0;
  int32_t HotY = 0;
  std::vector<uint32_t> Pixels;
};

// What a backend provides: the real window and devices, or the test stand-in.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual bool headless() const = 0;
  // Opens the window (hidden until the first present on a real display).
  virtual void openWindow(const std::string& titleUtf8) = 0;
  virtual void setTitle(const std::string& titleUtf8) = 0;
  // Moves pending operating-system events onto the application's queue.
  virtual void poll(Application&) = 0;
  // Blocks until the system has input for the application (moved onto its queue), wake() is
  // called from any thread, or the clock reaches `until` (Application::kForever: no limit).
  // The headless backend blocks on nothing: its clock jumps to `until` or to the next timed
  // input, whichever comes first, or one millisecond on when there is neither.
  virtual void waitEvents(Application&, uint64_t until) = 0;
  // Ends a waitEvents that is blocking now or about to; safe from any thread.
  virtual void wake() {}
  // Milliseconds since the program started.
  virtual uint64_t millis() = 0;
  // Blocks without looking at input (what arrives meanwhile stays queued).
  virtual void sleep(uint32_t ms) = 0;
  virtual void present(const PixelView& surface) = 0;
  virtual void showMessage(const std::string& titleUtf8, const std::string& textUtf8) = 0;
  // The application's cursor table: numbered pictures; number 0 is the system's pointer.
  virtual void defineCursor(int /*id*/, const CursorImage& /*image*/) {}
  virtual void setCursor(int /*id*/) {}
  virtual void setPointer(TPoint /*client*/) {}
  // The sound device; null when there is none (the game then runs silent).
  virtual AudioDevice* audio() { return nullptr; }

  // The display. The desktop's mode, and the modes offered (false past the last index).
  virtual DisplayMode desktopMode() = 0;
  virtual bool displayMode(int32_t index, DisplayMode& out) = 0;
  // Shows the game full screen in the given mode; with `test` only asks whether it would work.
  virtual bool changeDisplay(const DisplayMode& mode, bool test) = 0;
  // Back to the desktop's own mode, the game in its window.
  virtual bool restoreDisplay() = 0;
  // Places the window (its outer top-left corner, the one-pixel frame included).
  virtual void setWindowPosition(int32_t /*left*/, int32_t /*top*/) {}
  // The left button is held on the client area: until it comes up the window follows the
  // pointer, as a drag by the caption moves it; the button's release is the drag's own.
  virtual void beginWindowDrag() {}
  // Opens a document (UTF-8 host path) with the desktop's program for it.
  virtual bool openDocument(const std::string& pathUtf8);
};

// Picks the backend named by KIROBANTO_BACKEND ("headless" or "sdl", SDL by default); the
// headless one reads its timed input from the file named by KIROBANTO_INPUT. Null, with the
// reason in `error`, when that fails.
std::unique_ptr<Backend> createBackendFromEnvironment(std::string& error);

class Application : public Control {
 public:
  static constexpr int32_t kWidth = 640;
  static constexpr int32_t kHeight = 480;
  // A wait with no time limit.
  static constexpr uint64_t kForever = UINT64_MAX;

  explicit Application(std::unique_ptr<Backend> backend);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one application; it must exist.
  static Application& instance();
  static bool exists();

  Backend& backend() { return *backend_; }
  void setHandler(WindowHandler* handler) { handler_ = handler; }
  WindowHandler* handler() const { return handler_; }
  void setIdleHandler(std::function<void()> idle) { idle_ = std::move(idle); }

  // Opens the window with the given title (CP932 bytes).
  void openWindow(const std::string& titleCp932);
  void setTitle(const std::string& titleCp932);

  // Messages.
  void post(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  intptr_t send(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  void enqueue(Message m);  // backends put input events here
  size_t pending() const;

  // One pump: dispatches operating-system events and queued messages until the queue is
  // empty (messages posted meanwhile included), then runs the frame tasks and presents. Never
  // sleeps and never runs the idle handler. A button or key release queued behind a press
  // that this pump dispatched is left, with all behind it, for the next pump, so that every
  // press is seen by at least one pass of a loop that pumps.
  void processMessages();
  // The waits' way of passing time: rests until input arrives, a message is posted (from any
  // thread), the clock reaches `until` or a frame task is due, then pumps once. Before the
  // rest the frame tasks run and what was drawn is presented. Returns at once, pumping, when
  // something is queued already.
  void waitMessages(uint64_t until = kForever);
  // The outer loop: one message at a time, the idle handler when there is none, then a rest
  // until the next input, post or frame task, until terminate() has been called.
  void run();
  void terminate() { terminated_ = true; }
  bool terminated() const { return terminated_; }

  // The window surface: 640x480, 24 bits, blue, green, red.
  PixelView surface() { return PixelView{surface_.data(), kWidth, kHeight, kWidth * 3}; }
  // Somebody drew on the surface: present it at the end of this pump.
  void markDirty() { dirty_ = true; }
  // The window's canvas: draws on the surface and marks it for presentation.
  Canvas& canvas();
  // Runs the paint handler now.
  void Repaint() override;
  void presentIfDirty();

  // Work done at the end of every pump and every turn of the outer loop, just before the
  // surface is presented (a movie putting up the frames that are due by the clock). A task is
  // not run again from inside itself. The id removes it; once removed it does not run again,
  // not even later in the same pass. `due`, when given, tells the clock time at which the
  // task next has work (kForever: none): a rest ends then.
  uint64_t addFrameTask(std::function<void()> task, std::function<uint64_t()> due = {});
  void removeFrameTask(uint64_t id);

  // Keyboard state as of the message being dispatched: bit 7 down, bit 0 toggled.
  uint8_t keyState(uint8_t key) const { return keys_[key]; }
  bool keyDown(uint8_t key) const { return (keys_[key] & 0x80) != 0; }

  AudioDevice* audio() { return backend_->audio(); }

  uint64_t millis() { return backend_->millis(); }
  // Blocks for ms milliseconds without pumping: input that arrives meanwhile stays queued.
  void sleep(uint32_t ms) { backend_->sleep(ms); }

  // Reports an error that escaped a handler and carries on. The game's exceptions carry CP932
  // messages, so those are shown through showMessage.
  void reportError(const std::string& textUtf8);
  // A message box (headless: a log line). Texts are CP932.
  void showMessage(const std::string& textCp932);

  uint64_t pumpCount() const { return pumps_; }
  // Rests taken by waitMessages and run() (each one a block on the system's queue).
  uint64_t restCount() const { return rests_; }
  int depth() const { return depth_; }

 private:
  // The buttons and keys whose press one pump has dispatched.
  struct Pressed {
    uint8_t buttons = 0;
    uint64_t keys[4] = {};
  };
  void dispatch(Message& m);
  void runFrameTasks();
  uint64_t nextFrameTaskDue();
  void rest(uint64_t until);
  void updateKeyState(const Message& m);
  bool takeMessage(Message& out);
  bool takeMessage(Message& out, const Pressed& pressed);

  std::unique_ptr<Backend> backend_;
  WindowHandler* handler_ = nullptr;
  std::function<void()> idle_;
  mutable std::mutex queueLock_;
  std::deque<Message> queue_;
  std::vector<uint8_t> surface_;
  struct SurfaceCanvas;
  std::unique_ptr<SurfaceCanvas> canvas_;
  uint8_t keys_[256] = {};
  std::string titleUtf8_ = "kirobanto";
  bool dirty_ = false;
  bool terminated_ = false;
  int depth_ = 0;
  uint64_t pumps_ = 0;
  uint64_t rests_ = 0;
  std::atomic<bool> waiting_{false};
  struct FrameTask {
    uint64_t id;
    std::function<void()> run;
    std::function<uint64_t()> due;
  };
  std::vector<FrameTask> frameTasks_;
  uint64_t nextFrameTask_ = 1;
  bool inFrameTasks_ = false;
};

inline Application& app() { return Application::instance(); }

}  // namespace kiro
