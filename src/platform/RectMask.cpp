#include "platform/RectMask.h"

namespace dl {
DL_REGISTER_COMPONENT(RectMask);
}  // namespace dl
