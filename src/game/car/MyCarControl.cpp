// [SECTION] Lifecycle
// [SECTION] Helpers
// [SECTION] Loading a car
// [SECTION] Run
// [SECTION] Speed ramp reports
// [SECTION] Drift and turning
// [SECTION] Booster
#include "game/car/MyCarControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/os/Application.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "game/GameConstants.h"
#include "game/GameLayers.h"
#include "game/car/CarGRScript.h"
#include "game/car/CarHeading.h"
#include "game/car/MyCarAccelerate.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarAutoRotate.h"
#include "game/car/MyCarRotateAccel.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LookFader.h"

namespace dl {

DL_DEFINE_COMPONENT(MyCarControl);

void MyCarControl::DescribeFields(FieldTable<MyCarControl>& t) {
  t.Add("autoMoveScript", &MyCarControl::autoMoveScript);
  t.Add("grCheck", &MyCarControl::grCheck);
  t.Add("dropRestSpeed", &MyCarControl::dropRestSpeed);
  t.Add("dropRestSeconds", &MyCarControl::dropRestSeconds);
  t.Add("fallEndSeconds", &MyCarControl::fallEndSeconds);
}

namespace {
constexpr float kRampRate = constants::kSpeedRampRate;
constexpr float kStopRate = 1.0f;        // speed units per second, the stop at the end of the timer
using constants::kStepsPerSecond;
constexpr float kDriftAngleFrom = 50.0f; // degrees per second: above it the model leans into the turn
constexpr float kDriftLeanPerRate = 0.1f;// degrees of lean per degree/second above kDriftAngleFrom
constexpr float kDriftCountLean = 5.0f;  // lean above which the drift counts (turn rate 100)
constexpr float kDriftFov = 60.0f, kCruiseFov = 85.0f, kBoostFov = 90.0f, kBoostEndFov = 80.0f;  // degrees
using constants::kDriftTimeScale, constants::kCruiseTimeScale;
constexpr float kDriftReadoutFrom = 10.0f;  // metres of drift before the read-out shows
constexpr float kDriftResetDelay = 0.2f;    // seconds
// The read-outs multiply the counters by kDistanceUnit again, so one world unit travelled shows as
// one metre.
constexpr float kDistancePerUnit = 1.0f / constants::kDistanceUnit;  // a distance counter per world unit
constexpr float kResultDelay = 1.0f;  // seconds from the stop to the result window
const Vec3 kStartPosition{0, 12, 0};

// Every particle system in `root` and its descendants, active or not.
void PlayAllParticles(GameObject& root) {
  if (auto* ps = root.GetComponent<ParticleSystem>()) ps->Play();
  for (GameObject* c : root.children()) PlayAllParticles(*c);
}
}  // namespace

// =============================================================================
// [SECTION] Lifecycle
// =============================================================================

void MyCarControl::Awake() {
  instance = this;
  Application::KeepScreenOn(true);
  Random::InitState(gameObject().GetHashCode());

  accelScript = gameObject().GetComponentInChildren<MyCarAccelerate>(true);
  rotateAccelScript = gameObject().GetComponentInChildren<MyCarRotateAccel>(true);
  autoRotateScript = gameObject().GetComponentInChildren<MyCarAutoRotate>(true);
  if (!accelScript || !rotateAccelScript || !autoRotateScript)
    Log::Error("car \"%s\" lacks a speed ramp, turn-rate ramp or straightening child; it cannot drive",
               gameObject().name().c_str());
  if (!autoMoveScript) Log::Error("car \"%s\" has no autoMoveScript; the booster cannot run", gameObject().name().c_str());

  // Only direct children are matched by name. An effect that is not found stays null, which is why
  // every later use tests its pointer first.
  for (GameObject* c : gameObject().children()) {
    if (c->name() == "drift_eff") {
      driftEffObj = c;
      c->SetActive(false);
    } else if (c->name() == "drive_eff") {
      driveEffObj = c;
      c->SetActive(true);
    } else if (c->name() == "booster_eff") {
      boosterEffObj = c;
      c->SetActive(false);
    }
  }
  rigd = gameObject().GetComponent<Rigidbody>();
  // The body stays kinematic while the car drives, since Update places it by hand. Drop hands it
  // to physics, and StopSteps and StartRacing take it back.
  if (rigd) rigd->isKinematic = true;
  else Log::Error("car \"%s\" has no Rigidbody; it cannot fall", gameObject().name().c_str());
  box_ = gameObject().GetComponent<BoxCollider>();

  isPause = false;
  runningDriftDistance = tickDriftDistance = runningDistance = 0;
  // ChangeCar loads a model only when the id differs from this one, so zero makes the first real
  // id load.
  curCarID = 0;
  AddReadouts();
}

void MyCarControl::AddReadouts() {
  Readouts::Add(this, "car.game", [this](TraceWriter& w) { w.String(ToString(gameState)); });
  Readouts::Add(this, "car.drift", [this](TraceWriter& w) { w.String(ToString(carDriftState)); });
  Readouts::Add(this, "car.turn", [this](TraceWriter& w) { w.String(ToString(carTurnState)); });
  Readouts::Add(this, "car.accel", [this](TraceWriter& w) { w.Number(accelator); });
  Readouts::Add(this, "car.yaw", [this](TraceWriter& w) { w.Number(yaw()); });
  Readouts::Add(this, "car.y", [this](TraceWriter& w) { w.Number(transform().position().y); });
  Readouts::Add(this, "car.distance_m",
                [this](TraceWriter& w) { w.Number(runningDistance * constants::kDistanceUnit); });
  Readouts::Add(this, "car.drift_m",
                [this](TraceWriter& w) { w.Number(runningDriftDistance * constants::kDistanceUnit); });
  Readouts::Add(this, "car.coins", [this](TraceWriter& w) { w.Int(runningAcquireCoin); });
}

void MyCarControl::OnDestroy() {
  // Another car may have taken over the pointer in its own Awake; that one must stay registered.
  if (instance == this) instance = nullptr;
}

void MyCarControl::Start() {
  // The car comes first, because StartRacing ramps to the maxAccel set here and turns the model
  // loaded here.
  ChangeCar(DataManager::instance ? DataManager::instance->curMyCarID() : 1);
  StartRacing(false);
}

// =============================================================================
// [SECTION] Helpers
// =============================================================================

float MyCarControl::yaw() const { return transform().localEulerAngles().y; }

// Replaces only the y angle and keeps pitch and roll. It leaves vel alone, so callers that steer
// must call RefreshVel afterwards or the velocity keeps the old heading.
void MyCarControl::SetYaw(float degrees) {
  Vec3 e = transform().localEulerAngles();
  e.y = degrees;
  transform().SetLocalEulerAngles(e);
}

// Must run after each change of heading or speed. The vector points along forward, which is
// against the car's travel: MyCarAutoMove takes travel as minus forward.
void MyCarControl::RefreshVel() { vel = transform().forward() * accelator; }

void MyCarControl::SetTouch(bool on) {
  if (UIGamePanel::instance) UIGamePanel::instance->SetTouchRaycast(on);
}

void MyCarControl::SkidSound(bool on) {
  if (SoundManager::instance) SoundManager::instance->PlaySkidSound(on);
}

int MyCarControl::BoosterCoin() const { return DataManager::instance ? DataManager::instance->boosterCoin() : 0; }

// Zero until a model has been loaded. MyCarAutoMove then drops only the waypoints behind the car,
// not those within a car length ahead.
float MyCarControl::carLength() const { return box_ && carGRScript ? box_->size.z : 0.0f; }

// The drift effect's active flag doubles as the drift state: DriftStart and DriftStop switch it,
// and Update counts drift distance by it.
bool MyCarControl::driftCounting() const { return driftEffObj && driftEffObj->activeSelf(); }

// =============================================================================
// [SECTION] Loading a car
// =============================================================================

void MyCarControl::ChangeCar(int carID) {
  static const CarInfoData kNoRow{};
  const CarInfoData& row = DataManager::instance ? DataManager::instance->GetCarInfoData(carID) : kNoRow;
  // The tuning values are copied on every call, even for the same car, so changed table values
  // take effect without reloading the model.
  maxAccel = row.MaxAccel;
  maxDriftAccel = row.MaxDrift;
  rotateAccel = row.RotateAccel;
  rotateMax = row.RotateMax;
  rotateMaxTime = row.RotateMaxTime;
  autoRotateTime = row.AutoRotateTime;
  boosterAccelPer = row.Booster;

  if (carID != curCarID) {
    curCarID = carID;
    if (carModel_) Destroy(carModel_);
    // carGRScript is a component of the model, so both pointers are cleared together. If the load
    // below fails they stay null, and the ground check and lean are skipped.
    carModel_ = nullptr;
    carGRScript = nullptr;
    const std::string prefab = DataManager::instance ? DataManager::instance->GetCarPrefabName(carID) : std::string();
    if (prefab.empty()) {
      Log::Warn("car %d is not in the car table; no model is loaded", carID);
    } else if (GameObject* tpl = Resources::LoadTemplate("Prefabs/Cars/" + prefab)) {
      carModel_ = World::Get().Instantiate(*tpl, &gameObject());
      carModel_->transform.SetLocalPosition({0, 0, 0});
      carGRScript = carModel_->AddComponent<CarGRScript>();
      if (auto* body = carModel_->GetComponentInChildren<MeshRenderer>(true); body && box_) {
        const Bounds b = body->bounds();
        const Vec3 size = b.size(), centre = b.center();
        box_->size = size;
        // Half the height as centre puts the bottom of the box at local y 0, wherever the mesh's
        // own centre lies: a mesh 2 units high gets a centre y of 1.
        box_->center = Vec3(centre.x, size.y * 0.5f, -centre.z);
      }
    } else {
      Log::Warn("car %d: template \"Prefabs/Cars/%s\" cannot be loaded; the car has no model", carID, prefab.c_str());
    }
  }
  // Carries on from the present speed towards the new car's top speed; if the two are equal, no
  // ramp starts.
  if (accelScript) accelScript->ChangeAccelate(accelator, maxAccel, kRampRate);
}

// =============================================================================
// [SECTION] Run
// =============================================================================

void MyCarControl::StartRacing(bool isTimeAdded) {
  transform().SetPosition(kStartPosition);
  transform().SetLocalEulerAngles({0, kRestingYaw, 0});
  if (carModel_) carModel_->transform.SetLocalEulerAngles({0, kRestingYaw, 0});
  vel = Vec3(0);
  accelator = 0;
  carDriftState = MyCarDriftState::None;
  carTurnState = oldTurnState = MyCarTurnState::None;
  // Cleared before AutoDriveStop below, because MyCarBoostEnd starts no cruise ramp while the
  // state is TIMER_END.
  gameState = MyGameState::None;
  if (carGRScript) carGRScript->DriftRotation(kRestingYaw);
  if (driftEffObj) driftEffObj->SetActive(false);

  if (accelScript) accelScript->gameObject().SetActive(true);
  if (rotateAccelScript) rotateAccelScript->gameObject().SetActive(true);
  if (autoRotateScript) autoRotateScript->gameObject().SetActive(true);
  if (autoMoveScript) {
    autoMoveScript->gameObject().SetActive(true);
    // Puts the follower back to READY, the only state from which StartAutoMove switches to
    // AUTO_RUN.
    autoMoveScript->Reset();
  }
  if (boosterEffObj) boosterEffObj->SetActive(false);
  if (rigd) rigd->isKinematic = true;
  rotationValue = 0;

  if (accelScript) accelScript->ChangeAccelate(0, maxAccel, kRampRate);
  // Resuming copies the velocity saved at the last pause back into vel. AutoDriveStop must follow,
  // since it ends in RefreshVel and so replaces that stale value with one from the new speed and
  // heading.
  OnGamePause(false);
  AutoDriveStop();
  // With time added the run goes on: the car is reset, but distance, drift and coins are kept.
  if (!isTimeAdded) {
    StartRunningCount();
    if (UIGamePanel::instance) UIGamePanel::instance->ShowBoosterEffect(false);
  }
}

void MyCarControl::StartRunningCount() {
  runningDistance = runningDriftDistance = tickDriftDistance = 0;
  runningAcquireCoin = 0;
  runningPaidRedCube = 0;
  iDirftCheckCor.Clear();
  iDriftDelayedDisableCor.Clear();
  if (UIGamePanel::instance) UIGamePanel::instance->SetDistance(0);
  SkidSound(false);
}

// Holds or releases the car's motion. The speed, turn-rate and straightening tweens and the
// booster's follower sit on child objects, so deactivating those freezes them midway and
// activating them lets them go on. The car object itself stays active, and its Update keeps
// running with vel at zero.
void MyCarControl::OnGamePause(bool isP) {
  if (accelScript) accelScript->gameObject().SetActive(!isP);
  if (rotateAccelScript) rotateAccelScript->gameObject().SetActive(!isP);
  if (autoRotateScript) autoRotateScript->gameObject().SetActive(!isP);
  if (autoMoveScript) autoMoveScript->gameObject().SetActive(!isP);
  if (isP) {
    backupVel = vel;
    vel = Vec3(0);
  } else {
    vel = backupVel;
  }
  isPause = isP;
}

void MyCarControl::Update() {
  const float dt = Time::deltaTime();
  // A dropped car gets no ground height, steering or distance from here; from the next frame on
  // only the end of its fall is watched.
  if (gameState == MyGameState::Drop) {
    WatchDroppedCar(dt);
    return;
  }
  const GroundState ground = GroundManager::instance ? GroundManager::instance->groundState() : GroundState::LOBBY;

  if (grCheck && carGRScript) {
    // The check must run before yPos and nonCheckCnt are read, as both report on it. A count of
    // one is tolerated; from two on the car drops, except in the lobby.
    carGRScript->GRCheck();
    Vec3 p = transform().position();
    p.y = carGRScript->yPos();
    transform().SetPosition(p);
    if (carGRScript->nonCheckCnt() > 1 && ground != GroundState::LOBBY) Drop();
  }

  switch (carDriftState) {
    case MyCarDriftState::Boost:
      // Booster time runs only while the follower is in AUTO_RUN. Frames spent waiting for a long
      // enough path, paused, or slowing down in END_WAIT do not use it up.
      if (autoMoveScript && autoMoveScript->boosterState == BOOSTER_STATE::AUTO_RUN && !isPause) {
        boostEndTime += dt;
        if (boostEndTime > constants::kBoosterSeconds) MyCarBoostEndWait();
      }
      break;
    case MyCarDriftState::Drift: {
      // rotationValue is in degrees per second: 90 at a frame of 1/60 s turns the car by 1.5
      // degrees. The rate itself carries no sign, so the side comes from carTurnState.
      const float turn = rotationValue * dt;
      SetYaw(yaw() + (carTurnState == MyCarTurnState::Left ? -turn : turn));
      RefreshVel();
      break;
    }
    case MyCarDriftState::None: break;
  }

  if (IsRaceOn(ground)) {
    const float speed = glm::length(vel);
    // In a boost I2AutoDrive sets vel to the follower's movement over one frame, so its length is
    // already a step. Otherwise vel is in units per fixed step and needs scaling by time: at 50
    // steps per second, speed 2 over 0.02 s gives 2 units.
    const float step = carDriftState == MyCarDriftState::Boost ? speed : speed * dt * kStepsPerSecond;
    runningDistance += step * kDistancePerUnit;
    if (UIGamePanel::instance) UIGamePanel::instance->SetDistance(runningDistance);
    if (driftCounting()) {
      // By real time, so a drift counts alike at every frame rate (one step a
      // frame at 60 frames a second); nothing while the game's time stands.
      const float steps = Time::timeScale() > 0 ? Time::unscaledDeltaTime() * constants::kDriftStepsPerSecond : 0.0f;
      // The same amount goes into two counters: this one lasts for the whole run, while
      // tickDriftDistance covers the current drift and is zeroed by IDriftDelayedDisable.
      runningDriftDistance += speed * steps * kDistancePerUnit;
      tickDriftDistance += speed * steps * kDistancePerUnit;
    }
  }
}

void MyCarControl::Drop() {
  // From here physics moves the car. The non-kinematic body is also what tells WatchDroppedCar
  // that this is a fall and not a crash.
  if (rigd) rigd->isKinematic = false;
  gameState = MyGameState::Drop;
  dropRestTime_ = 0;
  fallTime_ = 0;
  SkidSound(false);
  carTurnState = oldTurnState = MyCarTurnState::None;
  // Both tweens are stopped because their reports would go on changing the heading and the turn
  // rate of a car that physics is now tumbling.
  if (rotateAccelScript) rotateAccelScript->RotateAccelStop();
  if (autoRotateScript) autoRotateScript->AutoRotateStop();
  SetTouch(false);
  if (carGRScript && rigd) carGRScript->DropRotation(*rigd);
}

void MyCarControl::OnTriggerEnter(Collider& other) {
  const int layer = other.gameObject().layer();
  const bool tutorial = GroundManager::instance && GroundManager::instance->groundState() == GroundState::TUTORIAL;
  UIGamePanel* panel = UIGamePanel::instance;
  if (layer == GameLayers::GroundColl) EndFall();
  // Buildings touched during a fall, or again after a crash, are ignored, so a crash is handled
  // once. The body stays kinematic here, which keeps WatchDroppedCar from treating the wreck as
  // falling.
  if (layer == GameLayers::GroundBuilding && gameState != MyGameState::Drop) {
    gameState = MyGameState::Drop;
    if (CameraControl::instance) CameraControl::instance->Shake();
    if (LookFader::instance) LookFader::instance->Flash();
    if (tutorial) {
      if (panel) panel->TutorialRestart();
    } else {
      if (panel) panel->ShowGameEnd(false);
      OnGamePause(true);
      SetTouch(false);
    }
    StopSteps();
  }
}

void MyCarControl::EndFall() {
  if (UIGamePanel* panel = UIGamePanel::instance) {
    const bool tutorial = GroundManager::instance && GroundManager::instance->groundState() == GroundState::TUTORIAL;
    if (tutorial) panel->TutorialRestart();
    else panel->ShowGameEnd(false);
  }
  // Making the body kinematic ends the watch in WatchDroppedCar, so it does not report the same
  // fall again on the next frame.
  StopSteps();
}

// Only a car that is still falling (not yet caught, not crashed) is watched:
// both of those make the body kinematic again. The fall ends fallEndSeconds
// after the drop, or once the car lies still above the catch volume.
void MyCarControl::WatchDroppedCar(float dt) {
  if (!rigd || rigd->isKinematic || isPause) return;
  // Real time, so the limit does not stretch or shrink with the drift's time scale. The rest timer
  // below uses game time instead.
  fallTime_ += Time::unscaledDeltaTime();
  // A fallEndSeconds of zero or less switches this limit off and leaves the catch volume and the
  // rest check to end the fall.
  if (fallEndSeconds > 0 && fallTime_ >= fallEndSeconds) {
    EndFall();
    return;
  }
  if (glm::length(rigd->velocity()) >= dropRestSpeed) {
    // Rest must be unbroken: one frame at or above dropRestSpeed starts the count again, so the
    // top of a bounce does not end the run.
    dropRestTime_ = 0;
    return;
  }
  dropRestTime_ += dt;
  if (dropRestTime_ < dropRestSeconds) return;
  Log::Info("car: the fallen car came to rest above the catch volume; the run ends as a fall");
  EndFall();
}

void MyCarControl::StopSteps() {
  carDriftState = MyCarDriftState::None;
  // The ramp is stopped before accelator is zeroed; a ramp still running would write its next
  // value over the zero and set vel again.
  if (accelScript) accelScript->AccelStop();
  carTurnState = oldTurnState = MyCarTurnState::None;
  if (rotateAccelScript) rotateAccelScript->RotateAccelStop();
  accelator = 0;
  vel = Vec3(0);
  if (rigd) rigd->isKinematic = true;
}

void MyCarControl::AcquireCoin() {
  // At most three boosters can be saved up: at a price of 10 coins the count stops at 30. Without
  // a DataManager the price is 0 and so is the count.
  runningAcquireCoin = std::min(runningAcquireCoin + 1, 3 * BoosterCoin());
  if (UIGamePanel::instance) UIGamePanel::instance->SetIngameBoostGauge(runningAcquireCoin, true);
}

void MyCarControl::MyCarStop() {
  // A car already falling or crashed ends its run that way: the timer running
  // out under it must not set it driving (and counting distance) again.
  if (gameState == MyGameState::Drop) return;
  // Set before the ramp starts, because AccelValueChangeEnd opens the result only in this state
  // and may be called directly below. The ramp loses one speed unit per second, so a car at speed
  // 2 needs two seconds to stop.
  gameState = MyGameState::TIMER_END;
  // A car already at a standstill has no stop ramp to wait for: go on as if
  // it had just ended, so the run still reaches its result.
  if (!accelScript || !accelScript->ChangeAccelate(accelator, 0, kStopRate)) AccelValueChangeEnd();
}

Routine MyCarControl::ITimerEndShowGameResult() {
  co_await WaitSeconds(kResultDelay);
  OnGamePause(true);
  if (UIGamePanel::instance) UIGamePanel::instance->ShowGameEnd(false);
  SkidSound(false);
  SetTouch(false);
}

bool MyCarControl::IsOnLoad() const { return carGRScript && carGRScript->isOnLoad(); }

void MyCarControl::PlayCarOpenEffect() {
  if (!carModel_) return;
  for (GameObject* c : carModel_->children())
    if (c->name() == "OpenEff") PlayAllParticles(*c);
}

// =============================================================================
// [SECTION] Speed ramp reports
// =============================================================================

void MyCarControl::AccelValueChange(float newValue) {
  // Called by the speed ramp with each new value. In a boost the follower must be told as well,
  // because it caches its speed along the curve and recomputes it only on request.
  accelator = newValue;
  RefreshVel();
  if (carDriftState == MyCarDriftState::Boost && autoMoveScript) autoMoveScript->ChangeMyCarAccel();
}

void MyCarControl::AccelValueChangeEnd() {
  if (carDriftState == MyCarDriftState::Boost) {
    // The ramp up to booster speed also ends here and must not end the boost. Only the slow-down
    // begun by MyCarBoostEndWait counts; the END set below makes the follower's LateUpdate call
    // AutoDriveStop.
    if (!autoMoveScript || autoMoveScript->boosterState != BOOSTER_STATE::END_WAIT) return;
    autoMoveScript->boosterState = BOOSTER_STATE::END;
  }
  if (gameState == MyGameState::TIMER_END) StartRoutine(ITimerEndShowGameResult());
}

// =============================================================================
// [SECTION] Drift and turning
// =============================================================================

void MyCarControl::MyCarDrift(MyCarTurnState state) {
  carDriftState = MyCarDriftState::Drift;
  carTurnState = state;
  oldTurnState = MyCarTurnState::None;
  if (accelScript) accelScript->ChangeAccelate(accelator, maxDriftAccel, kRampRate);
  // Straightening writes both yaw and turn rate, so it has to stop before the turn-rate ramp
  // starts. That ramp begins at the present rotationValue, so touching again during straightening
  // continues from the rate left over.
  if (autoRotateScript) autoRotateScript->AutoRotateStop();
  if (rotateAccelScript) rotateAccelScript->RotateAccelStart(rotationValue, rotateMax, rotateMaxTime);
}

void MyCarControl::MyCarDriftEnd() {
  // Saved before carTurnState is cleared: while the turn rate eases to zero, DriftValueChange
  // still needs the side to lean the model to.
  oldTurnState = carTurnState;
  carDriftState = MyCarDriftState::None;
  carTurnState = MyCarTurnState::None;
  if (rotateAccelScript) rotateAccelScript->RotateAccelStop();
  if (autoRotateScript) autoRotateScript->AutoRotateStart();
}

void MyCarControl::AutoRotateUpdate(float curY) {
  SetYaw(curY);
  RefreshVel();
}

// Runs once the car is straight. This is where a car slowed to maxDriftAccel speeds up again after
// a drift; after the timer has ended nothing starts, so the stop ramp is left to finish.
void MyCarControl::AutoRotateUpdateEnd() {
  if (!accelScript) return;
  if (carDriftState == MyCarDriftState::Boost)
    accelScript->ChangeAccelate(accelator, maxAccel * boosterAccelPer, kRampRate);
  else if (gameState != MyGameState::TIMER_END)
    accelScript->ChangeAccelate(accelator, maxAccel, kRampRate);
}

// Receives the turn rate both while it rises in a drift and while it falls in straightening. At
// 120 the lean is (120 - 50) x 0.1 = 7 degrees, above 5, so the drift counts and a left turn sets
// the model to 173. At 80 the lean is 3: the model still tilts, but the drift does not count.
void MyCarControl::DriftValueChange(float f) {
  rotationValue = f;
  if (f > kDriftAngleFrom && carDriftState != MyCarDriftState::Boost) {
    const float g = (f - kDriftAngleFrom) * kDriftLeanPerRate;
    if (gameState != MyGameState::Drop && g > kDriftCountLean) DriftStart();
    else DriftStop();
    MyCarTurnState side = carTurnState != MyCarTurnState::None ? carTurnState : oldTurnState;
    if (carGRScript) {
      if (side == MyCarTurnState::Left) carGRScript->DriftRotation(kRestingYaw - g);
      else if (side == MyCarTurnState::Right) carGRScript->DriftRotation(kRestingYaw + g);
    }
  } else {
    if (carGRScript) carGRScript->DriftRotation(kRestingYaw);
    DriftStop();
  }
}

void MyCarControl::DriftStart() {
  if (driftEffObj) driftEffObj->SetActive(true);
  SkidSound(true);
  if (CameraControl::instance) CameraControl::instance->SetCameraStepFOV(kDriftFov);
  Time::SetTimeScale(kDriftTimeScale);
  // DriftStart is called for every rate report above the limit, so the read-out routine is started
  // only if none is running.
  if (!RoutineScheduler::IsRunning(iDirftCheckCor)) iDirftCheckCor = StartRoutine(IDriftCheck());
  // A drift taken up again within the delay cancels the pending reset, and its distance adds to
  // the previous one.
  if (iDriftDelayedDisableCor) StopRoutine(iDriftDelayedDisableCor);
}

void MyCarControl::DriftStop() {
  if (driftEffObj) driftEffObj->SetActive(false);
  SkidSound(false);
  if (CameraControl::instance) CameraControl::instance->SetCameraStepFOV(kCruiseFov);
  Time::SetTimeScale(kCruiseTimeScale);
  if (iDirftCheckCor) StopRoutine(iDirftCheckCor);
  if (iDriftDelayedDisableCor) StopRoutine(iDriftDelayedDisableCor);
  // Each call replaces the pending reset with a new one, so the delay counts from the last report
  // without a drift.
  iDriftDelayedDisableCor = StartRoutine(IDriftDelayedDisable());
}

Routine MyCarControl::IDriftCheck() {
  // The loop has no end of its own; DriftStop or IDriftDelayedDisable stops it.
  for (;;) {
    co_await NextFrame();
    const float d = tickDriftDistance * constants::kDistanceUnit;
    if (d > kDriftReadoutFrom && UIGamePanel::instance) UIGamePanel::instance->ShowDirftPoint(d);
  }
}

Routine MyCarControl::IDriftDelayedDisable() {
  co_await WaitSeconds(kDriftResetDelay);
  tickDriftDistance = 0;
  if (UIGamePanel::instance) UIGamePanel::instance->ShowDirftPoint(0);
  if (iDirftCheckCor) StopRoutine(iDirftCheckCor);
  // The routine is about to finish by itself, so it only forgets its handle instead of stopping
  // itself.
  iDriftDelayedDisableCor.Clear();
}

// =============================================================================
// [SECTION] Booster
// =============================================================================

void MyCarControl::MyCarBoost() {
  // A boost runs through these steps: the follower finds a path and goes to AUTO_RUN, Update
  // counts the booster time, MyCarBoostEndWait slows the car, and the end of that ramp leads to
  // AutoDriveStop.
  carDriftState = MyCarDriftState::Boost;
  boostEndTime = 0;
  UseBoosterCoin();
  AutoDriveStart();
  if (UIGamePanel::instance) UIGamePanel::instance->ShowBoosterEffect(true);
}

void MyCarControl::UseBoosterCoin() {
  UIGamePanel* panel = UIGamePanel::instance;
  if (panel) panel->SetBoosterUseGauge();
  // Pays for one booster and keeps the rest: 25 coins at a price of 10 leave 15. The floor keeps
  // the count from going negative.
  runningAcquireCoin = std::max(0, runningAcquireCoin - BoosterCoin());
  if (panel) panel->SetIngameBoostGauge(runningAcquireCoin, false);
}

void MyCarControl::AutoDriveStart() {
  SetTouch(false);
  carTurnState = oldTurnState = MyCarTurnState::None;
  if (rotateAccelScript) rotateAccelScript->RotateAccelStop();
  if (accelScript) accelScript->ChangeAccelate(accelator, maxAccel * boosterAccelPer, kRampRate);
  if (carGRScript) carGRScript->DriftRotation(kRestingYaw);
  // Must come before the camera is set below, since DriftStop sets the cruising field of view and
  // would undo the booster's. It also ends the drift's time scale.
  DriftStop();
  if (boosterEffObj) boosterEffObj->SetActive(true);
  carDriftState = MyCarDriftState::Boost;
  if (SoundManager::instance) SoundManager::instance->PlayBoosterSound();
  if (iAutoDriveCor) StopRoutine(iAutoDriveCor);
  iAutoDriveCor = StartRoutine(I2AutoDrive());
  if (GroundManager::instance) GroundManager::instance->SetBGMaterialStepColor(Color::Black());
  if (CameraControl::instance) {
    CameraControl::instance->SetCameraStepFOV(kBoostFov);
    CameraControl::instance->SetCameraClearFlag(CameraClearFlags::SolidColor);
  }
}

Routine MyCarControl::I2AutoDrive() {
  if (autoMoveScript) {
    autoRunStart = autoMoveScript->StartAutoMove();
    // From here the follower gives the heading, and a straightening still running would fight it.
    // While no path is found, straightening goes on and the loop below tries again each frame.
    if (autoRunStart && autoRotateScript) autoRotateScript->AutoRotateStop();
  }
  co_await NextFrame();
  for (;;) {
    if (gameState == MyGameState::Drop || !autoMoveScript) co_return;
    if (!autoRunStart) {
      autoRunStart = autoMoveScript->StartAutoMove();
      if (!autoRunStart) {
        co_await NextFrame();
        continue;
      }
      if (autoRotateScript) autoRotateScript->AutoRotateStop();
    }
    // A pause deactivates the follower; skipping the copy then leaves vel at the zero set by
    // OnGamePause.
    if (autoMoveScript->gameObject().activeInHierarchy()) {
      // The follower faces the way it travels, while the car's forward points against its travel,
      // hence the half turn.
      SetYaw(autoMoveScript->transform().eulerAngles().y + kRestingYaw);
      vel = transform().forward() * glm::length(autoMoveScript->vel);
    }
    co_await NextFrame();
  }
}

void MyCarControl::MyCarBoostEndWait() {
  if (GroundManager::instance) GroundManager::instance->SetBGMaterialStepColor(Color::White());
  if (CameraControl::instance) {
    CameraControl::instance->SetCameraStepFOV(kBoostEndFov);
    CameraControl::instance->SetCameraClearFlag(CameraClearFlags::Skybox);
  }
  const bool ramping = accelScript && accelScript->ChangeAccelate(accelator, maxAccel, kRampRate);
  // Must be set before AccelValueChangeEnd is called, which ignores a boost in any other state.
  // The follower keeps moving along its curve in END_WAIT, so the car still follows the road while
  // it slows.
  if (autoMoveScript) autoMoveScript->boosterState = BOOSTER_STATE::END_WAIT;
  // Already at cruising speed (a Booster value of 1): the slow-down is over
  // before it starts, so the booster ends now instead of waiting for a ramp.
  if (!ramping) AccelValueChangeEnd();
}

void MyCarControl::AutoDriveStop() {
  SetTouch(true);
  // Stopped before MyCarBoostEnd starts the straightening, as the routine would otherwise
  // overwrite the yaw with the follower's each frame.
  if (iAutoDriveCor) StopRoutine(iAutoDriveCor);
  MyCarBoostEnd();
  if (boosterEffObj) boosterEffObj->SetActive(false);
  // vel still holds the follower's movement per frame; outside a boost Update reads it as a speed,
  // so it is rebuilt from accelator.
  RefreshVel();
}

void MyCarControl::MyCarBoostEnd() {
  carDriftState = MyCarDriftState::None;
  carTurnState = oldTurnState = MyCarTurnState::None;
  // After the timer has ended this ramp would replace the one bringing the car to a stop, and the
  // result would not follow from it.
  if (accelScript && gameState != MyGameState::TIMER_END) accelScript->ChangeAccelate(accelator, maxAccel, kRampRate);
  if (autoRotateScript) autoRotateScript->AutoRotateStart();
  if (UIGamePanel::instance) UIGamePanel::instance->ShowBoosterEffect(false);
}

}  // namespace dl
