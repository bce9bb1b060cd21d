// The car's straightening after a finger is lifted: two value animations
// of the same length, the heading from its current yaw to 180 degrees and the
// turn rate down to 0 (quadratic ease-in-out). The length is the heading's
// distance from 180 over 90 degrees times autoRotateTime; the yaw is read in
// [0, 360), so a car turned left past 0 straightens on through 270.
// On its own child object of the car. Called by MyCarControl.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Tween.h"

namespace dl {

class MyCarControl;

class MyCarAutoRotate : public Behaviour {
  DL_COMPONENT(MyCarAutoRotate)

 public:
  void Awake() override;
  void AutoRotateStart();
  void AutoRotateStop();
  bool running() const { return Tweens::IsActive(heading_) || Tweens::IsActive(rate_); }

 private:
  MyCarControl* car_ = nullptr;
  TweenHandle heading_, rate_;
};

}  // namespace dl
