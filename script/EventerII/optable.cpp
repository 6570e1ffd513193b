/*
 * Builds the shared opcode handler table once, on first use.
 */
#include "script/EventerII/ops.h"

namespace kiro {

TOpTable& OpTable() {
  static TOpTable table = [] {
    // Value-initialized so unregistered opcodes stay null, which runLoop faults.
    TOpTable t{};
    RegisterFlowOps(t);
    RegisterVarOps(t);
    RegisterPictureOps(t);
    RegisterMessageOps(t);
    RegisterChoiceOps(t);
    RegisterHostOps(t);
    return t;
  }();
  return table;
}

}  // namespace kiro
