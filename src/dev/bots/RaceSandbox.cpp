#include "dev/bots/RaceSandbox.h"

#include "dev/bots/AutoPilot.h"
#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/GameConstants.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIResult.h"

namespace dl {

DL_DEFINE_COMPONENT(RaceSandbox);

RaceSandbox* SetupRaceSandbox(World& world, bool autopilot) {
  GameObject* obj = world.CreateObject("RaceSandbox");
  auto* sandbox = obj->AddComponent<RaceSandbox>();
  sandbox->autopilot = autopilot;
  if (autopilot) sandbox->driver = obj->AddComponent<AutoPilot>();
  if (!MyCarControl::instance || !GroundManager::instance)
    Log::Error("race sandbox: the scene has no car or no track manager; nothing will drive");
  return sandbox;
}

void RaceSandbox::Start() {
  Readouts::Add(this, "sandbox.races", [this](TraceWriter& w) { w.Int(races); });
  StartFirstRace();
}

void RaceSandbox::OnDestroy() {
  if (races > 0) Log::Info("race sandbox: %d races, longest %.0f m", races, bestDistanceM);
}

// The sandbox races without the screen flow: no lobby, no result window.
static void HideWindows() {
  UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  if (panel->mainUI) panel->mainUI->gameObject().SetActive(false);
  if (panel->resultUI) panel->resultUI->gameObject().SetActive(false);
  if (panel->pauseUI) panel->pauseUI->SetActive(false);
}

void RaceSandbox::StartFirstRace() {
  MyCarControl* car = MyCarControl::instance;
  GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return;
  HideWindows();
  car->StartRunningCount();
  gm->StartRacing(GroundState::CHANGE);
  if (CameraControl::instance) CameraControl::instance->SetGameCamera();
  if (UIGamePanel::instance) {
    UIGamePanel::instance->SetTouchRaycast(true);
    seenEnds_ = UIGamePanel::instance->showGameEndCalls;
  }
  ++races;
  dropSeconds_ = 0;
}

void RaceSandbox::StartNextRace() {
  MyCarControl* car = MyCarControl::instance;
  GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return;
  NoteRaceEnd();
  HideWindows();
  Time::SetTimeScale(1.0f);
  car->StartRacing(false);
  gm->ReStartRacing(GroundState::INGAME);
  if (UIGamePanel::instance) {
    UIGamePanel::instance->SetTouchRaycast(true);
    seenEnds_ = UIGamePanel::instance->showGameEndCalls;
  }
  ++races;
  dropSeconds_ = 0;
}

void RaceSandbox::NoteRaceEnd() {
  const MyCarControl* car = MyCarControl::instance;
  const float metres = car->runningDistance * constants::kDistanceUnit;
  if (metres > bestDistanceM) bestDistanceM = metres;
  Log::Info("race %d ended: %.0f m driven, %.0f m drifted", races, metres,
            car->runningDriftDistance * constants::kDistanceUnit);
}

void RaceSandbox::Update() {
  MyCarControl* car = MyCarControl::instance;
  if (!car || races == 0) return;
  const UIGamePanel* panel = UIGamePanel::instance;
  if (panel && panel->showGameEndCalls != seenEnds_) {
    StartNextRace();
    return;
  }
  // A fall that never reaches the catch volume still ends the race.
  dropSeconds_ = car->gameState == MyGameState::Drop ? dropSeconds_ + Time::unscaledDeltaTime() : 0;
  if (dropSeconds_ > kStuckDropSeconds) {
    Log::Warn("race sandbox: the car fell but reached no catch volume; restarting");
    StartNextRace();
    return;
  }
  if (!autopilot) ManualSteer();
}

void RaceSandbox::ManualSteer() {
  MyCarControl* car = MyCarControl::instance;
  UIGamePanel* panel = UIGamePanel::instance;
  const bool held = Input::PrimaryPointerHeld();
  if (held && !manualPressed_) {
    if (!panel || !panel->touchRaycast() || car->gameState == MyGameState::Drop) return;
    manualPressed_ = true;
    const bool left = Input::PointerPosition().x < static_cast<float>(Screen::width()) * 0.5f;
    car->MyCarDrift(left ? MyCarTurnState::Left : MyCarTurnState::Right);
  } else if (!held && manualPressed_) {
    manualPressed_ = false;
    if (car->gameState != MyGameState::Drop) car->MyCarDriftEnd();
  }
}

}  // namespace dl
