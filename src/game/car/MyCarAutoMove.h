// The booster's auto-drive: an invisible object that travels at the car's speed
// along a Catmull-Rom curve through the road's waypoints ahead of the car. Steps
// after all updates; the car copies its heading and step, and the track moves the
// road by it. Called by MyCarControl; reads GroundManager's two live segments.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/CatmullRom.h"
#include "game/car/CarStates.h"

namespace dl {

class MyCarControl;

class MyCarAutoMove : public Behaviour {
  DL_COMPONENT(MyCarAutoMove)

 public:
  static constexpr float kPathHeight = 20.0f;  // world units; every path point is put at this height
  static constexpr size_t kMaxPathPoints = 256;

  BOOSTER_STATE boosterState = BOOSTER_STATE::READY;
  float percentsPerSecond = 0.2f;  // curve fraction per second at the current speed
  float currentPathPercent = 0;    // position on the curve as a fraction; not clamped at 1
  float pathVelocity = 0;          // world units per second along the curve (= accelator x 50)
  float pathLength = 0;            // world units
  Vec3 oldPosition{0, kPathHeight, 0};
  Vec3 vel{0, 0, 0};  // last step: previous position minus new position, world units per frame

  void Awake() override;
  void LateUpdate() override;

  void Reset();          // READY at the start position
  bool StartAutoMove();  // builds the path from the car's place; false when too short
  void ChangeMyCarAccel();
  void BoosterEnd();

  bool hasPath() const { return hasPath_; }
  const CatmullRomCurve& path() const { return curve_; }

 private:
  void Step(float dt);
  void RecomputeSpeed();
  void DropWayPointsBesideTheCar();
  MyCarControl* Car() const;

  std::vector<Vec3> points_;  // sized once: the path's points while it is built
  CatmullRomCurve curve_{kMaxPathPoints};
  bool hasPath_ = false;
};

}  // namespace dl
