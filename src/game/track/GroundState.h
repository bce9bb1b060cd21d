// The phase of the road, owned by GroundManager and read by the car, the HUD
// and the segments.
#pragma once

#include <string_view>

namespace dl {

enum class GroundState : int {
  LOBBY = 0,     // the endless lobby road, no run
  TUTORIAL = 1,  // the tutorial run on the lobby road
  CHANGE = 2,    // a race has just started: the first race segment stands ahead
  INGAME = 3,    // a race on the road map sets
  RESULT = 4,    // declared; nothing enters it
};

constexpr std::string_view ToString(GroundState s) {
  switch (s) {
    case GroundState::LOBBY: return "LOBBY";
    case GroundState::TUTORIAL: return "TUTORIAL";
    case GroundState::CHANGE: return "CHANGE";
    case GroundState::INGAME: return "INGAME";
    case GroundState::RESULT: return "RESULT";
  }
  return "?";
}

// A run (or the tutorial) is under way on the road: the car counts distance,
// the touch panel steers, the autopilot drives.
constexpr bool IsRaceOn(GroundState s) {
  return s == GroundState::TUTORIAL || s == GroundState::CHANGE || s == GroundState::INGAME;
}

}  // namespace dl
