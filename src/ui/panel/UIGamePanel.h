// The game scene's interface hub. MINIMAL VERSION until the game-flow work fills
// it in: only the operations the car and track call, each recorded, with the least
// behaviour (touch switch, HUD pass-throughs, overlay, tutorial restart).
#pragma once

#include "game/car/CarStates.h"
#include "platform/Behaviour.h"

namespace dl {

class UIInGame;
class GameObject;

class UIGamePanel : public Behaviour {
  DL_COMPONENT(UIGamePanel)

 public:
  static inline UIGamePanel* instance = nullptr;

  UIInGame* inGameUI = nullptr;        // the HUD
  GameObject* boosterEffect = nullptr; // full-screen booster overlay

  static void DescribeFields(FieldTable<UIGamePanel>& t);

  void Awake() override;
  void OnDestroy() override;

  // Touch input on or off; off also returns touchState to None.
  void SetTouchRaycast(bool isEnable);
  bool touchRaycast() const { return touchRaycast_; }
  MyCarDriftState touchState = MyCarDriftState::None;

  void ShowGameEnd(bool isShow);  // a run ended: the result window would open
  void TutorialRestart();         // restart the tutorial run
  void SetDistance(float dis);
  void ShowDirftPoint(float dis);
  void SetIngameBoostGauge(int cnt, bool isIncrease);
  void SetBoosterUseGauge();
  void ShowBoosterEffect(bool isShow);

  // The record of calls.
  int showGameEndCalls = 0;
  int tutorialRestartCalls = 0;
  int boostGaugeIncreases = 0;  // SetIngameBoostGauge(_, true): one per coin taken
  int lastBoostGauge = 0;
  int boosterUseGaugeCalls = 0;
  bool boosterEffectShown = false;
  float lastDistance = 0;
  float lastDriftPoint = 0;

 private:
  bool touchRaycast_ = false;
};

}  // namespace dl
