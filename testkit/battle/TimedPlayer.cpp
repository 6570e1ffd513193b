#include "testkit/battle/TimedPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "battle/Kirobanto/internal.h"
#include "core/PrjUtils.h"
#include "platform/Keys.h"
#include "presentation/MenuUtility.h"

namespace kiro::testkit {

namespace {

constexpr uint64_t kLookEvery = 20;
// A click lands a little after the look that decided it.
constexpr uint64_t kReaction = 60;
// A chosen item blinks for a while before its menu goes, a walk or an attack takes longer.
constexpr uint64_t kAfterClick = 800;
constexpr uint64_t kStoryEvery = 500;
constexpr uint64_t kKeyEvery = 300;
// An edge scroll that brings nothing into view for this long is given up (and tried again).
constexpr uint64_t kScrollPatience = 3000;
constexpr int32_t kWindowW = 640, kWindowH = 480;
// Alpha values from here up are drawn as the picture's own pixel by the masked menus.
constexpr uint8_t kOpaque = 224;
constexpr int32_t kItems = 4;
constexpr int32_t kSkillRow = 16;

// The command menu's items.
constexpr size_t kSkillItem = 0, kMoveItem = 1, kEndItem = 2, kSystemItem = 3;

TPoint Centre(const TKirobanto& b, TPoint cell) {
  return {(cell.X - b.ScrollX - 1) * kCellSize + kCellSize / 2, (cell.Y - b.ScrollY - 1) * kCellSize + kCellSize / 2};
}

bool InView(const TKirobanto& b, TPoint cell) {
  const int32_t vx = cell.X - b.ScrollX, vy = cell.Y - b.ScrollY;
  return vx >= 1 && vx <= kViewColumns && vy >= 1 && vy <= kViewRows;
}

bool Alpha(const TBitmapX& pic, int32_t x, int32_t y, uint8_t& out) {
  const uint8_t* a = pic.AlphaMap();
  if (!a || x < 0 || y < 0 || x >= pic.W() || y >= pic.H()) return false;
  out = a[static_cast<size_t>(y) * static_cast<size_t>(pic.W()) + static_cast<size_t>(x)];
  return true;
}

// Whether the screen at (x, y) shows `src` of `pic`, where both it and the panel it lies in
// (`panel` at `panelAt`, the same size) are opaque: nine in ten such pixels the same. -1 when
// none of those pixels lies on the screen.
int32_t Shows(const TBitmapX& screen, int32_t x, int32_t y, const TBitmapX& pic, TRect src, const TBitmapX& panel,
           TPoint panelAt) {
  int32_t total = 0, same = 0;
  for (int32_t dy = 1; dy < src.Bottom - src.Top; dy += 3)
    for (int32_t dx = 1; dx < src.Right - src.Left; dx += 3) {
      uint8_t a = 0, p = 0;
      if (!Alpha(pic, src.Left + dx, src.Top + dy, a) || a < kOpaque) continue;
      if (!Alpha(panel, panelAt.X + dx, panelAt.Y + dy, p) || p < kOpaque) continue;
      const int32_t sx = x + dx, sy = y + dy;
      if (sx < 0 || sy < 0 || sx >= screen.W() || sy >= screen.H()) continue;
      ++total;
      same += screen.GetPixelColor(sx, sy) == pic.GetPixelColor(src.Left + dx, src.Top + dy);
    }
  if (total < 8) return -1;
  return same * 10 >= total * 9 ? 1 : 0;
}

// The entry of the skill panel that holds the plan's action: the usable weapon slots in order,
// then the heal item, then the detox item; -1 when the panel has none for it.
int32_t SkillRow(const TKirobanto& b, const TacticalPlan& plan) {
  int32_t row = 0;
  for (int32_t s = 0; s < kWeaponSlots; ++s) {
    if (!b.AttackReach.SlotUsable[static_cast<size_t>(s)]) continue;
    if (plan.act == TacticalPlan::Act::Attack && s == plan.slot) return row;
    ++row;
  }
  if (b.HealReach.SlotUsable[0]) {
    if (plan.act == TacticalPlan::Act::Heal) return row;
    ++row;
  }
  if (b.DetoxReach.SlotUsable[0] && plan.act == TacticalPlan::Act::Detox) return row;
  return -1;
}

// The plan's target is in the list the target loop will offer it from.
bool Listed(const TKirobanto& b, const TacticalPlan& plan) {
  switch (plan.act) {
    case TacticalPlan::Act::None: return false;
    case TacticalPlan::Act::Attack: return TKirobanto::InTargetList(b.AttackReach, plan.slot, plan.target);
    case TacticalPlan::Act::Heal: return TKirobanto::InTargetList(b.HealReach, 0, plan.target);
    case TacticalPlan::Act::Detox: return TKirobanto::InTargetList(b.DetoxReach, 0, plan.target);
  }
  return false;
}

}  // namespace

TimedPlayer::TimedPlayer(HeadlessBackend& backend, Setup setup) : backend_(backend), setup_(std::move(setup)) {}

TimedPlayer::~TimedPlayer() { *alive_ = false; }

uint64_t TimedPlayer::now() const { return backend_.millis(); }

void TimedPlayer::start() {
  if (started_) return;
  started_ = true;
  schedule();
}

void TimedPlayer::schedule() {
  // A look still queued when the player has gone finds it gone.
  backend_.taskAt(now() + kLookEvery, [this, alive = alive_] {
    if (!*alive || stopped_) return;
    look();
    schedule();
  });
}

void TimedPlayer::note(const std::string& what, TPoint p) {
  log.push_back(what + " " + std::to_string(p.X) + "," + std::to_string(p.Y));
}

void TimedPlayer::clickAt(TPoint p, const char* what, MouseButton button) {
  note(what, p);
  backend_.clickAt(now() + kReaction, button, p.X, p.Y);
  quietUntil_ = now() + kAfterClick;
}

void TimedPlayer::releaseRight() {
  if (!holdingRight_) return;
  holdingRight_ = false;
  backend_.mouseUpAt(now() + kReaction / 2, MouseButton::Right, holdPoint_.X, holdPoint_.Y);
}

void TimedPlayer::look() {
  TKirobanto* b = setup_.battle ? setup_.battle() : nullptr;
  // Another battle may come with other pictures.
  if (b != ringsOf_) {
    rings_.clear();
    ringsOf_ = b;
  }
  if (now() < quietUntil_) return;
  if (b && turnStep(*b)) return;
  releaseRight();
  story();
}

void TimedPlayer::story() {
  if (!setup_.storyWaits || now() < nextStory_ || !setup_.storyWaits()) return;
  const TPoint p = setup_.storyPoint;
  backend_.moveAt(now() + 10, p.X, p.Y);
  backend_.clickAt(now() + kReaction, MouseButton::Left, p.X, p.Y);
  nextStory_ = now() + kStoryEvery;
  ++storyClicks;
}

bool TimedPlayer::turnStep(TKirobanto& b) {
  if (b.PlayerActing == 0 || b.Tick < 0 || b.Tick >= kTimeLineSize) return false;
  const int32_t unit = b.PlayerTimeLine[static_cast<size_t>(b.Tick)];
  TBattleUnit* u = b.Unit(unit);
  if (!u || !u->Present) return false;
  const TPoint cell = u->Cell();
  const TPoint panel{(cell.X - b.ScrollX - 2) * kCellSize, (cell.Y - b.ScrollY - 2) * kCellSize};

  enum class Seen { None, Cursor, Skill, Command, System } seen = Seen::None;
  if (setup_.mapInput && setup_.mapInput())
    seen = Seen::Cursor;
  else if (SkillMenu.Panel && AreaRange.Battle == &b)
    seen = Seen::Skill;
  else if (ringShown(b, CommandMenu, panel))
    seen = Seen::Command;
  else if (ringShown(b, BattleSystemMenu, panel))
    seen = Seen::System;
  if (seen == Seen::None) return false;

  // A turn of its own: another battle, tick or unit.
  if (&b != battleSeen_ || b.Tick != turnTick_ || unit != turnUnit_) {
    battleSeen_ = &b;
    turnTick_ = b.Tick;
    turnUnit_ = unit;
    moved_ = acted_ = false;
    phase_ = Phase::None;
    plan_ = TacticalPlan{};
    ++turns;
    log.push_back("turn of " + std::to_string(unit) + " at tick " + std::to_string(b.Tick));
  }
  switch (seen) {
    case Seen::Cursor: cursorStep(b, *u); break;
    case Seen::Skill: skillStep(b); break;
    case Seen::Command: commandStep(b, *u, panel); break;
    case Seen::System:
      // Nothing the turn needs: cancelled.
      clickAt(Centre(b, cell), "cancel system menu", MouseButton::Right);
      break;
    case Seen::None: break;
  }
  return true;
}

void TimedPlayer::commandStep(TKirobanto& b, TBattleUnit& u, TPoint panel) {
  releaseRight();
  if (setup_.explore && !lookedAround_) {
    // The command menu cancelled: the look-around, left again by a click on the unit.
    lookedAround_ = true;
    phase_ = Phase::Look;
    clickAt(Centre(b, u.Cell()), "look around", MouseButton::Right);
    return;
  }
  if (setup_.explore && !sawSystemMenu_ && CommandMenu.Enabled[kSystemItem]) {
    sawSystemMenu_ = true;
    phase_ = Phase::None;
    choose(CommandMenu, kSystemItem, panel, "system");
    return;
  }
  const int32_t unit = turnUnit_;
  const bool mayMove = !moved_ && CommandMenu.Enabled[kMoveItem];
  plan_ = PlanTacticalTurn(b, unit, mayMove, !acted_);
  const bool stays = plan_.moveTo.X == u.X && plan_.moveTo.Y == u.Y;
  const bool actNow = plan_.act != TacticalPlan::Act::None && (plan_.actFirst || !mayMove || stays);
  if (actNow && (!CommandMenu.Enabled[kSkillItem] || !Listed(b, plan_) || SkillRow(b, plan_) < 0)) {
    // Nothing the panel would offer: what is best without it.
    plan_ = PlanTacticalTurn(b, unit, mayMove, false);
  } else if (actNow) {
    phase_ = Phase::Skill;
    choose(CommandMenu, kSkillItem, panel, "skill");
    return;
  }
  if (mayMove && !(plan_.moveTo.X == u.X && plan_.moveTo.Y == u.Y) && plan_.moveTo.X > 0) {
    phase_ = Phase::Move;
    choose(CommandMenu, kMoveItem, panel, "move");
    return;
  }
  phase_ = Phase::None;
  choose(CommandMenu, kEndItem, panel, "end");
}

void TimedPlayer::skillStep(TKirobanto& b) {
  releaseRight();
  const int32_t row = phase_ == Phase::Skill ? SkillRow(b, plan_) : -1;
  const TPoint at = AreaRange.PanelPos;
  if (row < 0) {
    phase_ = Phase::None;
    clickAt({at.X + 50, at.Y + kSkillRow / 2}, "cancel skill panel", MouseButton::Right);
    return;
  }
  phase_ = Phase::Target;
  clickAt({at.X + 50, at.Y + kSkillRow * row + kSkillRow / 2}, "skill row");
}

void TimedPlayer::cursorStep(TKirobanto& b, TBattleUnit& u) {
  switch (phase_) {
    case Phase::Move:
      clickCell(b, plan_.moveTo, "destination");
      break;
    case Phase::Target: {
      const TBattleUnit* t = b.Unit(plan_.target);
      clickCell(b, t && t->Present ? t->Cell() : u.Cell(), "target");
      break;
    }
    case Phase::Look:
    case Phase::None:
    case Phase::Skill:
      // Left on the unit's own cell: the look-around ends, the other loops give nothing.
      clickCell(b, u.Cell(), phase_ == Phase::Look ? "leave look-around" : "cancel cursor");
      break;
  }
}

void TimedPlayer::clickCell(TKirobanto& b, TPoint cell, const char* what) {
  if (InView(b, cell)) {
    const bool wasHolding = holdingRight_;
    releaseRight();
    const TPoint p = Centre(b, cell);
    note(what, p);
    // After a scroll the release goes first.
    backend_.clickAt(now() + kReaction + (wasHolding ? kReaction : 0), MouseButton::Left, p.X, p.Y);
    quietUntil_ = now() + kAfterClick;
    if (phase_ == Phase::Move) moved_ = true;
    if (phase_ == Phase::Target) acted_ = true;
    return;
  }
  // The right button held on the view's edge cell toward the cell scrolls the view there.
  const int32_t vx = cell.X - b.ScrollX, vy = cell.Y - b.ScrollY;
  const int32_t col = vx < 1 ? 0 : vx > kViewColumns ? kViewColumns - 1 : std::clamp(vx - 1, 1, kViewColumns - 2);
  const int32_t row = vy < 1 ? 0 : vy > kViewRows ? kViewRows - 1 : std::clamp(vy - 1, 1, kViewRows - 2);
  const TPoint edge{col * kCellSize + kCellSize / 2, row * kCellSize + kCellSize / 2};
  if (holdingRight_ && now() - scrollSince_ > kScrollPatience) {
    releaseRight();
    return;
  }
  if (holdingRight_ && edge.X == holdPoint_.X && edge.Y == holdPoint_.Y) return;
  if (!holdingRight_) {
    scrollSince_ = now();
    note("scroll", edge);
    backend_.moveAt(now() + 10, edge.X, edge.Y);
    backend_.mouseDownAt(now() + kReaction, MouseButton::Right, edge.X, edge.Y);
  } else {
    backend_.moveAt(now() + 10, edge.X, edge.Y);
  }
  holdingRight_ = true;
  holdPoint_ = edge;
}

void TimedPlayer::choose(const TBtnMenu& menu, size_t item, TPoint panel, const char* what) {
  const TPoint p = itemPoint(menu, item, panel);
  if (p.X >= 0) {
    clickAt(p, what);
    return;
  }
  // The item lies off the window: the first arrow enters key mode on the first enabled item,
  // each next one steps to the next enabled item.
  log.push_back(std::string(what) + " by keys");
  uint64_t t = now() + kReaction;
  for (size_t i = 0; i <= item; ++i) {
    if (i == item || menu.Enabled[i]) {
      backend_.keyPressAt(t, vk::Down, 50);
      t += kKeyEvery;
    }
  }
  backend_.keyPressAt(t, vk::Return, 50);
  quietUntil_ = t + kAfterClick;
}

const TimedPlayer::Ring& TimedPlayer::ring(const TBtnMenu& menu) {
  auto it = rings_.find(menu.PanelName);
  if (it != rings_.end()) return it->second;
  Ring r;
  const auto load = [](const std::string& name) { return TBitmapX::CreateFromArchive(FindArchive(name), name); };
  r.panel = load(menu.PanelName);
  r.sheet = load(menu.SheetName);
  r.mask = load(menu.MaskName);
  return rings_.emplace(menu.PanelName, std::move(r)).first->second;
}

bool TimedPlayer::ringShown(const TKirobanto& b, const TBtnMenu& menu, TPoint panel) {
  const TBitmapX* screen = b.Screen();
  const Ring& r = ring(menu);
  if (!screen || !r.panel || !r.sheet || r.panel->Empty() || r.sheet->Empty()) return false;
  // Each item as the panel draws it, or in one of its four looks from the button sheet
  // (normal, disabled, blinking, highlighted); an item under the pointer may be animating.
  // Items off the window do not count; of the others one may differ.
  int32_t seen = 0, visible = 0;
  for (int32_t i = 0; i < kItems; ++i) {
    const TRect& item = menu.ItemRect[static_cast<size_t>(i)];
    const int32_t w = item.Right - item.Left, h = item.Bottom - item.Top;
    const TPoint at{panel.X + item.Left, panel.Y + item.Top};
    const TPoint inPanel{item.Left, item.Top};
    int32_t shown = Shows(*screen, at.X, at.Y, *r.panel, item, *r.panel, inPanel);
    for (int32_t look = 0; look < 4 && shown != 1; ++look)
      shown = std::max(shown, Shows(*screen, at.X, at.Y, *r.sheet, RectLTWH(w * look, h * i, w, h), *r.panel, inPanel));
    visible += shown >= 0;
    seen += shown == 1;
  }
  return seen >= 2 && seen >= visible - 1;
}

TPoint TimedPlayer::itemPoint(const TBtnMenu& menu, size_t item, TPoint panel) {
  const Ring& r = ring(menu);
  const TPoint none{-1, -1};
  if (!r.mask || r.mask->Empty() || item >= MaskColorTable.size()) return none;
  const TColor colour = MaskColorTable[item];
  const TBitmapX& m = *r.mask;
  int64_t sx = 0, sy = 0, n = 0;
  for (int32_t y = 0; y < m.H(); ++y)
    for (int32_t x = 0; x < m.W(); ++x)
      if (m.GetPixelColor(x, y) == colour) {
        sx += x;
        sy += y;
        ++n;
      }
  if (n == 0) return none;
  const int64_t cx = sx / n, cy = sy / n;
  // The pixel of the item nearest its middle that lies on the window.
  TPoint best = none;
  int64_t bestD = std::numeric_limits<int64_t>::max();
  for (int32_t y = 0; y < m.H(); ++y)
    for (int32_t x = 0; x < m.W(); ++x) {
      const int32_t wx = panel.X + x, wy = panel.Y + y;
      if (wx < 0 || wy < 0 || wx >= kWindowW || wy >= kWindowH || m.GetPixelColor(x, y) != colour) continue;
      const int64_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d < bestD) {
        bestD = d;
        best = {wx, wy};
      }
    }
  // An item whose middle is off the window is used by keys, as a person would rather than
  // hunt for its last visible pixels.
  if (best.X >= 0 && bestD > 16 * 16) return none;
  return best;
}

}  // namespace kiro::testkit
