// Message window, text and stand pictures.
#include "script/EventerII/ops.h"

namespace kiro {

// Until the message window's waits are built here, the click wait returns at once.
void WaitForReader(TDoEvent& /*ev*/, int32_t /*ms*/) {}

void RegisterMessageOps(TOpTable& /*table*/) {}

}  // namespace kiro
