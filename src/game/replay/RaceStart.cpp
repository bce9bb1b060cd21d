/*
 * Copies what a race depends on from the live engine into a RaceStartState and back, and converts
 * input positions between window pixels and the reference canvas. CaptureRaceStart leaves kind,
 * input and panelSide at their defaults, so its caller has to fill them, while RestoreRaceStart
 * reads all three. The restore sets random, time, input and physics for either kind of start, and
 * the road and the car for a lobby start alone. A singleton that is absent is skipped, and its
 * fields then keep their defaults.
 */
#include "game/replay/RaceStart.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/os/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Tween.h"
#include "game/GameConstants.h"
#include "game/car/MyCarAccelerate.h"
#include "game/car/MyCarControl.h"
#include "engine/ui/Image.h"
#include "game/flow/UIGamePanel.h"
#include "game/flow/UITouchPanel.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"
#include "game/windows/UIResult.h"

namespace dl {

RaceStartState CaptureRaceStart() {
  RaceStartState s;
  const Random::State r = Random::GetState();
  for (int i = 0; i < 4; ++i) s.random[static_cast<size_t>(i)] = r.words[i];
  s.timeScale = Time::timeScale();
  s.clock = Time::time();
  s.unscaledClock = Time::unscaledTime();
  if (const Physics* physics = Physics::current()) s.physicsCarry = physics->carriedTime();
  if (const GroundManager* gm = GroundManager::instance)
    for (size_t i = 0; i < 2; ++i)
      if (const LoadControl* l = gm->lobbyLoadControls[i]) {
        s.lobbyActive[i] = l->gameObject().activeSelf();
        s.lobbyPosition[i] = l->position();
      }
  if (const MyCarControl* car = MyCarControl::instance) {
    s.accelator = car->accelator;
    Tweens::FloatState ramp;
    // Without a readable tween, ramp stays false, and the restore then stops the car's ramp
    // without starting another.
    if (car->accelScript && Tweens::GetFloatState(car->accelScript->tween(), ramp)) {
      s.ramp = true;
      s.rampFrom = ramp.from;
      s.rampTo = ramp.to;
      s.rampElapsed = ramp.elapsed;
    }
  }
  return s;
}

void RestoreRaceStart(const RaceStartState& s) {
  Random::State r{};
  for (int i = 0; i < 4; ++i) r.words[i] = s.random[static_cast<size_t>(i)];
  Random::SetState(r);
  Time::SetTimeScale(s.timeScale);
  Time::SetClocks(s.clock, s.unscaledClock);
  Input::State input = s.input;
  // The stored pointer is in reference pixels; a throwaway move event carries it through the same
  // conversion as recorded events, at the present window size.
  input.pointer = FromReferenceEvent(InputEvent{InputEventType::PointerMove, 0, input.pointer}).position;
  Input::LoadState(input);
  if (UITouchPanel* touch = TouchPanel()) touch->SetLastSide(s.panelSide);
  if (Physics* physics = Physics::current()) physics->SetCarriedTime(s.physicsCarry);
  // For an Again start the lobby segments and the car's speed are not touched.
  if (s.kind != RaceStartKind::Lobby) return;
  if (GroundManager* gm = GroundManager::instance)
    for (size_t i = 0; i < 2; ++i)
      if (LoadControl* l = gm->lobbyLoadControls[i]) {
        l->gameObject().SetActive(s.lobbyActive[i]);
        l->SetNewPosition(s.lobbyPosition[i]);
      }
  if (MyCarControl* car = MyCarControl::instance) {
    car->accelator = s.accelator;
    car->RefreshVel();
    if (car->accelScript) {
      // The ramp under way is stopped first, then the recorded one is made anew from its two ends
      // and moved on by the seconds it had already run.
      car->accelScript->AccelStop();
      if (s.ramp && car->accelScript->ChangeAccelate(s.rampFrom, s.rampTo, constants::kSpeedRampRate))
        Tweens::Resume(car->accelScript->tween(), s.rampElapsed);
    }
  }
}

UITouchPanel* TouchPanel() {
  const UIGamePanel* panel = UIGamePanel::instance;
  return panel && panel->touchP ? panel->touchP->gameObject().GetComponent<UITouchPanel>() : nullptr;
}

RaceResult CurrentRaceResult(int coinsAtStart) {
  RaceResult r;
  if (const MyCarControl* car = MyCarControl::instance) {
    r.distance = car->runningDistance;
    r.drift = car->runningDriftDistance;
  }
  if (const UIGamePanel* panel = UIGamePanel::instance) {
    // The panel's counter runs on from race to race, so coins are a difference: 12 at the start
    // and 19 now give 7.
    r.coins = panel->boostGaugeIncreases - coinsAtStart;
    if (panel->resultUI) r.reward = panel->resultUI->lastReward();
  }
  return r;
}

InputEvent ToReferenceEvent(const InputEvent& e) {
  InputEvent out = e;
  // Each axis scales by itself: in a window twice the reference width, x 200 becomes 100.
  out.position = {e.position.x * Screen::kReferenceWidth / static_cast<float>(Screen::width()),
                  e.position.y * Screen::kReferenceHeight / static_cast<float>(Screen::height())};
  return out;
}

InputEvent FromReferenceEvent(const InputEvent& e) {
  InputEvent out = e;
  out.position = Screen::FromReference(e.position);
  return out;
}

}  // namespace dl
