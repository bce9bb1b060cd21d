#include "game/track/SkyLook.h"

namespace dl {

DL_DEFINE_COMPONENT(SkyLook);

}  // namespace dl
