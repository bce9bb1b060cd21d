// The car's speed ramp: at most one value animation from the current speed
// to a target, eased in (quadratic), reported to the car's AccelValueChange
// and, at its end, AccelValueChangeEnd. Lives on its own child object of the
// car, so pausing the car (deactivating that object) holds the ramp.
// Called by MyCarControl.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Tween.h"

namespace dl {

class MyCarControl;

class MyCarAccelerate : public Behaviour {
  DL_COMPONENT(MyCarAccelerate)

 public:
  void Awake() override;
  // Ramps from curAccel to targetAccel at `timeD` speed units per second.
  // Equal values start nothing (and so report no end): returns false then.
  bool ChangeAccelate(float curAccel, float targetAccel, float timeD);
  void AccelStop();
  bool running() const { return Tweens::IsActive(tween_); }

 private:
  MyCarControl* car_ = nullptr;
  TweenHandle tween_;
};

}  // namespace dl
