// The in-race HUD: owns the run's count-down (real seconds, four times as fast
// off the road), the time bar, booster gauges and button, the distance, speed
// and drift read-outs, the tutorial pages, the die-zone warning, the back key.
// Shown and fed by UIGamePanel; reads the car, the track and DataManager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/GameConstants.h"

namespace dl {

class GameObject;
class Image;
class RectTransform;
class Text;

class UIInGame : public Behaviour {
  DL_COMPONENT(UIInGame)

 public:
  // ---- layout numbers the bars are drawn with (reference pixels) ----
  static constexpr float kTimeBarTravel = constants::kTimeBarTravel;  // pivot x of a full time bar
  static constexpr float kTimeBarWidthPer = constants::kTimeBarWidth / kTimeBarTravel;  // width per travel
  static constexpr float kBarHeight = constants::kBarHeight;
  static constexpr float kUseBarWidth = constants::kUseBarWidth, kUseBarShift = constants::kUseBarShift;
  static constexpr float kBoosterSeconds = constants::kBoosterSeconds;  // the use bar's length
  static constexpr float kOffRoadRate = 4;         // timer speed off the road
  static constexpr float kSpeedGaugeFull = 200;    // shown speed of a full speed gauge
  static constexpr float kSpeedFollowRate = 5;     // 1/s: the shown speed's time constant is 0.2 s
  static constexpr float kFlashRate = 4;           // colour units per scaled second

  // ---- widgets (scene) ----
  RectTransform* timerGaugeTR = nullptr;           // time bar
  Image* remainingGauge = nullptr;                 // time fill gauge
  Text* timerCountUI = nullptr;                    // whole seconds left
  std::vector<RectTransform*> boosterGauges;       // gauges 1 to 3, each a filled Image in its slot's shape
  GameObject* boosterBtnObj = nullptr;
  RectTransform* boosterRunGauge = nullptr;        // use bar; its parent shows while the booster runs
  Text* distanceText = nullptr;
  Image* speedGauge = nullptr;
  std::vector<Image*> remainingTimeImgs;           // speed digits: ones, tens, hundreds
  std::vector<std::string> numSpritesSpeed;        // sprites of the digits 0 to 9
  GameObject* driftObj = nullptr;
  std::vector<Image*> dirftDistImgs;               // drift digits: ones, tens, hundreds
  std::vector<std::string> numSprites;             // sprites of the digits 0 to 9
  GameObject* tuto1Obj = nullptr;
  GameObject* tuto2Obj = nullptr;
  GameObject* tuto3Obj = nullptr;
  GameObject* tuto4Obj = nullptr;
  GameObject* dieZoneUI = nullptr;

  static void DescribeFields(FieldTable<UIInGame>& t);

  UIInGame();
  ~UIInGame() override;

  // ---- state ----
  float timer = 0;          // seconds left
  float maxTimer = 0;       // seconds of the whole run
  bool canContinue = false; // the run may still be continued once
  float carSpeed = 0;       // the shown speed; kept between runs
  bool canBooster = false;  // the booster button may be shown
  RoutineHandle timerCor, gauge1Cor, gauge2Cor, gauge3Cor, useGaugeCor;
  int runCoins = 0;     // coins taken since SetNewGame (a continue keeps counting)
  int runBoosters = 0;  // boosters fired since SetNewGame

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

  void SetNewGame();
  void SetTimer(float t, float maxT);
  // The count-down stands where it is until the next SetTimer (the race
  // sandbox shows the HUD and keeps its own clock, which it shows with ShowTime).
  void StopTimer();
  void ShowTime(float t);  // seconds left: the timer's read-outs without counting
  void SetDistance(float dis);                     // thousands of world units
  void SetBoosterGauge(int cnt, bool isIncrease);  // coins held
  void SetBoosterUseGauge();
  void ShowDirftPoint(float dis);                  // metres of the current drift; 0 hides it
  void RemainingTime(float rTime);                 // draws the speed digits
  void Tuto1SetActive(bool isA);
  void Tuto2SetActive(bool isA);
  void Tuto3SetActive(bool isA);
  void Tuto4SetActive(bool isA);

  bool boosterButtonShown() const;
  // The real seconds of this frame: scaled time / time scale, 0 while the clock stands.
  static float RealFrameTime();

 private:
  Routine TimerRun();
  Routine IBoosterGaugeAcquired(int gauge);
  Routine IBoosterUseGauge();
  bool Live() const;
  void SetTimerImage();
  void TimerEnded();
  void SetBoosterButton(bool shown);
  void FillGauges(int cnt, int perGauge);
  RoutineHandle& GaugeCor(int gauge);
  static void ShowNumber(int n, const std::vector<Image*>& imgs, const std::vector<std::string>& sprites);
  void TutorialProgress();

  class GroupedNumber;
  std::unique_ptr<GroupedNumber> metresText_;  // the distance's "{0:N0}", allocation-free
  int shownSeconds_ = -1;      // what timerCountUI holds
  long long shownMetres_ = -1; // what distanceText holds
};

}  // namespace dl
