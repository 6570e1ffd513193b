// Flow control, ending, call and condition opcodes.
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

uint8_t opEnd(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  WaitRelease(true, false, false);
  ev.Result = v;
  return erEnded;
}

uint8_t opEndToTitle(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  WaitRelease(true, false, true);
  ev.Result = v;
  return erToTitle;
}

uint8_t opNop(TDoEvent&) { return kGoOn; }

// The next script is loaded and run by RunEvent, on the scene this one leaves.
uint8_t opChain(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  ClearResumePoint(ev);
  ev.Info->EventName = name;
  return erChain;
}

}  // namespace

void RegisterFlowOps(TOpTable& table) {
  table[2] = opEnd;
  table[3] = opEndToTitle;
  table[5] = opNop;
  table[9] = opChain;
}

}  // namespace kiro
