// The car's speed ramp: at most one eased-in value animation to a target speed,
// reported to the car's AccelValueChange and AccelValueChangeEnd. On its own child
// object of the car, so pausing holds it. Called by MyCarControl.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Tween.h"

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
  TweenHandle tween() const { return tween_; }  // the ramp under way (replays take and resume it)
  // The same, for a tool that saves and restores it with the tween pool.
  TweenHandle& tweenHandle() { return tween_; }

 private:
  MyCarControl* car_ = nullptr;
  TweenHandle tween_;
};

}  // namespace dl
