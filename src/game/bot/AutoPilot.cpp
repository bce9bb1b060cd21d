/*
 * Drives the car by itself, through the same touch state and drift calls that steering uses. Each
 * frame Update counts drifts, checks that the run is under way, fires the booster when it is
 * affordable, and otherwise steers. AimError measures the angle between the car's travel and a
 * point ahead on the waypoints, and Press and Release turn that angle into a held side. pressed_
 * remembers the side this pilot holds.
 */
#include "game/bot/AutoPilot.h"

#include <cmath>

#include "data/DataManager.h"
#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"
#include "platform/GameObject.h"
#include "platform/Readouts.h"
#include "ui/panel/UIGamePanel.h"

namespace dl {

DL_REGISTER_COMPONENT(AutoPilot);

void AutoPilot::Awake() {
  points_.reserve(256);
  Readouts::Add(this, "autopilot.drifts", [this](TraceWriter& w) { w.Int(drifts); });
  Readouts::Add(this, "autopilot.boosts", [this](TraceWriter& w) { w.Int(boosts); });
}

// A pilot switched off in mid-press would otherwise leave the car drifting.
void AutoPilot::OnDisable() { Release(); }

bool AutoPilot::AimError(float& degrees) {
  const MyCarControl* car = MyCarControl::instance;
  const GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return false;
  points_.clear();
  const Vec3 p = car->transform().position();
  points_.push_back(p);
  // The list starts at the car and the current piece comes before the next one, so the points run
  // forward along the road.
  if (gm->currentLoad()) gm->currentLoad()->GetUsableWayPoints(true, points_);
  if (gm->nextLoad()) gm->nextLoad()->GetUsableWayPoints(false, points_);
  if (points_.size() < 2) return false;

  // The aim point: lookAhead units along the waypoints from the car (on the ground plane).
  Vec3 aim = points_.back();
  float left = lookAhead;
  // With lookAhead at 10 and segments of 6 and 8, the first leaves 4 and the aim lies halfway
  // along the second. A path shorter than lookAhead keeps its last point as the aim.
  for (size_t i = 1; i < points_.size(); ++i) {
    Vec3 a = points_[i - 1], b = points_[i];
    a.y = b.y = 0;
    const float len = glm::length(b - a);
    if (len >= left) {
      aim = a + (b - a) * (left / len);
      break;
    }
    left -= len;
  }
  // The car travels against its forward vector over the road.
  const Vec3 travel = -car->transform().forward();
  // With x as the first argument, yaw 0 is +z and travel along +x gives 90 degrees.
  const float travelYaw = std::atan2(travel.x, travel.z) * kRadToDeg;
  const Vec3 to = aim - p;
  // An aim point right at the car gives no direction to steer by.
  if (to.x * to.x + to.z * to.z < 1e-6f) return false;
  const float aimYaw = std::atan2(to.x, to.z) * kRadToDeg;
  degrees = DeltaAngle(travelYaw, aimYaw);
  return true;
}

void AutoPilot::Press(MyCarTurnState side) {
  MyCarControl* car = MyCarControl::instance;
  UIGamePanel* panel = UIGamePanel::instance;
  // A press lands only while the touch panel takes touches, and steers only a car still on its wheels.
  if (!car || !panel || !panel->touchRaycast() || car->gameState == MyGameState::Drop) return;
  // Recorded only after the checks pass, so a refused press is tried again on a later frame.
  pressed_ = side;
  panel->touchState = MyCarDriftState::Drift;
  ++presses;
  car->MyCarDrift(side);
}

void AutoPilot::Release() {
  // Makes Release harmless to repeat, and keeps it from ending a drift this pilot did not start.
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
  // Counts only the step from false to true: the frames no, yes, yes, no, yes make two drifts.
  if (counting && !wasCounting_) ++drifts;
  wasCounting_ = counting;

  const bool racing = gm->groundState() == GroundState::CHANGE || gm->groundState() == GroundState::INGAME ||
                      gm->groundState() == GroundState::TUTORIAL;
  if (!racing || car->gameState != MyGameState::None || car->isPause) {
    Release();
    return;
  }
  if (car->carDriftState == MyCarDriftState::Boost) return;  // the booster drives

  const int need = DataManager::instance ? DataManager::instance->boosterCoin() : 0;
  if (useBooster && need > 0 && car->runningAcquireCoin >= need && car->IsOnLoad()) {
    // Released first, so the end of the drift does not reach a car that is already boosting.
    Release();
    FireBooster();
    return;
  }

  float err = 0;
  if (!AimError(err)) {
    Release();
    return;
  }
  const MyCarTurnState want = err > 0 ? MyCarTurnState::Right : MyCarTurnState::Left;
  if (pressed_ == MyCarTurnState::None) {
    if (std::fabs(err) > pressAngle) Press(want);
  } else if (pressed_ != want || std::fabs(err) < holdAngle) {
    Release();
    if (std::fabs(err) > pressAngle) Press(want);
  }
}

}  // namespace dl
