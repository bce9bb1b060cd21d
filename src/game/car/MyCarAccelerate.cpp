/*
 * Runs the car's speed as a single float tween, sending its values and its end to the parent car,
 * or to the global one if none was found.
 */
#include "game/car/MyCarAccelerate.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "game/car/MyCarControl.h"

namespace dl {

DL_DEFINE_COMPONENT(MyCarAccelerate);

void MyCarAccelerate::Awake() { car_ = gameObject().GetComponentInParent<MyCarControl>(); }

bool MyCarAccelerate::ChangeAccelate(float curAccel, float targetAccel, float timeD) {
  Tweens::Kill(tween_);
  if (curAccel == targetAccel) return false;
  MyCarControl* car = car_ ? car_ : MyCarControl::instance;
  if (!car) return false;
  // Going from 2 to 5 at 1.5 gives 3 / 1.5 = 2 seconds.
  const float duration = timeD > 0 ? std::fabs(curAccel - targetAccel) / timeD : 0.0f;
  tween_ = Tweens::Float(
      gameObject(), curAccel, targetAccel, duration, Ease::InQuad, [car](float v) { car->AccelValueChange(v); },
      [car] { car->AccelValueChangeEnd(); });
  return true;
}

void MyCarAccelerate::AccelStop() { Tweens::Kill(tween_); }

}  // namespace dl
