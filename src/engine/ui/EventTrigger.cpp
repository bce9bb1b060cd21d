#include "engine/ui/EventTrigger.h"

namespace dl {
DL_DEFINE_COMPONENT(EventTrigger);
}  // namespace dl
