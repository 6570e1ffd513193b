// The test backend: no display and no sound device, a virtual clock that moves only when the
// program waits, timed input, and screenshots of the window surface.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/audio/HeadlessAudio.h"

namespace kiro {

class HeadlessBackend : public Backend {
 public:
  // How long a scripted click or key press is held.
  static constexpr uint64_t kPressMs = 50;
  // The clock moves when the program rests, and also a millisecond for every this many pumps
  // in a row without a rest, as a real machine's clock goes on while the program computes: a
  // loop that spins on a condition (a script that jumps to itself) still sees its input come.
  static constexpr uint32_t kPumpsPerMs = 1000;

  HeadlessBackend() = default;

  const char* name() const override { return "headless"; }
  bool headless() const override { return true; }
  void openWindow(const std::string& titleUtf8) override;
  void setTitle(const std::string& titleUtf8) override { title_ = titleUtf8; }
  void poll(Application& app) override;
  void waitEvents(Application& app, uint64_t until) override;
  uint64_t millis() override { return now_; }
  void sleep(uint32_t ms) override { moveClock(ms); }
  void present(const PixelView& surface) override;
  void showMessage(const std::string& titleUtf8, const std::string& textUtf8) override;
  void defineCursor(int id, const CursorImage& image) override { cursors[id] = image; }
  void setCursor(int id) override { cursor_ = id; }
  std::map<int, CursorImage> cursors;
  // As a real display does, the pointer placed by the program reports a move there.
  void setPointer(TPoint p) override {
    pointer_ = p;
    moveAt(now_, p.X, p.Y);
  }
  AudioDevice* audio() override { return &audio_; }

  DisplayMode desktopMode() override { return display.desktop; }
  bool displayMode(int32_t index, DisplayMode& out) override;
  bool changeDisplay(const DisplayMode& mode, bool test) override;
  bool restoreDisplay() override;
  void setWindowPosition(int32_t left, int32_t top) override { windowPos_ = TPoint{left, top}; }
  TPoint windowPosition() const { return windowPos_; }
  // Nothing is started: the documents asked for and the drags begun are only counted.
  void beginWindowDrag() override { ++windowDrags; }
  bool openDocument(const std::string& pathUtf8) override {
    documents.push_back(pathUtf8);
    return true;
  }
  int windowDrags = 0;
  std::vector<std::string> documents;

  // A display for tests: what it offers, which modes refuse a change, and what was done.
  struct FakeDisplay {
    DisplayMode desktop{1920, 1080, 32};
    std::vector<DisplayMode> modes{{1920, 1080, 32}, {1280, 720, 32}, {640, 480, 32}, {640, 480, 16}};
    std::vector<DisplayMode> refused;
    bool fullScreen = false;
    DisplayMode current{};
    int changes = 0;   // real changes made
    int restores = 0;  // real returns to the desktop
  } display;

  // Test controls.
  HeadlessAudio& headlessAudio() { return audio_; }
  // When set, sound plays in step with the virtual clock: each time the clock moves, the
  // device mixes the frames of that time and delivers its notifications (the program runs so;
  // tests of the sound itself render by hand).
  void setAudioFollowsClock(bool follow);
  // The window gaining or losing the input focus.
  void setFocused(bool focused) { audio_.setFocused(focused); }
  void setMillis(uint64_t ms) { now_ = ms; }
  void advance(uint64_t ms) { now_ += ms; }
  // Events are moved onto the queue by the first poll at or after their time.
  void at(uint64_t ms, Message m);
  void keyDownAt(uint64_t ms, uint8_t key);
  void keyUpAt(uint64_t ms, uint8_t key);
  void keyPressAt(uint64_t ms, uint8_t key, uint64_t heldMs = kPressMs);
  void mouseDownAt(uint64_t ms, MouseButton b, int32_t x, int32_t y);
  void mouseUpAt(uint64_t ms, MouseButton b, int32_t x, int32_t y);
  void clickAt(uint64_t ms, MouseButton b, int32_t x, int32_t y, uint64_t heldMs = kPressMs);
  void moveAt(uint64_t ms, int32_t x, int32_t y);
  void closeAt(uint64_t ms);
  void taskAt(uint64_t ms, std::function<void()> task);
  size_t scheduled() const { return timed_.size(); }

  // Reads an input script (lines "MS verb args"); false with "FILE:LINE: why" in error.
  bool loadScript(const std::string& path, std::string& error);
  // The same from text; `name` is used in error messages.
  bool loadScriptText(const std::string& text, const std::string& name, std::string& error);

  uint64_t presents() const { return presents_; }
  const std::vector<std::string>& messages() const { return messages_; }
  std::function<void(const PixelView&)> onPresent;
  bool windowOpen() const { return windowOpen_; }
  const std::string& title() const { return title_; }
  int cursor() const { return cursor_; }
  TPoint pointer() const { return pointer_; }
  TShiftState shiftState() const;

 private:
  void inject(Application& app, Message m);

  uint64_t now_ = 0;
  HeadlessAudio audio_;
  bool audioFollowsClock_ = false;
  uint64_t audioBaseMs_ = 0;
  uint64_t audioBaseFrames_ = 0;
  std::vector<int16_t> audioScratch_;
  void moveClock(uint64_t ms);
  uint32_t busyPolls_ = 0;
  std::multimap<uint64_t, Message> timed_;
  std::string title_;
  bool windowOpen_ = false;
  uint64_t presents_ = 0;
  std::vector<std::string> messages_;
  int cursor_ = 0;
  TPoint pointer_{};
  TPoint windowPos_{};
  // What the simulated devices hold, to give events their shift state.
  bool buttons_[3] = {};
  bool shift_ = false, ctrl_ = false, alt_ = false;
  uint64_t lastLeftUp_ = 0;
  bool hadLeftUp_ = false;
};

}  // namespace kiro
