// The in-race HUD. MINIMAL VERSION: only the read-out operations the game
// panel forwards from the car, each recording its last call; the HUD work
// fills in the timer, the gauges and the drawing.
// Called by UIGamePanel; reads nothing.
#pragma once

#include "platform/Behaviour.h"

namespace dl {

class UIInGame : public Behaviour {
  DL_COMPONENT(UIInGame)

 public:
  void SetDistance(float dis);                       // run distance, thousands of world units
  void ShowDirftPoint(float dis);                    // current drift in metres; 0 hides it
  void SetBoosterGauge(int cnt, bool isIncrease);    // coins held for the booster
  void SetBoosterUseGauge();                         // the 10 s booster gauge starts

  // What the calls left behind (tests and the sandbox read them).
  float distance = 0;
  float driftPoint = 0;
  int boosterGauge = 0;
  int boosterUseGaugeCalls = 0;
};

}  // namespace dl
