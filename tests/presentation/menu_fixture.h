// What the menu tests share: a headless window that shows a back buffer (and the message band's
// layer over its bottom), records the messages it gets and what each repaint showed, and
// pictures whose every cell has a colour of its own, so one sampled pixel tells what was drawn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"

namespace kiro::menutest {

inline constexpr int32_t kBandTop = 344;

struct Received {
  uint32_t msg;
  intptr_t wParam, lParam;
  uint64_t at;
  uint64_t paints;  // repaints before it arrived
};

// The main window as the menus see it: its paint copies the back buffer (and the band layer,
// when there is one, at row 344) onto the window surface.
class Window : public testkit::InputHandler {
 public:
  explicit Window(testkit::HeadlessApp& h) : h_(h) {}
  void paint() override {
    ++paints;
    PixelView s = h_.app().surface();
    if (back)
      for (int32_t y = 0; y < std::min(back->H(), s.height); ++y)
        std::copy_n(back->GetRow(y), 3 * std::min(back->W(), s.width), s.row(y));
    if (band)
      for (int32_t y = 0; y < band->H() && kBandTop + y < s.height; ++y)
        std::copy_n(band->GetRow(y), 3 * std::min(band->W(), s.width), s.row(kBandTop + y));
    if (onPaint) onPaint();
  }
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    received.push_back(Received{msg, w, l, h_.now(), paints});
    // The shell's handler plays the request and clears its mark, so the next one is posted.
    if (msg == UM_PLAY_SE && l >= 0 && l < kSEChannels) SEPending[l] = false;
    return 0;
  }
  std::vector<Received> of(uint32_t msg) const {
    std::vector<Received> r;
    for (const Received& m : received)
      if (m.msg == msg) r.push_back(m);
    return r;
  }
  // The interface sounds asked for: 0 click, 1 cancel.
  std::vector<intptr_t> sounds() const {
    std::vector<intptr_t> r;
    for (const Received& m : of(UM_UI_SOUND)) r.push_back(m.wParam);
    return r;
  }

  TBitmapX* back = nullptr;
  TBitmapX* band = nullptr;
  uint64_t paints = 0;
  std::vector<Received> received;
  std::function<void()> onPaint;

 private:
  testkit::HeadlessApp& h_;
};

inline TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}
// The colour of column c of item i's sheet row.
inline TColor CellColor(int32_t i, int32_t c) { return Rgb(0x10 + 0x18 * i, 0x20 + 0x40 * c, 0x99); }
inline constexpr TColor kPanelColor = 0x204060;
inline constexpr TColor kBackColor = 0x0A0B0C;

inline std::shared_ptr<TBitmapX> Solid(int32_t w, int32_t h, TColor c) {
  std::shared_ptr<TBitmapX> b = TBitmapX::CreateSize(w, h, 0);
  b->FillRect(b->BoundsRect(), c);  // CreateSize leaves $FFFFFF black
  return b;
}

// A sheet for the items of `m`: one row per item, as high as its rectangle, and four columns
// as wide, each of CellColor.
inline std::shared_ptr<TBitmapX> Sheet(const TBtnMenu& m) {
  int32_t w = 0, h = 0;
  for (int32_t i = 0; i <= m.LastItem; ++i) {
    w = std::max(w, 4 * m.ItemRect[i].width());
    h += m.ItemRect[i].height();
  }
  auto s = Solid(w, h, 0);
  int32_t top = 0;
  for (int32_t i = 0; i <= m.LastItem; ++i) {
    const int32_t iw = m.ItemRect[i].width(), ih = m.ItemRect[i].height();
    for (int32_t c = 0; c < 4; ++c) s->FillRect(RectLTWH(iw * c, top, iw, ih), CellColor(i, c));
    top += ih;
  }
  return s;
}

// Three items of 100 x 30 in a 200 x 150 panel, the first at (10, 10), 40 apart; lent pictures.
inline TBtnMenu ThreeButtons() {
  TBtnMenu m;
  m.SourceKind = kMenuLentBitmaps;
  m.LastItem = 2;
  for (int32_t i = 0; i < 3; ++i) {
    m.ItemRect[i] = RectLTWH(10, 10 + 40 * i, 100, 30);
    m.ItemResult[i] = 100 + i;
    m.Enabled[i] = true;
  }
  m.Panel = Solid(200, 150, kPanelColor);
  m.Sheet = Sheet(m);
  return m;
}

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : window(h) {
    h.setHandler(&window);
    back = TBitmapX::CreateSize(640, 480, kBackColor);
    window.back = back.get();
    // A menu that nothing ends fails instead of hanging.
    input().taskAt(600000, [] { GameFlags->SetOn(gf::Quit); });
  }
  HeadlessBackend& input() { return h.backend(); }
  Control& control() { return h.app(); }
  uint64_t now() { return h.now(); }
  // The interface sounds the menus posted, once the queue has been pumped.
  std::vector<intptr_t> sounds() {
    h.app().processMessages();
    return window.sounds();
  }
  TColor backAt(int32_t x, int32_t y) const { return back->GetPixelColor(x, y); }
  TColor shownAt(int32_t x, int32_t y) {
    const uint8_t* p = h.app().surface().row(y) + 3 * x;
    return TColor{p[2]} | TColor{p[1]} << 8 | TColor{p[0]} << 16;
  }
  // A key held from `from` to `to`, with auto-repeats every `every` ms in between.
  void holdKey(uint8_t key, uint64_t from, uint64_t to, uint64_t every = 30) {
    input().keyDownAt(from, key);
    for (uint64_t t = from + every; t < to; t += every) {
      Message m;
      m.kind = Message::Kind::KeyDown;
      m.key = key;
      m.repeat = true;
      input().at(t, m);
    }
    input().keyUpAt(to, key);
  }

  testkit::HeadlessApp h;
  Window window;
  std::unique_ptr<TBitmapX> back;
};

}  // namespace kiro::menutest
