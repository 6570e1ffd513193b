// The map cursor loops of the player's turn: the destination of a move, the target of an
// action with its animated marker, and the free look-around. One skeleton polls the pointer:
// the cursor follows it cell by cell, the right button scrolls at the view's edge and opens
// the character window over a unit, a click on a hero's panel box brings that hero into view.
#include <algorithm>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"

namespace kiro {

namespace {

constexpr TPoint kNone{-1, -1};
// The cursor areas: the cell and 16 (move) or 48 (target, look) pixels above it.
constexpr int32_t kMoveArea = 64;
constexpr int32_t kTargetArea = 96;
// Cells of SLGCursor.
constexpr TPoint kOwnCell{48, 144};
constexpr TPoint kClosedCell{0, 192};
constexpr int32_t kMarkerX = 96;
constexpr int32_t kMarkerFirstRow = 3;
constexpr int32_t kMarkerFrames = 8;
// Where the hover display draws, and the sixth box alone.
constexpr TRect kHoverArea{512, 384, 640, 480};
constexpr TRect kSixthBox{520, 384, 624, 480};
constexpr int32_t kHeroBoxW = 104;
constexpr int32_t kHeroBoxesRight = 520;
constexpr int32_t kPanelTop = 384;
constexpr int32_t kLastEnemy = 99;
// The pointer lands inside the unit's cell where the game's frame put it.
constexpr int32_t kPointerDx = -17;
constexpr int32_t kPointerDy = -1;

bool InView(TPoint p) { return p.X >= 0 && p.Y >= 0 && p.X < kViewW && p.Y < kViewH; }
bool Same(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }

// The back buffer's rectangle onto the window.
void Show(TKirobanto& b, const TRect& r) {
  TBitmapX* screen = b.Screen();
  Application* window = b.Window();
  if (screen && window) window->canvas().copyRect(r, screen->GetCanvas().pixels(), r);
}

// The cursor area of a view cell on the window.
TRect AreaOf(TPoint cell, int32_t height) {
  return RectLTWH(cell.X * kCellSize, (cell.Y + 1) * kCellSize - height, kCellSize, height);
}

bool EraseStep(TKirobanto& b, TPoint cell, int32_t height) {
  if (Same(b.CursorCell, kNone) || Same(b.CursorCell, cell)) {
    b.CursorCell = cell;
    return false;
  }
  b.RestoreCursorArea(b.CursorCell, height);
  return true;
}

enum class Loop { Move, Action, Look };

class CursorLoop {
 public:
  CursorLoop(TKirobanto& b, Loop kind, TPoint unit) : b_(b), kind_(kind), unit_(unit) {}

  // The action loop's block, list, preview and mode.
  void aim(TReachBlock& reach, int32_t slot, int32_t entry, int32_t mode) {
    reach_ = &reach;
    slot_ = slot;
    entry_ = entry;
    mode_ = mode;
    selfListed_ = TKirobanto::InTargetList(reach, slot, b_.UnitGrid.Get(unit_.X, unit_.Y, kNoUnit));
  }

  TPoint run();

 private:
  int32_t area() const { return kind_ == Loop::Move ? kMoveArea : kTargetArea; }
  TPoint mapCell(TPoint view) const { return {b_.ScrollX + view.X + 1, b_.ScrollY + view.Y + 1}; }
  bool own(TPoint view) const { return Same(mapCell(view), unit_); }
  bool erase(TPoint cell) {
    switch (kind_) {
      case Loop::Move: return b_.EraseMoveCursor(cell);
      case Loop::Action: return b_.EraseTargetCursor(cell);
      case Loop::Look: break;
    }
    return b_.EraseLookCursor(cell);
  }
  // Occupant of the cell in the action's reach map, and whether it can be picked there.
  int32_t occupant(TPoint view) const {
    const TPoint m = mapCell(view);
    return reach_ ? reach_->Map.Get(m.X, m.Y, -1) & 0xFF : kNoUnit;
  }
  bool pickable(TPoint view) const {
    const int32_t o = occupant(view);
    return o < 128 && TKirobanto::InTargetList(*reach_, slot_, o) && (!own(view) || selfListed_);
  }
  bool onMarker(TPoint view) const { return kind_ == Loop::Action && pickable(view); }

  void drawMapPicture();
  void drawPreview();
  void drawCursor(TPoint view);
  // A left click that ends the loop, with its target.
  bool chosen(TPoint view, TPoint& target) const;
  bool characterWindow(TPoint view);
  bool edgeScroll(TPoint view);
  void heroClick(int32_t hero);

  TKirobanto& b_;
  Loop kind_;
  TPoint unit_;
  TReachBlock* reach_ = nullptr;
  int32_t slot_ = 0;
  int32_t entry_ = -1;
  int32_t mode_ = 0;
  bool selfListed_ = false;
  int32_t frame_ = 0;
  uint64_t nextFrame_ = 0;
  uint64_t nextScroll_ = 0;
};

void CursorLoop::drawMapPicture() {
  if (kind_ == Loop::Move)
    b_.DrawMapMoveRange(unit_.X, unit_.Y, -1, -1, 0, 2, true);
  else
    b_.DrawMapFocus(-1, -1);
}

void CursorLoop::drawPreview() {
  // The skill panel's range state belongs to the battle that set it.
  if (AreaRange.Battle == &b_)
    DrawMapAreaRange(entry_);
  else
    b_.DrawMapFocus(-1, -1);
}

void CursorLoop::drawCursor(TPoint view) {
  TBitmapX* screen = b_.Screen();
  TBitmapX* work = b_.CursorWork.get();
  if (!screen || !work || !b_.MapView) return;
  const int32_t h = area();
  const TRect a = AreaOf(view, h);
  work->BlitCopy(0, 0, RectLTWH(a.Left + kCellSize, a.Top + kCellSize, kCellSize, h), *b_.MapView);
  TRect src = RectLTWH(kClosedCell.X, kClosedCell.Y, kCellSize, kCellSize);
  int32_t drop = h - kCellSize;
  const TPoint m = mapCell(view);
  switch (kind_) {
    case Loop::Move: {
      const int16_t d = b_.MoveGrid.Get(m.X, m.Y, -1);
      if (own(view))
        src = RectLTWH(kOwnCell.X, kOwnCell.Y, kCellSize, kCellSize);
      else if (d >= 0 && d <= TKirobanto::kMaxMoveMP)
        src = RectLTWH(d % 10 * kCellSize, d / 10 * kCellSize, kCellSize, kCellSize);
      break;
    }
    case Loop::Action:
      if (own(view) && !selfListed_) {
        src = RectLTWH(kOwnCell.X, kOwnCell.Y, kCellSize, kCellSize);
      } else if (pickable(view)) {
        src = RectLTWH(kMarkerX, (frame_ + kMarkerFirstRow) * kCellSize, kCellSize, kTargetArea);
        drop = 0;
        frame_ = (frame_ + 1) % kMarkerFrames;
        nextFrame_ = Clock64() + TKirobanto::kMarkerFrameMs;
      }
      break;
    case Loop::Look:
      if (own(view)) src = RectLTWH(kOwnCell.X, kOwnCell.Y, kCellSize, kCellSize);
      break;
  }
  if (const TBitmapX* sheet = b_.SLGCursor.get()) {
    if (sheet->HasAlpha())
      work->BlitAlpha(0, drop, src, *sheet, 100);
    else
      work->BlitKeyed(0, drop, src, *sheet);
  }
  screen->BlitCopy(a.Left, a.Top, RectLTWH(0, 0, kCellSize, h), *work);
  Show(b_, a);
  b_.CursorCell = view;
}

bool CursorLoop::chosen(TPoint view, TPoint& target) const {
  const TPoint m = mapCell(view);
  switch (kind_) {
    case Loop::Move: {
      const int16_t d = b_.MoveGrid.Get(m.X, m.Y, -1);
      if (d < 0 || d > TKirobanto::kMaxMoveMP) return false;
      break;
    }
    case Loop::Action:
      if (!(own(view) && !selfListed_) && !pickable(view)) return false;
      if (own(view) && !selfListed_) {
        target = kNone;
        return true;
      }
      target = m;
      return true;
    case Loop::Look: break;
  }
  target = own(view) ? kNone : m;
  return true;
}

bool CursorLoop::characterWindow(TPoint view) {
  if (kind_ == Loop::Move) return false;
  if (view.X < 1 || view.X > kViewColumns - 2 || view.Y < 1 || view.Y > kViewRows - 2) return false;
  const TPoint m = mapCell(view);
  const int32_t o = b_.UnitGrid.Get(m.X, m.Y, kNoUnit);
  const TBattleUnit* u = b_.Unit(o);
  if (!u || !u->Present || !(o < kHeroCount || (o >= kFirstEnemy && o <= kLastEnemy))) return false;
  b_.ShowCharacterWindow(o);
  return true;
}

bool CursorLoop::edgeScroll(TPoint view) {
  const int32_t dx = view.X == 0 ? -1 : view.X == kViewColumns - 1 ? 1 : 0;
  const int32_t dy = view.Y == 0 ? -1 : view.Y == kViewRows - 1 ? 1 : 0;
  if ((dx == 0 && dy == 0) || Clock64() < nextScroll_) return false;
  const int32_t oldX = b_.ScrollX;
  const int32_t oldY = b_.ScrollY;
  b_.ScrollX += dx;
  b_.ScrollY += dy;
  b_.ClampScrollX();
  b_.ClampScrollY();
  if (b_.ScrollX == oldX && b_.ScrollY == oldY) return false;
  // However fast the machine passes, the view moves a cell in this time at most.
  nextScroll_ = Clock64() + TKirobanto::kEdgeScrollMs;
  b_.RestoreCursorArea(b_.CursorCell, area());
  drawMapPicture();
  return true;
}

void CursorLoop::heroClick(int32_t hero) {
  const TPoint cell = b_.Units[static_cast<size_t>(hero)].Cell();
  b_.ScrollToPointWith(cell, [&] { drawMapPicture(); });
  if (kind_ == Loop::Action) {
    if (Same(cell, unit_))
      drawPreview();
    else
      b_.DrawMapFocus(-1, -1);
  }
  WaitRelease(true, false, false);
}

TPoint CursorLoop::run() {
  Application* window = b_.Window();
  if (!window || !b_.Screen()) return kNone;
  if (kind_ == Loop::Action) drawPreview();
  // A press that opened the loop (the menu's click, the cancel's right button) is not read as
  // a choice, a cancel or a character window in its first pass.
  WaitRelease(true, true, false);

  const TPoint v{unit_.X - b_.ScrollX, unit_.Y - b_.ScrollY};
  const TPoint pointer{v.X * kCellSize + kPointerDx, v.Y * kCellSize + kPointerDy};
  window->backend().setPointer(pointer);
  // Not every display reports a move after a warp.
  MousePos = pointer;
  if (b_.Host) b_.Host->SetMapInputMode(true);
  b_.HoverCell = kNone;
  b_.CursorCell = kNone;

  bool redraw = true;
  // The first pass looks at once, and so does the pass after one that changed the picture
  // (a scroll, the character window): the cursor is drawn again without waiting for input.
  bool look = true;
  uint64_t until = UINT64_MAX;
  TPoint target = kNone;
  bool scrollBack = kind_ != Loop::Look;
  for (;;) {
    if (look)
      b_.PumpWindow();
    else
      b_.RestCursorLoop(until);
    look = false;
    until = UINT64_MAX;
    if (GameFlags->Get(gf::Quit)) {
      target = kNone;
      scrollBack = false;
      break;
    }
    const TPoint p = MousePos;
    const bool left = (MouseShift & ssLeft) != 0;
    const bool right = (MouseShift & ssRight) != 0;
    if (InView(p)) {
      const TPoint view{p.X / kCellSize, p.Y / kCellSize};
      const bool nextFrame = onMarker(view) && Clock64() >= nextFrame_;
      if (erase(view) || redraw || nextFrame) {
        drawCursor(view);
        Show(b_, kHoverArea);
        redraw = false;
      }
      if (right && characterWindow(view)) {
        redraw = look = true;
        continue;
      }
      if (kind_ == Loop::Action && mode_ == 1 && right) {
        target = kNone;
        break;
      }
      if (right && edgeScroll(view)) redraw = look = true;
      if (left && chosen(view, target)) break;
      if (onMarker(view)) until = nextFrame_;
      if (right && (view.X == 0 || view.Y == 0 || view.X == kViewColumns - 1 || view.Y == kViewRows - 1))
        until = std::min(until, nextScroll_);
    } else {
      b_.RestoreCursorArea(b_.CursorCell, area());
      b_.DrawPanelSlot(5, true, true, true, 0, 0);
      redraw = true;
      const int32_t hero = p.X >= 0 && p.Y >= kPanelTop && p.X < kHeroBoxesRight ? p.X / kHeroBoxW : -1;
      if (left && hero >= 0 && b_.Units[static_cast<size_t>(hero)].Present) {
        heroClick(hero);
        look = true;
      } else
        Show(b_, kSixthBox);
    }
  }

  if (b_.Host) b_.Host->SetMapInputMode(false);
  b_.RestoreCursorArea(b_.CursorCell, area());
  if (scrollBack) b_.ScrollToPointWith(unit_, [&] { drawMapPicture(); });
  return target;
}

}  // namespace

bool TKirobanto::EraseMoveCursor(TPoint cell) { return EraseStep(*this, cell, kMoveArea); }
bool TKirobanto::EraseTargetCursor(TPoint cell) { return EraseStep(*this, cell, kTargetArea); }
bool TKirobanto::EraseLookCursor(TPoint cell) { return EraseStep(*this, cell, kTargetArea); }

void TKirobanto::RestoreCursorArea(TPoint cell, int32_t height) {
  if (Same(cell, kNone)) return;
  CursorCell = kNone;
  TBitmapX* screen = Screen();
  if (!screen || !MapView) return;
  const TRect a = AreaOf(cell, height);
  screen->BlitCopy(a.Left, a.Top, RectLTWH(a.Left + kCellSize, a.Top + kCellSize, kCellSize, height), *MapView);
  Show(*this, a);
}

bool TKirobanto::InTargetList(const TReachBlock& reach, int32_t slot, int32_t unit) {
  if (slot < 0 || slot >= kWeaponSlots || unit < 0 || unit >= kNoUnit) return false;
  for (const uint8_t t : reach.Targets[static_cast<size_t>(slot)]) {
    if (t == kNoUnit) return false;
    if (t == unit) return true;
  }
  return false;
}

void TKirobanto::ShowCharacterWindow(int32_t unit) {
  TBitmapX* screen = Screen();
  if (!screen) return;
  const std::unique_ptr<TBitmapX> kept = screen->CopyRegion(screen->BoundsRect());
  constexpr int32_t kX = 120;
  constexpr int32_t kY = 100;
  screen->DrawArchivePicture(kX, kY, FindArchive("CharaInfo"), "CharaInfo", 100);
  DrawStatusWindow(kX, kY, unit, true, true);
  RepaintWindow();
  WaitClick(false);
  WaitRelease(true, true, false);
  if (kept) screen->DrawBitmap(0, 0, *kept, 0);
  RepaintWindow();
}

void TKirobanto::RestCursorLoop(uint64_t until) {
  // A still pointer costs nothing: the pass waits for input, a post, the next marker frame or
  // edge-scroll step, or a running timer, whichever comes first.
  if (Window()) WaitForMessages(until);
}

void TKirobanto::ChooseMoveTarget(int32_t x, int32_t y, TPoint& target) {
  CursorLoop loop(*this, Loop::Move, {x, y});
  target = loop.run();
}

void TKirobanto::ChooseActionTarget(int32_t x, int32_t y, TReachBlock& reach, int32_t slot, int32_t entry,
                                    int32_t mode, TPoint& target) {
  CursorLoop loop(*this, Loop::Action, {x, y});
  loop.aim(reach, slot, entry, mode);
  target = loop.run();
}

bool TKirobanto::LookAround(int32_t x, int32_t y, TPoint& target) {
  CursorLoop loop(*this, Loop::Look, {x, y});
  target = loop.run();
  return target.X != -1;
}

}  // namespace kiro
