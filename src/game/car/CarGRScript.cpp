/*
 * Probes the ground under a car model and poses the model from what it finds. Awake finds the
 * probe root and the wheels by name; GRCheck then casts the rays, records height and contact
 * points, and sets the model's tilt. DriftRotation only stores a yaw, which shows at the next
 * GRCheck. Update turns the wheels separately, from the steering state of MyCarControl, and
 * DropRotation turns wheel heights into impulses on a rigid body.
 */
#include "game/car/CarGRScript.h"

#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/car/CarHeading.h"
#include "game/car/MyCarControl.h"

namespace dl {

DL_DEFINE_COMPONENT(CarGRScript);

namespace {
constexpr const char* kWheelNames[4] = {"Left", "Right", "B_Left", "B_Right"};
constexpr float kMissSinkPerSecond = 100.0f;  // a wheel's lost contact point sinks this fast, units/s
constexpr float kRootSinkPerSecond = 50.0f;   // the car sinks this fast with nothing under its root, units/s
constexpr float kWheelSpin = 500.0f;          // degrees per second
constexpr float kSteerPerTurnRate = 0.25f;    // front wheel angle per degree/second of turn rate
constexpr float kDropTorque = 50.0f;

// Angle in degrees of a slope from its rise and its sloping length: rise 1 over length 2 gives 30.
// A length near zero, as when two contact points coincide, gives 0 instead of a division by zero,
// and the clamp keeps rounding from pushing asin out of its domain.
float AsinDeg(float rise, float run) {
  if (!(run > 1e-6f)) return 0.0f;
  return std::asin(glm::clamp(rise / run, -1.0f, 1.0f)) * 57.29578f;
}
}  // namespace

void CarGRScript::Awake() {
  GameObject& model = gameObject();
  if (model.childCount() > 0 && model.child(0)->childCount() > 0) {
    rootTR = &model.child(0)->child(0)->transform;
  } else {
    Log::Warn("car model \"%s\" has no probe root (first child of its first child); the probe uses the model",
              model.name().c_str());
    rootTR = &model.transform;
  }
  checkTR = {};
  addedWheelTR = {};
  // Only direct children of the root are looked at; if two share a name, the later one wins.
  for (GameObject* c : rootTR->gameObject().children()) {
    const std::string& n = c->name();
    for (int i = 0; i < 4; ++i)
      if (n == kWheelNames[i]) checkTR[static_cast<size_t>(i)] = &c->transform;
    if (n == "BB_Left") addedWheelTR[0] = &c->transform;
    if (n == "BB_Right") addedWheelTR[1] = &c->transform;
  }
  for (int i = 0; i < 4; ++i)
    if (!checkTR[static_cast<size_t>(i)])
      Log::Warn("car model \"%s\" has no wheel \"%s\"; the probe casts from its root instead", model.name().c_str(),
                kWheelNames[i]);
  targetLayer = LayerMask::GetMask({"Load", "GroundLoad"});
  loadLayer = LayerMask::NameToLayer("Load");
  checkPos = {};
  nonCheckCnt_ = 0;
  isOnLoad_ = true;
  yRot = kRestingYaw;
  wheelRot = Vec3(0);
  // Gives yPos() a sensible height before the first GRCheck.
  yPos_ = rootTR->position().y;
}

Vec3 CarGRScript::WheelPos(int i) const {
  const Transform* t = checkTR[static_cast<size_t>(i)];
  return t ? t->position() : rootTR->position();
}

void CarGRScript::GRCheck() {
  const float dt = Time::deltaTime();
  const Vec3 lift{0, layCheckStart, 0};
  const Vec3 down{0, -1, 0};
  nonCheckCnt_ = 0;
  isOnLoad_ = false;
  // The four wheels, then the root, in one cast.
  const Vec3 root = rootTR->position();
  std::array<Vec3, 5> from;
  for (int i = 0; i < 4; ++i) from[static_cast<size_t>(i)] = WheelPos(i) + lift;
  from[4] = root + lift;
  std::array<RaycastHit, 5> hits;
  // Bit i of the result belongs to ray i, with the root at bit 4. Rays start 5 units up and are 11
  // long, so they reach 6 units below a wheel.
  const uint32_t found = Physics::Raycasts(from.data(), down, 5, layCheckDis, targetLayer, hits.data());
  for (size_t i = 0; i < 4; ++i) {
    if (found & (1u << i)) {
      checkPos[i] = hits[i].point;
      if (hits[i].collider && hits[i].collider->gameObject().layer() == loadLayer) isOnLoad_ = true;
    } else {
      // Measured from the raised ray start: at a dt of 0.02 the point lies 5 - 2 = 3 units above
      // the wheel. The tilt below picks the lower point of each pair, so a wheel that found ground
      // normally wins over this one.
      checkPos[i] = from[i] - Vec3(0, kMissSinkPerSecond * dt, 0);
      ++nonCheckCnt_;
    }
  }
  if (found & (1u << 4))
    yPos_ = hits[4].point.y;
  else
    yPos_ = root.y - kRootSinkPerSecond * dt;

  const Vec3& l = checkPos[0];
  const Vec3& r = checkPos[1];
  const Vec3& bl = checkPos[2];
  const Vec3& br = checkPos[3];
  // Roll: the lower point of each side (the rear one on a tie).
  const Vec3& lowL = l.y < bl.y ? l : bl;
  const Vec3& lowR = r.y < br.y ? r : br;
  // Positive when the right side is higher. The length is the full 3D distance between the points,
  // which is the hypotenuse asin needs.
  zRot = AsinDeg(lowR.y - lowL.y, glm::length(lowR - lowL));
  // Pitch: the lower point of each axle (the right one on a tie).
  const Vec3& lowF = l.y < r.y ? l : r;
  const Vec3& lowB = bl.y < br.y ? bl : br;
  // Positive when the rear is higher than the front.
  xRot = AsinDeg(lowB.y - lowF.y, glm::length(lowF - lowB));
  transform().SetLocalEulerAngles({xRot, yRot, zRot});
}

void CarGRScript::Update() {
  wheelRot.z -= kWheelSpin * Time::deltaTime();
  // Keeps the spin from growing without bound: -365 becomes -5, the same pose.
  if (wheelRot.z < -360.0f) wheelRot.z += 360.0f;

  float steer = wheelRot.y;
  if (const MyCarControl* car = MyCarControl::instance) {
    const auto sideSteer = [&](MyCarTurnState side) {
      // A turn rate of 40 gives 10 degrees for Left and -10 for any other side.
      return car->rotationValue * (side == MyCarTurnState::Left ? kSteerPerTurnRate : -kSteerPerTurnRate);
    };
    switch (car->carDriftState) {
      case MyCarDriftState::Drift: steer = sideSteer(car->carTurnState); break;
      case MyCarDriftState::None: steer = sideSteer(car->oldTurnState); break;
      case MyCarDriftState::Boost: steer = wheelRot.y; break;
    }
  }
  const Vec3 front{wheelRot.x, steer, wheelRot.z};
  if (checkTR[0]) checkTR[0]->SetLocalEulerAngles(front);
  if (checkTR[1]) checkTR[1]->SetLocalEulerAngles(front);
  if (checkTR[2]) checkTR[2]->SetLocalEulerAngles(wheelRot);
  if (checkTR[3]) checkTR[3]->SetLocalEulerAngles(wheelRot);
  if (addedWheelTR[0]) {
    addedWheelTR[0]->SetLocalEulerAngles(wheelRot);
    if (addedWheelTR[1]) addedWheelTR[1]->SetLocalEulerAngles(wheelRot);
  }
}

void CarGRScript::DropRotation(Rigidbody& rb) {
  rb.AddTorque(Vec3(0, 1, 0) * kDropTorque, ForceMode::Impulse);
  float lowest = 50.0f;
  int low = 0;
  for (int i = 0; i < 4; ++i) {
    const float y = WheelPos(i).y;
    // The strict comparison keeps the earlier slot when two wheels are equally low.
    if (y < lowest) {
      lowest = y;
      low = i;
    }
  }
  const float yL = WheelPos(0).y, yR = WheelPos(1).y, yBL = WheelPos(2).y, yBR = WheelPos(3).y;
  const bool front = low < 2;
  const bool left = low == 0 || low == 2;
  // Roll comes from the axle and pitch from the side that hold the lowest wheel. With front left
  // lowest at 1.0, front right at 1.2 and rear left at 1.1, roll is 0.2 * 50 = 10 and pitch 0.1 *
  // 50 = 5.
  const float roll = front ? (yR - yL) * kDropTorque : (yBR - yBL) * kDropTorque;
  rb.AddTorque(Vec3(0, 0, 1) * roll, ForceMode::Impulse);
  const float pitch = left ? (yBL - yL) * kDropTorque : (yBR - yR) * kDropTorque;
  rb.AddTorque(Vec3(1, 0, 0) * pitch, ForceMode::Impulse);
}

}  // namespace dl
