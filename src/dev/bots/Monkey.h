// A monkey that plays: random presses, drags, clicks on whichever buttons are
// shown, back keys, pauses and resumes and wall-clock jumps both ways, from a
// seeded generator, and checks every frame that the game still holds: red
// and blue cubes never negative; no reward without a rewarded advert that
// finished (by its network's rule) and each paid once; no race running while
// a window other than the HUD is shown; the screen never stuck (after a long
// spell with no change of screen it presses back and must see one).
// Installed by the runner's `--monkey N`; reads the progress keeper, the game
// panel, the car, the road and the advert read-outs.
// Prints one JSON line of figures at the end; exit 1 on a broken invariant.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class World;

class Monkey : public Behaviour {
  DL_COMPONENT(Monkey)

 public:
  static constexpr float kMinGap = 0.03f;        // unscaled seconds between two actions
  static constexpr float kMaxGap = 0.4f;
  static constexpr float kStuckSeconds = 240;    // unscaled seconds with the same screens
  static constexpr int kRecoveryPresses = 6;     // back presses to get out of it
  static constexpr double kMaxClockJump = 86400; // seconds, either way
  static constexpr int kRaceUnderWindowFrames = 3;  // frames a race may run under a window (a switch in flight)

  int actions = 1000;  // to perform before quitting
  std::uint32_t seed = 1;

  void Start() override;
  void Update() override;

  struct Counts {
    int presses = 0, drags = 0, clicks = 0, backs = 0, pauses = 0, clockJumps = 0, screenChanges = 0;
  };
  const Counts& counts() const { return counts_; }
  int done() const { return done_; }

 private:
  void Act();
  void CheckInvariants();
  void CheckRewards();
  void CheckRaceUnderWindow();
  void Fail(const std::string& why);
  void Finish();
  std::string Screens() const;

  std::mt19937 rng_;
  Counts counts_;
  int done_ = 0;
  float wait_ = 0;          // unscaled seconds to the next action
  float sameScreen_ = 0;    // unscaled seconds the shown screens stayed the same
  int recovery_ = 0;        // back presses made to get unstuck
  bool paused_ = false;
  bool dragging_ = false;
  bool failed_ = false;
  int raceUnderWindow_ = 0;  // frames in a row a race ran under another window
  std::string lastScreens_;
};

// Adds the monkey to the loaded game scene.
Monkey* SetupMonkey(World& world, int actions, std::uint32_t seed);

}  // namespace dl
