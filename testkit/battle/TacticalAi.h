// A player for the hero side that plays a battle as a careful person would, for tests that
// play whole battles or the whole game through the battle's replaceable player turn:
//
//   battle.PlayerTurn = testkit::TacticalPlayerTurn;
//
// Each turn it weighs every plan the turn allows (move then act, act then move, only move),
// with the values the attack rules give: the damage each weapon would deal from each cell it
// can reach (ranged weapons against enemies far above the hero's level, whose blows barely
// hurt them), the kills, the boss's barrier and the battle's own way of being won; heals a
// hero in danger and clears poison; and scores every cell it could end on by what the enemies
// that act before its next turn (as the turn strip shows them) could deal there, so that a
// weak hero keeps out of reach and no hero is left where it could fall. It leaves the boss
// behind its barrier until its guard is gone, and grows bolder when a battle stands still. It
// moves and acts through the battle's own steps (WalkPath, Attack, the uses and MP the
// player's turn spends), never through input.
#pragma once
#include <cstdint>

#include "battle/Kirobanto.h"

namespace kiro::testkit {

// One player turn of `unit`; always 0 (the turn is over).
int32_t TacticalPlayerTurn(TKirobanto& battle, int32_t unit);

// What the player would do with what is left of a turn, for a player that carries it out
// through the real menus: where to move (the unit's own cell: stay), what to do and to whom,
// and whether the action comes before the move. With `mayMove` it reads the battle's last
// movement search, which must be the unit's own from where it stands (as the player's turn
// leaves it); nothing of the battle changes.
struct TacticalPlan {
  enum class Act : uint8_t { None, Attack, Heal, Detox };
  Act act = Act::None;
  int32_t slot = -1;    // an attack's weapon slot
  int32_t target = -1;  // the unit acted on
  TPoint moveTo{-1, -1};
  bool actFirst = false;
};
TacticalPlan PlanTacticalTurn(TKirobanto& battle, int32_t unit, bool mayMove, bool mayAct);

}  // namespace kiro::testkit
