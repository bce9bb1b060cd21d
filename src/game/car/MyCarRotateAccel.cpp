/*
 * Drives the car's turn rate through one tween; each start kills the running one first, so two of
 * its ramps never report to DriftValueChange at once.
 */
#include "game/car/MyCarRotateAccel.h"

#include "engine/scene/GameObject.h"
#include "game/car/MyCarControl.h"

namespace dl {

DL_DEFINE_COMPONENT(MyCarRotateAccel);

void MyCarRotateAccel::Awake() { car_ = gameObject().GetComponentInParent<MyCarControl>(); }

void MyCarRotateAccel::RotateAccelStart(float curRotate, float rotateMax, float rotateMaxTime) {
  Tweens::Kill(tween_);
  // The global car serves when Awake found no parent car.
  MyCarControl* car = car_ ? car_ : MyCarControl::instance;
  if (!car) return;
  tween_ = Tweens::Float(gameObject(), curRotate, rotateMax, rotateMaxTime, Ease::OutQuart,
                         [car](float v) { car->DriftValueChange(v); });
}

void MyCarRotateAccel::RotateAccelStop() { Tweens::Kill(tween_); }

}  // namespace dl
