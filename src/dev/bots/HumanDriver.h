// A race driver that steers like a person: it reacts a moment late, holds a
// press through a bend rather than tapping, picks up the coins it sees ahead
// and fires a full booster soon after noticing it. Added by the race sandbox
// for `--autopilot human`; makes its presses through the AutoPilot's gestures
// (and uses its aim at the road's middle line); reads the car and the track.
#pragma once

#include <random>

#include "engine/core/Math.h"
#include "dev/bots/AutoPilot.h"
#include "engine/scene/Behaviour.h"
#include "game/car/CarStates.h"

namespace dl {

class AutoPilot;
class LoadControl;

class HumanDriver : public Behaviour {
  DL_COMPONENT(HumanDriver)

 public:
  float lookAhead = 35.0f;       // world units along the middle line to the aim point
  float pressAngle = 4.0f;       // degrees off the aim at which a press starts
  float releaseAngle = 1.5f;     // degrees: a press is released once the aim is this close
  float minHold = 0.08f;         // game seconds a press is held at least (a tap)
  float maxHold = 0.4f;          // game seconds of holding at least for the sharpest bend
  float holdPerDegree = 0.012f;  // game seconds held at least per degree off the aim at the press
  float reaction = 0.15f;        // game seconds after a release before the next press, on average
  float reactionSpread = 0.6f;   // each wait is reaction x (1 +- up to this), drawn press by press
  float boostNotice = 1.0f;      // game seconds between a full gauge and the booster
  float coinAhead = 70.0f;       // world units: coins nearer than this are worth steering to
  float coinAngle = 10.0f;       // degrees off the travel at most for a coin to be chased
  float coinNear = 25.0f;        // world units: coins nearer than this are left to the line

  static void DescribeFields(FieldTable<HumanDriver>& t) {
    t.Add("lookAhead", &HumanDriver::lookAhead);
    t.Add("pressAngle", &HumanDriver::pressAngle);
    t.Add("releaseAngle", &HumanDriver::releaseAngle);
    t.Add("minHold", &HumanDriver::minHold);
    t.Add("maxHold", &HumanDriver::maxHold);
    t.Add("holdPerDegree", &HumanDriver::holdPerDegree);
    t.Add("reaction", &HumanDriver::reaction);
    t.Add("reactionSpread", &HumanDriver::reactionSpread);
    t.Add("boostNotice", &HumanDriver::boostNotice);
    t.Add("coinAhead", &HumanDriver::coinAhead);
    t.Add("coinAngle", &HumanDriver::coinAngle);
    t.Add("coinNear", &HumanDriver::coinNear);
  }

  AutoPilot* hands = nullptr;  // disabled: its gestures and its aim only

  void Update() override;
  void OnDisable() override;

 private:
  // Heading error to the nearest coin worth chasing; false when there is none.
  bool CoinError(float& degrees) const;
  bool CoinErrorOn(const LoadControl* seg, float& best, float& degrees) const;

  float held_ = 0;           // game seconds the current press has lasted
  float holdFor_ = 0;        // game seconds the current press is held at least
  float sinceRelease_ = 1e9f;
  float fullFor_ = 0;        // game seconds the gauge has been full
  AutoPilot::LookBeat look_;
  // A person's waits differ from one press to the next: drawn from a
  // generator of the driver's own (the game's random draws stay as they are).
  std::minstd_rand waits_{20240601u};
  float waitNow_ = 0.15f;    // game seconds of the wait under way
};

}  // namespace dl
