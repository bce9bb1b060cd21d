// A box collider: a box of `size` around `center`, both in the object's local
// space (scaled by its lossy scale). The car sets its box from its model at
// run time; physics picks up the change at its next step.
#pragma once

#include "engine/physics/Collider.h"

namespace dl {

class BoxCollider : public Collider {
 public:
  DL_COMPONENT(BoxCollider)
  Vec3 center{0, 0, 0};  // local units
  Vec3 size{1, 1, 1};    // local units, full edge lengths

  Bounds bounds() const override;
  ColliderShape shape() const override { return ColliderShape::Box; }

  static void DescribeFields(FieldTable<BoxCollider>& t) {
    Collider::DescribeFields(t);
    t.Add("center", &BoxCollider::center);
    t.Add("size", &BoxCollider::size);
  }
};

}  // namespace dl
