#include "engine/ui/RectMask.h"

namespace dl {
DL_DEFINE_COMPONENT(RectMask);
}  // namespace dl
