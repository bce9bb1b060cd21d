/*
 * Runs races back to back without the lobby or the result window. Start opens the first race;
 * Update then looks for an end in the panel's count of run ends, in a fall that lasts too long and
 * in the timed race's clock. StartNextRace records the finished race and either restarts car and
 * track or, after the last timed race, prints the summary and quits. Each start takes over the
 * panel's current count, so an end already handled can't end the new race.
 */
#include "dev/bots/RaceSandbox.h"

#include <algorithm>

#include "dev/bots/AutoPilot.h"
#include "dev/bots/HumanDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/os/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/ExitStatus.h"
#include "game/GameConstants.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIResult.h"

namespace dl {

DL_DEFINE_COMPONENT(RaceSandbox);

RaceSandbox* SetupRaceSandbox(World& world, bool autopilot, bool human, int timedRaces) {
  GameObject* obj = world.CreateObject("RaceSandbox");
  auto* sandbox = obj->AddComponent<RaceSandbox>();
  sandbox->autopilot = autopilot;
  sandbox->maxRaces = timedRaces;
  if (autopilot) sandbox->driver = obj->AddComponent<AutoPilot>();
  // Asking for the human driver has no effect without autopilot, since it needs the AutoPilot's
  // hands.
  if (autopilot && human) {
    sandbox->driver->SetEnabled(false);  // the human-like driver decides; the AutoPilot lends it its hands
    sandbox->human = obj->AddComponent<HumanDriver>();
    sandbox->human->hands = sandbox->driver;
  }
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
  // Untimed, a bot's races run until they fall: what it made of every set so far.
  if (reportOnExit && maxRaces == 0 && autopilot && races > 0) stats.PrintSummary(human ? "human" : "autopilot");
}

// A timed race lasts as long as the first level's timer of the car in use.
static float FirstLevelSeconds() {
  const DataManager* data = DataManager::instance;
  const MyCarControl* car = MyCarControl::instance;
  if (!data || !car) return 0;
  const CarInfoData& row = data->GetCarInfoData(car->curCarID);
  // 0 means the length is unknown; the checks for raceSeconds > 0 then leave the race without a
  // time limit.
  return row.CarTime.empty() ? 0.0f : static_cast<float>(row.CarTime.front().Time);
}

// The sandbox races without the screen flow: no lobby, no result window.
static void HideWindows() {
  UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  if (panel->mainUI) panel->mainUI->gameObject().SetActive(false);
  if (panel->resultUI) panel->resultUI->gameObject().SetActive(false);
  if (panel->pauseUI) panel->pauseUI->SetActive(false);
}

// The HUD of a new race, its timer standing at the race's length.
void RaceSandbox::ShowHud() {
  UIGamePanel* panel = UIGamePanel::instance;
  UIInGame* hud = panel ? panel->inGameUI : nullptr;
  if (!hud) return;
  hud->gameObject().SetActive(true);
  hud->SetNewGame();
  // An untimed race, or one of unknown length, shows the HUD's own full time.
  const float t = raceSeconds > 0 ? raceSeconds : hud->maxTimer;
  hud->SetTimer(t, t);
  hud->StopTimer();
}

void RaceSandbox::StartFirstRace() {
  MyCarControl* car = MyCarControl::instance;
  GroundManager* gm = GroundManager::instance;
  // Leaving here keeps races at 0, which makes Update do nothing from then on.
  if (!car || !gm) return;
  // Set before ShowHud, which puts this length on the timer.
  if (maxRaces > 0) raceSeconds = FirstLevelSeconds();
  HideWindows();
  ShowHud();
  car->StartRunningCount();
  gm->StartRacing(GroundState::CHANGE);
  if (CameraControl::instance) CameraControl::instance->SetGameCamera();
  if (UIGamePanel::instance) {
    UIGamePanel::instance->SetTouchRaycast(true);
    seenEnds_ = UIGamePanel::instance->showGameEndCalls;
  }
  ++races;
  dropSeconds_ = 0;
  raceTime_ = 0;
}

void RaceSandbox::StartNextRace() {
  MyCarControl* car = MyCarControl::instance;
  GroundManager* gm = GroundManager::instance;
  if (!car || !gm) return;
  // Read before raceTime_ is reset below; an end that comes before the limit counts as a fall.
  const bool timeUp = raceSeconds > 0 && raceTime_ >= raceSeconds;
  // Noted before the restart, while the car's distances still belong to the finished race.
  NoteRaceEnd(!timeUp);
  // races counts starts, so with maxRaces at 3 the end of the third race quits instead of starting
  // a fourth.
  if (maxRaces > 0 && races >= maxRaces) {
    stats.PrintSummary(human ? "human" : autopilot ? "autopilot" : "hand");
    Application::Quit(kExitOk);
    return;
  }
  HideWindows();
  ShowHud();
  // A time scale changed during the last race must not carry over into the next.
  Time::SetTimeScale(1.0f);
  car->StartRacing(false);
  gm->ReStartRacing(GroundState::INGAME);
  if (UIGamePanel::instance) {
    UIGamePanel::instance->SetTouchRaycast(true);
    seenEnds_ = UIGamePanel::instance->showGameEndCalls;
  }
  ++races;
  dropSeconds_ = 0;
  raceTime_ = 0;
}

// Uses the car unchecked: StartNextRace has already made sure there is one.
void RaceSandbox::NoteRaceEnd(bool fell) {
  if (autopilot) stats.RaceEnd(fell);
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
  // The fall is timed in unscaled seconds, so slowed game time doesn't stretch the limit, and
  // leaving Drop sets it back to 0.
  if (dropSeconds_ > kStuckDropSeconds) {
    Log::Warn("race sandbox: the car fell but reached no catch volume; restarting");
    StartNextRace();
    return;
  }
  if (autopilot) stats.Frame();
  if (maxRaces > 0) {
    raceTime_ += Time::unscaledDeltaTime();
    if (panel && panel->inGameUI && raceSeconds > 0) panel->inGameUI->ShowTime(std::max(0.0f, raceSeconds - raceTime_));
    // Time running out during a fall doesn't end the race here; the panel's report or the stuck
    // limit does, and the HUD meanwhile stays at 0.
    if (raceSeconds > 0 && raceTime_ >= raceSeconds && car->gameState != MyGameState::Drop) StartNextRace();
  }
}

}  // namespace dl
