// The window that ends a run: pays the red cube reward at once (a continued
// run's later result pays only what it earned since the last), shows distance,
// drift and reward, offers the continue count-down while the run may still go
// on, and paces interstitials through the stored "ResultPopUpCnt". It ticks
// the count-down's seconds, plays its jingle as the result comes up, counts
// the reward up and shows "NEW BEST" when the run beat the stored best.
// Shown and hidden by UIGamePanel; reads the car, DataManager, its animator.
#pragma once

#include <string>

#include "engine/gameservices/GameServices.h"
#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class Animator;
class CountUpText;
class GameObject;
class Text;

class UIResult : public Behaviour {
  DL_COMPONENT(UIResult)

 public:
  static constexpr const char* kCountState = "Result_CountDown";
  static constexpr const char* kResultState = "Result_ResultOn";
  static constexpr const char* kCountKey = "ResultPopUpCnt";
  static constexpr int kFreeCountDowns = 10;  // finished count-downs above this each show an interstitial

  Text* disText = nullptr;
  Text* driftText = nullptr;
  Text* redCubeText = nullptr;
  GameObject* timerAdderBtnObj = nullptr;  // continue for an advert
  GameObject* adverPlusBtnObj = nullptr;   // bonus for an advert
  CountUpText* redCubeCount = nullptr;     // counts the reward up on redCubeText; may be unset
  GameObject* newBestObj = nullptr;        // "NEW BEST", shown when the run beat the stored best
  float newBestPulse = 0.08f;              // share of its size the "NEW BEST" badge swells by
  float newBestPulseRate = 6;              // radians per second of the badge's swell
  Text* onlineText = nullptr;              // the race's standing on the online board; may be unset

  static void DescribeFields(FieldTable<UIResult>& t);

  Animator* ani = nullptr;
  int resultCnt = 0;  // finished count-downs, stored

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The run's reward: each product truncated on its own, then added.
  static int Reward(float dis, float drift, float perDrive, float perDrift);
  // The line under the result for a race sent to the online board: "verifying…",
  // then its rank, or why it was not ranked ("" with no online board).
  static std::string OnlineLine(const RaceStanding& standing, bool reachable);

  void SetReward(float dis, float drift, int redCube);
  void CountDownEnd();
  void ADCntCloseBtnOnClick();
  void TimerAdderBtnEnable(bool isE);
  void AdverPlusBtnEnable(bool isE);
  void ResetSoundVolume();
  // The result view is on screen (the back key goes home there).
  bool resultShown() const;
  int lastReward() const { return lastReward_; }
  bool newBest() const { return newBest_; }

 private:
  static void EnableWidgets(GameObject* root, bool isE);
  void Juice();  // the count-down's ticks, the jingle, the reward's count, the badge
  void ShowStanding();
  WindowAudio audio_;
  int lastReward_ = 0;
  bool newBest_ = false;
  bool resultSeen_ = false;  // the result view came up since the window was shown
  int countSecond_ = -1;     // the count-down's second last ticked
  float badgeTime_ = 0;
  RaceStanding::State shownState_ = RaceStanding::State::None;  // what onlineText says
  int64_t shownRank_ = 0;
  bool shownReachable_ = false;
};

}  // namespace dl
