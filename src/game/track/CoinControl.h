// A coin on a race segment: when the car's collider (layer "Car") enters its
// trigger it counts towards the booster, plays the pickup sound and a short
// burst, and the coin switches itself off a second later until its segment
// is laid again. Reads nothing; calls MyCarControl::AcquireCoin and the sound.
#pragma once

#include <vector>

#include "engine/scene/Behaviour.h"

namespace dl {

class GameObject;
class ParticleSystem;

class CoinControl : public Behaviour {
  DL_COMPONENT(CoinControl)

 public:
  static constexpr float kDisableDelay = 1.0f;  // seconds from pickup to switching off

  GameObject* coinObj = nullptr;       // the visible coin: the first child
  std::vector<ParticleSystem*> ps;     // the pickup burst

  void Awake() override;
  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine IDelayedDisable();
};

}  // namespace dl
