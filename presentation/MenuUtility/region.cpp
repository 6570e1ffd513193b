// The region menu: regions of the picture already on the target, highlighted with a frame or by
// brightening, each put back from a copy taken at the start.
#include <vector>

#include "core/CommonEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/MenuUtility/loop.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace menus {

namespace {

constexpr uint8_t kBrighten = 64;
constexpr TColor kFlashColor = 0xFEFEFE, kChosenColor = 0x3200FE;
constexpr int32_t kFlashMs = 60, kBackMs = 40, kChosenMs = 40, kSettleMs = 200;

class RegionLoop final : public MenuLoop {
 public:
  RegionLoop(const TBtnMenu& menu, const LoopSettings& settings, TBitmapX& target, int32_t x, int32_t y,
             Control& control)
      : MenuLoop(settings, target, control), m_(menu), x_(x), y_(y) {}

  void setUp(std::shared_ptr<TBitmapX> panel);
  int32_t finish(int32_t end);
  void cleanUp();

 protected:
  int32_t pointerPass() override;
  void enterKeyMode(int32_t hot) override;
  void keyPass(int32_t from, int32_t to) override;

 private:
  bool styled() const { return m_.FrameHighlight || m_.BrightenHighlight; }
  int32_t last() const { return settings().LastItem; }
  TRect onTarget(int32_t i) const { return Moved(m_.ItemRect[i], x_, y_); }
  // The item copy back at its place.
  void normal(int32_t i, bool repaint);
  void frame(int32_t i, TColor color);
  void highlight(int32_t i);
  void chosenEffect(int32_t i);
  void pump() { Application::instance().processMessages(); }

  const TBtnMenu& m_;
  int32_t x_, y_;
  std::vector<std::unique_ptr<TBitmapX>> copies_;
  std::unique_ptr<TBitmapX> saved_;
  int32_t highlighted_ = -1;
};

void RegionLoop::setUp(std::shared_ptr<TBitmapX> panel) {
  if (panel) {
    const TRect area = RectLTWH(x_, y_, Sat(int64_t{panel->W()} + 8), Sat(int64_t{panel->H()} + 8));
    saved_ = target().CopyRegion(area);
    target().DrawKeyed(x_, y_, *panel);
    if (m_.PanelShadow) target().DropShadow(RectLTWH(x_, y_, panel->W(), panel->H()), 8, 50);
  }
  panel.reset();  // a loaded panel goes at once
  copies_.resize(static_cast<size_t>(last() + 1));
  for (int32_t i = 0; i <= last(); ++i) {
    if (m_.Enabled[i])
      copies_[i] = target().CopyRegion(onTarget(i));
    else if (m_.Dimmed[i])
      target().HalveBrightness(onTarget(i), false);
  }
  StartTimeLimit(target(), x_, y_, m_.TimeLimit, m_.DrawTimeBar, m_.BarRect, m_.BarBackColor);
}

void RegionLoop::normal(int32_t i, bool repaint) {
  if (i < 0 || !copies_[i]) return;
  target().DrawBitmap(onTarget(i).Left, onTarget(i).Top, *copies_[i], 0, repaint ? &control() : nullptr);
}

void RegionLoop::frame(int32_t i, TColor color) {
  const TRect r = onTarget(i);
  target().FrameRect(TRect{Sat(int64_t{r.Left} + 1), Sat(int64_t{r.Top} + 1), r.Right, r.Bottom}, color, 2,
                     &control());
}

void RegionLoop::highlight(int32_t i) {
  if (i < 0) return;
  if (m_.FrameHighlight) frame(i, m_.FrameColor);
  if (m_.BrightenHighlight) target().AddBrightness(onTarget(i), kBrighten, false, &control());
}

int32_t RegionLoop::pointerPass() {
  int32_t hot = -1;
  for (int32_t i = 0; i <= last(); ++i)
    if (m_.Enabled[i] && Holds(onTarget(i), MousePos)) {
      hot = i;
      break;
    }
  if (hot >= 0) {
    if (styled() && hot != highlighted_) {
      // Straight from one region to the next: one repaint, the highlight's.
      normal(highlighted_, false);
      highlight(hot);
      highlighted_ = hot;
      // The highlight goes up at once. A pump here would dispatch the release of a press this
      // very pass has taken, and the click on a new region would be lost before the pass ends.
      Application::instance().presentIfDirty();
    }
    return hot;
  }
  if (highlighted_ >= 0) {
    normal(highlighted_, true);
    highlighted_ = -1;
  }
  return -1;
}

void RegionLoop::enterKeyMode(int32_t hot) {
  normal(highlighted_, false);
  highlighted_ = hot;
  highlight(hot);
}

void RegionLoop::keyPass(int32_t, int32_t to) {
  if (to == highlighted_) return;
  normal(highlighted_, false);
  highlighted_ = to;
  highlight(to);
}

void RegionLoop::chosenEffect(int32_t i) {
  if (m_.FrameHighlight || m_.BrightenHighlight) {
    for (int32_t k = 0; k < m_.BlinkCount; ++k) {
      TimedStep(kFlashMs, [&] {
        if (m_.FrameHighlight)
          frame(i, kFlashColor);
        else
          target().AddBrightness(onTarget(i), kBrighten, false, &control());
      });
      TimedStep(kBackMs, [&] { normal(i, true); });
    }
    TimedStep(kChosenMs, [&] { frame(i, kChosenColor); });
    return;
  }
  // Pressed: the picture one pixel down and to the right, its top and left edges in the
  // colour just above the item (black where that lies outside the picture).
  const TRect r = onTarget(i);
  normal(i, false);
  if (copies_[i]) {
    const TBitmapX& c = *copies_[i];
    target().BlitCopy(Sat(int64_t{r.Left} + 1), Sat(int64_t{r.Top} + 1), TRect{0, 0, c.W() - 1, c.H() - 1}, c);
  }
  const TColor edge = target().GetPixelColor(r.Left, Sat(int64_t{r.Top} - 1));
  const int32_t w = Width(m_.ItemRect[i]), h = Height(m_.ItemRect[i]);
  const TPoint corner{r.Left, r.Top};
  target().DrawLine(corner, TPoint{Sat(int64_t{r.Left} + w), r.Top}, edge, 1);
  target().DrawLine(corner, TPoint{r.Left, Sat(int64_t{r.Top} + h)}, edge, 1, &control());
}

int32_t RegionLoop::finish(int32_t end) {
  if (end < 0) {
    if (end == kCancel) PostUISound(true, m_.Silent);
    return end;
  }
  PostUISound(false, m_.Silent);
  if (m_.SelectEffect[end]) {
    chosenEffect(end);
    Wait(Sat(int64_t{m_.AfterDelay} + kSettleMs), true);
    pump();
    if (m_.RestoreItemAfter) {
      normal(end, true);
      pump();
      Wait(kSettleMs, true);
    }
  } else {
    Wait(kSettleMs, true);
  }
  return m_.ItemResult[end];
}

void RegionLoop::cleanUp() {
  for (int32_t i = 0; i <= last() && i < static_cast<int32_t>(copies_.size()); ++i) normal(i, false);
  copies_.clear();
  control().Repaint();
  if (saved_) target().DrawBitmap(x_, y_, *saved_, 0, &control());
  saved_.reset();
}

}  // namespace

}  // namespace menus

int32_t RunRegionMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& record, Control& control, int32_t initial,
                      int32_t keyMode) {
  using namespace menus;
  const TBtnMenu m = WorkingCopy(record);

  // Kind 1 means no panel here; its pictures are still the call's to free.
  std::shared_ptr<TBitmapX> panel;
  switch (record.SourceKind) {
    case kMenuFiles:
      if (!record.PanelName.empty()) panel = TBitmapX::CreateFromFile(record.PanelName);
      break;
    case kMenuArchive:
      if (!record.PanelName.empty()) panel = TBitmapX::CreateFromArchive(record.Archive, record.PanelName);
      break;
    case kMenuLentBitmaps:
      if (record.Panel && !record.Panel->Empty()) panel = record.Panel;
      break;
    default:
      break;
  }
  DropOwnPictures(record);

  LoopSettings s = SettingsOf(m, initial, keyMode);
  s.KeysAllowed = m.FrameHighlight || m.BrightenHighlight;
  s.ClearsAnyKey = false;

  RegionLoop menu(m, s, target, x, y, control);
  int32_t result;
  try {
    menu.setUp(std::move(panel));
    result = menu.finish(menu.Run());
  } catch (...) {
    menu.cleanUp();
    throw;
  }
  menu.cleanUp();
  return result;
}

}  // namespace kiro
