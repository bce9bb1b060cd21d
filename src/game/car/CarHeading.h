// The car's resting heading: the yaw of a car driving straight down the road.
// Turns, drifts, the model's lean and the straightening after a release are
// measured from it. Read by the car's control, its ground probe and its
// straightening.
#pragma once

namespace dl {

inline constexpr float kRestingYaw = 180.0f;  // degrees about the world's up axis

}  // namespace dl
