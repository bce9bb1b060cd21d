// One road segment: its length, its moves with the road, its recycling once far
// enough behind the car, its coins and its waypoints ahead of the car. Added by
// GroundManager to every segment instance; reads the manager's state and the car.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/GameConstants.h"

namespace dl {

class BoxCollider;
class Transform;

// A segment is live exactly when its object is active. Its position is its
// place below the car: in loadParentObj's space plus the road's offset
// (GroundManager::roadOffset); waypoints are handed out in world space.
class LoadControl : public Behaviour {
  DL_COMPONENT(LoadControl)

 public:
  static constexpr float kLobbyExtraBehind = constants::kLobbyRecycleExtra;  // world units
  static constexpr float kAheadAngle = 85.0f;         // degrees: a waypoint within this of the car's heading is ahead

  float dLenth = 0;                  // recycle limit, along z: -(lenth / 2 + constants::kRecycleBehind)
  std::vector<Transform*> wayPoints; // the "WayPoints" child's children, near end first

  void Awake() override;
  // Measures the segment and takes its waypoints (also run by Awake; the
  // manager calls it at once, since the segment may not be active yet).
  void Init();

  float lenth() const { return lenth_; }  // world units along z
  bool live() const;

  Vec3 position() const;                  // below the car, loadParentObj's axes
  void UpdatePosition(const Vec3& vol);   // if live: moves by vol
  void CheckDeadLoad();                   // if live and behind its limit: off, then the manager lays a new one
  void SetBasePosition(const Vec3& basePos);  // on, at basePos + (0, 0, lenth)
  void SetNewPosition(const Vec3& newPos);
  void ShowAllCoins(bool isShow);
  // The top (world y) of the highest roadside building whose box holds
  // `world` grown by `margin` on every side; false when none does.
  bool BuildingTopAt(const Vec3& world, float margin, float& top) const;
  // Appends the waypoint positions: for the current segment from the
  // nearest one ahead of the car onwards, otherwise all of them.
  void GetUsableWayPoints(bool isCurrentLoad, std::vector<Vec3>& out) const;

 private:
  float lenth_ = 0;
  bool initialised_ = false;
  std::vector<const BoxCollider*> buildings_;  // the "Buildings" child's boxes (layer GroundBuilding)
};

}  // namespace dl
