// What the script-running fuzz targets do when an input has run too long: the script is asked
// to stop, and every flag a wait of a script or the text renderer ends on is set (flag 19 with
// the button down cuts a transition short, whatever frame count it was given); a wait as long
// as a script may ask (2^31 ms) ends at the next tick.
#pragma once
#include <cstdint>

#include "core/CommonEx.h"
#include "script/EventerII.h"
#include "testkit/HeadlessApp.h"

namespace kiro::fuzz {

inline void EndEveryWait(TDoEvent* event, testkit::HeadlessApp& h) {
  if (event) event->RequestStop(erStopped);
  for (int32_t f : {gf::Quit, gf::Decide, gf::TextAdvance, gf::PageWaitDone, gf::LeftDown, gf::AnyKey, gf::AbortAllowed})
    GameFlags->SetOn(f);
  h.backend().advance(uint64_t{1} << 32);
}

}  // namespace kiro::fuzz
