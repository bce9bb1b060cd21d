#include "platform/EventTrigger.h"

namespace dl {
DL_REGISTER_COMPONENT(EventTrigger);
}  // namespace dl
