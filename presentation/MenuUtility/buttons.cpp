// The three picture button menus: buttons from a sheet over a panel (RunButtonMenu), with an
// animated icon in the highlighted item (RunAnimButtonMenu), and alpha-blended with a hit mask
// (RunMaskedButtonMenu).
#include <vector>

#include "core/CommonEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/MenuUtility/loop.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace menus {

namespace {

// Runs a picture menu from its record to the chosen item's result. RunPictureMenu copies the
// settings, takes the pictures, then calls setUp, Run, finish and cleanUp in that order. Inside
// Run, the shared loop calls pointerPass, enterKeyMode and keyPass, which draw straight on the
// target and keep highlighted_ as the item now drawn as hot. The style picks the drawing: the
// plain menu shows the highlight column of the sheet, the other two play frames of the icon strip
// over the normal cell. Enabled items are not drawn before they are first highlighted.
enum class Style : uint8_t { Plain, Anim, Masked };

// Sheet columns.
constexpr int32_t kNormal = 0, kDisabled = 1, kBlink = 2, kHighlight = 3;
// Timing of a blink.
constexpr int32_t kBlinkOnMs = 60, kBlinkOffMs = 70;
// The hit mask's colours are matched up to this entry.
constexpr int32_t kMaskItems = 15;

class PictureMenu final : public MenuLoop {
 public:
  PictureMenu(Style style, const TBtnMenu& menu, MenuPictures& pictures, const LoopSettings& settings,
              TBitmapX& target, int32_t x, int32_t y, Control& control)
      : MenuLoop(settings, target, control),
        style_(style),
        m_(menu),
        p_(pictures),
        x_(x),
        y_(y),
        originY_(style == Style::Plain ? menu.OriginY : 0) {}

  // Must come before Run: the passes index rowTop_ and iconBack_, which are sized here.
  void setUp();
  // Sounds, blink and result of an end of the loop.
  int32_t finish(int32_t end);
  // The area under the panel back, in every case.
  void cleanUp();

 protected:
  int32_t pointerPass() override;
  void enterKeyMode(int32_t hot) override;
  void keyPass(int32_t from, int32_t to) override;
  uint64_t nextDrawingDue() const override;

 private:
  // True for the masked menu as well, which also plays icons.
  bool animated() const { return style_ != Style::Plain; }
  int32_t last() const { return settings().LastItem; }
  TRect itemOnTarget(int32_t i) const { return Moved(m_.ItemRect[i], x_, y_); }
  TRect cell(int32_t i, int32_t column) const;
  // The sheet cell of item i in `column` at its place on the target (the plain menu always
  // repaints).
  void drawItem(int32_t i, int32_t column, bool repaint);
  void drawNormal(int32_t i, bool repaint) {
    if (i >= 0) drawItem(i, kNormal, repaint);
  }
  void highlight(int32_t i);
  void drawFrame(int32_t i);
  bool frameDue() const;
  void resetFrames() {
    frame_ = 0;
    frameDue_ = true;
  }
  void drawCell(int32_t dx, int32_t dy, const TRect& src, const TBitmapX& from, bool repaint);
  int32_t maskItem() const;
  TPoint iconAt(int32_t i) const {
    return TPoint{Sat(int64_t{x_} + m_.ItemRect[i].Left + m_.IconOffX), Sat(int64_t{y_} + m_.ItemRect[i].Top + m_.IconOffY)};
  }

  Style style_;
  const TBtnMenu& m_;
  MenuPictures& p_;
  int32_t x_, y_, originY_;
  // Top of each item's row in the sheet, the sum of the heights before it, so rows may differ in
  // height.
  std::vector<int64_t> rowTop_;
  // Null unless the record asks for SaveBackground and there is a panel.
  std::unique_ptr<TBitmapX> saved_;
  // What lies under each icon; null for a disabled item, so test it before use.
  std::vector<std::unique_ptr<TBitmapX>> iconBack_;
  int32_t frameW_ = 0, frameH_ = 0;
  // The item drawn as hot. MenuLoop keeps its own hot_, which is reset between pointer passes,
  // while this one must last so that the old item can be put back.
  int32_t highlighted_ = -1;
  // The frame to draw next, not the one on show.
  int32_t frame_ = 0;
  // Makes the next frame due whatever the clock says; drawFrame clears it.
  bool frameDue_ = true;
  uint64_t frameTime_ = 0;
};

// Columns are as wide as the item itself. For 640 by 60 items, item 1 in the disabled column is
// (640, 60, 1280, 120).
TRect PictureMenu::cell(int32_t i, int32_t column) const {
  const int64_t w = Width(m_.ItemRect[i]), h = Height(m_.ItemRect[i]);
  return TRect{Sat(w * column), Sat(rowTop_[i]), Sat(w * (column + 1)), Sat(rowTop_[i] + h)};
}

void PictureMenu::drawCell(int32_t dx, int32_t dy, const TRect& src, const TBitmapX& from, bool repaint) {
  Control* c = repaint ? &control() : nullptr;
  if (style_ == Style::Masked) {
    target().BlitAlpha(dx, dy, src, from, 100);
    if (c) c->Repaint();
  } else {
    target().RevealRect(dx, dy, src, from, 0, 0, 0, c);
  }
}

void PictureMenu::drawItem(int32_t i, int32_t column, bool repaint) {
  if (i < 0 || i > last()) return;
  // The icon's background goes back first, so that no part of the last frame is left where the
  // cell does not cover it.
  if (animated() && iconBack_[i]) {
    const TPoint at = iconAt(i);
    target().DrawBitmap(at.X, at.Y, *iconBack_[i], 0);
  }
  const TRect& r = m_.ItemRect[i];
  drawCell(Sat(int64_t{x_} + r.Left), Sat(int64_t{y_} + r.Top - originY_), cell(i, column), *p_.Sheet,
           repaint || !animated());
}

void PictureMenu::drawFrame(int32_t i) {
  // Frames are keyed or blended, so without this step each one would be laid over the one before.
  if (iconBack_[i]) {
    const TPoint at = iconAt(i);
    target().DrawBitmap(at.X, at.Y, *iconBack_[i], 0);
  }
  const TPoint at = iconAt(i);
  // Frames run across the strip and items run down it: with 48 by 48 frames, frame 3 of item 2
  // starts at (144, 96).
  const TRect src = RectLTWH(Sat(int64_t{frameW_} * frame_), Sat(int64_t{frameH_} * i), frameW_, frameH_);
  if (style_ == Style::Masked) {
    target().BlitAlpha(at.X, at.Y, src, *p_.AnimStrip, 100);
    control().Repaint();
  } else {
    target().RevealKeyedRect(at.X, at.Y, src, *p_.AnimStrip, 0, 0, 0, &control());
  }
  // Wraps after the last frame, from 7 to 0 with eight frames. A count of 0 stays on frame 0 and
  // avoids a division by zero.
  frame_ = m_.AnimFrames > 0 ? (frame_ + 1) % m_.AnimFrames : 0;
  frameTime_ = Clock64();
  frameDue_ = false;
}

bool PictureMenu::frameDue() const {
  // Strictly more than the interval: at 100 ms, a frame drawn at 1000 is followed from 1101 on.
  // nextDrawingDue must name that same moment, or the loop would wake to find nothing to draw.
  return frameDue_ || static_cast<int64_t>(Clock64() - frameTime_) > int64_t{m_.AnimInterval};
}

uint64_t PictureMenu::nextDrawingDue() const {
  if (!animated() || highlighted_ < 0) return Application::kForever;
  // A time already past, so the loop does not rest.
  if (frameDue_) return 0;
  // The frame after more than AnimInterval ms; at most one a millisecond.
  return frameTime_ + static_cast<uint64_t>(std::max<int64_t>(int64_t{m_.AnimInterval} + 1, 1));
}

void PictureMenu::highlight(int32_t i) {
  // Key mode passes -1 when no item is enabled.
  if (i < 0) return;
  if (animated())
    drawFrame(i);
  else
    drawItem(i, kHighlight, true);
}

// The order matters: the target is saved before the shadow and panel cover it, disabled cells go
// into the panel before it is drawn, and icon backgrounds are copied last so that they contain the
// panel.
void PictureMenu::setUp() {
  rowTop_.assign(static_cast<size_t>(last() + 1), 0);
  int64_t top = 0;
  for (int32_t i = 0; i <= last(); ++i) {
    rowTop_[i] = top;
    top += Height(m_.ItemRect[i]);
  }
  iconBack_.resize(static_cast<size_t>(last() + 1));

  auto disabledImage = [&](int32_t i) { return !m_.Enabled[i] && !m_.Hidden[i]; };
  TBitmapX* panel = p_.Panel.get();
  if (panel) {
    // The 8 extra pixels right and below match the shadow's size, so cleanUp removes the shadow
    // too.
    if (m_.SaveBackground)
      saved_ = target().CopyRegion(RectLTWH(x_, y_, Sat(int64_t{panel->W()} + 8), Sat(int64_t{panel->H()} + 8)));
    for (int32_t i = 0; i <= last(); ++i) {
      if (!disabledImage(i)) continue;
      const TRect& r = m_.ItemRect[i];
      // Relative to the panel, so x_ and y_ are not added here.
      const int32_t top = Sat(int64_t{r.Top} - originY_);
      if (style_ == Style::Masked)
        panel->BlitAlpha(r.Left, top, cell(i, kDisabled), *p_.Sheet, 100);
      else
        panel->BlitCopy(r.Left, top, cell(i, kDisabled), *p_.Sheet);
    }
    // The bar's background goes into the panel, which lands on BarRect moved by (X, Y).
    if (m_.TimeLimit > 0) {
      if (m_.DrawTimeBar)
        panel->FillRect(m_.BarRect, m_.BarBackColor);
      else
        SendTimerStart();
    }
    // Drawn before the panel, which then covers the part beneath it.
    if (m_.PanelShadow) target().DropShadow(RectLTWH(x_, y_, panel->W(), panel->H()), 8, 50);
    if (style_ == Style::Masked)
      target().BlitAlpha(x_, y_, panel->BoundsRect(), *panel, 100);
    else
      target().DrawKeyed(x_, y_, *panel);
  } else {
    // With no panel to carry them, the disabled cells go directly on the target.
    for (int32_t i = 0; i <= last(); ++i)
      if (disabledImage(i))
        target().BlitCopy(Sat(int64_t{x_} + m_.ItemRect[i].Left), Sat(int64_t{y_} + m_.ItemRect[i].Top - originY_),
                          cell(i, kDisabled), *p_.Sheet);
  }

  if (animated()) {
    frameW_ = m_.AnimFrames > 0 ? p_.AnimStrip->W() / m_.AnimFrames : 0;
    // WorkingCopy casts LastItem to uint8_t, so it is at least 0 and the divisor at least 1.
    frameH_ = p_.AnimStrip->H() / (last() + 1);
    for (int32_t i = 0; i <= last(); ++i) {
      if (!m_.Enabled[i]) continue;
      const TPoint at = iconAt(i);
      iconBack_[i] = target().CopyRegion(RectLTWH(at.X, at.Y, frameW_, frameH_));
    }
  }
}

// An item's number is the table index of the mask colour under the pointer: 0x000080 is item 2.
// Entry 15, 0xFFFFFF, is not searched and gives -1. The result may lie beyond LastItem, so callers
// must pass it through enabled().
int32_t PictureMenu::maskItem() const {
  const TBitmapX* panel = p_.Panel.get();
  const TBitmapX& mask = *p_.HitMask;
  if (!panel || !Holds(RectLTWH(x_, y_, panel->W(), panel->H()), MousePos)) return -1;
  // The mask's own bounds: a mask smaller than its panel (or none) has no item outside it.
  const int64_t mx = int64_t{MousePos.X} - x_, my = int64_t{MousePos.Y} - y_;
  if (mx < 0 || my < 0 || mx >= mask.W() || my >= mask.H()) return -1;
  const TColor c = mask.GetPixelColor(static_cast<int32_t>(mx), static_cast<int32_t>(my));
  for (int32_t n = 0; n < kMaskItems; ++n)
    if (MaskColorTable[n] == c) return n;
  return -1;
}

int32_t PictureMenu::pointerPass() {
  if (style_ == Style::Masked) {
    const int32_t n = maskItem();
    if (n != highlighted_ && highlighted_ >= 0) {
      drawNormal(highlighted_, true);
      highlighted_ = -1;
    }
    if (enabled(n)) {
      if (n != highlighted_) {
        highlighted_ = n;
        // The frame count is not reset on a direct move from one item to another, so the new icon
        // carries on from the next frame.
        drawFrame(n);
      } else if (frameDue()) {
        drawFrame(n);
      }
      return n;
    }
    // Off the items, the next icon starts again at frame 0 without waiting.
    resetFrames();
    return -1;
  }

  int32_t hit = -1;
  // The first enabled item under the pointer wins where rectangles overlap. A disabled one does
  // not end the search, but it does take the highlight from another item.
  for (int32_t i = 0; i <= last(); ++i) {
    // A disabled item without its disabled image is not there at all.
    if (!m_.Enabled[i] && m_.Hidden[i]) continue;
    if (!Holds(itemOnTarget(i), MousePos)) continue;
    if (i != highlighted_) {
      if (highlighted_ >= 0) {
        drawNormal(highlighted_, true);
        highlighted_ = -1;
      }
      // Also told of a disabled item that shows its image; that item never becomes highlighted_,
      // so the call repeats on each pass over it.
      if (style_ == Style::Anim && m_.OnHover) m_.OnHover(i);
    }
    if (m_.Enabled[i]) {
      hit = i;
      break;
    }
  }
  if (hit >= 0) {
    if (hit != highlighted_) {
      highlighted_ = hit;
      // Before highlight, so that the new icon begins with frame 0.
      resetFrames();
      highlight(hit);
    } else if (animated() && frameDue()) {
      drawFrame(hit);
    }
    return hit;
  }
  if (highlighted_ >= 0) {
    drawNormal(highlighted_, true);
    highlighted_ = -1;
    // Sent once on leaving, since highlighted_ is -1 from then on.
    if (style_ == Style::Anim && m_.OnHover) m_.OnHover(-1);
  }
  resetFrames();
  return -1;
}

// Either item may be -1, which the drawing calls ignore. The masked menu keeps its frame count
// here, and OnHover is not called.
void PictureMenu::enterKeyMode(int32_t hot) {
  drawNormal(highlighted_, true);
  highlighted_ = hot;
  if (style_ == Style::Anim) frame_ = 0;
  frameDue_ = true;
  highlight(hot);
}

void PictureMenu::keyPass(int32_t, int32_t to) {
  const bool moved = to != highlighted_;
  if (!animated()) {
    if (!moved) return;
    drawNormal(highlighted_, true);
    highlighted_ = to;
    highlight(to);
    return;
  }
  if (moved) {
    // Without repaint: showing the result is left to drawFrame.
    drawNormal(highlighted_, false);
    highlighted_ = to;
    if (style_ == Style::Anim) frame_ = 0;
    frameDue_ = true;
    if (style_ == Style::Anim && m_.OnHover) m_.OnHover(to);
  }
  // Every key pass shows the item afresh and its next frame when one is due.
  drawNormal(highlighted_, false);
  if (highlighted_ >= 0 && frameDue()) drawFrame(highlighted_);
}

int32_t PictureMenu::finish(int32_t end) {
  if (animated()) {
    // Takes the icon off before the blink draws plain cells.
    drawNormal(highlighted_, true);
    highlighted_ = -1;
  }
  const bool chosen = end >= 0 && (style_ != Style::Masked || end < kMaskItems);
  if (!chosen) {
    // Another item (the masked menu's beyond its colours) takes the cancel path.
    if (end >= 0 || end == kCancel) {
      PostUISound(true, m_.Silent);
      return kCancel;
    }
    return end;
  }
  PostUISound(false, m_.Silent);
  // Each round takes about 130 ms, so a BlinkCount of 3 with an AfterDelay of 200 holds the menu
  // for some 590 ms.
  for (int32_t k = 0; k < m_.BlinkCount; ++k) {
    TimedStep(kBlinkOnMs, [&] { drawItem(end, kHighlight, true); });
    TimedStep(kBlinkOffMs, [&] { drawItem(end, kBlink, true); });
  }
  // The plain menu stays highlighted during the delay; the animated ones keep the last blink cell.
  if (!animated()) drawItem(end, kHighlight, true);
  Wait(m_.AfterDelay, true);
  if (animated()) Application::instance().processMessages();
  // The record's result, not the index: item 5 of TitleMenu gives 16.
  return m_.ItemResult[end];
}

void PictureMenu::cleanUp() {
  if (saved_) target().DrawBitmap(x_, y_, *saved_, 0, &control());
  saved_.reset();
  iconBack_.clear();
}

int32_t RunPictureMenu(Style style, TBitmapX& target, int32_t x, int32_t y, TBtnMenu& record, Control& control,
                       int32_t initial, int32_t keyMode) {
  // Settings are fixed for the call; later changes to the record do not reach the loop.
  const TBtnMenu m = WorkingCopy(record);
  PictureNeeds needs;
  needs.PanelAlways = style != Style::Plain;
  needs.Anim = style != Style::Plain;
  needs.Mask = style == Style::Masked;
  // Taken from the record, since the working copy has no pictures. Bitmaps of kind 1 leave the
  // record here, so it must be given new ones before the next call.
  MenuPictures pictures = TakePictures(record, needs);

  // Keeps a pointer into m.Enabled, so m must outlive the menu.
  LoopSettings s = SettingsOf(m, initial, keyMode);
  s.SleepEveryKeyPass = style != Style::Plain;

  PictureMenu menu(style, m, pictures, s, target, x, y, control);
  int32_t result;
  try {
    menu.setUp();
    result = menu.finish(menu.Run());
  } catch (...) {
    // The saved background goes back on a throw too, for instance from a hover callback.
    menu.cleanUp();
    throw;
  }
  menu.cleanUp();
  return result;
}

}  // namespace

}  // namespace menus

int32_t RunButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control, int32_t initial,
                      int32_t keyMode) {
  return menus::RunPictureMenu(menus::Style::Plain, target, x, y, menu, control, initial, keyMode);
}

int32_t RunAnimButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control,
                          int32_t initial, int32_t keyMode) {
  return menus::RunPictureMenu(menus::Style::Anim, target, x, y, menu, control, initial, keyMode);
}

// Takes no initial item: -1 makes key mode begin on the first enabled one.
int32_t RunMaskedButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control,
                            int32_t keyMode) {
  return menus::RunPictureMenu(menus::Style::Masked, target, x, y, menu, control, -1, keyMode);
}

}  // namespace kiro
