#include "presentation/MenuUtility/loop.h"

#include "core/CommonEx.h"
#include "core/Messages.h"

namespace kiro::menus {

namespace {

// A pass that did not end the menu.
constexpr int32_t kGoOn = INT32_MIN;

// Our cursor table's hand.
constexpr int kHandCursor = 2;

bool flag(int32_t i) { return GameFlags->Get(i); }

}  // namespace

void SetWindowCursor(TCursor cursor) {
  int id = cursor;
  if (cursor == crHandPoint)
    id = kHandCursor;
  else if (cursor < 0)
    id = 0;  // the other stock cursors: the system's pointer
  Application::instance().backend().setCursor(id);
}

void PostUISound(bool cancel, bool silent) {
  if (!silent) Application::instance().post(UM_UI_SOUND, cancel ? 1 : 0, 1);
}

void SendTimerStart() { Application::instance().send(UM_MENU_TIMER_START, -1, -1); }

void StartTimeLimit(TBitmapX& target, int32_t x, int32_t y, int32_t timeLimit, bool drawTimeBar, const TRect& barRect,
                    TColor barBackColor) {
  if (timeLimit <= 0) return;
  if (drawTimeBar)
    target.FillRect(Moved(barRect, x, y), barBackColor);
  else
    SendTimerStart();
}

int32_t MenuLoop::firstEnabled() const {
  for (int32_t i = 0; i <= s_.LastItem; ++i)
    if (s_.Enabled[i]) return i;
  return -1;
}

int32_t MenuLoop::previousEnabled(int32_t from) const {
  for (int32_t i = std::min(from, s_.LastItem + 1) - 1; i >= 0; --i)
    if (s_.Enabled[i]) return i;
  for (int32_t i = s_.LastItem; i >= 0; --i)
    if (s_.Enabled[i]) return i;
  return from;
}

int32_t MenuLoop::nextEnabled(int32_t from) const {
  for (int32_t i = std::max(from, -1) + 1; i <= s_.LastItem; ++i)
    if (s_.Enabled[i]) return i;
  for (int32_t i = 0; i <= s_.LastItem; ++i)
    if (s_.Enabled[i]) return i;
  return from;
}

void MenuLoop::setCursor(TCursor c) {
  if (cursor_ == c) return;
  cursor_ = c;
  SetWindowCursor(c);
}

void MenuLoop::barTo(int64_t left) {
  const TRect& b = s_.BarRect;
  target_.FillRect(TRect{Sat(std::max<int64_t>(left, b.Left)), b.Top, b.Right, b.Bottom}, s_.BarColor, &control_);
}

int32_t MenuLoop::Run() {
  control_.Repaint();
  WaitRelease(true, false, true);
  start_ = Clock64();
  end_ = start_ + static_cast<uint64_t>(std::max(s_.TimeLimit, 0));
  nextTick_ = start_ + static_cast<uint64_t>(std::max(s_.TickInterval, 0));
  lastPos_ = MousePos;

  int32_t end = kGoOn;
  try {
    while (end == kGoOn) end = pass();
  } catch (...) {
    SetWindowCursor(crDefault);  // a hover callback that throws leaves no hand behind
    throw;
  }

  SetWindowCursor(crDefault);
  cursor_ = crDefault;
  if (s_.TimeLimit > 0) {
    if (s_.DrawTimeBar)
      barTo(s_.BarRect.Left);
    else
      Application::instance().post(UM_MENU_TIMER_END, s_.TimeLimit, s_.TimeLimit);
  }
  return end;
}

uint64_t MenuLoop::restUntil() const {
  uint64_t until = nextDrawingDue();
  if (s_.TimeLimit > 0) until = std::min({until, end_, nextTick_});
  return until;
}

int32_t MenuLoop::pass() {
  Application& app = Application::instance();
  MouseShift = 0;
  if (!keys_) hot_ = -1;
  // Between passes the loop rests until something happens: input, a post, the time limit's
  // end or tick, the next frame of the drawing. The first pass looks at once, and so does the
  // pass after the key mode's step, whose sleep was the rest.
  if (rest_)
    WaitForMessages(restUntil());
  else
    app.processMessages();
  rest_ = true;

  // A move of the pointer hands the menu back to it, with no item hot until the hit test.
  if (keys_ && !(MousePos == lastPos_)) {
    keys_ = false;
    hot_ = -1;
  }
  lastPos_ = MousePos;

  const bool arrow = flag(gf::Left) || flag(gf::Right) || flag(gf::Up) || flag(gf::Down);
  bool entered = false;
  if (s_.KeyMode != 0 && s_.KeysAllowed && !keys_ && arrow) {
    // The first arrow only enters key mode.
    for (int32_t f = gf::Left; f <= gf::Down; ++f) GameFlags->SetOff(f);
    if (s_.ClearsAnyKey) GameFlags->SetOff(gf::AnyKey);
    setCursor(s_.MenuCursor);
    hot_ = enabled(s_.Initial) ? s_.Initial : firstEnabled();
    enterKeyMode(hot_);
    keys_ = true;
    entered = true;
  }

  if (!keys_) {
    hot_ = pointerPass();
    setCursor(hot_ >= 0 ? crHandPoint : s_.MenuCursor);
    if (hot_ < 0 && s_.ClickOutside && (MouseShift & ssLeft)) return kOutside;
    if ((s_.CanCancel && (MouseShift & ssRight)) || flag(gf::Quit)) return kCancel;
  } else if (!entered) {
    // The arrow flags stay on while the key is held: a held arrow moves once a step.
    int32_t to = hot_;
    if (flag(gf::Up) || flag(gf::Left))
      to = previousEnabled(hot_);
    else if (flag(gf::Down) || flag(gf::Right))
      to = nextEnabled(hot_);
    const bool moved = to != hot_;
    keyPass(hot_, to);
    hot_ = to;
    if (moved || s_.SleepEveryKeyPass) {
      app.sleep(kKeyRepeatMs);
      rest_ = false;
    }
    if (flag(gf::Return)) return hot_ >= 0 ? hot_ : kCancel;
    if (s_.CanCancel && flag(gf::Escape)) return kCancel;
    // A close of the window ends the menu in key mode too.
    if (flag(gf::Quit)) return kCancel;
  }

  if (s_.TimeLimit > 0) {
    const uint64_t now = Clock64();
    if (now >= end_) {
      if (s_.DrawTimeBar) barTo(s_.BarRect.Left);
      return kTimeUp;
    }
    if (now >= nextTick_) {
      const int64_t elapsed = static_cast<int64_t>(now - start_);
      if (s_.DrawTimeBar) {
        const TRect& b = s_.BarRect;
        barTo(int64_t{b.Right} - (int64_t{b.Right} - b.Left) * elapsed / s_.TimeLimit);
      } else {
        app.post(UM_MENU_TIMER_TICK, static_cast<intptr_t>(elapsed), s_.TimeLimit);
      }
      // At most one tick a millisecond: a tick with no interval on every pass would keep the
      // queue from ever being empty, and the loop from ever resting.
      nextTick_ = now + static_cast<uint64_t>(std::max(s_.TickInterval, 1));
    }
  }

  if ((MouseShift & ssLeft) && hot_ >= 0) return hot_;
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::shared_ptr<TBitmapX> Load(const TBtnMenu& menu, const std::string& name) {
  if (name.empty()) return TBitmapX::Create();
  if (menu.SourceKind == kMenuArchive) return TBitmapX::CreateFromArchive(menu.Archive, name);
  return TBitmapX::CreateFromFile(name);
}

}  // namespace

void DropOwnPictures(TBtnMenu& menu) {
  if (menu.SourceKind != kMenuOwnBitmaps) return;
  menu.Panel.reset();
  menu.Sheet.reset();
  menu.AnimStrip.reset();
  menu.HitMask.reset();
}

TBtnMenu WorkingCopy(const TBtnMenu& menu) {
  TBtnMenu m = menu;
  m.Panel.reset();
  m.Sheet.reset();
  m.AnimStrip.reset();
  m.HitMask.reset();
  m.LastItem = static_cast<uint8_t>(std::min<int32_t>(m.LastItem, kBtnMenuItems - 1));
  return m;
}

namespace {

// What both records say of the loop alike; the item count is cut to the record by the caller.
template <class Menu>
LoopSettings CommonSettings(const Menu& m, int32_t lastItem, int32_t initial, int32_t keyMode) {
  LoopSettings s;
  s.LastItem = lastItem;
  s.Enabled = m.Enabled.data();
  s.Initial = initial;
  s.KeyMode = keyMode;
  s.CanCancel = m.CanCancel;
  s.ClickOutside = m.ClickOutside;
  s.TimeLimit = m.TimeLimit;
  s.TickInterval = m.TickInterval;
  s.DrawTimeBar = m.DrawTimeBar;
  s.BarRect = m.BarRect;
  s.BarColor = m.BarColor;
  s.MenuCursor = m.MenuCursor;
  return s;
}

}  // namespace

LoopSettings SettingsOf(const TBtnMenu& m, int32_t initial, int32_t keyMode) {
  return CommonSettings(m, std::min<int32_t>(m.LastItem, kBtnMenuItems - 1), initial, keyMode);
}

LoopSettings SettingsOf(const TWBMenu& m, int32_t initial, int32_t keyMode) {
  return CommonSettings(m, std::clamp<int32_t>(m.LastItem, -1, kWBMenuItems - 1), initial, keyMode);
}

MenuPictures TakePictures(TBtnMenu& menu, const PictureNeeds& needs) {
  MenuPictures p;
  switch (menu.SourceKind) {
    case kMenuFiles:
    case kMenuArchive:
      if (needs.Panel && (needs.PanelAlways || !menu.PanelName.empty())) p.Panel = Load(menu, menu.PanelName);
      if (needs.Sheet) p.Sheet = Load(menu, menu.SheetName);
      if (needs.Anim) p.AnimStrip = Load(menu, menu.AnimName);
      if (needs.Mask) p.HitMask = Load(menu, menu.MaskName);
      break;
    case kMenuOwnBitmaps:
    case kMenuLentBitmaps:
      // Kind 1 hands all four over, used or not; kind 3 shares them.
      p.Panel = menu.Panel;
      p.Sheet = menu.Sheet;
      p.AnimStrip = menu.AnimStrip;
      p.HitMask = menu.HitMask;
      DropOwnPictures(menu);
      if (!needs.Panel) p.Panel.reset();
      break;
    default:
      break;  // no pictures
  }
  if (needs.PanelAlways && !p.Panel) p.Panel = TBitmapX::Create();
  if (!p.Sheet) p.Sheet = TBitmapX::Create();
  if (!p.AnimStrip) p.AnimStrip = TBitmapX::Create();
  if (!p.HitMask) p.HitMask = TBitmapX::Create();
  return p;
}

}  // namespace kiro::menus
