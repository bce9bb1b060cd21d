// The car's turn-rate ramp while a finger is down: at most one value
// animation from the current rate to rotateMax over the full rotateMaxTime
// (quartic ease-out), reported to the car's DriftValueChange. On its own child
// object of the car. Called by MyCarControl (drift, drop, booster).
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Tween.h"

namespace dl {

class MyCarControl;

class MyCarRotateAccel : public Behaviour {
  DL_COMPONENT(MyCarRotateAccel)

 public:
  void Awake() override;
  // Degrees per second from curRotate to rotateMax over rotateMaxTime
  // seconds; started even when the two rates are equal.
  void RotateAccelStart(float curRotate, float rotateMax, float rotateMaxTime);
  void RotateAccelStop();
  bool running() const { return Tweens::IsActive(tween_); }
  // The running ramp, for a tool that saves and restores it with the tween pool.
  TweenHandle& tweenHandle() { return tween_; }

 private:
  MyCarControl* car_ = nullptr;
  TweenHandle tween_;
};

}  // namespace dl
