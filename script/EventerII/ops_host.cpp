// Music, effect and host requests and the external program.
#include "script/EventerII/ops.h"

namespace kiro {

void RegisterHostOps(TOpTable& /*table*/) {}

}  // namespace kiro
