// The finger of a headless start: while the start scene's loading screen
// waits, it touches the screen once the game scene is in, then hands the
// game to the autoplay. Lives in the scenes that survive loads, so the start
// scene's unloading does not take it along. Installed by the runner's
// `--autoplay` when the run begins in scene "Start".
#pragma once

#include "dev/bots/GameAutoplay.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class World;

class StartTouch : public Behaviour {
  DL_COMPONENT(StartTouch)

 public:
  static constexpr float kGiveUpSeconds = 60;  // unscaled seconds without a game scene

  AutoplayPlan plan;  // handed to the autoplay

  void Update() override;

 private:
  bool touched_ = false;
  float waited_ = 0;
};

// Creates the finger for the autoplay's plan.
StartTouch* SetupStartTouch(World& world, const AutoplayPlan& plan);

}  // namespace dl
