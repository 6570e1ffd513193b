// Input as the X server makes it (the XTEST extension, as a mouse and keyboard would), for the
// display programs that measure how the game answers. The libraries are opened at run time,
// so nothing of X is linked into the benchmarks; without them the programs say so and skip.
#pragma once
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdint>
#include <vector>

namespace kiro::bench {

// Sends pointer, button and key events through the X server and reads back what the screen shows.
// The constructor loads the two libraries, looks up each function by name and opens the default
// display; the other methods then call through those pointers. A caller must see ok() return true
// before using them, since they test nothing themselves. The object owns the connection and both
// library handles until it is destroyed.
class XInput {
 public:
  XInput() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) return;
    // dlsym returns an untyped pointer, so each cast must match the C signature exactly; the
    // compiler cannot check it.
    open_ = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(Display*)>(dlsym(x11_, "XCloseDisplay"));
    flush_ = reinterpret_cast<int (*)(Display*)>(dlsym(x11_, "XFlush"));
    keycode_ = reinterpret_cast<KeyCode (*)(Display*, KeySym)>(dlsym(x11_, "XKeysymToKeycode"));
    motion_ = reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent"));
    key_ = reinterpret_cast<int (*)(Display*, unsigned, Bool, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
    width_ = reinterpret_cast<int (*)(Display*, int)>(dlsym(x11_, "XDisplayWidth"));
    height_ = reinterpret_cast<int (*)(Display*, int)>(dlsym(x11_, "XDisplayHeight"));
    root_ = reinterpret_cast<::Window (*)(Display*)>(dlsym(x11_, "XDefaultRootWindow"));
    image_ = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(x11_, "XGetImage"));
    // All or nothing: one missing symbol leaves display_ null, so ok() answers for every pointer
    // at once.
    if (open_ && close_ && flush_ && keycode_ && motion_ && button_ && key_ && width_ && height_ && root_ && image_)
      display_ = open_(nullptr);
  }
  // The order matters: close_ points into libX11, so the display is closed while that library is
  // still loaded.
  ~XInput() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  // A copy would close the same display and handles a second time.
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Screen coordinates.
  void move(int x, int y) {
    // Screen -1 means the one the pointer is on, and the last 0 asks for no delay.
    motion_(display_, -1, x, y, 0);
    // Xlib buffers requests; without the flush the event could wait there and spoil a timing.
    flush_(display_);
  }
  // Button 1 left, 3 right.
  void button(unsigned b, bool down) {
    button_(display_, b, down ? True : False, 0);
    flush_(display_);
  }
  // The move comes first so that the press lands at x, y.
  void click(int x, int y, unsigned b = 1) {
    move(x, y);
    button(b, true);
    button(b, false);
  }
  void key(KeySym sym, bool down) {
    // Only the physical key is sent: a capital letter needs Shift pressed by a call of its own.
    key_(display_, keycode_(display_, sym), down ? True : False, 0);
    flush_(display_);
  }
  int screenWidth() { return width_(display_, 0); }
  int screenHeight() { return height_(display_, 0); }
  // What the screen shows in a rectangle, as 0xRRGGBB pixels rows top first; empty on failure.
  std::vector<uint32_t> grab(int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    // The rectangle must lie wholly on the screen, or the server answers with a BadMatch error.
    XImage* im = image_(display_, root_(display_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                        ZPixmap);
    if (!im) return out;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // With w = 4, the pixel at column 1 of row 2 goes to index 2 * 4 + 1 = 9.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        out[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] =
            static_cast<uint32_t>(im->f.get_pixel(im, i, j) & 0xFFFFFF);
    // The image belongs to the caller of XGetImage; its own function frees it, so no further
    // symbol has to be looked up.
    im->f.destroy_image(im);
    return out;
  }

 private:
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  Display* display_ = nullptr;
  Display* (*open_)(const char*) = nullptr;
  int (*close_)(Display*) = nullptr;
  int (*flush_)(Display*) = nullptr;
  KeyCode (*keycode_)(Display*, KeySym) = nullptr;
  int (*motion_)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button_)(Display*, unsigned, Bool, unsigned long) = nullptr;
  int (*key_)(Display*, unsigned, Bool, unsigned long) = nullptr;
  int (*width_)(Display*, int) = nullptr;
  int (*height_)(Display*, int) = nullptr;
  ::Window (*root_)(Display*) = nullptr;
  XImage* (*image_)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
};

}  // namespace kiro::bench
