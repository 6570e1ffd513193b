// The two time lines: the scheduler, units leaving the map, and the marks of the acting and
// fallen units.
#include <algorithm>
#include <cstdio>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// Units 0..6 act on the player line, the rest on the enemy line.
constexpr int32_t kLastPlayerLineUnit = 6;
constexpr int32_t kBarrierPerFall = 50;

}  // namespace

void TKirobanto::ScheduleUnit(int32_t unit) {
  const TBattleUnit* u = Unit(unit);
  if (!u || !CharaOf(u->ClassId) || u->Speed <= 0) return;
  const int32_t iv = TimeBaseOf(BattleNo) / u->Speed;
  // An interval of 0 would write every tick of the line and never leave the loop.
  if (iv <= 0) return;
  std::array<uint8_t, kTimeLineSize>& line = unit <= kLastPlayerLineUnit ? PlayerTimeLine : EnemyTimeLine;
  const int64_t c = unit == 0 ? 1 : static_cast<int64_t>(Random(2 * iv)) + 2;
  for (int64_t k = 0; c + k * iv + iv < kScheduleEnd;) {
    const int64_t target = c + k * iv;
    int64_t t = target;
    while (t < kTimeLineSize && line[static_cast<size_t>(t)] != kNoUnit) ++t;
    // A line crowded to its end keeps what it has: the ticks from 65536 on never act.
    if (t >= kTimeLineSize) return;
    line[static_cast<size_t>(t)] = static_cast<uint8_t>(unit);
    k += t < target + iv ? 1 : 2;
  }
}

void TKirobanto::RemoveUnit(int32_t unit) {
  TBattleUnit* u = Unit(unit);
  if (!u) return;
  u->Present = 0;
  // Another unit may stand on the cell by now (one that walked onto a cell whose unit had
  // left, or a join): only this unit's own mark goes.
  if (UnitGrid.Get(u->X, u->Y, kNoUnit) == unit) UnitGrid.Set(u->X, u->Y, kNoUnit);
  const auto mark = static_cast<uint8_t>(unit);
  if (unit >= kFirstAlly + 2)
    std::replace(EnemyTimeLine.begin(), EnemyTimeLine.end(), mark, kNoUnit);
  else if (unit == kFirstAlly)
    std::replace(PlayerTimeLine.begin(), PlayerTimeLine.end(), mark, kNoUnit);
}

void TKirobanto::ExplodeUnit(int32_t unit, int32_t focusX, int32_t focusY) {
  const TBattleUnit* u = Unit(unit);
  if (!u) return;
  TBitmapX* screen = Screen();
  const bool onView = OriginInRange() && u->X >= -kScrollLimit && u->X <= kScrollLimit && u->Y >= -kScrollLimit &&
                      u->Y <= kScrollLimit;
  const TRect r = onView ? TRect{(u->X - ScrollX) * kCellSize - 64, (u->Y - ScrollY) * kCellSize - 64, 0, 0}
                         : TRect{0, 0, 0, 0};
  const TRect window{r.Left, r.Top, r.Left + 64, r.Top + 64};
  DrawMap(0, true, focusX, focusY, false, true);
  std::unique_ptr<TBitmapX> before = screen && onView ? screen->CopyRegion(window) : nullptr;
  RemoveUnit(unit);
  DrawMap(0, true, focusX, focusY, false, false);
  std::unique_ptr<TBitmapX> after = screen && onView ? screen->CopyRegion(window) : nullptr;
  std::unique_ptr<TBitmapX> bomb = TBitmapX::CreateFromArchive(FindArchive("BOMB"), "BOMB");
  std::unique_ptr<TBitmapX> work = TBitmapX::CreateSize(64, 64, 0);
  std::string archive;
  ResolveDataFile("DATA\\SE.QDA", archive);
  PlayUISound(SoundCtrl, archive, "Bom05", false, true);
  for (int32_t i = 0; i < 25; ++i) {
    const int32_t slot = StartTimer(20);
    const TBitmapX* under = i < 12 ? before.get() : after.get();
    if (work && under) {
      work->BlitCopy(0, 0, TRect{0, 0, 64, 64}, *under);
      if (bomb) work->BlitAlphaFull(0, 0, TRect{(i % 5) * 64, (i / 5) * 64, (i % 5) * 64 + 64, (i / 5) * 64 + 64}, *bomb);
      if (Application* w = Window()) w->canvas().draw(window.Left, window.Top, work->GetCanvas().pixels());
    }
    WaitTimer(slot, true);
  }
  RepaintWindow();
  if (unit >= kFirstEnemy) {
    if (TBattleUnit* boss = Unit(Boss)) boss->Barrier = std::max(0, boss->Barrier - kBarrierPerFall);
  }
}

void TKirobanto::FocusRing(int32_t viewX, int32_t viewY, TColor color) {
  TBitmapX* screen = Screen();
  if (!screen || viewX < -kScrollLimit || viewX > kScrollLimit || viewY < -kScrollLimit || viewY > kScrollLimit)
    return;
  const int32_t px = (viewX - 1) * kCellSize;
  const int32_t py = (viewY - 1) * kCellSize;
  std::unique_ptr<TBitmapX> saved = screen->CopyRegion(TRect{px - 1, py - 1, px + 49, py + 49});
  for (int32_t n = 16; n >= 6; --n) {
    const int32_t slot = StartTimer(20);
    screen->FrameRect(TRect{px + 24 - n, py + 24 - n, px + 24 + n, py + 24 + n}, color, 2);
    RepaintWindow();
    if (saved) screen->DrawBitmap(px - 1, py - 1, *saved, 0);
    WaitTimer(slot, true);
  }
  if (saved) screen->DrawBitmap(px - 1, py - 1, *saved, 0);
  RepaintWindow();
}

}  // namespace kiro
