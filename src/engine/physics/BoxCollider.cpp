/*
 * Measures a box collider in world space from its local box.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(BoxCollider);

Bounds BoxCollider::bounds() const {
  // abs keeps min below max when a size is negative.
  const Vec3 half = glm::abs(size) * 0.5f;
  return TransformBounds(Bounds{center - half, center + half}, transform().localToWorld());
}

}  // namespace dl
