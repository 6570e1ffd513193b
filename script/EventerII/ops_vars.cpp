// Variable, arithmetic, string, file, unlock and wait opcodes.
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

uint8_t opLet(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  ev.Store(d, ev.ReadV());
  return kGoOn;
}

}  // namespace

void RegisterVarOps(TOpTable& table) { table[35] = opLet; }

}  // namespace kiro
