/*
 * Steers a car with presses and releases, chosen from the signed angle between its travel and a
 * point further along the road. Update first handles drift counting, a race that is not on, and
 * the booster; only then, on the beat of look_, does it ask AimError for the angle. AimError lays
 * the waypoints out as one flat line and hands its aim point to ErrorTowards. Press and Release
 * keep pressed_ and the panel's touchState in step.
 */
#include "dev/bots/AutoPilot.h"

#include <cmath>
#include <limits>

#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

DL_DEFINE_COMPONENT(AutoPilot);

void AutoPilot::Awake() {
  points_.reserve(256);
  Readouts::Add(this, "autopilot.drifts", [this](TraceWriter& w) { w.Int(drifts); });
  Readouts::Add(this, "autopilot.boosts", [this](TraceWriter& w) { w.Int(boosts); });
}

void AutoPilot::OnDisable() { Release(); }

bool AutoPilot::AimError(float& degrees, float ahead) {
  const MyCarControl* car = MyCarControl::instance;
  const GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return false;
  // The road's middle line: every waypoint of the segment under the car,
  // then of the one after it, near ends first.
  points_.clear();
  if (gm->currentLoad()) gm->currentLoad()->GetUsableWayPoints(false, points_);
  if (gm->nextLoad()) gm->nextLoad()->GetUsableWayPoints(false, points_);
  if (points_.size() < 2) return false;
  // Heights are dropped here and for the car, so slopes change neither the nearest point nor the
  // distance ahead.
  for (Vec3& q : points_) q.y = 0;
  Vec3 p = car->transform().position();
  p.y = 0;

  // The nearest point of the line to the car...
  size_t seg = 0;
  float along = 0, best = std::numeric_limits<float>::max();
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Vec3 a = points_[i], ab = points_[i + 1] - a;
    const float len2 = glm::dot(ab, ab);
    // The clamp keeps the projection on the segment, and two equal waypoints give 0 instead of a
    // division by zero. From (0,0,0) to (0,0,10) with the car at (3,0,4), u is 40 / 100 = 0.4.
    const float u = len2 > 0 ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = a + ab * u;
    const float d2 = glm::dot(p - q, p - q);
    if (d2 < best) {
      best = d2;
      seg = i;
      along = u;
    }
  }
  // ...then `ahead` units on along it.
  Vec3 aim = points_.back();
  // If the line ends before this is used up, the aim stays at its last point.
  float left = ahead;
  for (size_t i = seg; i + 1 < points_.size(); ++i) {
    const Vec3 a = points_[i], b = points_[i + 1];
    const float len = glm::length(b - a);
    const float from = i == seg ? along * len : 0.0f;
    // With 20 to go from 4 along a 10-unit segment, 6 are used, then 10, and the aim lies 4 into
    // the third.
    if (len - from >= left) {
      aim = a + (b - a) * ((from + left) / len);
      break;
    }
    left -= len - from;
  }
  return ErrorTowards(aim, degrees);
}

bool AutoPilot::ErrorTowards(const Vec3& point, float& degrees) {
  const MyCarControl* car = MyCarControl::instance;
  if (!car) return false;
  // The car travels against its forward vector over the road.
  const Vec3 travel = -car->transform().forward();
  const Vec3 p = car->transform().position();
  const Vec3 to{point.x - p.x, 0, point.z - p.z};
  // A point this close gives no usable direction; degrees is left unwritten.
  if (to.x * to.x + to.z * to.z < 1e-6f) return false;
  degrees = DeltaAngle(std::atan2(travel.x, travel.z) * kRadToDeg, std::atan2(to.x, to.z) * kRadToDeg);
  return true;
}

void AutoPilot::Press(MyCarTurnState side) {
  MyCarControl* car = MyCarControl::instance;
  UIGamePanel* panel = UIGamePanel::instance;
  // A press lands only while the touch panel takes touches, and steers only a car still on its wheels.
  if (!car || !panel || !panel->touchRaycast() || car->gameState == MyGameState::Drop) return;
  // Set only past the guards, so a refused press leaves Release nothing to undo.
  pressed_ = side;
  panel->touchState = MyCarDriftState::Drift;
  ++presses;
  car->MyCarDrift(side);
}

void AutoPilot::Release() {
  if (pressed_ == MyCarTurnState::None) return;
  pressed_ = MyCarTurnState::None;
  MyCarControl* car = MyCarControl::instance;
  if (UIGamePanel::instance) UIGamePanel::instance->touchState = MyCarDriftState::None;
  if (car && car->gameState != MyGameState::Drop) car->MyCarDriftEnd();
}

void AutoPilot::FireBooster() {
  MyCarControl* car = MyCarControl::instance;
  const int need = DataManager::instance ? DataManager::instance->boosterCoin() : 0;
  if (!car || car->carDriftState == MyCarDriftState::Boost || car->runningAcquireCoin < need) return;
  ++boosts;
  car->MyCarBoost();
}

void AutoPilot::Update() {
  MyCarControl* car = MyCarControl::instance;
  const GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return;

  const bool counting = car->driftCounting();
  // Counts only the change to counting, so a drift lasting many frames adds one.
  if (counting && !wasCounting_) ++drifts;
  wasCounting_ = counting;

  if (!IsRaceOn(gm->groundState()) || car->gameState != MyGameState::None || car->isPause) {
    Release();
    return;
  }
  if (car->carDriftState == MyCarDriftState::Boost) {  // the booster drives
    // Zeroed on each boosting frame, so the spell runs from the booster's end.
    sinceBoost_ = 0;
    return;
  }
  sinceBoost_ += Time::deltaTime();

  const int need = DataManager::instance ? DataManager::instance->boosterCoin() : 0;
  if (useBooster && need > 0 && car->runningAcquireCoin >= need && car->IsOnLoad() &&
      sinceBoost_ >= driveBetweenBoosts) {
    Release();
    FireBooster();
    return;
  }

  if (!look_.Due(Time::deltaTime())) return;
  float err = 0;
  if (!AimError(err)) {
    Release();
    return;
  }
  const MyCarTurnState want = err > 0 ? MyCarTurnState::Right : MyCarTurnState::Left;
  if (pressed_ == MyCarTurnState::None) {
    if (std::fabs(err) > pressAngle) Press(want);
  } else if (pressed_ != want || std::fabs(err) < holdAngle) {
    // The gap between the angles stops flicker: with 2.5 and 1, an error of 3 presses, 2 still
    // holds and 0.9 lets go, while -3 swaps sides within one look.
    Release();
    if (std::fabs(err) > pressAngle) Press(want);
  }
}

}  // namespace dl
