// [SECTION] Set-up
// [SECTION] Lobby buttons
// [SECTION] A run
// [SECTION] Operations for the car, the HUD and the windows
// [SECTION] Touch steering
#include "game/flow/UIGamePanel.h"

#include <cfloat>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/os/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvents.h"
#include "game/ads/AdControll.h"
#include "game/car/MyCarControl.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/services/GPGSManager.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/windows/ButtonBinding.h"
#include "game/windows/UIADViewPopUp.h"
#include "game/windows/UICarport.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIOption.h"
#include "game/windows/UIResult.h"
#include "game/windows/UIReward.h"
#include "game/windows/UISettings.h"
#include "game/windows/UIShop.h"

namespace dl {

// Moves the game between lobby, tutorial, race, pause and result. Button clicks and calls from
// other code arrive here and go out as windows shown or hidden and as calls on the car, ground,
// camera, sound and data singletons, which are looked up at each use and may be absent. Touch
// steering is the other input: a press drifts the car left or right, and a quick drag can fire the
// booster. Both paths depend on SetTouchRaycast, which must come after the car's StartRacing
// because that call switches touch input on by itself. Rewarded videos pay through a numbered
// request, so a late callback cannot pay twice or in the wrong place.
DL_DEFINE_COMPONENT(UIGamePanel);

namespace {

MyCarControl* Car() { return MyCarControl::instance; }
GroundManager* Ground() { return GroundManager::instance; }
CameraControl* Camera() { return CameraControl::instance; }
DataManager* Data() { return DataManager::instance; }
SoundManager* Sound() { return SoundManager::instance; }

// A run (or the tutorial) is under way on the road.
bool Racing() {
  // With no GroundManager the state counts as INGAME, so a missing manager is not mistaken for the
  // lobby.
  return IsRaceOn(Ground() ? Ground()->groundState() : GroundState::INGAME);
}

}  // namespace

// =============================================================================
// [SECTION] Set-up
// =============================================================================

void UIGamePanel::DescribeFields(FieldTable<UIGamePanel>& t) {
  t.Add("touchP", &UIGamePanel::touchP);
  t.Add("mainUI", &UIGamePanel::mainUI);
  t.Add("inGameUI", &UIGamePanel::inGameUI);
  t.Add("resultUI", &UIGamePanel::resultUI);
  t.Add("pauseUI", &UIGamePanel::pauseUI);
  t.Add("optionUI", &UIGamePanel::optionUI);
  t.Add("shopUI", &UIGamePanel::shopUI);
  t.Add("carportUI", &UIGamePanel::carportUI);
  t.Add("rewardUI", &UIGamePanel::rewardUI);
  t.Add("NoADPopUpUI", &UIGamePanel::NoADPopUpUI);
  t.Add("adViewPopUpUI", &UIGamePanel::adViewPopUpUI);
  t.Add("touchLeftUI", &UIGamePanel::touchLeftUI);
  t.Add("touchRightUI", &UIGamePanel::touchRightUI);
  t.Add("boosterEffect", &UIGamePanel::boosterEffect);
  t.Add("settingsUI", &UIGamePanel::settingsUI);
}

void UIGamePanel::Awake() {
  instance = this;
  PlayerSettings::Load();  // the player's volumes, frame cap, render scale, motion and vsync, applied
  dragStartTime = FLT_MAX;
  BindButtons();
  // The readout lambdas capture this panel, so they must not outlive it; OnDestroy removes them by
  // owner. Several names can be listed at once, for example a popup over the lobby.
  Readouts::Add(this, "screen", [this](TraceWriter& w) {
    std::array<const char*, kScreens> names{};
    const int n = ShownScreens(names);
    w.BeginArray();
    for (int i = 0; i < n; ++i) w.String(names[static_cast<size_t>(i)]);
    w.EndArray();
  });
  Readouts::Add(this, "touch.state", [this](TraceWriter& w) { w.String(ToString(touchState)); });
  Readouts::Add(this, "tutorial.restarts", [this](TraceWriter& w) { w.Int(tutorialRestarts_); });
  Readouts::Add(this, "booster.gauge", [this](TraceWriter& w) { w.Int(boostGauge_); });
  Readouts::Add(this, "booster.uses", [this](TraceWriter& w) { w.Int(boosterUses_); });
  Readouts::Add(this, "booster.effect", [this](TraceWriter& w) { w.Bool(boosterEffectOn_); });
  Readouts::Add(this, "rewards.paid", [this](TraceWriter& w) { w.Int(rewardsPaid_); });
}

void UIGamePanel::OnDestroy() {
  Readouts::RemoveOwner(this);
  // A newer panel may already have made itself the instance; only the panel that still holds the
  // pointer clears it.
  if (instance == this) instance = nullptr;
}

void UIGamePanel::BindButtons() {
  static constexpr ButtonRow<UIGamePanel> kButtons[] = {
      {"PlayBtn", &UIGamePanel::PlayBtnOnClick},
      {"ShopBtn", &UIGamePanel::ShopBtnOnClick},
      {"CarPortBtn", &UIGamePanel::CarPortBtnOnClick},
      {"OptionBtn", &UIGamePanel::OptionBtnOnClick},
      {"RankBtn", &UIGamePanel::RankBtnOnClick},
      {"MoreGameBtn", &UIGamePanel::MoreGameBtnOnClick},
      {"PPLBtn", &UIGamePanel::PPLBtnOnClick},
      {"GamePauseBtn", &UIGamePanel::GamePauseBtnOnClick},
      {"BoosterBtn", &UIGamePanel::BoosterBtnOnClick},
      {"Tuto1Btn", &UIGamePanel::Tuto1BtnOnClick},
      {"Tuto2Btn", &UIGamePanel::Tuto2BtnOnClick},
      {"Tuto3Btn", &UIGamePanel::Tuto3BtnOnClick},
      {"Tuto4Btn", &UIGamePanel::Tuto4BtnOnClick},
      {"ContinueBtn", &UIGamePanel::ContinueBtnOnClick},
      {"ExitBtn", &UIGamePanel::ExitBtnOnClick},
      {"ReplayBtn", &UIGamePanel::ReplayBtnOnClick},
      {"HomeBtn", &UIGamePanel::HomeBtnOnClick},
      {"TimerAddAdverBtn", &UIGamePanel::TimerAddAdverBtnOnClick},
      {"BonusAdverBtn", &UIGamePanel::BonusAdverBtnOnClick},
      {"OptionCloseBtn", &UIGamePanel::OptionCloseBtnOnClick},
      {"ShopCloseBtn", &UIGamePanel::ShopCloseBtnOnClick},
      {"CarportCloseBtn", &UIGamePanel::CarportCloseBtnOnClick},
      {"SettingsBtn", &UIGamePanel::SettingsBtnOnClick},
      {"SettingsCloseBtn", &UIGamePanel::SettingsCloseBtnOnClick},
  };
  // The dl:: prefix is needed: inside the class the plain name finds the member BindButtons, which
  // hides the template function.
  dl::BindButtons<UIGamePanel>(gameObject(), *this, kButtons);
}

void UIGamePanel::Start() {
  ResetTouchState();
  if (!touchP) Log::Warn("ui: the game panel has no touch panel; steering is off");
  TakeTouchGeometry();
  SetTouchRaycast(false);
  // The touch panel is switched off just above as well; the routine repeats it one frame later,
  // after the other components have had their first frame.
  StartRoutine(ILobbyTouchOff());

  // Sets each window explicitly, so the lobby comes up the same way whichever windows the scene
  // file left active.
  Show(mainUI, true);
  Show(inGameUI, false);
  Show(resultUI, false);
  Show(pauseUI, false);
  Show(optionUI, false);
  Show(shopUI, false);
  if (shopUI) shopUI->ResetShopItems();
  Show(carportUI, false);
  Show(rewardUI, false);
  Show(NoADPopUpUI, false);
  Show(adViewPopUpUI, false);
  Show(boosterEffect, false);
  Show(settingsUI, false);
}

// Works out the two numbers steering needs from the touch panel's pivot: the x that divides left
// from right, and the swipe length as a share of the pivot's y. Without a panel or RectTransform
// the screen centre stands in: at 1920 x 1080, lrBasePos is 960 and dragCheckPos is 540 times
// kSwipeDistanceShare. The screen revision is kept to tell which screen state the numbers belong
// to.
void UIGamePanel::TakeTouchGeometry() {
  const RectTransform* rt = touchP ? touchP->gameObject().GetComponent<RectTransform>() : nullptr;
  const Vec2 pivot = rt ? rt->screenPosition()
                        : Vec2(static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2);
  lrBasePos = pivot.x;
  dragCheckPos = kSwipeDistanceShare * pivot.y;
  touchGeometryRevision = Screen::revision();
}

// The car's own first frame stands it on the lobby road with StartRacing,
// whose booster reset switches touch input back on. Whichever first frame
// runs last, the lobby must not take steering presses.
Routine UIGamePanel::ILobbyTouchOff() {
  co_await NextFrame();
  // A race that began within that one frame keeps its touch input.
  if (!Racing()) SetTouchRaycast(false);
}

// Packs the names of the shown windows at the front of the array and returns how many there are;
// entries past that count are left as they were. The lambda does no bounds check, so kScreens must
// be at least the number of add calls, and a new window needs room there too.
int UIGamePanel::ShownScreens(std::array<const char*, kScreens>& out) const {
  int n = 0;
  auto add = [&](bool shown, const char* name) {
    if (shown) out[static_cast<size_t>(n++)] = name;
  };
  add(Shown(mainUI), "lobby");
  add(Shown(inGameUI), "hud");
  add(Shown(pauseUI), "pause");
  add(Shown(resultUI), "result");
  add(Shown(shopUI), "shop");
  add(Shown(carportUI), "garage");
  add(Shown(optionUI), "options");
  add(Shown(settingsUI), "settings");
  add(Shown(rewardUI), "reward");
  add(Shown(NoADPopUpUI), "noad");
  add(Shown(adViewPopUpUI), "adview");
  return n;
}

void UIGamePanel::Click() {
  if (Sound()) Sound()->UIClickPlay();
}

// =============================================================================
// [SECTION] Lobby buttons
// =============================================================================

void UIGamePanel::ShopBtnOnClick() {
  Click();
  Show(mainUI, false);
  Show(shopUI, true);
}

void UIGamePanel::CarPortBtnOnClick() {
  Click();
  Show(mainUI, false);
  Show(carportUI, true);
}

void UIGamePanel::OptionBtnOnClick() {
  Click();
  Show(mainUI, false);
  if (mainUI && mainUI->alarmObj) mainUI->alarmObj->SetActive(false);
  Show(optionUI, true);
}

void UIGamePanel::RankBtnOnClick() {
  Click();
  if (GPGSManager::insinstance) GPGSManager::insinstance->ShowGoogleRanking();
  else Log::Info("ui: no game services in this run; ranking not shown");
}

void UIGamePanel::MoreGameBtnOnClick() {
  Click();
  const std::string url = Settings::GetString("more_games_url");
  if (url.empty()) {
    Log::Warn("ui: the setting \"more_games_url\" is empty; more games not opened");
    return;
  }
  Application::OpenURL(url);
}

void UIGamePanel::PPLBtnOnClick() {
  Click();
  ShowAdViewPopUp();
  StartRoutine(IPPLBtnReEnable());
}

// Keeps the button disabled for kPPLBtnLockSeconds after a press, so quick repeated presses do not
// each open the popup and start a timer of their own. The window is tested again after the wait,
// since time has passed.
Routine UIGamePanel::IPPLBtnReEnable() {
  if (mainUI) mainUI->PPLBtnSetEnable(false);
  co_await WaitSeconds(kPPLBtnLockSeconds);
  if (mainUI) mainUI->PPLBtnSetEnable(true);
}

void UIGamePanel::OptionCloseBtnOnClick() {
  Click();
  Show(optionUI, false);
  Show(mainUI, true);
}

void UIGamePanel::SettingsBtnOnClick() {
  Click();
  Show(optionUI, false);
  Show(mainUI, false);
  Show(settingsUI, true);
}

void UIGamePanel::SettingsCloseBtnOnClick() {
  Click();
  Show(settingsUI, false);
  // Goes back one level, to the options window; a scene without one returns to the lobby, so
  // closing settings does not leave the player with no window.
  if (optionUI) Show(optionUI, true);
  else Show(mainUI, true);
}

void UIGamePanel::ShopCloseBtnOnClick() {
  Click();
  Show(shopUI, false);
  Show(mainUI, true);
}

void UIGamePanel::CarportCloseBtnOnClick() {
  Click();
  // Leaving the garage puts the car on display into use only when its level is above 0. With a
  // level 0 car on display, the car in use stays as it was.
  if (Car() && Data() && Data()->GetCarCurLV(Car()->curCarID) > 0) Data()->SetUseCar(Car()->curCarID);
  Show(carportUI, false);
  Show(mainUI, true);
}

// =============================================================================
// [SECTION] A run
// =============================================================================

void UIGamePanel::SetHudShown(bool on) {
  if (!inGameUI) return;
  if (on) {
    // GamePauseBtnOnClick shrinks the HUD to nothing, so the scale is restored here; otherwise a
    // HUD put away during a pause could come back active but invisible.
    SetHudScale(1);
    // The lobby's advert notices do not stay over a race.
    Show(NoADPopUpUI, false);
    Show(adViewPopUpUI, false);
  }
  inGameUI->gameObject().SetActive(on);
}

// A scale of 0 makes the HUD vanish while its object stays active, which is how a pause differs
// from SetHudShown(false). The z scale is kept as it was.
void UIGamePanel::SetHudScale(float s) {
  if (!inGameUI) return;
  const Vec3 old = inGameUI->transform().localScale();
  inGameUI->transform().SetLocalScale({s, s, old.z});
}

// Both callers read the balance before starting the race and turn away a player with none, so the
// remainder handed back is not needed.
void UIGamePanel::SpendBlueCube() {
  float remain = 0;
  if (Data()) Data()->UseBlueCube(remain);
}

// Puts the world back on the lobby road but touches no windows; callers choose those, because
// ReplayBtnOnClick wants the shop in front while GoHome and ExitBtnOnClick want the lobby.
void UIGamePanel::StartLobby() {
  if (Sound()) Sound()->PlayLobbyBGM();
  if (Ground()) Ground()->StartLobbyRacing();
  if (Car()) Car()->StartRacing(false);  // switches touch input on with its booster reset
  if (Camera()) Camera()->SetLobbyCamera();
  SetTouchRaycast(false);                // no steering on the lobby road
}

void UIGamePanel::PlayBtnOnClick() {
  Click();
  const bool cleared = PrefsStore::GetInt(kTutorialClearKey, 0) != 0;
  const int blue = Data() ? Data()->curBlueCube() : 0;
  Show(mainUI, false);
  // The cube test applies only once the tutorial is cleared. With 0 cubes a cleared player lands
  // in the shop, and closing it leads back to the lobby; a new player with 0 cubes still gets the
  // tutorial.
  if (cleared && blue <= 0) {
    Show(shopUI, true);
    return;
  }
  // Counts paid starts only; a tutorial run does not raise it.
  if (cleared) ++raceStartCalls;
  SetHudShown(true);
  if (inGameUI) inGameUI->SetNewGame();
  if (Car()) Car()->StartRunningCount();
  if (cleared) {
    if (Ground()) Ground()->StartRacing(GroundState::CHANGE);
  } else {
    if (Ground()) Ground()->StartRacing(GroundState::TUTORIAL);
    if (inGameUI) inGameUI->Tuto1SetActive(true);
  }
  if (Camera()) Camera()->SetGameCamera();
  if (Sound()) Sound()->PlayRacingBGM();
  // Steering needs two things: the panel taking touches, switched on here, and the ground
  // reporting a race, which OnTouchDown asks through Racing().
  SetTouchRaycast(true);
  if (cleared) SpendBlueCube();  // the tutorial is free
}

void UIGamePanel::Tuto1BtnOnClick() {
  Click();
  if (!inGameUI) return;
  inGameUI->Tuto1SetActive(false);
  inGameUI->Tuto2SetActive(true);
}

void UIGamePanel::Tuto2BtnOnClick() {
  Click();
  if (!inGameUI) return;
  inGameUI->Tuto2SetActive(false);
  inGameUI->Tuto3SetActive(true);
}

void UIGamePanel::Tuto3BtnOnClick() {
  Click();
  if (!inGameUI) return;
  inGameUI->Tuto3SetActive(false);
  inGameUI->Tuto4SetActive(true);
}

// Finishing the last page is what sets the cleared key here, so the next PlayBtn press starts a
// paid race. Leaving the tutorial through ExitBtnOnClick does not set it, and PlayBtn then opens
// the tutorial again.
void UIGamePanel::Tuto4BtnOnClick() {
  if (inGameUI) inGameUI->Tuto4SetActive(false);
  GoHome();
  PrefsStore::SetInt(kTutorialClearKey, 1);
}

// Begins the tutorial again from its first page. It spends no cube and leaves raceStartCalls
// alone, and it hides the result window in case the failed attempt brought it up.
void UIGamePanel::TutorialRestart() {
  ++tutorialRestarts_;
  Show(resultUI, false);
  SetHudShown(true);
  if (inGameUI) inGameUI->SetNewGame();
  if (Car()) Car()->StartRacing(false);
  if (Ground()) Ground()->ReStartRacing(GroundState::TUTORIAL);
  SetTouchRaycast(true);
  if (inGameUI) inGameUI->Tuto1SetActive(true);
}

void UIGamePanel::GamePauseBtnOnClick() {
  Click();
  SetHudScale(0);
  if (Car()) Car()->OnGamePause(true);
  Show(pauseUI, true);
}

// Undoes GamePauseBtnOnClick step by step in reverse: the window goes first, then the car resumes,
// then the HUD regains its size.
void UIGamePanel::ContinueBtnOnClick() {
  Click();
  Show(pauseUI, false);
  if (Car()) Car()->OnGamePause(false);
  SetHudScale(1);
}

void UIGamePanel::ExitBtnOnClick() {
  Click();
  Show(pauseUI, false);
  SetHudScale(1);
  SetHudShown(false);
  Show(mainUI, true);
  StartLobby();  // the car's restart also lifts its pause
}

void UIGamePanel::GoHome() {
  SetHudShown(false);
  Show(resultUI, false);
  Show(mainUI, true);
  StartLobby();
}

void UIGamePanel::HomeBtnOnClick() {
  Click();
  GoHome();
}

void UIGamePanel::ShowGameEnd(bool) {
  ++showGameEndCalls;
  // A finger still down at a fall or crash: its marker goes with the race
  // (its release still comes, and sends nothing to the dropped car).
  Show(touchLeftUI, false);
  Show(touchRightUI, false);
  Show(resultUI, true);
  // Besides clearing the view, this matters for videos offered on the result window: PayReward
  // drops a reward while the HUD is shown.
  SetHudShown(false);
  Show(pauseUI, false);
  if (resultUI) {
    // Each race end offers both videos afresh, whatever state the previous result left the buttons
    // in.
    resultUI->TimerAdderBtnEnable(true);
    resultUI->AdverPlusBtnEnable(true);
  }
}

void UIGamePanel::ReplayBtnOnClick() {
  Click();
  const int blue = Data() ? Data()->curBlueCube() : 0;
  Show(resultUI, false);
  // The result window is already hidden by now, so the shop takes its place, and
  // ShopCloseBtnOnClick brings up the lobby window later.
  if (blue <= 0) {
    Show(shopUI, true);  // the lobby window waits for the shop to close
    StartLobby();
    return;
  }
  ++raceStartCalls;
  SetHudShown(true);
  if (inGameUI) inGameUI->SetNewGame();
  if (Car()) Car()->StartRacing(false);
  if (Ground()) Ground()->ReStartRacing(GroundState::INGAME);
  SpendBlueCube();
  SetTouchRaycast(true);
}

// Returns true once a video has been asked for, not once it has paid; with no video ready it shows
// the notice and returns false. The action, the asking window and the request number are stored
// before the show call, so a reward reported from inside that call would still find them.
bool UIGamePanel::WatchRewardedVideo(RewardAction onReward) {
  AdControll* ads = AdControll::I();
  if (!ads || !ads->IsRewardBasedVide()) {
    ShowNoAdPopUp();
    return false;
  }
  pendingReward_ = std::move(onReward);
  rewardAsker_ = AskingWindow();
  // A new request makes older ones stale: if video 1 reports back after request 2 was made,
  // PayReward sees 1 against 2 and ignores it.
  const uint32_t request = ++rewardRequest_;
  // The callback carries only the number and looks the panel up when it runs, so it does not reach
  // into a panel destroyed while the video played.
  ads->RewardBasedVideoShow([request] {
    if (instance) instance->PayReward(request);
  });
  return true;
}

// Picks the first shown window in list order, so a result window or shop wins over the lobby if
// both are up. Null means none of these five was shown, and PayReward then skips its test of the
// asker. The casts give the list a single element type.
GameObject* UIGamePanel::AskingWindow() const {
  for (const Behaviour* w : {static_cast<const Behaviour*>(resultUI), static_cast<const Behaviour*>(shopUI),
                             static_cast<const Behaviour*>(carportUI), static_cast<const Behaviour*>(optionUI),
                             static_cast<const Behaviour*>(mainUI)})
    if (Shown(w)) return &w->gameObject();
  return nullptr;
}

void UIGamePanel::PayReward(uint32_t request) {
  if (request != rewardRequest_ || !pendingReward_) return;
  RewardAction pay = std::move(pendingReward_);
  // A moved-from action is not sure to be empty. Clearing it makes a second callback with the same
  // number stop at the first test, so one request pays at most once.
  pendingReward_ = nullptr;
  // A reward that comes after the player moved on (home, a new race) pays
  // nothing where it would land.
  const bool asker = !rewardAsker_ || rewardAsker_->activeInHierarchy();
  // For example, a player who asked on the result window and then pressed ReplayBtn has that
  // window hidden and the HUD up, so either half of this test drops the reward.
  if (!asker || Shown(inGameUI)) {
    Log::Info("ui: a reward for a window no longer shown; dropped");
    return;
  }
  ++rewardsPaid_;
  pay();
}

// Finishes what Reward1 put off. If the reward arrives while the application is paused, Reward1
// only sets continueWaiting_; on resume appPaused_ is already false here, so the repeated call
// goes through. The wait is dropped if the result window has gone by then.
void UIGamePanel::OnApplicationPause(bool paused) {
  appPaused_ = paused;
  if (paused || !continueWaiting_) return;
  continueWaiting_ = false;
  if (Shown(resultUI)) Reward1();
}

void UIGamePanel::TimerAddAdverBtnOnClick() {
  Click();
  WatchRewardedVideo([] {
    if (instance) instance->Reward1();
  });
}

void UIGamePanel::BonusAdverBtnOnClick() {
  Click();
  WatchRewardedVideo([] {
    if (instance) instance->Reward2();
  });
}

void UIGamePanel::Reward1() {
  if (appPaused_) {  // the continued run starts when the game is running and shown
    continueWaiting_ = true;
    return;
  }
  // Counted after the pause test, so a postponed continue is counted once, when it really happens.
  ++continueCalls;
  // True marks a continued run; the other StartRacing calls on the car in this panel pass false
  // for a fresh start.
  if (Car()) Car()->StartRacing(true);
  if (Ground()) Ground()->TimeAddedStartRacing();
  TimeAddedStartRacing();
}

// Brings the HUD back without SetNewGame, which the fresh starts call, and hands SetTimer the
// values the HUD already holds. No cube is spent for a continue.
void UIGamePanel::TimeAddedStartRacing() {
  Show(resultUI, false);
  SetHudShown(true);
  if (inGameUI) inGameUI->SetTimer(inGameUI->timer, inGameUI->maxTimer);
  SetTouchRaycast(true);
}

void UIGamePanel::Reward2() { GrantBonusReward(); }

void UIGamePanel::GrantBonusReward() {
  if (Data()) {
    Data()->PlusBlueCube(kBonusBlueCubes);
    Data()->PlusRedCube(kBonusRedCubes);
  }
  // Must follow the two credits, so that windows on show redraw with the new balance.
  ResetGoods();
  ShowRewardWindow(kBonusRedCubes, true);
}

void UIGamePanel::BoosterBtnOnClick() {
  MyCarControl* car = Car();
  if (!car || !Data()) return;
  // Having exactly the needed coins is enough, and a boost already under way is not started again.
  if (car->carDriftState != MyCarDriftState::Boost && car->runningAcquireCoin >= Data()->boosterCoin()) car->MyCarBoost();
}

// =============================================================================
// [SECTION] Operations for the car, the HUD and the windows
// =============================================================================

bool UIGamePanel::IsPauseWinActive() const { return Shown(pauseUI); }
float UIGamePanel::GetIngameRemainTime() const { return inGameUI ? inGameUI->timer : 0.0f; }
bool UIGamePanel::CanContinue() const { return inGameUI && inGameUI->canContinue; }

void UIGamePanel::ResetGoods() {
  if (Shown(mainUI)) mainUI->ResetGoods();
  if (Shown(shopUI)) shopUI->ReSetGoods();
  if (Shown(carportUI)) carportUI->ReSetGoods();
}

// Reaches these windows whether shown or hidden, unlike ResetGoods, which refreshes only those on
// show.
void UIGamePanel::ResetSoundVolume() {
  if (resultUI) resultUI->ResetSoundVolume();
  if (shopUI) shopUI->ResetSoundVolume();
  if (rewardUI) rewardUI->ResetSoundVolume();
  if (optionUI) optionUI->ResetSoundVolume();
  if (carportUI) carportUI->ResetSoundVolume();
}

void UIGamePanel::ShowRewardWindow(int rewardCnt, bool isRedCube) {
  if (!rewardUI) return;
  Show(rewardUI, true);
  rewardUI->SetRewardText(rewardCnt, isRedCube);
}

void UIGamePanel::ShowNoAdPopUp() { Show(NoADPopUpUI, true); }
void UIGamePanel::ShowAdViewPopUp() { Show(adViewPopUpUI, true); }

void UIGamePanel::CarportGoodsNotEnough() {
  Show(carportUI, false);
  Show(shopUI, true);
}

void UIGamePanel::SetDistance(float dis) {
  if (inGameUI) inGameUI->SetDistance(dis);
}
void UIGamePanel::ShowDirftPoint(float dis) {
  if (inGameUI) inGameUI->ShowDirftPoint(dis);
}
void UIGamePanel::SetIngameBoostGauge(int cnt, bool isIncrease) {
  // Kept here as well as in the HUD, so the "booster.gauge" readout works without one.
  boostGauge_ = cnt;
  if (isIncrease) ++boostGaugeIncreases;
  if (inGameUI) inGameUI->SetBoosterGauge(cnt, isIncrease);
}
void UIGamePanel::SetBoosterUseGauge() {
  ++boosterUses_;
  if (inGameUI) inGameUI->SetBoosterUseGauge();
}
void UIGamePanel::ShowBoosterEffect(bool isShow) {
  boosterEffectOn_ = isShow;
  Show(boosterEffect, isShow);  // under reduced motion its streaks stand and its tint stays off
}

// =============================================================================
// [SECTION] Touch steering
// =============================================================================

bool UIGamePanel::touchRaycast() const { return touchP ? touchP->raycastTarget : touchRaycast_; }

void UIGamePanel::SetTouchRaycast(bool isEnable) {
  // Remembered separately so that touchRaycast() has an answer in a scene without a touch panel.
  touchRaycast_ = isEnable;
  if (touchP) touchP->raycastTarget = isEnable;
  // Switching input off also ends the press or boost state in progress; SwipeBoost relies on this.
  if (!isEnable) touchState = MyCarDriftState::None;
}

void UIGamePanel::ResetTouchState() {
  dragStartTime = FLT_MAX;
  touchState = MyCarDriftState::None;
  lrState = MyCarTurnState::None;
}

void UIGamePanel::OnTouchDown(const PointerEventData& eventData) {
  Log::Debug("touch down at (%.0f, %.0f)", eventData.position.x, eventData.position.y);
  // Comes before the early returns, so a refused press leaves no state from the previous one
  // behind.
  ResetTouchState();
  MyCarControl* car = Car();
  if (car && car->gameState == MyGameState::Drop) return;
  if (!Racing()) return;  // a press that slipped through on the lobby road steers nothing
  // The dividing line itself belongs to the right: with lrBasePos at 960, a press at 959 steers
  // left and one at 960 steers right.
  if (eventData.position.x < lrBasePos) {
    lrState = MyCarTurnState::Left;
    Show(touchLeftUI, true);
  } else {
    lrState = MyCarTurnState::Right;
    Show(touchRightUI, true);
  }
  touchState = MyCarDriftState::Drift;
  if (car) car->MyCarDrift(lrState);
}

void UIGamePanel::OnTouchUp(const PointerEventData&) {
  Show(touchLeftUI, false);
  Show(touchRightUI, false);
  touchState = MyCarDriftState::None;
  MyCarControl* car = Car();
  if (car && car->gameState != MyGameState::Drop) car->MyCarDriftEnd();
}

void UIGamePanel::OnDragStart(const PointerEventData& eventData) {
  dragStartTime = static_cast<float>(Time::time());
  dragStartPos = eventData.position;
}

void UIGamePanel::OnDragEnd(const PointerEventData& eventData) {
  const float elapsed = static_cast<float>(Time::time()) - dragStartTime;
  dragStartTime = FLT_MAX;
  // A press that steers holds touchState at Drift until OnTouchUp clears it, so a swipe counts
  // only when the release is handled before the end of the drag.
  if (touchState != MyCarDriftState::None) return;
  if (!(elapsed < kSwipeSeconds)) return;
  // Only movement toward smaller y counts. With dragCheckPos at 100, a drag from y 500 to 390
  // passes with 110, one ending at 400 fails because exactly 100 is not enough, and one toward
  // larger y gives a negative difference.
  if (!(dragStartPos.y - eventData.position.y > dragCheckPos)) return;
  if (CanSwipeBoost()) SwipeBoost();
}

bool UIGamePanel::CanSwipeBoost() const {
  const MyCarControl* car = Car();
  if (!car || car->carDriftState == MyCarDriftState::Boost) return false;
  const int need = Data() ? Data()->boosterCoin() : 0;
  // The swipe asks for one thing more than the booster button does here: IsOnLoad must hold for
  // the car.
  return car->runningAcquireCoin >= need && car->IsOnLoad();
}

void UIGamePanel::SwipeBoost() {
  // Set before the call, not after it: MyCarBoost ends by way of SetTouchRaycast(false) with
  // touchState at None, and setting Boost afterwards would leave it standing.
  touchState = MyCarDriftState::Boost;
  if (Car()) Car()->MyCarBoost();  // switches touch input off, which clears touchState
}

}  // namespace dl
