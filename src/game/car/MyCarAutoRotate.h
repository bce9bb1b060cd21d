// The car's straightening after a finger is lifted: the heading eased to 180
// degrees and the turn rate to 0, over |yaw - 180| / 90 x autoRotateTime (the
// yaw read in [0, 360)). On its own child object of the car; called by MyCarControl.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Tween.h"

namespace dl {

class MyCarControl;

class MyCarAutoRotate : public Behaviour {
  DL_COMPONENT(MyCarAutoRotate)

 public:
  void Awake() override;
  void AutoRotateStart();
  void AutoRotateStop();
  bool running() const { return Tweens::IsActive(heading_) || Tweens::IsActive(rate_); }
  // The running animations, for a tool that saves and restores them with the tween pool.
  TweenHandle& headingHandle() { return heading_; }
  TweenHandle& rateHandle() { return rate_; }

 private:
  MyCarControl* car_ = nullptr;
  TweenHandle heading_, rate_;
};

}  // namespace dl
