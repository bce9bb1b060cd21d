/*
 * Boxes all eight transformed corners, since a rotation can make any of them the extreme; the
 * first replaces the zero default, which would otherwise pull in the origin.
 */
#include "engine/core/Bounds.h"

namespace dl {

Bounds TransformBounds(const Bounds& local, const Mat4& m) {
  Bounds out;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    const Vec3 c((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                 (i & 4) ? local.max.z : local.min.z);
    const Vec3 w = Vec3(m * Vec4(c, 1));
    if (first) {
      out.min = out.max = w;
      first = false;
    } else {
      out.Encapsulate(w);
    }
  }
  return out;
}

}  // namespace dl
