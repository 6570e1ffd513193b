// Picture, sprite and screen-effect opcodes.
#include "script/EventerII/ops.h"

namespace kiro {

void RegisterPictureOps(TOpTable& /*table*/) {}

}  // namespace kiro
