// The player's car: run state, steering, speed and drive vector, the run's
// distances and booster coins. Called by the touch steering, the game panel, the
// HUD, the coins and the garage; reads DataManager's car table and GroundManager.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/car/CarStates.h"

namespace dl {

class BoxCollider;
class CarGRScript;
class GameObject;
class MyCarAccelerate;
class MyCarAutoMove;
class MyCarAutoRotate;
class MyCarRotateAccel;
class Rigidbody;

// The car never moves across the ground: it stays at x = 0, z = 0 with a resting
// yaw of 180 degrees, and the track manager moves the road by `vel` after every
// frame's updates. Vertically it follows the ground probe (CarGRScript) on its
// model. The speed ramp is MyCarAccelerate, the turn-rate ramp MyCarRotateAccel,
// the straightening MyCarAutoRotate (each on its own child object, so pausing
// deactivates them); the booster's curve is MyCarAutoMove on a separate object.
// Frame order: this Update (ground, heading, distances), routines (booster
// steering), value animations (speed, turn rate, straightening), then the track's
// and the auto-drive's LateUpdate.
class MyCarControl : public Behaviour {
  DL_COMPONENT(MyCarControl)

 public:
  static inline MyCarControl* instance = nullptr;

  // ---- scene settings ----
  MyCarAutoMove* autoMoveScript = nullptr;  // the booster's auto-drive object
  bool grCheck = true;                      // follow the ground probe's height
  // A dropped car that comes to rest on the road's edge instead of falling to
  // the catch volume below (a stop at the timer's end can leave it there) ends
  // the run as a fall once it has lain still this long.
  float dropRestSpeed = 0.5f;    // world units per second: slower counts as lying still
  float dropRestSeconds = 1.0f;  // scaled seconds of lying still
  // A fall ends this long after the drop, caught or not, so the result (or the
  // continue offer) comes while time is left; 0 or less: only the catch volume.
  float fallEndSeconds = 1.5f;   // unscaled seconds

  static void DescribeFields(FieldTable<MyCarControl>& t);

  // ---- motion ----
  Vec3 vel{0, 0, 0};        // road displacement: forward * accelator per 1/50 s; during the booster, per frame
  Vec3 backupVel{0, 0, 0};  // vel saved while paused
  float accelator = 0;      // current speed value, world units per 1/50 s
  float maxAccel = 0;       // cruising speed value (car table MaxAccel)
  float maxDriftAccel = 0;  // speed value while turning (MaxDrift)
  float rotateAccel = 0;    // carried from the table; no rule reads it
  float rotateMax = 0;      // top turn rate, degrees per second
  float rotateMaxTime = 0;  // seconds to reach rotateMax
  float autoRotateTime = 0; // seconds to straighten from a 90 degree heading
  float boosterAccelPer = 1;// booster speed multiplier
  float rotationValue = 0;  // current turn rate, degrees per second

  MyCarDriftState carDriftState = MyCarDriftState::None;
  MyCarTurnState carTurnState = MyCarTurnState::None;
  MyCarTurnState oldTurnState = MyCarTurnState::None;  // side of the last turn, kept while straightening
  MyGameState gameState = MyGameState::None;

  MyCarAccelerate* accelScript = nullptr;
  MyCarRotateAccel* rotateAccelScript = nullptr;
  MyCarAutoRotate* autoRotateScript = nullptr;
  CarGRScript* carGRScript = nullptr;  // ground probe on the current model, or none
  Rigidbody* rigd = nullptr;

  int curCarID = 0;  // 0 until the first car is loaded

  // ---- the run ----
  float runningDistance = 0;       // thousands of world units (x1000 = metres)
  float runningDriftDistance = 0;  // same unit
  float tickDriftDistance = 0;     // the current drift, same unit
  int runningAcquireCoin = 0;      // coins held for the booster, 0 to 3 x boosterCoin
  int runningPaidRedCube = 0;      // red cubes the run's results have paid so far (a continue keeps it)
  RoutineHandle iDirftCheckCor, iDriftDelayedDisableCor, iAutoDriveCor;
  GameObject* driveEffObj = nullptr;
  GameObject* driftEffObj = nullptr;
  GameObject* boosterEffObj = nullptr;
  bool autoRunStart = false;  // the booster's path belongs to the current segment pair
  float boostEndTime = 0;     // seconds of auto-running in this booster
  bool isPause = false;

  // ---- lifecycle ----
  void Awake() override;
  void Start() override;   // loads the car in use and stands ready on the lobby road
  void Update() override;  // ground, heading, distances
  void OnTriggerEnter(Collider& other) override;
  void OnDestroy() override;

  // ---- run ----
  void ChangeCar(int carID);
  void StartRacing(bool isTimeAdded);
  void StartRunningCount();
  void OnGamePause(bool isP);
  void AcquireCoin();
  void MyCarStop();  // the run's timer reached zero
  bool IsOnLoad() const;
  void PlayCarOpenEffect();
  GameObject* carModel() const { return carModel_; }

  // ---- speed ramp reports ----
  void AccelValueChange(float newValue);
  void AccelValueChangeEnd();

  // ---- drift and turning ----
  void MyCarDrift(MyCarTurnState state);  // finger down on one half
  void MyCarDriftEnd();                   // finger up
  void DriftValueChange(float f);         // a new turn rate from either ramp
  void AutoRotateUpdate(float curY);      // a new heading from the straightening
  void AutoRotateUpdateEnd();
  void DriftStart();
  void DriftStop();
  bool driftCounting() const;  // the drift effect is shown

  // ---- booster ----
  void MyCarBoost();
  void UseBoosterCoin();
  void AutoDriveStart();
  void MyCarBoostEndWait();
  void AutoDriveStop();
  void MyCarBoostEnd();
  void OnLoadChange() { autoRunStart = false; }

  float yaw() const;  // local yaw in [0, 360)
  float carLength() const;  // world units: the collider's length, from the model's bounds; 0 without a model
  void SetYaw(float degrees);
  void RefreshVel();  // vel = forward * accelator

 private:
  void Drop();
  void StopSteps();  // the shared tail of the two run-ending contacts
  void EndFall();    // the fall is over: the result, or the tutorial again
  void WatchDroppedCar(float dt);
  Routine ITimerEndShowGameResult();
  Routine IDriftCheck();
  Routine IDriftDelayedDisable();
  Routine I2AutoDrive();
  void SetTouch(bool on);
  void SkidSound(bool on);
  int BoosterCoin() const;
  void AddReadouts();

  GameObject* carModel_ = nullptr;
  BoxCollider* box_ = nullptr;
  float dropRestTime_ = 0;  // scaled seconds the dropped car has lain still
  float fallTime_ = 0;      // unscaled seconds since the drop
};

}  // namespace dl
