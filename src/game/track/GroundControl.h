// A ground object that can be moved with the road or put at a new place
// 70 units below it. Nothing in the race calls it; kept for scenes that
// carry a separate ground.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class GroundControl : public Behaviour {
  DL_COMPONENT(GroundControl)

 public:
  static constexpr float kGroundY = -70.0f;  // world units

  void UpdatePosition(const Vec3& vol);
  void SetNewPosition(const Vec3& newPos);  // keeps x and z, puts y at kGroundY
};

}  // namespace dl
