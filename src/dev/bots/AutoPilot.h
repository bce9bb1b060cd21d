// A race driver with only a player's gestures: presses and releases on the
// screen halves and the booster. Added by the race sandbox (later by whole-game
// bots); reads the car, the track's two live segments and the touch switch.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/car/CarStates.h"

namespace dl {

// It aims at the road's middle line (the waypoints) a little ahead of the car,
// holds the press longer in sharp bends (which makes the turn a counting drift)
// and fires the booster when a gauge is full and the car stands on the road,
// after a spell of its own driving (a full gauge refills on the booster's own
// line of coins, and a driver that only boosted would never drift).
class AutoPilot : public Behaviour {
  DL_COMPONENT(AutoPilot)

 public:
  // A driver looks and decides this often (game seconds), whatever the frame
  // rate, and holds its hands between two looks; the autoplay's steering and
  // the human-like driver keep the same beat.
  static constexpr float kLookSeconds = 1.0f / 60.0f;
  // Counts game time down to the next look: true on the frame that makes one.
  struct LookBeat {
    float toNext = 0;
    bool Due(float dt) {
      toNext -= dt;
      if (toNext > 0) return false;
      toNext = toNext + kLookSeconds > 0 ? toNext + kLookSeconds : kLookSeconds;
      return true;
    }
  };

  float lookAhead = 20.0f;  // world units along the waypoints to the aim point
  float pressAngle = 2.5f;  // degrees off the aim at which a press starts
  float holdAngle = 1.0f;   // degrees: a press is held until the aim is this close
  bool useBooster = true;
  float driveBetweenBoosts = 6.0f;  // seconds of game time driven by hand between two boosters

  static void DescribeFields(FieldTable<AutoPilot>& t) {
    t.Add("lookAhead", &AutoPilot::lookAhead);
    t.Add("pressAngle", &AutoPilot::pressAngle);
    t.Add("holdAngle", &AutoPilot::holdAngle);
    t.Add("useBooster", &AutoPilot::useBooster);
    t.Add("driveBetweenBoosts", &AutoPilot::driveBetweenBoosts);
  }

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  // What the driver did (the trace and the sandbox read them).
  int presses = 0;
  int drifts = 0;  // drifts that counted
  int boosts = 0;

  // Signed heading error to the aim point, `ahead` world units on along the
  // middle line (lookAhead when not given), in degrees (positive: aim to the
  // right); false when there is no waypoint to aim at.
  bool AimError(float& degrees) { return AimError(degrees, lookAhead); }
  bool AimError(float& degrees, float ahead);
  // The same towards any point of the ground plane; false when it lies under the car.
  static bool ErrorTowards(const Vec3& point, float& degrees);

  // The player's three gestures (the human-like driver makes them through these too).
  void Press(MyCarTurnState side);
  void Release();
  void FireBooster();
  MyCarTurnState pressed() const { return pressed_; }

 private:

  std::vector<Vec3> points_;  // the road's middle line, refilled every frame
  MyCarTurnState pressed_ = MyCarTurnState::None;
  bool wasCounting_ = false;
  float sinceBoost_ = 1e9f;  // game seconds since the last booster ended
  LookBeat look_;
};

}  // namespace dl
