/*
 * Plays a battle through the application's message queue and records what happens. The runner
 * takes the window's place as handler: each step message advances the battle once, then the grids
 * are checked and a log line is written, until an ending message or the tick limit sets the flag
 * that stops the pump. The grid check reads only the battle, so a test can also call it by itself.
 * The automatic player turn is separate from the runner and works on the battle's own searches,
 * whose results it reads right after each search.
 */
#include "testkit/battle/BattleRunner.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include "battle/Kirobanto/internal.h"
#include "core/Messages.h"
#include "platform/Platform.h"

namespace kiro::testkit {

std::vector<std::string> GridViolations(const TKirobanto& b) {
  std::vector<std::string> out;
  std::set<std::pair<int32_t, int32_t>> taken;
  for (int32_t s = 0; s < kUnitSlots; ++s) {
    const TBattleUnit& u = b.Units[static_cast<size_t>(s)];
    if (!u.Present) continue;
    // The fallback -1 equals no slot number, so it is reported as a mismatch too.
    const int32_t there = b.UnitGrid.Get(u.X, u.Y, -1);
    if (there != s) {
      out.push_back("unit " + std::to_string(s) + " at (" + std::to_string(u.X) + ", " + std::to_string(u.Y) +
                    ") but the grid holds " + std::to_string(there));
    }
    // The grid holds one unit per cell, so sharing needs its own test. With units 2 and 9 both on
    // (4, 5) and 9 in the grid, unit 2 is reported by the test above and unit 9 here.
    if (!taken.insert({u.X, u.Y}).second)
      out.push_back("unit " + std::to_string(s) + " shares (" + std::to_string(u.X) + ", " + std::to_string(u.Y) + ")");
  }
  const auto line = [&](const std::array<uint8_t, kTimeLineSize>& tl, const char* name) {
    for (int32_t t = 0; t < kTimeLineSize; ++t) {
      const uint8_t e = tl[static_cast<size_t>(t)];
      if (e == kNoUnit) continue;
      const TBattleUnit* u = b.Unit(e);
      // Present is not asked for: an entry of a unit that has left the map but keeps its UnitId
      // passes.
      if (!u || u->UnitId == -1) {
        out.push_back(std::string(name) + " line at " + std::to_string(t) + " holds " + std::to_string(e) +
                      ", which does not exist");
        // One bad entry is enough; the rest of this line is not looked at.
        return;
      }
    }
  };
  line(b.PlayerTimeLine, "player");
  line(b.EnemyTimeLine, "enemy");
  return out;
}

namespace {

constexpr int32_t kLastEnemy = 99;

// Counts steps along the two axes, widened to 64 bits before subtracting so that the differences
// cannot overflow.
int64_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return std::abs(int64_t{ax} - bx) + std::abs(int64_t{ay} - by);
}

// The first usable weapon slot's first target, with the slot; false when there is none.
bool FirstTarget(TKirobanto& b, int32_t& slot, int32_t& target) {
  for (int32_t s = 0; s < kWeaponSlots; ++s) {
    if (!b.AttackReach.SlotUsable[static_cast<size_t>(s)]) continue;
    slot = s;
    target = b.AttackReach.Targets[static_cast<size_t>(s)][0];
    // The first usable slot decides: later slots are not tried even when its list starts empty.
    return target != kNoUnit;
  }
  return false;
}

void AttackFirst(TKirobanto& b, int32_t unit) {
  TBattleUnit& u = b.Units[static_cast<size_t>(unit)];
  int32_t slot = -1;
  int32_t target = kNoUnit;
  // The search must come first, as FirstTarget reads the AttackReach it leaves.
  if (!b.FindAttackTargets(u.X, u.Y) || !FirstTarget(b, slot, target)) return;
  const TCharaTable* chara = CharaOf(u.ClassId);
  // BattleNo counts from 1 and the weapon table from 0, so battle 1 uses row 0.
  if (!chara || b.BattleNo < 1 || b.BattleNo > kBattles) return;
  const int32_t weapon = chara->Weapons[static_cast<size_t>(b.BattleNo - 1)][static_cast<size_t>(slot)];
  b.Attack(unit, target, weapon);
  u.Uses[static_cast<size_t>(slot)] = std::max(0, u.Uses[static_cast<size_t>(slot)] - 1);
  const TBattleUnit* t = b.Unit(target);
  if (t && t->HP <= 0 && (target != b.Boss || b.BattleNo == 1)) b.ExplodeUnit(target, u.X, u.Y);
}

}  // namespace

// Attacks from where the unit stands when it can, and walks only when nothing is in reach.
int32_t AiPlayerTurn(TKirobanto& b, int32_t unit) {
  TBattleUnit* u = b.Unit(unit);
  if (!u) return 0;
  if (u->Paralysed) {
    u->Paralysed = 0;
    return 0;
  }
  if (b.FindAttackTargets(u->X, u->Y)) {
    AttackFirst(b, unit);
    u->Paralysed = 0;
    return 0;
  }
  b.ComputeMoveRange(u->X, u->Y);
  // The reachable cell nearest to an enemy; of equals, the one with the most MP left.
  TPoint best{u->X, u->Y};
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  // With no enemy present every distance stays at the maximum, and the tie rule alone picks the
  // cell with the most MP left.
  int32_t bestLeft = -1;
  for (int32_t x = 1; x <= b.MapWidth; ++x) {
    for (int32_t y = 1; y <= b.MapHeight; ++y) {
      const int16_t left = b.MoveGrid.Get(x, y, -1);
      if (left < 0 || left > TKirobanto::kMaxMoveMP) continue;
      int64_t nearest = std::numeric_limits<int64_t>::max();
      for (int32_t s = kFirstEnemy; s <= kLastEnemy; ++s) {
        const TBattleUnit& e = b.Units[static_cast<size_t>(s)];
        if (e.Present) nearest = std::min(nearest, Distance(x, y, e.X, e.Y));
      }
      // Of two cells at distance 3 with 2 and 5 MP left, the second wins; on a full tie the first
      // one scanned stays.
      if (nearest < bestDistance || (nearest == bestDistance && left > bestLeft)) {
        best = {x, y};
        bestDistance = nearest;
        bestLeft = left;
      }
    }
  }
  if (best.X != u->X || best.Y != u->Y) {
    b.ScrollToPointMoveView(best, 30);
    b.WalkPath(unit, best);
  }
  // Searches again, from the cell the walk ended on.
  AttackFirst(b, unit);
  // The unit was not paralysed on entry, so this drops a paralysis caught during the turn.
  u->Paralysed = 0;
  return 0;
}

BattleRun BattleRunner::run(int32_t maxTicks, bool postFirst) {
  result_ = BattleRun{};
  maxTicks_ = maxTicks;
  done_ = false;
  Application& app = Application::instance();
  WindowHandler* previous = app.handler();
  app.setHandler(this);
  // Without this post something must already be pending, or the loop ends at once with endMessage
  // 0.
  if (postFirst) app.post(UM_BATTLE_STEP, 0, 0);
  // One pump runs the whole battle: every tick posts the next one, and the pump goes on with
  // what is posted meanwhile.
  while (!done_ && app.pending() > 0) app.processMessages();
  app.setHandler(previous);
  return result_;
}

intptr_t BattleRunner::message(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  std::ostringstream line;
  line << "message " << msg << ' ' << wParam << ' ' << lParam;
  if (!done_) result_.log.push_back(line.str());
  // Messages still queued after the end are drained without a step or a log line.
  if (done_) return 0;
  switch (msg) {
    case UM_BATTLE_STEP:
      // Tested before counting: with a limit of 500, the 501st step message is logged but ends the
      // run, leaving ticks at 500.
      if (result_.ticks >= maxTicks_) {
        done_ = true;
        return 0;
      }
      ++result_.ticks;
      battle_.BattleStep();
      noteTick();
      break;
    case UM_ADVANCE_STORY:
    case UM_GAME_OVER:
    case UM_BATTLE_RELOAD:
    case UM_BATTLE_QUIT:
      result_.endMessage = msg;
      result_.wParam = wParam;
      result_.lParam = lParam;
      done_ = true;
      break;
    default: break;
  }
  return 0;
}

void BattleRunner::noteTick() {
  for (const std::string& v : GridViolations(battle_))
    result_.violations.push_back("after tick " + std::to_string(battle_.Tick) + ": " + v);
  std::ostringstream line;
  // This is the battle's own tick, which differs from the run's count when the battle had already
  // advanced.
  line << "tick " << battle_.Tick;
  for (int32_t s = 0; s <= battle_.LastUnit && s < kUnitSlots; ++s) {
    const TBattleUnit& u = battle_.Units[static_cast<size_t>(s)];
    if (u.UnitId == -1) continue;
    line << " | " << s << ':' << u.X << ',' << u.Y << " hp" << u.HP << " mp" << u.MP << " f"
         << static_cast<int>(u.Facing) << (u.Present ? "" : " gone");
  }
  result_.log.push_back(line.str());
}

}  // namespace kiro::testkit
