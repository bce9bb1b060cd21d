// The ground probe on a car model: the car's height, the wheels without ground,
// the road-or-shoulder test, the model's tilt and drift angle, the wheels' spin
// and steering, the tumble at a drop. Added to each model by MyCarControl,
// which calls GRCheck every frame; reads the car's steering and the physics rays.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/car/CarHeading.h"

namespace dl {

class Rigidbody;
class Transform;

// Five rays straight down per check, one per main wheel and one from the probe's
// root (the model's first child's first child), against "Load" (the road) and
// "GroundLoad" (the shoulders). A wheel with nothing under it takes a contact
// point above itself, so the tilt comes from the wheels that do find ground.
class CarGRScript : public Behaviour {
  DL_COMPONENT(CarGRScript)

 public:
  static constexpr float layCheckStart = 5.0f;  // world units: ray start above a wheel
  static constexpr float layCheckDis = 11.0f;   // world units: ray length

  // Wheel slots: Left, Right (front), B_Left, B_Right (rear).
  std::array<Transform*, 4> checkTR{};
  Transform* rootTR = nullptr;
  std::array<Transform*, 2> addedWheelTR{};  // BB_Left, BB_Right (a third axle), or empty
  std::array<Vec3, 4> checkPos{};            // last contact point of each main wheel
  float xRot = 0, yRot = kRestingYaw, zRot = 0;      // the model's local pitch, yaw, roll, degrees
  uint32_t targetLayer = 0;                  // mask of "Load" and "GroundLoad"
  int loadLayer = 0;                         // layer index of "Load"
  Vec3 wheelRot{0, 0, 0};                    // wheel rotation, degrees; only z (spin) changes

  void Awake() override;
  void Update() override;  // wheel spin and steering

  void GRCheck();
  void DriftRotation(float yAngle) { yRot = yAngle; }
  void DropRotation(Rigidbody& rb);

  float yPos() const { return yPos_; }
  int nonCheckCnt() const { return nonCheckCnt_; }
  bool isOnLoad() const { return isOnLoad_; }

 private:
  Vec3 WheelPos(int i) const;
  float yPos_ = 0;
  int nonCheckCnt_ = 0;
  bool isOnLoad_ = true;
};

}  // namespace dl
