// One battle tick: poison, defeat, the boss barrier, the music, the turns of the unit due on
// each line, the boss's fall, and the next tick.
#include <algorithm>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "platform/Platform.h"
#include "core/PrjUtils.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// Runs the battle as a chain of window messages: BattleStep plays one tick, then moves Tick on and
// posts UM_BATTLE_STEP for the next. Poison, barrier and music are brought up to date first, then
// the enemy marked at this tick acts, then the unit on the player line. An early return has
// already posted the message that takes over, so a new exit must post exactly one as well. Tick
// indexes both time lines, and BossExposed carries the barrier's state into the choice of music.
constexpr int32_t kLastTick = 65535;
constexpr int32_t kLastBossSearchSlot = 99;
constexpr TColor kEnemyRing = 0xFF00FF;
// The finisher cut-in plays for bosses of the battles before this one.
constexpr int32_t kFirstBattleWithoutFinisher = 6;

// Music files by number, counted from 1 as BGMTable is.
void PlayMusic(TDDSDCtrl* ctrl, int32_t number) {
  if (number < 1 || number > kBGMCount) return;
  std::string file;
  ResolveDataFile(BGMTable[static_cast<size_t>(number - 1)], file);
  PlayBGM(ctrl, file, true);
}

constexpr int32_t kDefeatMusic = 11;
constexpr int32_t kVictoryMusic = 14;

}  // namespace

// Gives the first fallen hero in slot order and leaves hero untouched when none has fallen. In
// battle 4 only slots 0 and 2 count, so slot 1 at 0 HP does not end it.
bool TKirobanto::CheckDefeat(int32_t& hero) const {
  if (BattleNo == 4) {
    for (int32_t h : {0, 2}) {
      if (Units[static_cast<size_t>(h)].HP <= 0) {
        hero = h;
        return true;
      }
    }
    return false;
  }
  for (int32_t h = 0; h <= 3; ++h) {
    if (Units[static_cast<size_t>(h)].HP < 1) {
      hero = h;
      return true;
    }
  }
  return false;
}

// The slot number is a hero's offset in the cycle. With a time base of 480, b is 30: hero 2 loses
// a poison point at ticks 2, 32, 62 and, while poisoned, 1 HP at 2, 12, 22. The point goes first,
// so the tick that ends the poison costs no HP.
void TKirobanto::TickPoison() {
  const int32_t b = TimeBaseOf(BattleNo) / 16;
  // Time bases below 48 would leave no poison step (a division by zero); such a battle has
  // no poison ticks.
  if (b <= 0 || b / 3 <= 0) return;
  for (int32_t i = 0; i < kHeroCount; ++i) {
    TBattleUnit& u = Units[static_cast<size_t>(i)];
    if (!u.Present) continue;
    if (Tick % b == i) u.Poison = std::max(0, u.Poison - 1);
    if (u.Poison > 0 && Tick % (b / 3) == i) u.HP = std::max(0, u.HP - 1);
  }
}

// Exposure goes one way: once BossExposed is set, later calls return at once. It comes when the
// barrier is at 0 (ExplodeUnit takes 50 for a fallen enemy), or when a single unit is left in the
// enemy slots, which drops whatever barrier remains.
void TKirobanto::UpdateBossBarrier() {
  if (BossExposed != 0) return;
  TBattleUnit* boss = Unit(Boss);
  if (!boss) return;
  if (boss->Barrier > 0) {
    int32_t present = 0;
    for (int32_t s = kFirstEnemy; s <= kLastBossSearchSlot; ++s) present += Units[static_cast<size_t>(s)].Present != 0;
    if (present == 1) {
      BossExposed = -1;
      boss->Barrier = 0;
    }
  } else {
    BossExposed = -1;
  }
}

bool TKirobanto::SelectBattleMusic() {
  if (BossExposed != 0)
    MusicNo = 5;
  else if (BattleNo == 4)
    MusicNo = 2;
  else if (BattleNo >= 8 && BattleNo <= 10)
    MusicNo = 4;
  else
    MusicNo = 3;
  PlayMusic(SoundCtrl, MusicNo);
  return true;
}

bool TKirobanto::SkipIdleTick() {
  if (Tick < 0 || Tick >= kTimeLineSize) return false;
  const auto t = static_cast<size_t>(Tick);
  if (PlayerTimeLine[t] != kNoUnit || EnemyTimeLine[t] != kNoUnit) return false;
  DrawMap(0, false, 0, 0, true, true);
  AdvanceTick();
  PostToWindow(UM_BATTLE_STEP, 0, 0);
  return true;
}

bool TKirobanto::BossDefeated() {
  TBattleUnit* boss = Unit(Boss);
  if (!boss || boss->HP > 0) return false;
  boss->Present = 0;
  if (BattleNo < kFirstBattleWithoutFinisher) {
    PlayMusic(SoundCtrl, kVictoryMusic);
    Wait(200, true);
    if (View) View->RunAttack(0, Boss, kBossFinisher, false, true);
  }
  PostToWindow(UM_ADVANCE_STORY, 1, 256);
  return true;
}

void TKirobanto::AdvanceTick() { StepClamp(Tick, 1, 0, kLastTick, true); }

void TKirobanto::BattleStep() {
  DrawMap(Tick == 0 ? 300 : 0, false, 0, 0, false, true);
  TickPoison();
  int32_t hero = 0;
  if (CheckDefeat(hero)) {
    const TBattleUnit& h = Units[static_cast<size_t>(hero)];
    ScrollToPoint(h.Cell(), 0);
    ExplodeUnit(hero, h.X, h.Y);
    PlayMusic(SoundCtrl, kDefeatMusic);
    PostToWindow(UM_GAME_OVER, BattleNo, 0);
    return;
  }
  UpdateBossBarrier();
  SelectBattleMusic();
  PumpWindow();
  if (StageEvent(-1, -1)) {
    PostToWindow(UM_ADVANCE_STORY, 1, 256);
    return;
  }
  StopSound(SoundCtrl, 255);
  // A tick restored from a save outside the lines acts as an idle one.
  if (Tick < 0 || Tick > kLastTick) Tick = 0;
  if (SkipIdleTick()) return;
  const auto t = static_cast<size_t>(Tick);
  if (!Resumed) {
    const int32_t e = EnemyTimeLine[t];
    TBattleUnit* u = e != kNoUnit ? Unit(e) : nullptr;
    // A unit that has left may still be marked on a line, since RemoveUnit wipes the marks of some
    // slots only; Present keeps it from acting.
    if (u && u->Present) {
      PlayerActing = 0;
      u->MP = u->MaxMP;
      ScrollToPoint(u->Cell(), 10);
      FocusRing(u->X - ScrollX, u->Y - ScrollY, kEnemyRing);
      RunEnemyTurn(e);
      // The enemy may just have felled a hero; without this second look the player's half would
      // still run.
      if (CheckDefeat(hero)) {
        PlayMusic(SoundCtrl, kDefeatMusic);
        PostToWindow(UM_GAME_OVER, BattleNo, 0);
        return;
      }
    }
  }
  // Cleared here so that only one tick goes without its enemy half.
  Resumed = 0;
  PumpWindow();
  const int32_t p = PlayerTimeLine[t];
  TBattleUnit* u = p != kNoUnit ? Unit(p) : nullptr;
  if (u && u->Present) {
    PlayerActing = 1;
    ScrollToPoint(u->Cell(), 10);
    u->MP = u->MaxMP;
    const int32_t r = PlayerTurn ? PlayerTurn(*this, p) : RunPlayerTurn();
    if (r == 1 || r == 2) {
      StopBGM(SoundCtrl);
      const int32_t slot = Host ? Host->LastSlot() : -1;
      if (r == 1)
        PostToWindow(UM_BATTLE_RELOAD, slot, slot);
      else
        PostToWindow(UM_BATTLE_QUIT, 0, 0);
      return;
    }
  }
  if (BossDefeated()) return;
  AdvanceTick();
  PostToWindow(UM_BATTLE_STEP, 0, 0);
}

}  // namespace kiro
