#include "dev/roads/RoadBench.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshPrebuild.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/GameConstants.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarAccelerate.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarAutoRotate.h"
#include "game/car/MyCarControl.h"
#include "game/car/MyCarRotateAccel.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

namespace fs = std::filesystem;

RoadBench::RoadBench() = default;

RoadBench::~RoadBench() {
  physics_.reset();
  scenes_.reset();
  world_.reset();
  Resources::ClearCache();
  if (!dataDir_.empty()) {
    PrefsStore::Close();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
    Paths::SetDataDir(oldDataDir_);
  }
}

bool RoadBench::Open(const RoadCheckTuning& tuning, std::string& error) {
  tuning_ = tuning;
  // The car table's DataManager keeps progress: a scratch one, never the player's.
  std::string tmpl = (fs::temp_directory_path() / "driftline-roads-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    error = "cannot make a scratch data dir in " + fs::temp_directory_path().string();
    return false;
  }
  oldDataDir_ = Paths::DataDir();
  dataDir_ = tmpl;
  PrefsStore::Close();
  Paths::SetDataDir(dataDir_);

  Resources::ClearCache();
  world_ = std::make_unique<World>();
  scenes_ = std::make_unique<SceneManager>(*world_);
  physics_ = std::make_unique<Physics>(*world_);
  if (!scenes_->LoadScene("D", LoadSceneMode::Single, &error)) {
    error = "scene D: " + error;
    return false;
  }
  for (const std::string& name : tuning_.leftOut)
    if (GameObject* o = world_->FindActive(name)) o->SetActive(false);
  Frame();  // Start: the car loads the car in use
  MyCarControl* car = MyCarControl::instance;
  GroundManager* gm = GroundManager::instance;
  if (!car || !gm) {
    error = "scene D has no car (MyCarControl) or no track manager (GroundManager)";
    return false;
  }
  // Every segment's meshes now, as a race start has them built (colliders included).
  if (auto* prebuild = gm->gameObject().GetComponent<MeshPrebuild>()) prebuild->Finish();
  car->ChangeCar(tuning_.car);
  if (!car->carGRScript || !car->accelScript || !car->rotateAccelScript || !car->autoRotateScript) {
    error = "car " + std::to_string(tuning_.car) + " cannot drive: no model with wheels, or no ramps on the car";
    return false;
  }
  lobby_ = gm->lobbyLoadControls[0];
  for (LoadControl* l : gm->lobbyLoadControls)
    if (l) segments_.push_back(l);
  for (const LoadST& s : gm->loadMaps) {
    segments_.push_back(s.startLoadControl);
    segments_.push_back(s.endLoadControl);
    for (LoadControl* l : s.loopingLoadControls) segments_.push_back(l);
  }
  for (LoadControl* l : segments_) l->ShowAllCoins(false);  // coins only feed the booster
  groundMask_ = LayerMask::GetMask({"Load", "GroundLoad"});
  loadLayer_ = LayerMask::NameToLayer("Load");
  return true;
}

void RoadBench::MoveRoadTo(const Vec3& offset) {
  GroundManager* gm = GroundManager::instance;
  gm->ScrollRoad(-gm->roadOffset());  // exactly back to rest (x + -x is 0), then out again
  gm->ScrollRoad(offset);
}

void RoadBench::LayAlone(LoadControl* first, bool isLobby) {
  MoveRoadTo(Vec3(0));  // every drive from the same frame, whatever came before
  for (LoadControl* l : segments_) l->gameObject().SetActive(false);
  first->gameObject().SetActive(true);
  first->SetNewPosition({0, 0, first->lenth() - tuning_.entry});
  GroundManager::instance->SetGroundState(isLobby ? GroundState::CHANGE : GroundState::INGAME);
  MyCarControl* car = MyCarControl::instance;
  // Nothing of the last drive goes on: a start does not stop a turn-rate ramp,
  // and the time scale is whatever the last drift left.
  car->rotateAccelScript->RotateAccelStop();
  car->autoRotateScript->AutoRotateStop();
  // A fresh pool, too: tweens report in the order of their places in it, and
  // those places would otherwise depend on every drive before this one.
  Tweens::Clear();
  Time::SetTimeScale(constants::kCruiseTimeScale);
  car->StartRacing(false);
  // At cruising speed from the first frame: no ramp up from a standstill.
  car->accelScript->AccelStop();
  car->accelator = car->maxAccel;
  car->RefreshVel();
  hands_ = Hands::Off;
  frames_ = 0;
  float margin = 0;
  Drive(2, first, 1e9f, margin);  // onto the road; the start's zero-length straightening ends
}

void RoadBench::LayAfter(LoadControl* first, LoadControl* second) {
  second->SetBasePosition(first->position());
  second->ShowAllCoins(false);
}

void RoadBench::SetHands(Hands h) {
  if (h == hands_) return;
  MyCarControl* car = MyCarControl::instance;
  if (hands_ != Hands::Off) car->MyCarDriftEnd();
  if (h != Hands::Off) car->MyCarDrift(h == Hands::Left ? MyCarTurnState::Left : MyCarTurnState::Right);
  hands_ = h;
}

// Every frame lasts the same game time: the physics then steps the same
// number of times each frame, whatever this process drove before.
void RoadBench::Frame() {
  const float scale = Time::timeScale();
  world_->Tick(scale > 0 ? tuning_.frameGameSeconds / scale : tuning_.frameGameSeconds);
}

bool RoadBench::Drive(int frames, const LoadControl* first, float until, float& margin) {
  const MyCarControl* car = MyCarControl::instance;
  for (int i = 0; i < frames; ++i) {
    Frame();
    if (car->gameState == MyGameState::Drop) return false;
    if (++frames_ % tuning_.marginFrames == 0) margin = std::min(margin, Margin());
    if (Progress(first) >= until) break;
  }
  return true;
}

float RoadBench::Progress(const LoadControl* first) { return first->lenth() - first->position().z; }
float RoadBench::Across(const LoadControl* first) { return -first->position().x; }

float RoadBench::carLength() const { return MyCarControl::instance->carLength(); }

bool RoadBench::OnRoad(const Vec3& p) const {
  RaycastHit hit;
  const Vec3 lift{0, CarGRScript::layCheckStart, 0};
  return Physics::Raycast(p + lift, {0, -1, 0}, CarGRScript::layCheckDis, groundMask_, hit) && hit.collider &&
         hit.collider->gameObject().layer() == loadLayer_;
}

// Outward from a wheel on the road: the last offset still on it; from a wheel
// off it: minus the first offset inward that is. Halving to marginStep.
float RoadBench::SideMargin(const Vec3& wheel, const Vec3& out) const {
  const float reach = tuning_.marginReach;
  const bool on = OnRoad(wheel);
  const Vec3 dir = on ? out : -out;
  if (on == OnRoad(wheel + dir * reach)) return on ? reach : -reach;
  float lo = 0, hi = reach;  // lo has the wheel's own state, hi the other
  while (hi - lo > tuning_.marginStep) {
    const float mid = 0.5f * (lo + hi);
    (OnRoad(wheel + dir * mid) == on ? lo : hi) = mid;
  }
  return on ? lo : -hi;
}

float RoadBench::Margin() const {
  const MyCarControl* car = MyCarControl::instance;
  const CarGRScript* probe = car->carGRScript;
  Vec3 right = car->transform().right();
  right.y = 0;
  right = glm::normalize(right);
  const Vec3 centre = car->transform().position();
  float m = tuning_.marginReach;
  // Each wheel looks outward, away from the car's middle.
  for (const Transform* w : probe->checkTR) {
    if (!w) continue;
    const Vec3 p = w->position();
    m = std::min(m, SideMargin(p, glm::dot(p - centre, right) >= 0 ? right : -right));
  }
  return m;
}

int RoadBench::RoadAhead() const {
  const MyCarControl* car = MyCarControl::instance;
  const CarGRScript* probe = car->carGRScript;
  Vec3 travel = -car->transform().forward();
  travel.y = 0;
  Vec3 right = car->transform().right();
  right.y = 0;
  if (glm::length(travel) < 1e-6f || glm::length(right) < 1e-6f) return 0;
  travel = glm::normalize(travel);
  right = glm::normalize(right);
  const float halfTrack = probe->checkTR[0] && probe->checkTR[1]
                              ? 0.5f * glm::length(probe->checkTR[0]->position() - probe->checkTR[1]->position())
                              : 1.0f;
  const float side = halfTrack + tuning_.marginMin;
  const Vec3 p = car->transform().position();
  int n = 0;
  for (float d : tuning_.lookAhead) {
    const Vec3 q = p + travel * d;
    if (OnRoad(q + right * side) && OnRoad(q - right * side)) ++n;
  }
  return n;
}

float RoadBench::OffLine() {
  line_.clear();
  // Live segments lie along +z one after the other: their waypoints, sorted by z, make one line.
  for (const LoadControl* l : segments_)
    if (l->live()) l->GetUsableWayPoints(false, line_);
  if (line_.size() < 2) return -1;
  std::sort(line_.begin(), line_.end(), [](const Vec3& a, const Vec3& b) { return a.z < b.z; });
  const auto lineX = [&](float z) {
    if (z <= line_.front().z) return line_.front().x;
    if (z >= line_.back().z) return line_.back().x;
    const auto hi = std::lower_bound(line_.begin(), line_.end(), z, [](const Vec3& a, float v) { return a.z < v; });
    const Vec3& b = *hi;
    const Vec3& a = *(hi - 1);
    const float u = b.z > a.z ? (z - a.z) / (b.z - a.z) : 0.0f;
    return a.x + (b.x - a.x) * u;
  };
  const MyCarControl* car = MyCarControl::instance;
  Vec3 travel = -car->transform().forward();
  travel.y = 0;
  if (glm::length(travel) < 1e-6f) return -1;
  travel = glm::normalize(travel);
  const Vec3 p = car->transform().position();
  float off = std::fabs(p.x - lineX(p.z));
  for (float d : tuning_.lookAhead) {
    const Vec3 q = p + travel * d;
    off += std::fabs(q.x - lineX(q.z));
  }
  return off;
}

DriveState RoadBench::Save() const {
  const MyCarControl* car = MyCarControl::instance;
  DriveState s;
  s.tweens = Tweens::SaveAll();
  s.timeScale = Time::timeScale();
  s.carPos = car->transform().localPosition();
  s.carRot = car->transform().localRotation();
  s.modelRot = car->carModel()->transform.localRotation();
  s.vel = car->vel;
  s.backupVel = car->backupVel;
  s.accelator = car->accelator;
  s.rotationValue = car->rotationValue;
  s.boostEndTime = car->boostEndTime;
  s.runningDistance = car->runningDistance;
  s.runningDriftDistance = car->runningDriftDistance;
  s.tickDriftDistance = car->tickDriftDistance;
  s.drift = car->carDriftState;
  s.turn = car->carTurnState;
  s.oldTurn = car->oldTurnState;
  s.game = car->gameState;
  s.isPause = car->isPause;
  s.autoRunStart = car->autoRunStart;
  s.kinematic = !car->rigd || car->rigd->isKinematic;
  const CarGRScript* probe = car->carGRScript;
  s.xRot = probe->xRot;
  s.yRot = probe->yRot;
  s.zRot = probe->zRot;
  s.wheelRot = probe->wheelRot;
  s.childrenOn = {car->accelScript->gameObject().activeSelf(), car->rotateAccelScript->gameObject().activeSelf(),
                  car->autoRotateScript->gameObject().activeSelf(),
                  car->autoMoveScript && car->autoMoveScript->gameObject().activeSelf(),
                  car->driftEffObj && car->driftEffObj->activeSelf()};
  s.accel = car->accelScript->tweenHandle();
  s.rotate = car->rotateAccelScript->tweenHandle();
  s.heading = car->autoRotateScript->headingHandle();
  s.rate = car->autoRotateScript->rateHandle();
  s.ground = GroundManager::instance->groundState();
  s.roadOffset = GroundManager::instance->roadOffset();
  s.segmentsOn.reserve(segments_.size());
  s.segmentsAt.reserve(segments_.size());
  for (const LoadControl* l : segments_) {
    s.segmentsOn.push_back(l->live());
    s.segmentsAt.push_back(l->transform().localPosition());
  }
  s.hands = hands_;
  s.frames = frames_;
  return s;
}

void RoadBench::Restore(const DriveState& s) {
  MyCarControl* car = MyCarControl::instance;
  // A drive that ended in a crash left the car's contact with that building on
  // record; the body off and on again forgets it, or the same contact in the
  // next drive would not count as new.
  if (car->gameState == MyGameState::Drop && car->rigd) {
    car->rigd->SetEnabled(false);
    car->rigd->SetEnabled(true);
  }
  Tweens::RestoreAll(s.tweens);
  Time::SetTimeScale(s.timeScale);
  car->transform().SetLocalPosition(s.carPos);
  car->transform().SetLocalRotation(s.carRot);
  car->carModel()->transform.SetLocalRotation(s.modelRot);
  car->vel = s.vel;
  car->backupVel = s.backupVel;
  car->accelator = s.accelator;
  car->rotationValue = s.rotationValue;
  car->boostEndTime = s.boostEndTime;
  car->runningDistance = s.runningDistance;
  car->runningDriftDistance = s.runningDriftDistance;
  car->tickDriftDistance = s.tickDriftDistance;
  car->carDriftState = s.drift;
  car->carTurnState = s.turn;
  car->oldTurnState = s.oldTurn;
  car->gameState = s.game;
  car->isPause = s.isPause;
  car->autoRunStart = s.autoRunStart;
  if (car->rigd) car->rigd->isKinematic = s.kinematic;
  CarGRScript* probe = car->carGRScript;
  probe->xRot = s.xRot;
  probe->yRot = s.yRot;
  probe->zRot = s.zRot;
  probe->wheelRot = s.wheelRot;
  car->accelScript->gameObject().SetActive(s.childrenOn[0]);
  car->rotateAccelScript->gameObject().SetActive(s.childrenOn[1]);
  car->autoRotateScript->gameObject().SetActive(s.childrenOn[2]);
  if (car->autoMoveScript) car->autoMoveScript->gameObject().SetActive(s.childrenOn[3]);
  if (car->driftEffObj) car->driftEffObj->SetActive(s.childrenOn[4]);
  car->accelScript->tweenHandle() = s.accel;
  car->rotateAccelScript->tweenHandle() = s.rotate;
  car->autoRotateScript->headingHandle() = s.heading;
  car->autoRotateScript->rateHandle() = s.rate;
  GroundManager::instance->SetGroundState(s.ground);
  MoveRoadTo(s.roadOffset);
  for (size_t i = 0; i < segments_.size(); ++i) {
    segments_[i]->gameObject().SetActive(s.segmentsOn[i]);
    segments_[i]->transform().SetLocalPosition(s.segmentsAt[i]);
  }
  hands_ = s.hands;
  frames_ = s.frames;
}

}  // namespace dl
