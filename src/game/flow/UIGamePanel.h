// The hub of the game scene's interface: holds every window and popup, alone
// decides which is shown, runs the game flow from its button handlers (buttons
// reach it by name: "PlayBtn" for PlayBtnOnClick) and owns the touch steering.
// Called by the car, the HUD, the windows and the sound manager.
#pragma once

#include <array>

#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"
#include "game/GameConstants.h"
#include "game/ads/RewardAction.h"
#include "game/car/CarStates.h"

namespace dl {

class GameObject;
class Image;
class UIADViewPopUp;
class UICarport;
class UIInGame;
class UIMainWin;
class UIOption;
class UIResult;
class UIReward;
class UISettings;
class UIShop;
struct PointerEventData;

class UIGamePanel : public Behaviour {
  DL_COMPONENT(UIGamePanel)

 public:
  static inline UIGamePanel* instance = nullptr;

  static constexpr float kPPLBtnLockSeconds = 2;   // scaled seconds the advert-offer button stays off
  static constexpr float kSwipeSeconds = 0.5f;     // a booster swipe is quicker than this, game clock
  static constexpr float kSwipeDistanceShare = 0.3f;  // of the touch panel's screen y: a swipe's least drop
  static constexpr int kBonusRedCubes = constants::kBonusRedCubes;
  static constexpr int kBonusBlueCubes = constants::kBonusBlueCubes;
  static constexpr const char* kTutorialClearKey = "TutorialClear";

  // ---- scene references ----
  Image* touchP = nullptr;                // full-screen touch panel; its touch flag is the input switch
  UIMainWin* mainUI = nullptr;            // lobby
  UIInGame* inGameUI = nullptr;           // HUD
  UIResult* resultUI = nullptr;
  GameObject* pauseUI = nullptr;          // pause window: continue and exit
  UIOption* optionUI = nullptr;
  UIShop* shopUI = nullptr;
  UICarport* carportUI = nullptr;         // garage
  UIReward* rewardUI = nullptr;
  GameObject* NoADPopUpUI = nullptr;
  UIADViewPopUp* adViewPopUpUI = nullptr;
  GameObject* touchLeftUI = nullptr;      // markers while a finger is down
  GameObject* touchRightUI = nullptr;
  GameObject* boosterEffect = nullptr;    // full-screen booster overlay
  UISettings* settingsUI = nullptr;       // the options' second page: the player's settings

  static void DescribeFields(FieldTable<UIGamePanel>& t);

  // ---- touch state ----
  Vec2 dragStartPos{0, 0};          // screen pixels where the current drag began
  float dragStartTime = 0;          // game clock seconds; the largest float when no drag runs
  MyCarDriftState touchState = MyCarDriftState::None;
  MyCarTurnState lrState = MyCarTurnState::None;
  float lrBasePos = 0;              // screen x dividing left from right
  float dragCheckPos = 0;           // screen pixels a booster swipe must drop

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // ---- button handlers ----
  void PlayBtnOnClick();
  void ShopBtnOnClick();
  void CarPortBtnOnClick();
  void OptionBtnOnClick();
  void RankBtnOnClick();
  void MoreGameBtnOnClick();
  void PPLBtnOnClick();
  void GamePauseBtnOnClick();
  void BoosterBtnOnClick();
  void Tuto1BtnOnClick();
  void Tuto2BtnOnClick();
  void Tuto3BtnOnClick();
  void Tuto4BtnOnClick();
  void ContinueBtnOnClick();
  void ExitBtnOnClick();
  void ReplayBtnOnClick();
  void HomeBtnOnClick();
  void TimerAddAdverBtnOnClick();
  void BonusAdverBtnOnClick();
  void OptionCloseBtnOnClick();
  void ShopCloseBtnOnClick();
  void CarportCloseBtnOnClick();
  void SettingsBtnOnClick();       // options (or, without them, the lobby) off, settings on
  void SettingsCloseBtnOnClick();  // settings off, back where they were opened from

  // ---- operations for the car, the HUD and the windows ----
  void ShowGameEnd(bool isShow);  // the flag is not used
  void TutorialRestart();
  void GoHome();
  bool IsPauseWinActive() const;
  float GetIngameRemainTime() const;
  bool CanContinue() const;
  void ResetGoods();
  void ResetSoundVolume();
  void ShowRewardWindow(int rewardCnt, bool isRedCube);
  void ShowNoAdPopUp();
  void ShowAdViewPopUp();
  void CarportGoodsNotEnough();
  void SetDistance(float dis);
  void ShowDirftPoint(float dis);
  void SetIngameBoostGauge(int cnt, bool isIncrease);
  void SetBoosterUseGauge();
  void ShowBoosterEffect(bool isShow);
  void TimeAddedStartRacing();  // the continue: the HUD resumes from the time left
  // The bonus of a rewarded advert: 1 blue and 300 red cubes, read-outs, popup.
  void GrantBonusReward();
  // A rewarded video whose payout runs `onReward`; without one ready the
  // no-advert notice opens instead and the result is false. The payout runs
  // only while the window it was asked from is still up and no race runs;
  // a continue paid while the game is paused starts when it is back.
  bool WatchRewardedVideo(RewardAction onReward);

  // ---- touch steering ----
  void OnTouchDown(const PointerEventData& eventData);
  void OnTouchUp(const PointerEventData& eventData);
  void OnDragStart(const PointerEventData& eventData);
  void OnDragEnd(const PointerEventData& eventData);
  void SetTouchRaycast(bool isEnable);
  void ResetTouchState();
  bool touchRaycast() const;
  // The midline and the swipe distance from the touch panel's pivot; taken
  // again whenever the screen changes size (the touch glue checks).
  void TakeTouchGeometry();
  uint32_t touchGeometryRevision = 0;
  // The booster swipe's own checks (not boosting, a full gauge, on the road)
  // and its firing; the swipe and the booster key share them.
  bool CanSwipeBoost() const;
  void SwipeBoost();

  // The names of the shown windows, then popups ("lobby", "hud", "pause",
  // "result", "shop", "garage", "options", "settings", "reward", "noad", "adview").
  static constexpr int kScreens = 11;
  int ShownScreens(std::array<const char*, kScreens>& out) const;

  // Counts of a session's run events, which the race recorder, the replay
  // player and the race sandbox follow.
  int showGameEndCalls = 0;
  int raceStartCalls = 0;  // paid races started, from the lobby or the result window
  int continueCalls = 0;   // runs continued after the rewarded advert
  int boostGaugeIncreases = 0;  // SetIngameBoostGauge(_, true): one per coin taken

 private:
  void Reward1();  // the continue
  void Reward2();  // the bonus
  GameObject* AskingWindow() const;  // the window a rewarded video is asked from
  void PayReward(uint32_t request);
  Routine IPPLBtnReEnable();
  Routine ILobbyTouchOff();
  void Click();
  void BindButtons();
  void StartLobby();  // lobby music, lobby road, car reset, lobby camera
  void SetHudShown(bool on);
  void SetHudScale(float s);
  void SpendBlueCube();
  bool touchRaycast_ = false;  // the flag itself when there is no touch image
  // Published as read-outs: "tutorial.restarts", "booster.gauge",
  // "booster.uses" and "booster.effect".
  int tutorialRestarts_ = 0;
  int boostGauge_ = 0;
  int boosterUses_ = 0;
  bool boosterEffectOn_ = false;
  // The payout of the last rewarded request, the window it was asked from.
  RewardAction pendingReward_;
  GameObject* rewardAsker_ = nullptr;
  uint32_t rewardRequest_ = 0;
  int rewardsPaid_ = 0;  // payouts that landed (read-out "rewards.paid")
  bool appPaused_ = false;
  bool continueWaiting_ = false;  // a continue paid while paused: it starts on resume
};

}  // namespace dl
