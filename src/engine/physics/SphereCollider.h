// A sphere collider: `radius` around `center` in the object's local space;
// the radius grows with the largest axis of the object's lossy scale.
#pragma once

#include "engine/physics/Collider.h"

namespace dl {

class SphereCollider : public Collider {
 public:
  DL_COMPONENT(SphereCollider)
  Vec3 center{0, 0, 0};  // local units
  float radius = 0.5f;   // local units

  Bounds bounds() const override;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  // Radius in world units under the current scale.
  float worldRadius() const;

  static void DescribeFields(FieldTable<SphereCollider>& t) {
    Collider::DescribeFields(t);
    t.Add("center", &SphereCollider::center);
    t.Add("radius", &SphereCollider::radius);
  }
};

}  // namespace dl
