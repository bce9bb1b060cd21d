// An axis-aligned box (min and max corners, world units) and its transform.
// Used by meshes, colliders and renderers for culling, contacts and checks.
#pragma once

#include "engine/core/Math.h"

namespace dl {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.min);
    Encapsulate(b.max);
  }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
  }
};

// World-space box of a local box under a matrix.
Bounds TransformBounds(const Bounds& local, const Mat4& localToWorld);

}  // namespace dl
