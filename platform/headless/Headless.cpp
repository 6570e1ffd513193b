/*
 * Stands in for a real machine in tests: a virtual clock, scheduled input, a pretend display and
 * sound mixed on demand. Scheduling methods file messages by time in timed_; poll hands those that
 * are due to inject, which updates the simulated keys, buttons and pointer and queues them for the
 * application. When the program rests, waitEvents moves the clock to the next entry or the
 * deadline through moveClock, which can also render the sound for that span. The script loader
 * turns text lines into the same scheduling calls, so scripts and tests follow one path.
 */
#include "platform/headless/Headless.h"

#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Keys.h"
#include "platform/Png.h"

namespace kiro {

void HeadlessBackend::setAudioFollowsClock(bool follow) {
  audioFollowsClock_ = follow;
  // Sound time runs on from here; what came before was rendered by hand or not at all.
  audioBaseMs_ = now_;
  // Both bases are taken at the same moment because moveClock counts due frames from the pair; a
  // stale one would cause a burst of rendering or a stretch of silence.
  audioBaseFrames_ = audio_.renderedFrames();
}

void HeadlessBackend::moveClock(uint64_t ms) {
  // Time moved here counts as a rest, so poll starts counting pumps afresh.
  busyPolls_ = 0;
  if (!audioFollowsClock_) {
    now_ += ms;
    return;
  }
  // A long jump plays in short steps, each step's notifications handled before the next, as
  // the device's own thread would: a music refill is never skipped.
  constexpr uint64_t kStepMs = 10;
  while (ms > 0) {
    // A move of 25 ms runs as steps of 10, 10 and 5.
    const uint64_t step = std::min(ms, kStepMs);
    now_ += step;
    ms -= step;
    // Counted from the base rather than step by step, so rounding down never adds up: 1 ms gives
    // 44 frames, 10 ms give 441.
    const uint64_t due = audioBaseFrames_ + (now_ - audioBaseMs_) * 44100 / 1000;
    while (audio_.renderedFrames() < due) {
      // One step needs about 441 frames, so the cap matters when the clock got ahead through
      // advance: 1000 ms skipped plus a 10 ms step leave 44541 frames, mixed as ten blocks of 4096
      // and one of 3581.
      uint64_t n = std::min<uint64_t>(due - audio_.renderedFrames(), 4096);
      audioScratch_.resize(static_cast<size_t>(n) * 2);
      audio_.render(audioScratch_.data(), static_cast<uint32_t>(n));
    }
    if (audio_.heldNotifications() > 0) audio_.deliverNotifications();
  }
}

// Only moves time; the events themselves are handed over by the next poll.
void HeadlessBackend::waitEvents(Application&, uint64_t until) {
  uint64_t to = until;
  if (!timed_.empty()) to = std::min(to, timed_.begin()->first);
  // Nothing will ever come: time still goes on, a millisecond at a time.
  if (to == Application::kForever) to = now_ + 1;
  // An entry already due leaves the clock alone; the unsigned difference would otherwise wrap to a
  // huge jump.
  if (to > now_) moveClock(to - now_);
}

void HeadlessBackend::openWindow(const std::string& titleUtf8) {
  title_ = titleUtf8;
  windowOpen_ = true;
}

void HeadlessBackend::present(const PixelView& surface) {
  // Counted before the hook runs, so the hook already sees this frame in presents().
  ++presents_;
  if (onPresent) onPresent(surface);
}

void HeadlessBackend::showMessage(const std::string& titleUtf8, const std::string& textUtf8) {
  messages_.push_back(textUtf8);
  std::fprintf(stderr, "%s: %s\n", titleUtf8.empty() ? "kirobanto" : titleUtf8.c_str(),
               textUtf8.c_str());
}

bool HeadlessBackend::displayMode(int32_t index, DisplayMode& out) {
  // False past the last mode ends an enumeration, and out is left untouched.
  if (index < 0 || static_cast<size_t>(index) >= display.modes.size()) return false;
  out = display.modes[static_cast<size_t>(index)];
  return true;
}

bool HeadlessBackend::changeDisplay(const DisplayMode& mode, bool test) {
  // Refusals come before the test flag, so a trial gets the same answer as a real change, but
  // alters no state.
  for (const DisplayMode& r : display.refused)
    if (r == mode) return false;
  if (test) return true;
  display.fullScreen = true;
  display.current = mode;
  ++display.changes;
  return true;
}

bool HeadlessBackend::restoreDisplay() {
  // Counts only a return from full screen; repeated calls add nothing.
  if (display.fullScreen) ++display.restores;
  display.fullScreen = false;
  display.current = display.desktop;
  return true;
}

// A multimap puts an equal key after those already there, so messages for the same millisecond
// come out in the order they were scheduled. clickAt and the scripts rely on this.
void HeadlessBackend::at(uint64_t ms, Message m) { timed_.emplace(ms, std::move(m)); }

void HeadlessBackend::keyDownAt(uint64_t ms, uint8_t key) {
  Message m;
  m.kind = Message::Kind::KeyDown;
  m.key = key;
  at(ms, std::move(m));
}

void HeadlessBackend::keyUpAt(uint64_t ms, uint8_t key) {
  Message m;
  m.kind = Message::Kind::KeyUp;
  m.key = key;
  at(ms, std::move(m));
}

void HeadlessBackend::keyPressAt(uint64_t ms, uint8_t key, uint64_t heldMs) {
  keyDownAt(ms, key);
  keyUpAt(ms + heldMs, key);
}

void HeadlessBackend::mouseDownAt(uint64_t ms, MouseButton b, int32_t x, int32_t y) {
  Message m;
  m.kind = Message::Kind::MouseDown;
  m.button = b;
  m.x = x;
  m.y = y;
  at(ms, std::move(m));
}

void HeadlessBackend::mouseUpAt(uint64_t ms, MouseButton b, int32_t x, int32_t y) {
  Message m;
  m.kind = Message::Kind::MouseUp;
  m.button = b;
  m.x = x;
  m.y = y;
  at(ms, std::move(m));
}

void HeadlessBackend::clickAt(uint64_t ms, MouseButton b, int32_t x, int32_t y, uint64_t heldMs) {
  // The move is scheduled first, so the pointer has arrived before the press. With the default
  // hold, a click at 100 gives move and press at 100 and release at 150.
  moveAt(ms, x, y);
  mouseDownAt(ms, b, x, y);
  mouseUpAt(ms + heldMs, b, x, y);
}

void HeadlessBackend::moveAt(uint64_t ms, int32_t x, int32_t y) {
  Message m;
  m.kind = Message::Kind::MouseMove;
  m.x = x;
  m.y = y;
  at(ms, std::move(m));
}

void HeadlessBackend::closeAt(uint64_t ms) {
  Message m;
  m.kind = Message::Kind::Close;
  at(ms, std::move(m));
}

void HeadlessBackend::taskAt(uint64_t ms, std::function<void()> task) {
  Message m;
  m.kind = Message::Kind::Task;
  m.task = std::move(task);
  at(ms, std::move(m));
}

TShiftState HeadlessBackend::shiftState() const {
  TShiftState s = 0;
  if (shift_) s |= ssShift;
  if (ctrl_) s |= ssCtrl;
  if (alt_) s |= ssAlt;
  // The index is the numeric MouseButton that inject stores under, so left, right and middle must
  // stay 0, 1 and 2.
  if (buttons_[0]) s |= ssLeft;
  if (buttons_[1]) s |= ssRight;
  if (buttons_[2]) s |= ssMiddle;
  return s;
}

// State is updated before shiftState is read: a press reports itself as held, a release no longer
// does.
void HeadlessBackend::inject(Application& app, Message m) {
  using K = Message::Kind;
  auto modifier = [this](uint8_t key, bool down) {
    if (key == vk::Shift || key == vk::LShift || key == vk::RShift) shift_ = down;
    if (key == vk::Control || key == vk::LControl || key == vk::RControl) ctrl_ = down;
    if (key == vk::Menu || key == vk::LMenu || key == vk::RMenu) alt_ = down;
  };
  switch (m.kind) {
    case K::KeyDown:
    case K::SysKeyDown:
      modifier(m.key, true);
      // With Alt held every key is a system key, as are Alt and F10 themselves.
      m.kind = (alt_ || m.key == vk::F1 + 9) ? K::SysKeyDown : K::KeyDown;
      m.shift = shiftState();
      break;
    case K::KeyUp:
      modifier(m.key, false);
      m.shift = shiftState();
      break;
    case K::MouseDown: {
      int b = static_cast<int>(m.button);
      buttons_[b] = true;
      pointer_ = TPoint{m.x, m.y};
      m.shift = shiftState();
      // A second left press soon after a release at the same place is a double click.
      if (m.button == MouseButton::Left && hadLeftUp_ && now_ - lastLeftUp_ <= 500) {
        m.shift |= ssDouble;
        // Another release is needed before a further press can count as double.
        hadLeftUp_ = false;
      }
      break;
    }
    case K::MouseUp: {
      int b = static_cast<int>(m.button);
      bool wasDown = buttons_[b];
      buttons_[b] = false;
      pointer_ = TPoint{m.x, m.y};
      m.shift = shiftState();
      // Queued here because Click must follow the release; the return below keeps the release from
      // being queued twice.
      app.enqueue(m);
      // A release without a press before it makes no click.
      if (m.button == MouseButton::Left && wasDown) {
        lastLeftUp_ = now_;
        hadLeftUp_ = true;
        Message c;
        c.kind = K::Click;
        app.enqueue(std::move(c));
      }
      return;
    }
    case K::MouseMove:
      pointer_ = TPoint{m.x, m.y};
      m.shift = shiftState();
      break;
    default:
      break;
  }
  app.enqueue(std::move(m));
}

void HeadlessBackend::poll(Application& app) {
  // Runs before the delivery loop, so input falling due in the added millisecond goes out in this
  // same poll.
  if (++busyPolls_ >= kPumpsPerMs) moveClock(1);
  while (!timed_.empty() && timed_.begin()->first <= now_) {
    // Extracting the node removes the entry and lets its message be moved instead of copied.
    auto node = timed_.extract(timed_.begin());
    inject(app, std::move(node.mapped()));
  }
}

namespace {

bool parseInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll leaves errno alone on success, so an old error would make a good number fail.
  errno = 0;
  v = std::strtoll(s.c_str(), &end, 10);
  // The whole word must be a number: "12x" stops at the x and is refused.
  return errno == 0 && end && *end == 0;
}

// Scripts resolve file names while loading, so a later change of working directory does not move
// the screenshots. If the directory can't be read, the path stays relative.
std::string absolutePath(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return p;
  return std::string(buf) + "/" + p;
}

}  // namespace

bool HeadlessBackend::loadScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the input script: " + std::strerror(errno);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return loadScriptText(ss.str(), path, error);
}

bool HeadlessBackend::loadScriptText(const std::string& text, const std::string& name,
                                     std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  // The latest moment the script reaches, releases included; it sets the closing time.
  uint64_t last = 0;
  bool quits = false;
  // Everything is parsed before anything is scheduled, so a bad line schedules nothing.
  std::vector<std::function<void()>> actions;
  while (std::getline(lines, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty() || w[0][0] == '#') continue;
    auto fail = [&](const std::string& why) {
      error = name + ":" + std::to_string(lineNo) + ": " + why + ": \"" + line + "\"";
      return false;
    };
    long long ms = 0;
    // Lines need not be in time order, since the schedule sorts them.
    if (!parseInt(w[0], ms) || ms < 0) return fail("expected a time in milliseconds");
    if (w.size() < 2) return fail("expected a command after the time");
    const std::string& verb = w[1];
    uint64_t t = static_cast<uint64_t>(ms);
    auto args = [&](size_t n) { return w.size() == n + 2; };
    auto point = [&](int32_t& x, int32_t& y) {
      long long a = 0, b = 0;
      // The range is checked while the values are still long long, before narrowing to 32 bits.
      if (!args(2) || !parseInt(w[2], a) || !parseInt(w[3], b) || a < -100000 || a > 100000 ||
          b < -100000 || b > 100000)
        return false;
      x = static_cast<int32_t>(a);
      y = static_cast<int32_t>(b);
      return true;
    };
    int32_t x = 0, y = 0;
    if (verb == "click" || verb == "rclick") {
      if (!point(x, y)) return fail("expected: MS " + verb + " X Y");
      MouseButton b = verb == "click" ? MouseButton::Left : MouseButton::Right;
      // Captures copies, because the action runs after this line's variables are gone.
      actions.push_back([=, this] { clickAt(t, b, x, y); });
      last = std::max(last, t + kPressMs);
    } else if (verb == "down" || verb == "up" || verb == "rdown" || verb == "rup") {
      if (!point(x, y)) return fail("expected: MS " + verb + " X Y");
      MouseButton b = verb[0] == 'r' ? MouseButton::Right : MouseButton::Left;
      bool down = verb == "down" || verb == "rdown";
      actions.push_back([=, this] {
        if (down) {
          moveAt(t, x, y);
          mouseDownAt(t, b, x, y);
        } else {
          mouseUpAt(t, b, x, y);
        }
      });
      last = std::max(last, t);
    } else if (verb == "move") {
      if (!point(x, y)) return fail("expected: MS move X Y");
      actions.push_back([=, this] { moveAt(t, x, y); });
      last = std::max(last, t);
    } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
      if (!args(1)) return fail("expected: MS " + verb + " NAME");
      // "Alt+F4": the modifiers go down first and up last.
      std::vector<uint8_t> keys;
      std::string chord = w[2];
      size_t start = 0;
      while (true) {
        // "Alt+F4" finds the plus at 3 and takes "Alt", then starts at 4, finds no other plus,
        // takes "F4" and stops.
        size_t plus = chord.find('+', start);
        std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        uint8_t k = vk::fromName(part.c_str());
        if (k == 0) return fail("unknown key \"" + part + "\"");
        keys.push_back(k);
        if (plus == std::string::npos) break;
        start = plus + 1;
      }
      if (verb == "key") {
        // For "Alt+F4" at 1000 both go down at 1000, and at 1050 F4 is released before Alt, so
        // inject sees Alt held when F4 arrives.
        actions.push_back([=, this] {
          for (uint8_t k : keys) keyDownAt(t, k);
          for (auto it = keys.rbegin(); it != keys.rend(); ++it) keyUpAt(t + kPressMs, *it);
        });
        last = std::max(last, t + kPressMs);
      } else {
        bool down = verb == "keydown";
        actions.push_back([=, this] {
          // Nothing is released here: a key put down stays held until the script has a keyup for
          // it.
          for (uint8_t k : keys) down ? keyDownAt(t, k) : keyUpAt(t, k);
        });
        last = std::max(last, t);
      }
    } else if (verb == "shot") {
      if (!args(1)) return fail("expected: MS shot FILE.png");
      std::string file = absolutePath(w[2]);
      actions.push_back([=, this] {
        // The surface is read when the task runs, not at loading; a failed write throws from
        // there.
        taskAt(t, [file] {
          std::string err;
          if (!WritePng(file, Application::instance().surface(), nullptr, &err))
            throw std::runtime_error("shot " + file + ": " + err);
        });
      });
      last = std::max(last, t);
    } else if (verb == "quit") {
      if (!args(0)) return fail("expected: MS quit");
      actions.push_back([=, this] { closeAt(t); });
      last = std::max(last, t);
      quits = true;
    } else {
      return fail("unknown command \"" + verb + "\"");
    }
  }
  // Run in line order, which settles the order of events sharing a time.
  for (auto& a : actions) a();
  // A script describes the whole session: when it runs out, the window is asked to close.
  if (!quits) closeAt(last);
  return true;
}

}  // namespace kiro
