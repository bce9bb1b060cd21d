// Dust while a wheel runs on the shoulder and sparks while one hangs over the
// road's edge or a hole: two particle emitters (pooled, from the scene) moved
// under the wheels that need them each frame. Lives on the car, listed before
// MyCarControl: its rays run before the car moves this frame, so they find the
// physics as the last step left it and change nothing. Reads the car's run
// state, the probe's wheels and ray casts on "Load" and "GroundLoad".
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class ParticleSystem;

class WheelDust : public Behaviour {
  DL_COMPONENT(WheelDust)

 public:
  // ---- scene settings ----
  ParticleSystem* dust = nullptr;    // looping; emits while a wheel is on the shoulder
  ParticleSystem* sparks = nullptr;  // looping with a burst; emits while a wheel has no ground

  static void DescribeFields(FieldTable<WheelDust>& t);

  void Awake() override;
  void Update() override;

  int wheelsOnShoulder() const { return onShoulder_; }
  int wheelsOverNothing() const { return overNothing_; }

 private:
  static void Switch(ParticleSystem* ps, bool on);

  uint32_t groundMask_ = 0;
  int roadLayer_ = 0;
  int onShoulder_ = 0, overNothing_ = 0;
};

}  // namespace dl
