// The text list menu: labels drawn with the text renderer, the picture cross-faded onto the
// window, a label highlighted by drawing it again in another colour (the same glyphs set the
// same pixels, so the redraw covers the old text exactly).
#include "core/CommonEx.h"
#include "presentation/FontEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/MenuUtility/loop.h"
#include "presentation/ZQGraphicBM.h"
#include "presentation/ZQGraphicEx.h"

namespace kiro {

namespace menus {

namespace {

constexpr int32_t kBlinkDarkMs = 60, kBlinkLightMs = 70;
// The cross-fade that brings the list in.
constexpr int32_t kFadeParam = 5, kFadeWait = 1;

class SlotLoop final : public MenuLoop {
 public:
  SlotLoop(const TWBMenu& menu, const LoopSettings& settings, TBitmapX& target, int32_t x, int32_t y,
           TFONT24& font, Control& control)
      : MenuLoop(settings, target, control), m_(menu), x_(x), y_(y), font_(font) {}

  void setUp();
  int32_t finish(int32_t end);

 protected:
  int32_t pointerPass() override;
  void enterKeyMode(int32_t hot) override;
  void keyPass(int32_t from, int32_t to) override;

 private:
  int32_t last() const { return settings().LastItem; }
  // Label i in its rectangle; `notify` names the window for the label's codes, `repaint`
  // repaints Control at the end.
  void label(int32_t i, bool highlighted, bool notify, bool repaint);

  const TWBMenu& m_;
  int32_t x_, y_;
  TFONT24& font_;
  int32_t highlighted_ = -1;
};

void SlotLoop::label(int32_t i, bool highlighted, bool notify, bool repaint) {
  if (i < 0 || i > last()) return;
  font_.DrawText(target().GetCanvas(), Moved(m_.ItemRect[i], x_, y_), m_.Labels[i],
                 highlighted ? m_.HighlightColor : m_.NormalColor, false, 0,
                 notify ? &Application::instance() : nullptr, 0, repaint ? &control() : nullptr);
}

void SlotLoop::setUp() {
  for (int32_t i = 0; i <= last(); ++i) label(i, false, false, false);
  StartTimeLimit(target(), x_, y_, m_.TimeLimit, m_.DrawTimeBar, m_.BarRect, m_.BarBackColor);
  CrossFadeBitmap(Application::instance().canvas(), 0, 0, target(), kFadeParam, kFadeWait, nullptr);
}

int32_t SlotLoop::pointerPass() {
  int32_t hot = -1;
  for (int32_t i = 0; i <= last(); ++i)
    if (m_.Enabled[i] && Holds(Moved(m_.ItemRect[i], x_, y_), MousePos)) {
      hot = i;
      break;
    }
  if (hot >= 0) {
    if (hot != highlighted_) {
      label(highlighted_, false, false, false);
      label(hot, true, true, true);
      highlighted_ = hot;
    }
    return hot;
  }
  // Back to normal in the picture only: the window keeps the highlight until its next repaint.
  if (highlighted_ >= 0) label(highlighted_, false, true, false);
  highlighted_ = -1;
  return -1;
}

void SlotLoop::enterKeyMode(int32_t hot) {
  // Drawn into the picture only; the first move shows it.
  label(highlighted_, false, false, false);
  label(hot, true, true, false);
  highlighted_ = hot;
}

void SlotLoop::keyPass(int32_t, int32_t to) {
  if (to == highlighted_) return;
  label(highlighted_, false, false, false);
  label(to, true, true, true);
  highlighted_ = to;
}

int32_t SlotLoop::finish(int32_t end) {
  if (end < 0) {
    if (end == kCancel) PostUISound(true, m_.Silent);
    return end;
  }
  PostUISound(false, m_.Silent);
  for (int64_t k = 0; k <= int64_t{m_.LastBlink}; ++k) {
    TimedStep(kBlinkDarkMs, [&] {
      label(end, false, true, false);
      control().Repaint();
    });
    TimedStep(kBlinkLightMs, [&] {
      label(end, true, true, false);
      control().Repaint();
    });
  }
  return m_.ItemResult[end];
}

}  // namespace

}  // namespace menus

int32_t RunSlotMenu(TBitmapX& target, int32_t x, int32_t y, const TWBMenu& record, TFONT24& font, Control& control,
                    int32_t keyMode) {
  using namespace menus;
  const TWBMenu m = record;
  LoopSettings s = SettingsOf(m, -1, keyMode);
  s.ClearsAnyKey = false;

  SlotLoop menu(m, s, target, x, y, font, control);
  menu.setUp();
  return menu.finish(menu.Run());
}

}  // namespace kiro
