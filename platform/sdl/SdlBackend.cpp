#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Keys.h"
#include "platform/audio/SdlAudio.h"

namespace kiro {
namespace {

// The key-state code of an SDL key; 0 for keys the game never sees.
uint8_t toVk(const SDL_Keysym& k) {
  // Keypad keys by position, whatever NumLock says.
  switch (k.scancode) {
    case SDL_SCANCODE_KP_0: return vk::Numpad0 + 0;
    case SDL_SCANCODE_KP_1: return vk::Numpad0 + 1;
    case SDL_SCANCODE_KP_2: return vk::Numpad0 + 2;
    case SDL_SCANCODE_KP_3: return vk::Numpad0 + 3;
    case SDL_SCANCODE_KP_4: return vk::Numpad0 + 4;
    case SDL_SCANCODE_KP_5: return vk::Numpad0 + 5;
    case SDL_SCANCODE_KP_6: return vk::Numpad0 + 6;
    case SDL_SCANCODE_KP_7: return vk::Numpad0 + 7;
    case SDL_SCANCODE_KP_8: return vk::Numpad0 + 8;
    case SDL_SCANCODE_KP_9: return vk::Numpad0 + 9;
    case SDL_SCANCODE_KP_ENTER: return vk::Return;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::Multiply;
    case SDL_SCANCODE_KP_PLUS: return vk::Add;
    case SDL_SCANCODE_KP_MINUS: return vk::Subtract;
    case SDL_SCANCODE_KP_PERIOD: return vk::Decimal;
    case SDL_SCANCODE_KP_DIVIDE: return vk::Divide;
    default: break;
  }
  SDL_Keycode c = k.sym;
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c);
  if (c >= SDLK_F1 && c <= SDLK_F12) return static_cast<uint8_t>(vk::F1 + (c - SDLK_F1));
  switch (c) {
    case SDLK_RETURN: return vk::Return;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_LEFT: return vk::Left;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_UP: return vk::Up;
    case SDLK_DOWN: return vk::Down;
    case SDLK_HOME: return vk::Home;
    case SDLK_END: return vk::End;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_LSHIFT: return vk::LShift;
    case SDLK_RSHIFT: return vk::RShift;
    case SDLK_LCTRL: return vk::LControl;
    case SDLK_RCTRL: return vk::RControl;
    case SDLK_LALT: return vk::LMenu;
    case SDLK_RALT: return vk::RMenu;
    default: return 0;
  }
}

}  // namespace

SdlBackend::SdlBackend() : start_(std::chrono::steady_clock::now()) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  // The window's pixels are ours to fill and go to the window system as they are (shared
  // memory on X): cheaper than any renderer for a picture that changes by rows, and the only
  // way that costs nothing where the renderer would be a software one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A pressed button's window gets every pointer event until the release from the window
  // system itself; SDL's own capture of the pointer would cost a round trip to the server on
  // every press, before the press is seen.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
  wakeEvent_ = SDL_RegisterEvents(1);
  if (wakeEvent_ == static_cast<uint32_t>(-1)) wakeEvent_ = SDL_USEREVENT;
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#if defined(__x86_64__)
  // The counter's rate against the clock, over two milliseconds.
  const auto t0 = std::chrono::steady_clock::now();
  const uint64_t c0 = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const uint64_t c1 = __rdtsc();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  if (us > 0 && c1 > c0) ticksPerMs_ = (c1 - c0) * 1000 / static_cast<uint64_t>(us);
  // Not a counter that runs at a steady rate of a few gigahertz: the clock it is.
  if (ticksPerMs_ < 100000 || ticksPerMs_ > 100000000) ticksPerMs_ = 0;
#endif
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  for (auto& c : cursors_) SDL_FreeCursor(c.second);
  if (systemCursor_) SDL_FreeCursor(systemCursor_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SdlBackend::openWindow(const std::string& titleUtf8) {
  const int w = Application::kWidth + 2 * kBorder, h = Application::kHeight + 2 * kBorder;
  window_ = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window_) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
  if (!SDL_GetWindowSurface(window_)) throw std::runtime_error(std::string("SDL window surface: ") + SDL_GetError());
  // The game takes no text input and no input-method composition.
  SDL_StopTextInput();
  systemFd_ = wakeFd_ >= 0 ? SystemQueueFd(window_) : -1;
}

void SdlBackend::setTitle(const std::string& titleUtf8) {
  if (window_) SDL_SetWindowTitle(window_, titleUtf8.c_str());
}

TShiftState SdlBackend::shiftState(uint32_t buttons) const {
  TShiftState s = 0;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) s |= ssShift;
  if (mod & KMOD_CTRL) s |= ssCtrl;
  if (mod & KMOD_ALT) s |= ssAlt;
  if (buttons & SDL_BUTTON_LMASK) s |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) s |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) s |= ssMiddle;
  return s;
}

void SdlBackend::translate(Application& app, const SDL_Event& e) {
  using K = Message::Kind;
  Message m;
  switch (e.type) {
    case SDL_QUIT:
      m.kind = K::Close;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        m.kind = K::Close;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        // The window system keeps no copy of what the window showed: all of it goes up again.
        uploadAll_ = true;
        m.kind = K::Paint;
      } else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        m.kind = K::DisplayChange;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The game's buffers fall silent while another window has the focus.
        focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (audio_) audio_->setFocused(focused_);
        return;
      } else {
        return;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint8_t key = toVk(e.key.keysym);
      if (key == 0) return;
      bool down = e.type == SDL_KEYDOWN;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || key == vk::LMenu || key == vk::RMenu;
      if (down)
        m.kind = (alt || key == vk::F1 + 9) ? K::SysKeyDown : K::KeyDown;
      else
        m.kind = K::KeyUp;
      m.key = key;
      m.repeat = e.key.repeat != 0;
      m.shift = shiftState(SDL_GetMouseState(nullptr, nullptr));
      // The plain modifier codes go with the sided ones in the state table.
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (dragging_) {
        // The drag keeps the button's release, as the system's move loop does.
        if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) dragging_ = false;
        return;
      }
      MouseButton b;
      if (e.button.button == SDL_BUTTON_LEFT)
        b = MouseButton::Left;
      else if (e.button.button == SDL_BUTTON_RIGHT)
        b = MouseButton::Right;
      else if (e.button.button == SDL_BUTTON_MIDDLE)
        b = MouseButton::Middle;
      else
        return;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
      // The event's own button counts as held on a press and released on a release,
      // whatever the polled state says by now.
      uint32_t mask = SDL_BUTTON(e.button.button);
      buttons = down ? (buttons | mask) : (buttons & ~mask);
      m.kind = down ? K::MouseDown : K::MouseUp;
      m.button = b;
      toClient(e.button.x, e.button.y, m.x, m.y);
      m.shift = shiftState(buttons);
      if (down && e.button.clicks >= 2) m.shift |= ssDouble;
      app.enqueue(m);
      if (!down && b == MouseButton::Left) {
        Message c;
        c.kind = K::Click;
        app.enqueue(std::move(c));
      }
      return;
    }
    case SDL_MOUSEMOTION:
      if (dragging_) {
        // The pointer's place in the window, which is moved so that place stays under it. The
        // event's own coordinates count: the system's global pointer state may lag behind.
        int wx = 0, wy = 0;
        if (!(e.motion.state & SDL_BUTTON_LMASK)) {
          dragging_ = false;
        } else if (window_ && !fullScreen_) {
          SDL_GetWindowPosition(window_, &wx, &wy);
          SDL_SetWindowPosition(window_, wx + e.motion.x - dragX_, wy + e.motion.y - dragY_);
        }
        return;
      }
      m.kind = K::MouseMove;
      toClient(e.motion.x, e.motion.y, m.x, m.y);
      m.shift = shiftState(e.motion.state);
      break;
    default:
      return;
  }
  app.enqueue(std::move(m));
}

void SdlBackend::poll(Application& app) {
  // The window was resized by a change of display: it shows its picture again.
  if (needPaint_) {
    needPaint_ = false;
    Message m;
    m.kind = Message::Kind::Paint;
    app.enqueue(std::move(m));
  }
  // Asking X for events costs a few microseconds, and the script loop pumps before every
  // opcode: the system's queue is read once a millisecond, and at the end of every rest, so
  // input is seen within a millisecond. Posted messages are handled on every pump. Even the
  // clock costs more than the rest of a pump; the time-stamp counter tells a millisecond for
  // less.
#if defined(__x86_64__)
  if (ticksPerMs_ != 0) {
    // Even the counter costs as much as the rest of a pump: while pumps come less than a
    // sixteenth of a millisecond apart it is read on every eighth at most, and on every one
    // as soon as they slow down.
    if (--pumpsToLook_ > 0) return;
    const uint64_t now = __rdtsc();
    const bool dense = now - lastLookTick_ < ticksPerMs_ / 16;
    lastLookTick_ = now;
    lookEvery_ = dense ? std::min<uint32_t>(lookEvery_ * 2, 8) : 1;
    pumpsToLook_ = lookEvery_;
    // A counter seen running backwards (another core's) reads at once rather than late.
    if (now < nextReadTick_ && nextReadTick_ - now <= ticksPerMs_) return;
    nextReadTick_ = now + ticksPerMs_;
    readEvents(app);
    return;
  }
#endif
  if (millis() != polledAt_) readEvents(app);
}

bool SdlBackend::readEvents(Application& app) {
  polledAt_ = millis();
  bool any = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    translate(app, e);
    any = true;
  }
  return any;
}

void SdlBackend::waitEvents(Application& app, uint64_t until) {
  // What the system holds already ends the rest before it begins; reading it also empties the
  // window system library's own queue, so that the connection tells of anything newer.
  if (readEvents(app)) return;
  int64_t ns = -1;
  if (until != Application::kForever) {
    const auto left = start_ + std::chrono::milliseconds(until) - std::chrono::steady_clock::now();
    ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    if (ns <= 0) return;
  }
  if (systemFd_ < 0) {
    // SDL's own wait, in whole milliseconds rounded up: it never ends before `until`.
    const int timeout = ns < 0 ? -1 : static_cast<int>(std::min<int64_t>((ns + 999999) / 1000000, INT32_MAX));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout) == 1) {
      translate(app, e);
      readEvents(app);
    }
    return;
  }
  pollfd fds[2] = {{systemFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  timespec ts{};
  if (ns >= 0) {
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  ::ppoll(fds, 2, ns < 0 ? nullptr : &ts, nullptr);
  if (fds[1].revents & POLLIN) {
    uint64_t n = 0;
    while (::read(wakeFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
    }
  }
  readEvents(app);
}

void SdlBackend::wake() {
  if (std::this_thread::get_id() == mainThread_) return;
  if (systemFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    return;
  }
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

uint64_t SdlBackend::millis() {
  auto d = std::chrono::steady_clock::now() - start_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void SdlBackend::sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

// One row of blue, green, red bytes as 32-bit pixels, 0xFFRRGGBB: each pixel read as four
// bytes at once (the fourth, the next pixel's blue, is overwritten), the last one alone so
// that nothing past the row is read.
void ToXrgb(const uint8_t* s, uint32_t* d, int32_t n) {
  for (int32_t x = 0; x + 1 < n; ++x) {
    uint32_t v;
    std::memcpy(&v, s + 3 * static_cast<ptrdiff_t>(x), 4);
    d[x] = v | 0xFF000000u;
  }
  if (n > 0) {
    const uint8_t* p = s + 3 * static_cast<ptrdiff_t>(n - 1);
    d[n - 1] = 0xFF000000u | p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  }
}

}  // namespace

SdlBackend::Placement SdlBackend::placement() const {
  if (!fullScreen_ || !window_) return Placement{kBorder, kBorder, Application::kWidth, Application::kHeight};
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // Scaled to fit with its aspect kept; black bars fill the rest.
  const double scale = std::min(ww / double(Application::kWidth), wh / double(Application::kHeight));
  Placement p;
  p.w = std::max(1, static_cast<int>(Application::kWidth * scale));
  p.h = std::max(1, static_cast<int>(Application::kHeight * scale));
  p.x = (ww - p.w) / 2;
  p.y = (wh - p.h) / 2;
  return p;
}

void SdlBackend::toClient(int wx, int wy, int32_t& x, int32_t& y) const {
  const Placement p = placement();
  if (!fullScreen_) {
    x = wx - p.x;
    y = wy - p.y;
    return;
  }
  x = static_cast<int32_t>(std::floor((wx - p.x) * double(Application::kWidth) / p.w));
  y = static_cast<int32_t>(std::floor((wy - p.y) * double(Application::kHeight) / p.h));
}

void SdlBackend::upload(const PixelView& surface, int32_t top, int32_t bottom) {
  SDL_Surface* ws = windowSurface_;
  const Placement& p = placed_;
  const size_t rowBytes = 3 * static_cast<size_t>(surface.width);
  for (int32_t y = top; y < bottom; ++y)
    std::memcpy(uploaded_.data() + static_cast<size_t>(y) * rowBytes, surface.row(y), rowBytes);
  auto out = [ws](int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ws->pixels) + static_cast<ptrdiff_t>(y) * ws->pitch) + x;
  };
  const bool xrgb = ws->format->BytesPerPixel == 4 && ws->format->Rmask == 0xFF0000 && ws->format->Gmask == 0xFF00 &&
                    ws->format->Bmask == 0xFF;
  SDL_Rect changed{};
  if (p.w == surface.width && p.h == surface.height) {
    // One to one: each row converted straight into the window's pixels.
    if (xrgb) {
      for (int32_t y = top; y < bottom; ++y) ToXrgb(surface.row(y), out(p.x, p.y + y), surface.width);
    } else {
      SDL_ConvertPixels(surface.width, bottom - top, SDL_PIXELFORMAT_BGR24, surface.row(top),
                        static_cast<int>(surface.stride), ws->format->format,
                        static_cast<uint8_t*>(ws->pixels) + static_cast<ptrdiff_t>(p.y + top) * ws->pitch +
                            p.x * ws->format->BytesPerPixel,
                        ws->pitch);
    }
    changed = SDL_Rect{p.x, p.y + top, surface.width, bottom - top};
  } else {
    // Scaled: the rows of the window whose nearest source row changed.
    if (columns_.size() != static_cast<size_t>(p.w)) {
      columns_.resize(static_cast<size_t>(p.w));
      for (int x = 0; x < p.w; ++x) columns_[static_cast<size_t>(x)] = x * surface.width / p.w;
    }
    const int d0 = (top * p.h + surface.height - 1) / surface.height;
    const int d1 = (bottom * p.h + surface.height - 1) / surface.height;
    std::vector<uint32_t>& line = scaledRow_;
    line.resize(static_cast<size_t>(p.w));
    for (int dy = d0; dy < d1 && dy < p.h; ++dy) {
      const uint8_t* src = surface.row(dy * surface.height / p.h);
      for (int x = 0; x < p.w; ++x) {
        const uint8_t* px = src + 3 * columns_[static_cast<size_t>(x)];
        line[static_cast<size_t>(x)] = 0xFF000000u | px[0] | uint32_t{px[1]} << 8 | uint32_t{px[2]} << 16;
      }
      if (xrgb)
        std::memcpy(out(p.x, p.y + dy), line.data(), 4 * static_cast<size_t>(p.w));
      else
        SDL_ConvertPixels(p.w, 1, SDL_PIXELFORMAT_RGB888, line.data(), 4 * p.w, ws->format->format,
                          static_cast<uint8_t*>(ws->pixels) + static_cast<ptrdiff_t>(p.y + dy) * ws->pitch +
                              p.x * ws->format->BytesPerPixel,
                          ws->pitch);
    }
    changed = SDL_Rect{p.x, p.y + d0, p.w, std::min(d1, p.h) - d0};
  }
  if (changed.h > 0) rects_.push_back(changed);
}

void SdlBackend::present(const PixelView& surface) {
  if (!window_ || surface.width != Application::kWidth || surface.height != Application::kHeight) return;
  // The window's own pixels, made again by SDL after a change of size.
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws) return;
  if (ws != windowSurface_ || ws->w != surfaceW_ || ws->h != surfaceH_) {
    windowSurface_ = ws;
    surfaceW_ = ws->w;
    surfaceH_ = ws->h;
    uploadAll_ = true;
  }
  const Placement p = placement();
  if (!(p == placed_)) {
    placed_ = p;
    columns_.clear();
    uploadAll_ = true;
  }
  const size_t rowBytes = 3 * static_cast<size_t>(surface.width);
  if (uploaded_.size() != rowBytes * static_cast<size_t>(surface.height)) {
    uploaded_.assign(rowBytes * static_cast<size_t>(surface.height), 0);
    uploadAll_ = true;
  }
  rects_.clear();
  const bool all = uploadAll_;
  if (all) {
    // Around the picture: the window's frame, or the black bars of full screen.
    SDL_FillRect(ws, nullptr, fullScreen_ ? SDL_MapRGB(ws->format, 0, 0, 0) : SDL_MapRGB(ws->format, 0x40, 0x40, 0x40));
  }
  // Only the rows that changed since the last present go to the screen, in runs (a gap of a
  // few rows is cheaper to send than another rectangle).
  constexpr int32_t kGap = 8;
  int32_t runTop = -1, runEnd = -1;
  for (int32_t y = 0; y < surface.height; ++y) {
    if (!all && std::memcmp(surface.row(y), uploaded_.data() + static_cast<size_t>(y) * rowBytes, rowBytes) == 0)
      continue;
    if (runTop >= 0 && y - runEnd > kGap) {
      upload(surface, runTop, runEnd);
      runTop = -1;
    }
    if (runTop < 0) runTop = y;
    runEnd = y + 1;
  }
  if (runTop >= 0) upload(surface, runTop, runEnd);
  uploadAll_ = false;
  if (all || redraw_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
  redraw_ = false;
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    // What a window shows before it is mapped is lost: all of it goes up again.
    uploadAll_ = true;
  }
}

void SdlBackend::showMessage(const std::string& titleUtf8, const std::string& textUtf8) {
  std::fprintf(stderr, "%s: %s\n", titleUtf8.c_str(), textUtf8.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, titleUtf8.c_str(), textUtf8.c_str(), window_);
}

AudioDevice* SdlBackend::audio() {
  if (!audioTried_) {
    audioTried_ = true;
    audio_ = SdlAudio::open();
    if (audio_) audio_->setFocused(focused_);
  }
  return audio_.get();
}

void SdlBackend::setPointer(TPoint client) {
  if (!window_) return;
  // Through the scaling of full screen; in the window, inside its frame.
  const Placement p = placement();
  SDL_WarpMouseInWindow(window_, p.x + static_cast<int>(int64_t{client.X} * p.w / Application::kWidth),
                        p.y + static_cast<int>(int64_t{client.Y} * p.h / Application::kHeight));
}

void SdlBackend::defineCursor(int id, const CursorImage& image) {
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
    return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.Pixels.data()), image.Width,
                                                      image.Height, 32, image.Width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_Cursor* c = SDL_CreateColorCursor(s, image.HotX, image.HotY);
  SDL_FreeSurface(s);
  if (!c) return;
  auto it = cursors_.find(id);
  if (it != cursors_.end()) SDL_FreeCursor(it->second);
  cursors_[id] = c;
}

void SdlBackend::setCursor(int id) {
  auto it = cursors_.find(id);
  if (it != cursors_.end()) {
    SDL_SetCursor(it->second);
    return;
  }
  if (!systemCursor_) systemCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (systemCursor_) SDL_SetCursor(systemCursor_);
}

DisplayMode SdlBackend::desktopMode() {
  SDL_DisplayMode m{};
  int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &m) != 0) return DisplayMode{};
  return DisplayMode{m.w, m.h, static_cast<int32_t>(SDL_BITSPERPIXEL(m.format))};
}

bool SdlBackend::displayMode(int32_t index, DisplayMode& out) {
  if (!modesRead_) {
    modesRead_ = true;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
      modes_.push_back(DisplayMode{m.w, m.h, static_cast<int32_t>(SDL_BITSPERPIXEL(m.format))});
    }
    // Full screen scales the picture, so 640x480 is always possible at the desktop's depth.
    DisplayMode vga{Application::kWidth, Application::kHeight, desktopMode().BitsPerPixel};
    if (vga.BitsPerPixel > 0 && std::find(modes_.begin(), modes_.end(), vga) == modes_.end()) modes_.push_back(vga);
  }
  if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return false;
  out = modes_[static_cast<size_t>(index)];
  return true;
}

bool SdlBackend::changeDisplay(const DisplayMode& mode, bool test) {
  DisplayMode first;
  displayMode(0, first);  // reads the list once
  if (test) return std::find(modes_.begin(), modes_.end(), mode) != modes_.end();
  if (!window_) return false;
  // The picture is always 24-bit; a change of depth alone needs nothing of the display.
  if (mode.Width != Application::kWidth || mode.Height != Application::kHeight) return true;
  // Cover the screen first, which is all there is to it without a window manager; with one,
  // the full-screen request then takes over.
  DisplayMode desk = desktopMode();
  if (desk.Width > 0 && desk.Height > 0) {
    SDL_SetWindowPosition(window_, 0, 0);
    SDL_SetWindowSize(window_, desk.Width, desk.Height);
  }
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  fullScreen_ = true;
  needPaint_ = true;
  redraw_ = true;
  return true;
}

bool SdlBackend::restoreDisplay() {
  if (!window_ || !fullScreen_) return true;
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) && SDL_SetWindowFullscreen(window_, 0) != 0)
    return false;
  SDL_SetWindowSize(window_, Application::kWidth + 2 * kBorder, Application::kHeight + 2 * kBorder);
  fullScreen_ = false;
  needPaint_ = true;
  redraw_ = true;
  return true;
}

void SdlBackend::setWindowPosition(int32_t left, int32_t top) {
  if (window_ && !fullScreen_) SDL_SetWindowPosition(window_, left, top);
}

void SdlBackend::beginWindowDrag() {
  if (!window_ || fullScreen_) return;
  int x = 0, y = 0;
  if (!(SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK)) return;
  dragX_ = x;
  dragY_ = y;
  dragging_ = true;
}

}  // namespace kiro
