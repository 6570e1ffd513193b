/*
 * Turns what a Backend delivers into calls on the window handler. Input and posted messages share
 * one queue under queueLock_; dispatch() handles one at a time. run() is the outer loop, while
 * processMessages() and waitMessages() let code that is already running pump the same queue. After
 * messages the frame tasks run and then a dirty surface is presented, so what the tasks draw is
 * part of that picture. An exception from a handler or a task becomes a message to the user and
 * the loop goes on.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/Canvas.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace kiro {
namespace {
Application* gApp = nullptr;
}

void WindowHandler::closeRequest() {
  // instance() aborts the process when there is no Application, so existence is checked first.
  if (Application::exists()) Application::instance().terminate();
}

Application::Application(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), surface_(static_cast<size_t>(kWidth) * kHeight * 3, 0) {
  // Throws before gApp is touched; the destructor of the failed object does not run, so the first
  // instance stays registered.
  if (gApp) throw std::logic_error("a second Application");
  gApp = this;
}

Application::~Application() {
  // The backend goes first, while gApp is still set, so code run by its teardown can still reach
  // the instance.
  backend_.reset();
  gApp = nullptr;
}

Application& Application::instance() {
  if (!gApp) {
    std::fputs("kirobanto: no Application\n", stderr);
    std::abort();
  }
  return *gApp;
}

bool Application::exists() { return gApp != nullptr; }

struct Application::SurfaceCanvas final : CanvasTarget {
  explicit SurfaceCanvas(Application& a) : app(a), canvas(*this) {}
  PixelView pixels() override { return app.surface(); }
  void drawn() override { app.markDirty(); }
  Application& app;
  Canvas canvas;
};

Canvas& Application::canvas() {
  if (!canvas_) canvas_ = std::make_unique<SurfaceCanvas>(*this);
  return canvas_->canvas;
}

void Application::openWindow(const std::string& titleCp932) {
  // Kept as well as passed on, because it is also the caption of the message boxes.
  titleUtf8_ = Cp932ToUtf8Lossy(titleCp932);
  backend_->openWindow(titleUtf8_);
  // The first paint of a window that has just been shown.
  Message m;
  m.kind = Message::Kind::Paint;
  enqueue(std::move(m));
}

void Application::setTitle(const std::string& titleCp932) {
  titleUtf8_ = Cp932ToUtf8Lossy(titleCp932);
  backend_->setTitle(titleUtf8_);
}

void Application::post(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  Message m;
  m.kind = Message::Kind::User;
  m.msg = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  enqueue(std::move(m));
}

// Calls the handler at once on the caller's stack, so it overtakes whatever post() has queued. The
// result is 0 without a handler or when the handler throws.
intptr_t Application::send(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (!handler_) return 0;
  try {
    return handler_->message(msg, wParam, lParam);
  } catch (const std::exception& e) {
    showMessage(e.what());
  } catch (...) {
    reportError("unknown exception");
  }
  return 0;
}

void Application::enqueue(Message m) {
  {
    std::lock_guard<std::mutex> g(queueLock_);
    queue_.push_back(std::move(m));
  }
  // A rest that began before this message was queued must end for it. The waiter raises the
  // flag before it looks at the queue, so one of the two always sees the other.
  if (waiting_.load()) backend_->wake();
}

size_t Application::pending() const {
  std::lock_guard<std::mutex> g(queueLock_);
  return queue_.size();
}

bool Application::takeMessage(Message& out) {
  std::lock_guard<std::mutex> g(queueLock_);
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

namespace {

// The 256 keys are bits in four 64-bit words: key 65 is word 1, bit 1.
bool keyPressed(const uint64_t (&keys)[4], uint8_t key) { return (keys[key >> 6] >> (key & 63)) & 1; }

}  // namespace

// Only the front is examined: a release that is held back also holds everything behind it, which
// keeps the order of input.
bool Application::takeMessage(Message& out, const Pressed& pressed) {
  std::lock_guard<std::mutex> g(queueLock_);
  if (queue_.empty()) return false;
  const Message& front = queue_.front();
  using K = Message::Kind;
  // The release of a press this pump has dispatched waits for the next pump.
  if (front.kind == K::MouseUp && (pressed.buttons >> static_cast<int>(front.button)) & 1) return false;
  if (front.kind == K::KeyUp && keyPressed(pressed.keys, front.key)) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void Application::processMessages() {
  ++pumps_;
  ++depth_;
  backend_->poll(*this);
  // Starts empty in each call. If a press and its release are queued together, this pump
  // dispatches the press and stops; code that looks at the key state between pumps therefore sees
  // the key down.
  Pressed pressed;
  Message m;
  while (takeMessage(m, pressed)) {
    using K = Message::Kind;
    if (m.kind == K::MouseDown) pressed.buttons |= static_cast<uint8_t>(1u << static_cast<int>(m.button));
    if (m.kind == K::KeyDown || m.kind == K::SysKeyDown) pressed.keys[m.key >> 6] |= uint64_t{1} << (m.key & 63);
    dispatch(m);
  }
  --depth_;
  runFrameTasks();
  presentIfDirty();
}

void Application::rest(uint64_t until) {
  ++rests_;
  waiting_.store(true);
  if (pending() == 0) backend_->waitEvents(*this, until);
  waiting_.store(false);
}

// Sleeps at most once and then pumps, so it can return before the time asked for: with until at
// 1000 and a frame task due at 400, it wakes at 400. A caller that needs the full time must loop.
void Application::waitMessages(uint64_t until) {
  backend_->poll(*this);
  if (pending() == 0) {
    // What was drawn before the wait is on the screen while it lasts.
    runFrameTasks();
    presentIfDirty();
    const uint64_t wakeAt = std::min(until, nextFrameTaskDue());
    // Asked again because a frame task may have queued a message, which should not wait for the
    // rest to end.
    if (pending() == 0 && wakeAt > millis()) rest(wakeAt);
  }
  processMessages();
}

// Takes one message per turn, so terminated_ is looked at between messages and those still queued
// after termination are not dispatched. The idle routine gets a turn only when the queue was
// empty.
void Application::run() {
  while (!terminated_) {
    backend_->poll(*this);
    Message m;
    if (takeMessage(m)) {
      ++depth_;
      dispatch(m);
      --depth_;
      runFrameTasks();
      presentIfDirty();
      continue;
    }
    if (idle_) {
      try {
        idle_();
      } catch (const std::exception& e) {
        showMessage(e.what());
      } catch (...) {
        reportError("unknown exception");
      }
    }
    if (pending() == 0) {
      runFrameTasks();
      presentIfDirty();
      // The idle routine or a frame task may have ended the program or queued work; resting now
      // would delay it.
      if (terminated_ || pending() != 0) continue;
      const uint64_t due = nextFrameTaskDue();
      if (due > millis()) rest(due);
    }
  }
  presentIfDirty();
}

void Application::Repaint() {
  if (handler_) handler_->paint();
  dirty_ = true;
}

void Application::presentIfDirty() {
  if (!dirty_) return;
  // Cleared before presenting, so a mark set during present() leads to another presentation
  // instead of being lost.
  dirty_ = false;
  backend_->present(surface());
}

// The due time only limits how long the loop rests; the task runs in every round of frame tasks
// and must itself decide whether it is time. Without a due function it never shortens a rest.
uint64_t Application::addFrameTask(std::function<void()> task, std::function<uint64_t()> due) {
  const uint64_t id = nextFrameTask_++;
  frameTasks_.push_back(FrameTask{id, std::move(task), std::move(due)});
  return id;
}

void Application::removeFrameTask(uint64_t id) {
  std::erase_if(frameTasks_, [id](const FrameTask& t) { return t.id == id; });
}

uint64_t Application::nextFrameTaskDue() {
  uint64_t next = kForever;
  for (const FrameTask& t : frameTasks_) {
    if (!t.due) continue;
    try {
      next = std::min(next, t.due());
    } catch (...) {
      next = 0;  // let the task run and report its trouble itself
    }
  }
  return next;
}

void Application::runFrameTasks() {
  // A task that pumps messages comes back here; the flag makes that inner call return instead of
  // starting the tasks again.
  if (inFrameTasks_ || frameTasks_.empty()) return;
  inFrameTasks_ = true;
  // Tasks may add or remove tasks, which would invalidate iterators, so the round walks a list of
  // ids. One removed meanwhile is skipped, one added waits for the next round.
  std::vector<uint64_t> ids;
  for (const FrameTask& t : frameTasks_) ids.push_back(t.id);
  for (uint64_t id : ids) {
    auto it = std::find_if(frameTasks_.begin(), frameTasks_.end(), [id](const FrameTask& t) { return t.id == id; });
    if (it == frameTasks_.end()) continue;
    // A copy: the task may remove itself while it runs.
    std::function<void()> task = it->run;
    try {
      task();
    } catch (const std::exception& e) {
      showMessage(e.what());
    } catch (...) {
      reportError("unknown exception");
    }
  }
  inFrameTasks_ = false;
}

// Bit 0x80 means down, and 0x01 flips on each press that is not a repeat. From 0x00 a press gives
// 0x81, its release 0x01, the next press 0x80 and its release 0x00.
void Application::updateKeyState(const Message& m) {
  auto set = [this](uint8_t k, bool down, bool toggle) {
    if (down) {
      if (toggle) keys_[k] ^= 0x01;
      keys_[k] |= 0x80;
    } else {
      keys_[k] &= static_cast<uint8_t>(~0x80);
    }
  };
  bool down = m.kind == Message::Kind::KeyDown || m.kind == Message::Kind::SysKeyDown;
  bool toggle = down && !m.repeat;
  set(m.key, down, toggle);
  // A sided modifier also moves the plain one, as the keyboard-state table does.
  switch (m.key) {
    // The sided key was updated just above, so on a release the plain key stays down while the
    // other side is still held.
    case vk::LShift:
    case vk::RShift:
      set(vk::Shift, down || keyDown(vk::LShift) || keyDown(vk::RShift), toggle);
      break;
    case vk::LControl:
    case vk::RControl:
      set(vk::Control, down || keyDown(vk::LControl) || keyDown(vk::RControl), toggle);
      break;
    case vk::LMenu:
    case vk::RMenu:
      set(vk::Menu, down || keyDown(vk::LMenu) || keyDown(vk::RMenu), toggle);
      break;
    default:
      break;
  }
}

void Application::dispatch(Message& m) {
  try {
    using K = Message::Kind;
    switch (m.kind) {
      case K::User:
        if (handler_) handler_->message(m.msg, m.wParam, m.lParam);
        break;
      case K::Paint:
        Repaint();
        break;
      case K::KeyDown:
        // Updated before the handler is called, so a handler that reads the key state finds this
        // key already changed.
        updateKeyState(m);
        if (handler_) handler_->keyDown(m.key, m.shift);
        break;
      case K::KeyUp:
        updateKeyState(m);
        if (handler_) handler_->keyUp(m.key, m.shift);
        break;
      case K::SysKeyDown:
        updateKeyState(m);
        if (handler_) handler_->sysKeyDown(m.key, m.shift);
        break;
      case K::MouseDown:
        if (handler_) handler_->mouseDown(m.button, m.shift, m.x, m.y);
        break;
      case K::MouseUp:
        if (handler_) handler_->mouseUp(m.button, m.shift, m.x, m.y);
        break;
      case K::MouseMove:
        if (handler_) handler_->mouseMove(m.shift, m.x, m.y);
        break;
      case K::Click:
        if (handler_) handler_->click();
        break;
      case K::Close:
        if (handler_)
          handler_->closeRequest();
        else
          terminate();
        break;
      case K::DisplayChange:
        if (handler_) handler_->displayChanged();
        break;
      case K::Task:
        if (m.task) m.task();
        break;
    }
  } catch (const std::exception& e) {
    showMessage(e.what());
  } catch (...) {
    reportError("unknown exception");
  }
}

void Application::reportError(const std::string& textUtf8) { backend_->showMessage(titleUtf8_, textUtf8); }

// Takes CP932, and exception texts are passed through here as such; text that is already UTF-8
// belongs in reportError().
void Application::showMessage(const std::string& textCp932) {
  backend_->showMessage(titleUtf8_, Cp932ToUtf8Lossy(textCp932));
}

}  // namespace kiro
