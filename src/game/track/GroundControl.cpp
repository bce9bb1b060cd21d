/*
 * Both methods write the world position: one adds to it, so repeated calls accumulate, the other
 * overwrites it.
 */
#include "game/track/GroundControl.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(GroundControl);

void GroundControl::UpdatePosition(const Vec3& vol) { transform().SetPosition(transform().position() + vol); }

void GroundControl::SetNewPosition(const Vec3& newPos) { transform().SetPosition({newPos.x, kGroundY, newPos.z}); }

}  // namespace dl
