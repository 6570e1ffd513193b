// The strip at x 624 that shows who acts at the coming ticks: a hero mark, an enemy mark, both
// side by side, or the empty mark, one row of 11 pixels a tick.
#include "battle/Kirobanto.h"

namespace kiro {

namespace {

constexpr int32_t kStripX = 624;
constexpr int32_t kFirstRowY = 95;
constexpr int32_t kRows = 35;
constexpr int32_t kMark = 11;
constexpr int32_t kHalfMark = 8;
constexpr int32_t kBossMark = 55;
constexpr int32_t kEliteMark = 66;
constexpr int32_t kEnemyMark = 77;
constexpr int32_t kNobodyMark = 88;
// Ticks count 0..65535 and wrap.
constexpr int32_t kTickMask = 0xFFFF;

}  // namespace

void TKirobanto::DrawTurnStrip() {
  TBitmapX* screen = Screen();
  if (!screen) return;
  if (TrigBar && !TrigBar->Empty()) screen->BlitCopy(kStripX, 0, TrigBar->BoundsRect(), *TrigBar);
  for (int32_t i = 0; i < kRows; ++i) DrawTurnRow((Tick + i) & kTickMask, kFirstRowY + kMark * i);
}

void TKirobanto::DrawTurnRow(int32_t tick, int32_t y) {
  TBitmapX* screen = Screen();
  if (!screen || !TrigMark || tick < 0 || tick >= kTimeLineSize) return;
  // The time lines come from save data: a number that is no unit counts as nobody.
  auto acting = [&](uint8_t n) -> const TBattleUnit* {
    const TBattleUnit* u = n != kNoUnit ? Unit(n) : nullptr;
    return u && u->Present ? u : nullptr;
  };
  const TBattleUnit* p = acting(PlayerTimeLine[static_cast<size_t>(tick)]);
  const TBattleUnit* e = acting(EnemyTimeLine[static_cast<size_t>(tick)]);
  // A hero's mark by its class 0..4; a class outside the marks shows nothing of it.
  const int32_t heroMark = p && p->ClassId >= 0 && p->ClassId <= 8 ? kMark * p->ClassId : -kMark;
  const int32_t enemyMark = !e                            ? 0
                            : e->Kind == kKindBoss         ? kBossMark
                            : e->Kind == kKindEliteEnemy   ? kEliteMark
                                                           : kEnemyMark;
  if (p && e) {
    screen->BlitCopy(kStripX, y, RectLTWH(heroMark, 0, kHalfMark, kMark), *TrigMark);
    screen->BlitCopy(kStripX + kHalfMark, y, RectLTWH(enemyMark + 3, 0, kHalfMark, kMark), *TrigMark);
  } else if (p) {
    screen->BlitCopy(kStripX + 2, y, RectLTWH(heroMark, 0, kMark, kMark), *TrigMark);
  } else if (e) {
    screen->BlitCopy(kStripX + 2, y, RectLTWH(enemyMark, 0, kMark, kMark), *TrigMark);
  } else {
    screen->BlitCopy(kStripX + 2, y, RectLTWH(kNobodyMark, 0, kMark, kMark), *TrigMark);
  }
}

}  // namespace kiro
