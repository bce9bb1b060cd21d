#include "game/car/MyCarAutoMove.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/GameConstants.h"
#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

DL_DEFINE_COMPONENT(MyCarAutoMove);

namespace {
// A probe closer than this to the object (world units) cannot rescale the
// step: the curve has stalled on repeated points.
constexpr float kMinProbeDistance = 1e-4f;
}  // namespace

void MyCarAutoMove::Awake() {
  points_.reserve(kMaxPathPoints);
  Reset();
  Readouts::Add(this, "booster.state", [this](TraceWriter& w) { w.String(ToString(boosterState)); });
}

MyCarControl* MyCarAutoMove::Car() const { return MyCarControl::instance; }

void MyCarAutoMove::Reset() {
  boosterState = BOOSTER_STATE::READY;
  StopAllRoutines();
  transform().SetPosition({0, kPathHeight, 0});
  transform().SetRotation(Quat(1, 0, 0, 0));
}

bool MyCarAutoMove::StartAutoMove() {
  const Vec3 start{0, kPathHeight, 0};
  transform().SetPosition(start);
  transform().SetRotation(Quat(1, 0, 0, 0));
  vel = Vec3(0);
  oldPosition = start;

  points_.clear();
  points_.push_back(start);
  if (GroundManager* gm = GroundManager::instance) {
    if (gm->currentLoad()) gm->currentLoad()->GetUsableWayPoints(true, points_);
    // Once the car has left the current segment (it is recycled only well
    // behind the car), none of its waypoints lies ahead; the next segment's
    // first ones then lie behind the car too, and a curve through them would
    // turn the car round. Take the next segment from its first waypoint ahead.
    const bool carLeftCurrent = points_.size() == 1;
    if (gm->nextLoad()) gm->nextLoad()->GetUsableWayPoints(carLeftCurrent, points_);
  }
  DropWayPointsBesideTheCar();
  if (points_.size() > kMaxPathPoints) {
    Log::Warn("booster path has %zu points; using the first %zu", points_.size(), kMaxPathPoints);
    points_.resize(kMaxPathPoints);
  }
  if (points_.size() < 3) {
    curve_.Clear();
    hasPath_ = false;
    return false;
  }
  for (Vec3& p : points_) p.y = kPathHeight;
  curve_.Set(points_);
  pathLength = curve_.Length();
  if (!(pathLength > 0)) {  // every point in one place: nothing to follow
    curve_.Clear();
    hasPath_ = false;
    return false;
  }
  hasPath_ = true;
  currentPathPercent = 0;
  if (boosterState == BOOSTER_STATE::READY) boosterState = BOOSTER_STATE::AUTO_RUN;
  RecomputeSpeed();
  return true;
}

// The nearest waypoint ahead may lie almost beside the car; a curve through
// it doubles back on itself in its first frames. The curve starts instead
// from the first waypoint at least a car length ahead along the car's travel.
void MyCarAutoMove::DropWayPointsBesideTheCar() {
  const MyCarControl* car = Car();
  if (!car || points_.size() < 2) return;
  Vec3 travel = -car->transform().forward();
  travel.y = 0;
  const float tl = glm::length(travel);
  if (!(tl > 1e-6f)) return;
  travel /= tl;
  const Vec3 from = points_.front();
  const float minAhead = car->carLength();
  size_t first = 1;
  while (first < points_.size() && glm::dot(Vec3(points_[first].x - from.x, 0, points_[first].z - from.z), travel) < minAhead)
    ++first;
  points_.erase(points_.begin() + 1, points_.begin() + static_cast<std::ptrdiff_t>(first));
}

void MyCarAutoMove::RecomputeSpeed() {
  const MyCarControl* car = Car();
  const float accel = car ? car->accelator : 0.0f;
  percentsPerSecond = pathLength > 0 ? accel * constants::kStepsPerSecond / pathLength : 0.0f;
  pathVelocity = pathLength * percentsPerSecond;
}

void MyCarAutoMove::ChangeMyCarAccel() { RecomputeSpeed(); }

void MyCarAutoMove::BoosterEnd() {
  boosterState = BOOSTER_STATE::READY;
  if (MyCarControl* car = Car()) car->AutoDriveStop();
}

void MyCarAutoMove::LateUpdate() {
  switch (boosterState) {
    case BOOSTER_STATE::READY: break;
    case BOOSTER_STATE::END: BoosterEnd(); break;
    case BOOSTER_STATE::AUTO_RUN:
    case BOOSTER_STATE::END_WAIT: Step(Time::deltaTime()); break;
  }
}

void MyCarAutoMove::Step(float dt) {
  if (!hasPath_) return;
  const float s = percentsPerSecond * dt;
  if (!(s > 0)) return;
  const Vec3 here = transform().position();
  const Vec3 probe = curve_.Point(currentPathPercent + s);
  const float m = glm::length(probe - here);
  // Rescale the probe step so the object moves pathVelocity * dt along the
  // curve. A probe that lands on the object itself gives no scale: take the
  // plain step then, so the fraction never jumps.
  if (m > kMinProbeDistance)
    currentPathPercent += s * pathVelocity * dt / m;
  else
    currentPathPercent += s;
  const Vec3 next = curve_.Point(currentPathPercent);
  transform().SetPosition(next);
  vel = oldPosition - next;
  const Vec3 dir = -vel;
  const float len = glm::length(dir);
  if (len > 1e-6f) {
    const float yawDeg = std::atan2(dir.x, dir.z) * kRadToDeg;
    const float pitchDeg = std::asin(glm::clamp(-dir.y / len, -1.0f, 1.0f)) * kRadToDeg;
    transform().SetEulerAngles({pitchDeg, yawDeg, 0});
  }
  oldPosition = next;
}

}  // namespace dl
