/*
 * Computes the sphere's world radius and, from it, an axis-aligned box.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(SphereCollider);

float SphereCollider::worldRadius() const {
  // abs keeps mirrored scales positive: radius 0.5 at scale (1, -3, 2) gives 1.5.
  const Vec3 s = glm::abs(transform().lossyScale());
  return std::abs(radius) * std::max(s.x, std::max(s.y, s.z));
}

Bounds SphereCollider::bounds() const {
  const Vec3 c = transform().TransformPoint(center);
  const float r = worldRadius();
  return Bounds{c - Vec3(r), c + Vec3(r)};
}

}  // namespace dl
