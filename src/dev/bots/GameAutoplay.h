// A player for whole games with only a finger: clicks buttons by name, steers
// by pressing the touch panel's halves (the race autopilot picks the side),
// plays the tutorial if not cleared, then `runs` paid races, one JSON line each.
// Installed by the runner's `--autoplay`; reads the car, the HUD and the panel.
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"
#include "game/car/CarStates.h"

namespace dl {

class AutoPilot;
class World;

class GameAutoplay : public Behaviour {
  DL_COMPONENT(GameAutoplay)

 public:
  static constexpr float kActionGap = 0.25f;     // unscaled seconds between two interface actions
  static constexpr float kTutorialPageWait = 8;  // unscaled seconds of steering before a page's own button
  static constexpr float kStuckSeconds = 600;    // unscaled seconds without a race end: give up

  static constexpr int kContinueEvery = 5;      // a continue is bought on every fifth race that can have one
  static constexpr float kHandsOffAfter = 6;     // unscaled seconds of steering a paid race gets; then the car
                                                 // runs off the road with time left, so the result offers a continue

  int runs = 1;           // paid races to play
  int racesStarted = 0;
  int racesFinished = 0;
  bool tutorialPlayed = false;
  AutoPilot* aim = nullptr;  // the race autopilot, disabled: only its aim is used

  void Start() override;
  void Update() override;

 private:
  enum class Phase { Lobby, Racing, Result, Done };
  void InLobby();
  void InRace();
  void InResult();
  void Steer();
  void Press(MyCarTurnState side);
  void Release();
  bool Click(const char* name);
  void ReportRace();
  void Finish(int status, const char* why);

  Phase phase_ = Phase::Lobby;
  MyCarTurnState pressed_ = MyCarTurnState::None;
  float sinceAction_ = 0;  // unscaled seconds since the last click
  float pageTime_ = 0;     // unscaled seconds on the current tutorial page
  float raceTime_ = 0;     // unscaled seconds since the race started
  int shownPage_ = 0;
  bool reported_ = false;
  int exitStatus_ = 0;
  // What this race earned from adverts (reset when a race starts).
  struct AdvertEarnings {
    bool continueAsked = false;
    int continues = 0;        // continues paid
    bool bonusAsked = false;
    int bonusBlue = 0, bonusRed = 0;  // what the bonus paid
    int blueBefore = 0, redBefore = 0;
    int rewardsAtStart = 0, interstitialsAtStart = 0, rewardsAtContinue = 0;
    bool inCountDown = false;
    std::string countDowns;  // how each count-down ended: "continue", "ran out", "skipped", comma-separated
  } ad_;
  void CountDownEnded(const char* how);
  void StartRaceEarnings();
};

// Adds the player to the loaded game scene; it starts on the first frame.
GameAutoplay* SetupAutoplay(World& world, int runs);

}  // namespace dl
