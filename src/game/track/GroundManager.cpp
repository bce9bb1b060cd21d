// [SECTION] Creation
// [SECTION] Starting and restarting
// [SECTION] Scrolling
// [SECTION] Laying
// [SECTION] Background tint
#include "game/track/GroundManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/mesh/MeshPrebuild.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "game/GameConstants.h"
#include "game/ads/AdControll.h"
#include "game/car/MyCarControl.h"
#include "game/car/SkidMarks.h"
#include "game/track/CameraControl.h"
#include "game/track/LoadControl.h"
#include "game/track/LookFader.h"

namespace dl {

DL_DEFINE_COMPONENT(GroundManager);

namespace {
constexpr float kRaceFov = 80.0f;         // degrees
using constants::kStepsPerSecond;

bool IsBgMaterial(const std::string& n) {
  return n == "bg_A" || n == "bg_B" || n == "bg_C" || n == "bg_A (Instance)" || n == "bg_B (Instance)" ||
         n == "bg_C (Instance)";
}

std::string_view NameOf(const LoadControl* l) {
  return l ? std::string_view(l->gameObject().name()) : std::string_view();
}
}  // namespace

// =============================================================================
// [SECTION] Creation
// =============================================================================

LoadControl* GroundManager::MakeSegment(const std::string& path) {
  GameObject* tpl = Resources::LoadTemplate(path);
  if (!tpl) return nullptr;
  GameObject* obj = World::Get().Instantiate(*tpl, loadParentObj);
  auto* lc = obj->AddComponent<LoadControl>();
  lc->Init();
  // Its boxes now, its meshes' colliders over the lobby's frames: nothing is built when it is laid.
  if (Physics* physics = Physics::current()) physics->Prepare(*obj, false);
  return lc;
}

bool GroundManager::BuildSet(const std::string& text, size_t index) {
  LoadST set;
  std::string error;
  if (!LoadST::Parse(text, set, error)) {
    Log::Error("road map set %zu is left out: %s", index, error.c_str());
    return false;
  }
  // Check every template first, so a rejected set leaves no instances behind.
  if (!Resources::LoadTemplate(set.startPrefab) || !Resources::LoadTemplate(set.endPrefab)) {
    Log::Error("road map set %zu is left out: its start or end template cannot be loaded", index);
    return false;
  }
  std::vector<const std::string*> mids;
  for (const std::string& p : set.loopingPrefabs) {
    if (Resources::LoadTemplate(p)) mids.push_back(&p);
    else Log::Error("road map set %zu: middle segment \"%s\" cannot be loaded; it is left out", index, p.c_str());
  }
  // A live middle segment is never drawn again, so a set needs two of them
  // to always have one free to draw.
  if (mids.size() < 2) {
    Log::Error("road map set %zu (%s) is left out: it has %zu usable middle segments and needs at least 2", index,
               set.startPrefab.c_str(), mids.size());
    return false;
  }
  set.startLoadControl = MakeSegment(set.startPrefab);
  set.endLoadControl = MakeSegment(set.endPrefab);
  for (const std::string* p : mids) set.loopingLoadControls.push_back(MakeSegment(*p));
  loadMaps.push_back(std::move(set));
  return true;
}

void GroundManager::Awake() {
  instance = this;
  if (!loadParentObj) {
    Log::Error("GroundManager has no loadParentObj; the segments go under its own object");
    loadParentObj = &gameObject();
  }
  roadRest_ = loadParentObj->transform.localPosition();
  roadOffset_ = Vec3(0);
  if (Physics* physics = Physics::current()) physics->SetFrame(&loadParentObj->transform);
  loadMaps.clear();
  loadMaps.reserve(loadMapTexts.size());
  for (size_t i = 0; i < loadMapTexts.size(); ++i) BuildSet(loadMapTexts[i], i);
  if (loadMaps.empty()) Log::Error("no road map set could be loaded; races run on the lobby road");

  for (auto& lobby : lobbyLoadControls) {
    lobby = MakeSegment(lobbyLoadPrefab);
    if (lobby) lobby->ShowAllCoins(false);
  }
  if (!lobbyLoadControls[0] || !lobbyLoadControls[1])
    Log::Error("lobby segment template \"%s\" cannot be loaded; there is no lobby road", lobbyLoadPrefab.c_str());

  renderers_.reserve(256);
  bgMaterialColor = Color::White();
  AddReadouts();
  QueueRaceMeshes();
  StartLobbyRacing();
}

// The lobby shows none of the race segments: their meshes are built over the
// lobby's frames, the first set first, and whatever is left when a race starts
// is built then, so no mesh is made during the race. (Their road colliders
// have built their own meshes already: a segment is measured by its collider.)
void GroundManager::QueueRaceMeshes() {
  prebuild_ = gameObject().GetComponent<MeshPrebuild>();
  if (!prebuild_) prebuild_ = gameObject().AddComponent<MeshPrebuild>();
  for (const LoadST& set : loadMaps) {
    if (set.startLoadControl) prebuild_->Queue(set.startLoadControl->gameObject());
    for (LoadControl* l : set.loopingLoadControls)
      if (l) prebuild_->Queue(l->gameObject());
    if (set.endLoadControl) prebuild_->Queue(set.endLoadControl->gameObject());
  }
}

void GroundManager::FinishRaceMeshes() {
  if (prebuild_) prebuild_->Finish();
  PrepareColliders(true);
  // However long the lobby scrolled, whatever joined the simulation over its
  // frames and in whatever order, the race starts from the same simulation
  // (the road at rest in its own space, everything in it in creation order):
  // its replay, which starts without those frames, steps alike.
  FoldRoadOffset();
  if (Physics* physics = Physics::current()) physics->Reseat();
}

void GroundManager::PrepareColliders(bool all) {
  Physics* physics = Physics::current();
  if (!physics || !loadParentObj) return;
  const auto& segments = loadParentObj->children();
  if (all) {
    for (size_t i = collidersReady_; i < segments.size(); ++i) physics->Prepare(*segments[i]);
    collidersReady_ = segments.size();
    return;
  }
  if (collidersReady_ < segments.size() && physics->Prepare(*segments[collidersReady_]) == 0) ++collidersReady_;
}

void GroundManager::AddReadouts() {
  Readouts::Add(this, "ground.state", [this](TraceWriter& w) { w.String(ToString(groundState_)); });
  Readouts::Add(this, "track.current", [this](TraceWriter& w) { w.String(NameOf(currentLoad_)); });
  Readouts::Add(this, "track.next", [this](TraceWriter& w) { w.String(NameOf(nextLoad_)); });
  Readouts::Add(this, "track.map", [this](TraceWriter& w) { w.Int(mapCnt); });
}

void GroundManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (Physics* physics = Physics::current(); physics && loadParentObj && physics->frame() == &loadParentObj->transform)
    physics->SetFrame(nullptr);
}

// =============================================================================
// [SECTION] Starting and restarting
// =============================================================================

void GroundManager::SwitchOffAll() {
  if (!loadParentObj) return;
  FoldRoadOffset();
  for (GameObject* c : loadParentObj->children()) c->SetActive(false);
}

void GroundManager::ResetSetCounts() {
  mapCnt = 0;
  for (LoadST& s : loadMaps) s.loadCnt = 0;
  if (!loadMaps.empty()) loadMaps[0].loadCnt = 1;
}

void GroundManager::CameraToRace() {
  SetBGMaterialColor(Color::White());
  if (CameraControl* cam = CameraControl::instance) {
    cam->SetCameraFOV(kRaceFov);
    cam->SetCameraClearFlag(CameraClearFlags::Skybox);
  }
}

void GroundManager::RestartEffects(int set) {
  if (SkidMarks::instance) SkidMarks::instance->Clear();
  if (LookFader::instance) LookFader::instance->ShowSet(set);
}

bool GroundManager::HaveSets(const char* what) const {
  if (!loadMaps.empty()) return true;
  Log::Error("%s: no road map set is loaded; the race stays on the lobby road", what);
  return false;
}

void GroundManager::StartLobbyRacing() {
  groundState_ = GroundState::LOBBY;
  SwitchOffAll();
  LoadControl* a = lobbyLoadControls[0];
  LoadControl* b = lobbyLoadControls[1];
  if (a) {
    a->gameObject().SetActive(true);
    a->SetNewPosition({0, 0, 0});
  }
  if (b) {
    b->gameObject().SetActive(true);
    b->SetNewPosition({0, 0, b->lenth()});
  }
  currentLoad_ = a;
  nextLoad_ = b;
  ShowLobbyCoins(false);
  RestartEffects(-1);
  CameraToRace();
  AdControll::I()->BannerLoad();
}

// The lobby road's coins are for the tutorial alone (its booster page fills a gauge).
void GroundManager::ShowLobbyCoins(bool isShow) {
  for (LoadControl* l : lobbyLoadControls)
    if (l) l->ShowAllCoins(isShow);
}

void GroundManager::StartRacing(GroundState startState) {
  FinishRaceMeshes();
  groundState_ = startState;
  if (startState == GroundState::TUTORIAL) ShowLobbyCoins(true);
  if (startState == GroundState::CHANGE && lobbyLoadControls[0] && lobbyLoadControls[1]) {
    if (!HaveSets("StartRacing")) {
      groundState_ = GroundState::TUTORIAL;
    } else {
      // A segment's pivot is its far end, so the one with the greater z is
      // often the one under the car. Only a lobby segment lying wholly ahead of
      // the car is switched off; the one under the car (and one still behind
      // it, under the rear wheels) stays, and the race's first segment is laid
      // right after the front one. However long the lobby idled, the car drives
      // on over straight lobby road into the first segment's near end. The road
      // turns to INGAME when the last lobby segment is recycled.
      LoadControl* front = nullptr;
      for (LoadControl* l : lobbyLoadControls) {
        if (l->position().z - l->lenth() > 0) l->gameObject().SetActive(false);
        else if (!front || l->position().z > front->position().z) front = l;
      }
      if (!front) {  // both ahead (the lobby was moved by hand): the road starts at the car
        front = lobbyLoadControls[0];
        front->gameObject().SetActive(true);
        front->SetNewPosition({0, 0, front->lenth()});
      }
      currentLoad_ = front;
      ResetSetCounts();
      LoadControl* first = loadMaps[0].startLoadControl;
      first->SetBasePosition(front->position());
      first->ShowAllCoins(true);
      nextLoad_ = first;
      // The lobby's far road gives way to the race's in a breath of fog; the
      // race's light comes as the car reaches its first segment.
      if (SkidMarks::instance) SkidMarks::instance->Clear();
      if (LookFader::instance) {
        LookFader::instance->StartBreath();
        LookFader::instance->ShowSetWhenNear(0, first);
      }
    }
  }
  CameraToRace();
  AdControll::I()->BannerHide();
}

void GroundManager::ReStartRacing(GroundState startState) {
  FinishRaceMeshes();
  groundState_ = startState;
  if (startState == GroundState::TUTORIAL) {
    ShowLobbyCoins(true);
    for (LoadControl* l : {currentLoad_, nextLoad_})
      if (l) {
        Vec3 p = l->position();
        p.x = 0;
        l->SetNewPosition(p);
      }
  } else if (startState == GroundState::INGAME) {
    if (!HaveSets("ReStartRacing")) {
      StartLobbyRacing();
      groundState_ = GroundState::TUTORIAL;
      return;
    }
    SwitchOffAll();
    ResetSetCounts();
    LoadST& first = loadMaps[0];
    first.startLoadControl->gameObject().SetActive(true);
    first.startLoadControl->ShowAllCoins(true);
    first.startLoadControl->SetNewPosition({0, 0, 0});
    LoadControl* mid = first.loopingLoadControls[0];
    mid->gameObject().SetActive(true);
    mid->ShowAllCoins(true);
    mid->SetNewPosition({0, 0, mid->lenth()});
    currentLoad_ = first.startLoadControl;
    nextLoad_ = mid;
    RestartEffects(0);
  }
  CameraToRace();
}

void GroundManager::TimeAddedStartRacing() {
  FinishRaceMeshes();
  groundState_ = GroundState::INGAME;
  if (!HaveSets("TimeAddedStartRacing")) {
    StartLobbyRacing();
    groundState_ = GroundState::TUTORIAL;
    return;
  }
  SwitchOffAll();
  LoadControl* start = loadMaps[0].startLoadControl;
  start->gameObject().SetActive(true);
  start->ShowAllCoins(true);
  start->SetNewPosition({0, 0, 0});
  const size_t at = static_cast<size_t>(mapCnt) < loadMaps.size() ? static_cast<size_t>(mapCnt) : 0;
  LoadControl* mid = loadMaps[at].loopingLoadControls[0];
  mid->gameObject().SetActive(true);
  mid->ShowAllCoins(true);
  mid->SetNewPosition({0, 0, mid->lenth()});
  currentLoad_ = start;
  nextLoad_ = mid;
  RestartEffects(0);
  if (at != 0 && LookFader::instance) LookFader::instance->ShowSetWhenNear(static_cast<int>(at), mid);
  CameraToRace();
}

// =============================================================================
// [SECTION] Scrolling
// =============================================================================

void GroundManager::LateUpdate() {
  const MyCarControl* car = MyCarControl::instance;
  if (!car) return;
  newVel = Vec3(car->vel.x, 0, car->vel.z);
  if (car->carDriftState != MyCarDriftState::Boost) newVel *= Time::deltaTime() * kStepsPerSecond;

  // In every state the segments that move are exactly the live ones (the
  // lobby's in the lobby and the tutorial, both kinds on the change, the sets'
  // in a race), so the whole road moves at once.
  ScrollRoad(newVel);
  // From the second frame on, as the meshes are built.
  if (firstFrameSeen_ && loadParentObj && collidersReady_ < loadParentObj->children().size()) PrepareColliders(false);
  firstFrameSeen_ = true;
  LoadControl* l0 = lobbyLoadControls[0];
  LoadControl* l1 = lobbyLoadControls[1];
  switch (groundState_) {
    case GroundState::LOBBY:
    case GroundState::TUTORIAL:
      if (l0) l0->CheckDeadLoad();
      if (l1) l1->CheckDeadLoad();
      break;
    case GroundState::CHANGE:
      if (l0) l0->CheckDeadLoad();
      if (l1) l1->CheckDeadLoad();
      for (LoadST& s : loadMaps) s.CheckDeadLoad();
      break;
    case GroundState::INGAME:
    case GroundState::RESULT:
      for (LoadST& s : loadMaps) s.CheckDeadLoad();
      break;
  }
}

void GroundManager::ScrollRoad(const Vec3& by) {
  if (!loadParentObj || by == Vec3(0)) return;
  roadOffset_ += by;
  loadParentObj->transform.SetLocalPosition(roadRest_ + roadOffset_);
  // A segment that is not live stays where it is.
  for (GameObject* c : loadParentObj->children())
    if (!c->activeSelf()) c->transform.SetLocalPosition(c->transform.localPosition() - by);
}

void GroundManager::FoldRoadOffset() {
  if (!loadParentObj || roadOffset_ == Vec3(0)) return;
  for (GameObject* c : loadParentObj->children()) c->transform.SetLocalPosition(c->transform.localPosition() + roadOffset_);
  roadOffset_ = Vec3(0);
  loadParentObj->transform.SetLocalPosition(roadRest_);
}

// =============================================================================
// [SECTION] Laying
// =============================================================================

void GroundManager::Lay(LoadControl* x, const Vec3& base) {
  x->SetBasePosition(base);
  x->ShowAllCoins(true);
  currentLoad_ = nextLoad_;
  nextLoad_ = x;
}

void GroundManager::SetNewLoad() {
  FoldRoadOffset();
  Vec3 base{0, 0, 0};
  switch (groundState_) {
    case GroundState::LOBBY:
    case GroundState::TUTORIAL: {
      for (LoadControl* l : lobbyLoadControls)
        if (l && l->live()) {
          base = l->position();
          break;
        }
      for (LoadControl* l : lobbyLoadControls)
        if (l && !l->live()) {
          l->SetBasePosition(base);
          l->ShowAllCoins(groundState_ == GroundState::TUTORIAL);
          break;
        }
      return;
    }
    case GroundState::CHANGE:
      // The race's first segment already lies ahead: nothing is laid until
      // the last lobby segment has gone.
      for (LoadControl* l : lobbyLoadControls)
        if (l && l->live()) return;
      groundState_ = GroundState::INGAME;
      [[fallthrough]];
    case GroundState::INGAME:
    case GroundState::RESULT: break;
  }
  if (loadMaps.empty()) return;

  for (const LoadST& s : loadMaps)
    if (s.GetBasePos(base)) break;
  LoadST& set = loadMaps[static_cast<size_t>(mapCnt)];
  if (set.loadCnt == 0) {
    Lay(set.startLoadControl, base);
    ++set.loadCnt;
    if (LookFader::instance) LookFader::instance->ShowSetWhenNear(mapCnt, set.startLoadControl);
  } else if (static_cast<size_t>(mapCnt) + 1 < loadMaps.size() && set.loadCnt > set.loopingCnt) {
    Lay(set.endLoadControl, base);
    set.loadCnt = 0;
    ++mapCnt;
  } else {
    // The set holds at least two middle segments and at most one is live, so
    // a free one turns up.
    const int n = static_cast<int>(set.loopingLoadControls.size());
    LoadControl* pick = nullptr;
    do {
      pick = set.loopingLoadControls[static_cast<size_t>(Random::Range(0, n))];
    } while (pick->live());
    Lay(pick, base);
    ++set.loadCnt;
  }
  SetBGMaterial(nextLoad_);
  if (MyCarControl::instance) MyCarControl::instance->autoRunStart = false;
}

// =============================================================================
// [SECTION] Background tint
// =============================================================================

void GroundManager::SetBGMaterial(LoadControl* load) {
  if (!load) return;
  load->gameObject().GetComponentsInChildren<MeshRenderer>(renderers_, false);
  for (MeshRenderer* r : renderers_) {
    // Only background parts get (and need) their own material instance.
    if (!r->hasMaterialInstance() && !IsBgMaterial(r->sharedMaterialName())) continue;
    Material& m = r->materialInstance();
    if (IsBgMaterial(m.name)) m.color = bgMaterialColor;
  }
}

void GroundManager::SetBGMaterialColor(const Color& c) {
  bgMaterialColor = c;
  SetBGMaterial(currentLoad_);
  SetBGMaterial(nextLoad_);
}

void GroundManager::SetBGMaterialStepColor(const Color& c) { StartRoutine(ISetBGMaterialStepColor(c)); }

Routine GroundManager::ISetBGMaterialStepColor(Color c) {
  const Color step{c.r - bgMaterialColor.r, c.g - bgMaterialColor.g, c.b - bgMaterialColor.b,
                   c.a - bgMaterialColor.a};
  co_await NextFrame();
  for (;;) {
    const float dt = Time::deltaTime();
    bgMaterialColor.r += dt * step.r;
    bgMaterialColor.g += dt * step.g;
    bgMaterialColor.b += dt * step.b;
    bgMaterialColor.a += dt * step.a;
    const bool over = step.r > 0 ? bgMaterialColor.r >= c.r : bgMaterialColor.r <= c.r;
    if (over) {
      bgMaterialColor = c;
      SetBGMaterial(currentLoad_);
      SetBGMaterial(nextLoad_);
      co_return;
    }
    SetBGMaterial(currentLoad_);
    SetBGMaterial(nextLoad_);
    co_await NextFrame();
  }
}

}  // namespace dl
