/*
 * Carries one road segment through its life: Init measures it, SetBasePosition switches it on one
 * length beyond a given point, and CheckDeadLoad switches it off once its z falls below a negative
 * limit and has the manager lay another. Local positions are stored without the manager's road
 * offset; position() adds it and both setters subtract it, so callers work in one frame while the
 * parent scrolls. Length, limit, buildings and waypoints mean nothing until Init has run.
 */
#include "game/track/LoadControl.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/GameConstants.h"
#include "game/GameLayers.h"
#include "game/car/MyCarControl.h"
#include "game/track/GroundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(LoadControl);

void LoadControl::Awake() { Init(); }

void LoadControl::Init() {
  if (initialised_) return;
  initialised_ = true;
  if (auto* mc = gameObject().GetComponentInChildren<MeshCollider>(true)) {
    lenth_ = mc->bounds().size().z;
  } else {
    lenth_ = 0;
    Log::Warn("road segment \"%s\" has no mesh collider; its length is 0", gameObject().name().c_str());
  }
  // A segment 100 long gets a limit of -(50 + kRecycleBehind), so half its own length has to pass
  // as well as the fixed margin.
  dLenth = -(lenth_ * 0.5f + constants::kRecycleBehind);
  buildings_.clear();
  for (GameObject* c : gameObject().children()) {
    if (c->name() != "Buildings") continue;
    for (GameObject* b : c->children())
      if (b->layer() == LayerMask::NameToLayer("GroundBuilding"))
        if (const auto* box = b->GetComponent<BoxCollider>()) buildings_.push_back(box);
  }
  for (GameObject* c : gameObject().children()) {
    if (c->name() != "WayPoints") continue;
    wayPoints.clear();
    wayPoints.reserve(static_cast<size_t>(c->childCount()));
    // Child order is kept, because GetUsableWayPoints hands out everything from a chosen index to
    // the end.
    for (GameObject* w : c->children()) wayPoints.push_back(&w->transform);
  }
}

bool LoadControl::live() const { return gameObject().activeSelf(); }

bool LoadControl::BuildingTopAt(const Vec3& world, float margin, float& top) const {
  bool found = false;
  for (const BoxCollider* box : buildings_) {
    const Transform& t = box->transform();
    const Vec3 half = box->size * 0.5f;
    // Testing in the box's own space lets a turned building be checked along its own axes. With
    // half.x 5 and a margin of 2, a q.x of 6.5 is still inside.
    const Vec3 q = t.InverseTransformPoint(world) - box->center;
    // The margin is in world units; the blocks are not scaled.
    if (std::fabs(q.x) > half.x + margin || std::fabs(q.y) > half.y + margin || std::fabs(q.z) > half.z + margin)
      continue;
    const float y = t.TransformPoint(box->center + Vec3(0, half.y, 0)).y;
    // The first hit overwrites whatever the caller had in `top`; without a hit it is left
    // untouched.
    if (!found || y > top) top = y;
    found = true;
  }
  return found;
}

namespace {
Vec3 RoadOffset() { return GroundManager::instance ? GroundManager::instance->roadOffset() : Vec3(0); }
}  // namespace

Vec3 LoadControl::position() const { return transform().localPosition() + RoadOffset(); }

void LoadControl::UpdatePosition(const Vec3& vol) {
  if (!live()) return;
  transform().SetLocalPosition(transform().localPosition() + vol);
}

void LoadControl::CheckDeadLoad() {
  if (!live()) return;
  GroundManager* gm = GroundManager::instance;
  const GroundState s = gm ? gm->groundState() : GroundState::LOBBY;
  const bool lobby = s == GroundState::LOBBY || s == GroundState::TUTORIAL;
  const float limit = lobby ? dLenth - kLobbyExtraBehind : dLenth;
  if (position().z < limit) {
    // Switched off before the call, so live() is already false for this segment when SetNewLoad
    // runs.
    gameObject().SetActive(false);
    if (gm) gm->SetNewLoad();
  }
}

void LoadControl::SetBasePosition(const Vec3& basePos) {
  gameObject().SetActive(true);
  // With basePos.z 200, a length of 100 and an offset of -30, the local z becomes 330 and
  // position() reads 300.
  transform().SetLocalPosition(Vec3{basePos.x, basePos.y, basePos.z + lenth_} - RoadOffset());
}

void LoadControl::SetNewPosition(const Vec3& newPos) { transform().SetLocalPosition(newPos - RoadOffset()); }

void LoadControl::ShowAllCoins(bool isShow) {
  for (GameObject* c : gameObject().children())
    if (c->layer() == GameLayers::Coin) c->SetActive(isShow);
}

void LoadControl::GetUsableWayPoints(bool isCurrentLoad, std::vector<Vec3>& out) const {
  if (wayPoints.empty()) return;
  if (!isCurrentLoad) {
    for (const Transform* w : wayPoints) out.push_back(w->position());
    return;
  }
  const MyCarControl* car = MyCarControl::instance;
  if (!car) return;
  Vec3 f = car->transform().forward();
  f.y = 0;
  const float fl = glm::length(f);
  // A car pointing straight up or down has no flat heading to divide by; the negated test refuses
  // a NaN length too.
  if (!(fl > 1e-6f)) return;
  f /= fl;
  const Vec3 p = car->transform().position();
  const float cosLimit = std::cos(kAheadAngle * kDegToRad);
  float best = std::numeric_limits<float>::max();
  // One past the end means none found: the last loop then appends nothing.
  size_t start = wayPoints.size();
  for (size_t i = 0; i < wayPoints.size(); ++i) {
    const Vec3 w = wayPoints[i]->position();
    const Vec3 d = p - w;
    const Vec3 h{p.x - w.x, 0, p.z - w.z};
    const float dist2 = glm::dot(d, d);
    const float hl = glm::length(h);
    // A waypoint straight below the car has no direction: it counts as ahead.
    const bool ahead = hl > 1e-6f ? glm::dot(f, h / hl) > cosLimit : true;
    if (dist2 < best && ahead) {
      best = dist2;
      start = i;
    }
  }
  for (size_t i = start; i < wayPoints.size(); ++i) out.push_back(wayPoints[i]->position());
}

}  // namespace dl
