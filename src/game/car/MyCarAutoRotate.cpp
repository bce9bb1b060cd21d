/*
 * Straightens the car with two tweens of equal length, one easing its yaw to the resting heading,
 * the other its turn rate to zero. Both report each value to the car, but only the heading tween
 * reports an end, and the car then picks its next speed.
 */
#include "game/car/MyCarAutoRotate.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "game/GameConstants.h"
#include "game/car/CarHeading.h"
#include "game/car/MyCarControl.h"

namespace dl {

DL_DEFINE_COMPONENT(MyCarAutoRotate);

void MyCarAutoRotate::Awake() { car_ = gameObject().GetComponentInParent<MyCarControl>(); }

void MyCarAutoRotate::AutoRotateStart() {
  AutoRotateStop();
  MyCarControl* car = car_ ? car_ : MyCarControl::instance;
  if (!car) return;
  const float y0 = car->yaw();
  // Time grows with the angle left: a yaw of 225 is 45 degrees off, half of autoRotateTime.
  const float d = std::fabs(y0 - kRestingYaw) / constants::kStraightenDegrees * car->autoRotateTime;
  heading_ = Tweens::Float(
      gameObject(), y0, kRestingYaw, d, Ease::InOutQuad, [car](float v) { car->AutoRotateUpdate(v); },
      [car] { car->AutoRotateUpdateEnd(); });
  rate_ = Tweens::Float(gameObject(), car->rotationValue, 0.0f, d, Ease::InOutQuad,
                        [car](float v) { car->DriftValueChange(v); });
}

void MyCarAutoRotate::AutoRotateStop() {
  Tweens::Kill(heading_);
  Tweens::Kill(rate_);
}

}  // namespace dl
