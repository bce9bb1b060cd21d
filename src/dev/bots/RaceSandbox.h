// The race sandbox: a race from the lobby road at once, the next one after each
// fall or crash, steered by the AutoPilot, the HumanDriver or, without either, by
// the game panel's own touch steering (the pointer held on a screen half). Given
// a number of races, each lasts as long as the first level's timer at most and
// the sandbox quits after the last, printing what the driver made of them.
// The race shows the HUD; its count-down stands (full, or the timed race's
// seconds left), since the sandbox keeps its own clock.
// Installed by the runner's `--sandbox race`; reads the car, the track and the
// game panel's record of run ends.
#pragma once

#include "dev/bots/RaceStats.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class World;
class AutoPilot;
class HumanDriver;

class RaceSandbox : public Behaviour {
  DL_COMPONENT(RaceSandbox)

 public:
  static constexpr float kStuckDropSeconds = 6.0f;  // unscaled seconds in Drop with no end reported: restart

  bool autopilot = false;
  int races = 0;             // races started
  int maxRaces = 0;          // 0: race on for ever; else timed races, then quit
  float raceSeconds = 0;     // unscaled seconds a timed race lasts at most
  float bestDistanceM = 0;   // metres, longest race so far
  AutoPilot* driver = nullptr;
  HumanDriver* human = nullptr;  // drives instead of the AutoPilot (which lends it its hands)
  RaceStats stats;
  bool reportOnExit = false;  // untimed, print the driver's summary when the sandbox goes

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void StartFirstRace();
  void StartNextRace();

 private:
  void NoteRaceEnd(bool fell);
  void ShowHud();
  int seenEnds_ = 0;
  float dropSeconds_ = 0;
  float raceTime_ = 0;  // unscaled seconds of the race under way
};

// Adds the sandbox (and, with `autopilot`, its driver: the HumanDriver with
// `human`) to the loaded scene. The race starts on the first frame; `timedRaces`
// above 0 plays that many timed races. Returns the sandbox behaviour.
RaceSandbox* SetupRaceSandbox(World& world, bool autopilot, bool human = false, int timedRaces = 0);

}  // namespace dl
