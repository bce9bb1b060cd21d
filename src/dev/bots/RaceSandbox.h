// The race sandbox: a race from the lobby road at once, the next one after each
// fall or crash, steered by the AutoPilot or, without it, by the game panel's own
// touch steering (the pointer held on a screen half).
// Installed by the runner's `--sandbox race`; reads the car, the track and the
// game panel's record of run ends.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class World;
class AutoPilot;

class RaceSandbox : public Behaviour {
  DL_COMPONENT(RaceSandbox)

 public:
  static constexpr float kStuckDropSeconds = 6.0f;  // unscaled seconds in Drop with no end reported: restart

  bool autopilot = false;
  int races = 0;             // races started
  float bestDistanceM = 0;   // metres, longest race so far
  AutoPilot* driver = nullptr;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void StartFirstRace();
  void StartNextRace();

 private:
  void NoteRaceEnd();
  int seenEnds_ = 0;
  float dropSeconds_ = 0;
};

// Adds the sandbox (and, with `autopilot`, its driver) to the loaded scene.
// The race starts on the first frame. Returns the sandbox behaviour.
RaceSandbox* SetupRaceSandbox(World& world, bool autopilot);

}  // namespace dl
