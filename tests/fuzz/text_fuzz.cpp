// The text renderer on any bytes: layout, codes cut anywhere, lead bytes at the end, areas in
// and out of the canvas. Byte 0 picks the way of drawing, bytes 1..3 the area; the rest is the
// text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/HeadlessApp.h"

namespace {

using namespace kiro;

constexpr uint32_t kClick = 0x7FFF;

// Page waits are answered at once; effect requests are taken, clearing their marks; kClick
// stands for the reader's click that ends a click wait.
struct Handler : testkit::InputHandler {
  intptr_t message(uint32_t msg, intptr_t, intptr_t lParam) override {
    if (msg == kClick) GameFlags->SetOn(gf::Decide);
    if (msg == UM_TEXT_PAGE_WAIT) GameFlags->SetOn(gf::PageWaitDone);
    if (msg == UM_PLAY_SE && lParam >= 0 && lParam < kSEChannels) SEPending[lParam] = false;
    return 0;
  }
};

struct Env {
  Env() {
    testkit::TempDir dir("text_fuzz");
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::IndexFont()), nullptr, "", "");
    app.setHandler(&handler);
  }
  testkit::HeadlessApp app;
  Handler handler;
  std::unique_ptr<TFONT24> font;
  std::unique_ptr<TBitmapX> bm = TBitmapX::CreateSize(160, 120, 0x102030);
  ViewTarget target{bm->View()};
  Canvas canvas{target};
};

struct Repaints : Control {
  void Repaint() override {}
} gCtrl;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  if (size < 4) return 0;
  TFONT24& f = *env.font;
  const uint8_t how = data[0];
  const int32_t x = static_cast<int8_t>(data[1]), y = static_cast<int8_t>(data[2]);
  const TRect area{x, y, x + data[3], y + 20 + (how >> 2 & 31) * 4};
  const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
  const TColor color = 0xC0C0C0;
  switch (how & 3) {
    case 0:
      f.DrawText(env.canvas, area, text, color, (how & 0x80) != 0, 0, nullptr, 0, nullptr);
      break;
    case 1:
      f.DrawHaloString(env.canvas, x, y, text, color, (how & 0x80) != 0, &gCtrl);
      break;
    default: {
      // Typed step by step in page mode 1, delays and speeds ignored, click waits answered.
      if (!f.BeginHaloText(env.canvas, area, text, color, (how & 0x80) != 0, how & 3, 0, &env.app.app(), 1, &gCtrl))
        break;
      f.NoPacing = true;
      for (int i = 0; i < 200000; ++i) {
        if (env.app.app().pending() == 0) env.app.app().post(kClick);
        if (f.Step() == 3) break;
      }
      f.EndText();
      break;
    }
  }
  env.app.app().processMessages();
  if (f.Busy) std::abort();
  return 0;
}
