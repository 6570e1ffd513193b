// Runs a battle tick by tick as the main window does, for tests: while run() lasts, the window
// handler calls BattleStep for every UM_BATTLE_STEP and stops at the message that ends the
// battle (UM_ADVANCE_STORY, UM_GAME_OVER, UM_BATTLE_RELOAD, UM_BATTLE_QUIT) or after a number
// of ticks. After every tick it checks the grids: every present unit stands in UnitGrid on its
// own cell, no two present units share a cell, every time-line entry is empty or a unit that
// exists.
//
//   testkit::BattleRunner runner(battle);
//   battle.PlayerTurn = testkit::AiPlayerTurn;
//   const testkit::BattleRun r = runner.run(500);
//   EXPECT_TRUE(r.violations.empty()) << r.violations.front();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "testkit/HeadlessApp.h"

namespace kiro::testkit {

// What the grids break of the rules above, one line each; empty when they hold.
std::vector<std::string> GridViolations(const TKirobanto& battle);

// A turn for the player line's units that plays by itself: the unit walks to the reachable
// cell nearest to a present enemy (slots 8..99), then attacks the first target of its first
// usable weapon slot; a fallen enemy explodes (the boss only in battle 1, as the player turn
// has it). Always 0: the turn is over.
int32_t AiPlayerTurn(TKirobanto& battle, int32_t unit);

struct BattleRun {
  // The message that ended the battle, or 0 when the tick limit came first (or nothing was
  // posted any more).
  uint32_t endMessage = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  int32_t ticks = 0;
  // The invariants broken, each with its tick.
  std::vector<std::string> violations;
  // One line per tick and per message: the tick, the units' cells, HP and facing, and every
  // message the window got; two runs from one seed give the same log.
  std::vector<std::string> log;
};

class BattleRunner : public InputHandler {
 public:
  explicit BattleRunner(TKirobanto& battle) : battle_(battle) {}

  // Installs itself as the window's handler, posts the first UM_BATTLE_STEP when asked,
  // pumps until the battle ends or maxTicks ticks have run, and puts the previous handler
  // back.
  BattleRun run(int32_t maxTicks, bool postFirst = true);

  intptr_t message(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

 private:
  void noteTick();
  TKirobanto& battle_;
  BattleRun result_;
  int32_t maxTicks_ = 0;
  bool done_ = false;
};

}  // namespace kiro::testkit
