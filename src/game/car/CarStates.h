// The car's shared state types: run state, steering state, turn side and the
// booster phase. Owned by MyCarControl and MyCarAutoMove; read by the track,
// the HUD, the game panel and the touch steering.
#pragma once

#include <string_view>

namespace dl {

enum class MyGameState : int {
  None = 0,
  Drop = 1,       // fallen off the road or crashed into a building
  PAUSE = 2,      // declared only: pausing is the car's isPause
  TIMER_END = 3,  // coasting to a stop at the end of the run's timer
};

enum class MyCarDriftState : int {
  None = 0,
  Drift = 1,  // a finger is steering
  Boost = 2,  // the booster drives
};

enum class MyCarTurnState : int { None = 0, Left = 1, Right = 2 };

enum class BOOSTER_STATE : int {
  READY = 0,     // idle
  AUTO_RUN = 1,  // driving itself along the curve
  END_WAIT = 2,  // slowing back to cruising, still on the curve
  END = 3,       // finished: control goes back on the next step
};

// Names for logs and the trace.
constexpr std::string_view ToString(MyGameState s) {
  switch (s) {
    case MyGameState::None: return "None";
    case MyGameState::Drop: return "Drop";
    case MyGameState::PAUSE: return "PAUSE";
    case MyGameState::TIMER_END: return "TIMER_END";
  }
  return "?";
}
constexpr std::string_view ToString(MyCarDriftState s) {
  switch (s) {
    case MyCarDriftState::None: return "None";
    case MyCarDriftState::Drift: return "Drift";
    case MyCarDriftState::Boost: return "Boost";
  }
  return "?";
}
constexpr std::string_view ToString(MyCarTurnState s) {
  switch (s) {
    case MyCarTurnState::None: return "None";
    case MyCarTurnState::Left: return "Left";
    case MyCarTurnState::Right: return "Right";
  }
  return "?";
}
constexpr std::string_view ToString(BOOSTER_STATE s) {
  switch (s) {
    case BOOSTER_STATE::READY: return "READY";
    case BOOSTER_STATE::AUTO_RUN: return "AUTO_RUN";
    case BOOSTER_STATE::END_WAIT: return "END_WAIT";
    case BOOSTER_STATE::END: return "END";
  }
  return "?";
}

}  // namespace dl
