// Choices and script menus.
#include "script/EventerII/ops.h"

namespace kiro {

void RegisterChoiceOps(TOpTable& /*table*/) {}

}  // namespace kiro
