/*
 * Settles a run as soon as the window is enabled, then plays out the result frame by frame.
 * OnEnable works out the reward from the car's distances, credits it, records the distance as a
 * possible best and resets the markers that Juice reads in later updates. The animator's state
 * steers the rest: the count-down state drives the ticks, and the result state starts the jingle
 * and the reward's count and lets the back key lead home. A missing car or DataManager gives a
 * reward of 0 and the window still opens.
 */
#include "game/windows/UIResult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gameservices/GameServices.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/AdControll.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/BestDistance.h"
#include "game/progress/DataManager.h"
#include "game/services/GPGSManager.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"
#include "game/windows/CountUpText.h"

namespace dl {

DL_DEFINE_COMPONENT(UIResult);

void UIResult::DescribeFields(FieldTable<UIResult>& t) {
  t.Add("disText", &UIResult::disText);
  t.Add("driftText", &UIResult::driftText);
  t.Add("redCubeText", &UIResult::redCubeText);
  t.Add("timerAdderBtnObj", &UIResult::timerAdderBtnObj);
  t.Add("adverPlusBtnObj", &UIResult::adverPlusBtnObj);
  t.Add("redCubeCount", &UIResult::redCubeCount);
  t.Add("onlineText", &UIResult::onlineText);
  t.Add("newBestObj", &UIResult::newBestObj);
  t.Add("newBestPulse", &UIResult::newBestPulse);
  t.Add("newBestPulseRate", &UIResult::newBestPulseRate);
}

void UIResult::Awake() {
  ani = gameObject().GetComponent<Animator>();
  audio_.Collect(gameObject());
  if (timerAdderBtnObj) timerAdderBtnObj->SetActive(true);
  if (adverPlusBtnObj) adverPlusBtnObj->SetActive(true);
  resultCnt = PrefsStore::GetInt(kCountKey, 0);
  if (ani)
    ani->onClipEnd.AddListener([this](const std::string& clip) {
      // The event carries the clip's name; without this check the end of another clip would count
      // as a finished count-down.
      if (clip == kCountState) CountDownEnd();
    });
  else
    Log::Warn("ui: the result window \"%s\" has no animator; it opens on the result view", gameObject().name().c_str());
  BindButton(gameObject(), "ADCntCloseBtn", [this] { ADCntCloseBtnOnClick(); });
}

namespace {

// Truncates toward zero, saturating at 0 and the largest int: a payout is never negative and never wraps.
std::int64_t Payout(float redCubes) {
  // Written as a negated test so that NaN, which fails every ordered comparison, also pays 0.
  if (!(redCubes > 0.0f)) return 0;
  if (redCubes >= 2147483647.0f) return std::numeric_limits<int>::max();
  return static_cast<std::int64_t>(redCubes);
}

}  // namespace

// With 2.5 driven at 3 per unit and 1.5 drifted at 1, the halves are 7.5 and 1.5; they are cut to
// 7 and 1 and pay 8, where truncating the sum would pay 9.
int UIResult::Reward(float dis, float drift, float perDrive, float perDrift) {
  const float drive = dis * perDrive;  // single precision, as the player's balance has always been paid
  const float drifted = drift * perDrift;
  // Added in 64 bits: two saturated halves make 4294967294, which is then cut to 2147483647
  // instead of overflowing int.
  return static_cast<int>(std::min<std::int64_t>(Payout(drive) + Payout(drifted), std::numeric_limits<int>::max()));
}

void UIResult::OnEnable() {
  MyCarControl* car = MyCarControl::instance;
  const DataManager* data = DataManager::instance;
  const float d = car ? car->runningDistance : 0.0f;
  const float f = car ? car->runningDriftDistance : 0.0f;
  const int wholeRun = data ? Reward(d, f, data->dirvePerRedCube(), data->driftPerRedCube()) : 0;
  // A continued run keeps its distances: its later result pays only the
  // metres driven since the last one, so no metre is paid twice.
  const int paid = car ? car->runningPaidRedCube : 0;
  // If the first result paid 120 and the continued run is now worth 150 in all, this one pays 30.
  const int reward = std::max(0, wholeRun - paid);
  // The paid mark never falls, even when wholeRun is 0 for want of a DataManager; a lower mark
  // would let the next result pay the same metres again.
  if (car) car->runningPaidRedCube = std::max(wholeRun, paid);
  lastReward_ = reward;
  SetReward(d, f, reward);
  ResetSoundVolume();
  if (DataManager::instance) DataManager::instance->PlusRedCube(reward);
  newBest_ = BestDistance::Record(GPGSManager::ScoreOf(d));
  if (newBestObj) newBestObj->SetActive(newBest_);
  // Juice treats the window as freshly opened after these resets. The -1 differs from second 0, so
  // the first number of the count-down ticks as well.
  resultSeen_ = false;
  countSecond_ = -1;
  badgeTime_ = 0;

  const UIGamePanel* panel = UIGamePanel::instance;
  // The count-down needs both time left in the run and the panel's consent; otherwise the window
  // opens straight on the result.
  const bool offer = panel && panel->GetIngameRemainTime() > 0 && panel->CanContinue();
  if (ani) ani->Play(offer ? kCountState : kResultState);
  Time::SetTimeScale(1);
}

void UIResult::SetReward(float dis, float drift, int redCube) {
  if (disText) disText->text = Culture::FormatF2(dis) + "km";
  if (driftText) driftText->text = Culture::FormatF2(drift) + "km";
  if (redCubeText) redCubeText->text = std::to_string(redCube);
  if (GPGSManager::insinstance) GPGSManager::insinstance->RecordGoogleRanking(GPGSManager::ScoreOf(dis));
  else Log::Info("leaderboard: no game services in this run; %lld m not reported",
                 static_cast<long long>(GPGSManager::ScoreOf(dis)));
}

// From a stored 0, the first eleven finished count-downs only raise and store the count. At 11 it
// stops growing, and each later finish asks for an interstitial instead.
void UIResult::CountDownEnd() {
  if (resultCnt > kFreeCountDowns) {
    if (AdControll* ads = AdControll::I()) ads->InterstitialShow();
    return;
  }
  ++resultCnt;
  PrefsStore::SetInt(kCountKey, resultCnt);
}

void UIResult::ADCntCloseBtnOnClick() {
  SoundManager::Click();
  if (ani) ani->Play(kResultState);
}

bool UIResult::resultShown() const {
  // Without its animations (broken content) the window counts as the result view.
  if (!ani || !ani->HasState(kResultState)) return true;
  return ani->GetCurrentClipName().find(kResultState) != std::string::npos;
}

void UIResult::OnDisable() {
  if (redCubeCount) redCubeCount->Finish();
}

std::string UIResult::OnlineLine(const RaceStanding& s, bool reachable) {
  using State = RaceStanding::State;
  switch (s.state) {
    case State::None: return "";
    case State::Queued: return reachable ? "sending\xE2\x80\xA6" : "offline: sent when the board is back";
    case State::Verifying: return "verifying\xE2\x80\xA6";
    // A rank of 0 or below is not printed; the line then says only that the race was verified.
    case State::Verified: return s.rank > 0 ? "verified: rank #" + Culture::FormatN0(s.rank) : "verified";
    // A reason of up to 60 characters is shown whole; one of 61 keeps its first 57 plus three
    // dots, so the shown part stays at 60.
    case State::Rejected: return "not ranked: " + (s.reason.size() > 60 ? s.reason.substr(0, 57) + "..." : s.reason);
  }
  return "";
}

void UIResult::ShowStanding() {
  const GameServices& gs = GameServices::Get();
  if (!onlineText || !gs.HasOnlineBoard()) return;
  const RaceStanding s = gs.LastRaceStanding();
  const bool reachable = gs.BoardReachable();
  // The text changes only with the standing.
  if (s.state == shownState_ && s.rank == shownRank_ && reachable == shownReachable_) return;
  shownState_ = s.state;
  shownRank_ = s.rank;
  shownReachable_ = reachable;
  onlineText->text = OnlineLine(s, reachable);
}

void UIResult::Update() {
  Juice();
  ShowStanding();
  // TakeBackKey comes last because it consumes the key: during the count-down, or without a panel,
  // the key is left for others.
  if (resultShown() && UIGamePanel::instance && Input::TakeBackKey())
    UIGamePanel::instance->HomeBtnOnClick();
}

void UIResult::Juice() {
  SoundManager* sound = SoundManager::instance;
  if (ani && ani->currentStateName() == kCountState) {
    // The cast drops the fraction: 0.4 and 0.9 are both second 0 and tick once, and 1.1 is second
    // 1 and ticks again.
    const int second = static_cast<int>(ani->stateTime());  // one number of the count-down each
    if (second != countSecond_) {
      countSecond_ = second;
      if (sound) sound->PlayTick();
    }
  }
  // The flag makes this a one-time step per opening, though resultShown stays true on the
  // following frames.
  if (!resultSeen_ && resultShown()) {
    resultSeen_ = true;
    if (sound) sound->PlayJingle();
    if (redCubeCount) redCubeCount->CountTo(lastReward_);
  }
  if (newBest_ && newBestObj && resultSeen_) {
    badgeTime_ += Time::deltaTime();
    // With the default pulse of 0.08 the scale swings between 0.92 and 1.08, about once a second
    // at 6 radians per second. Reduced motion holds it at 1.
    const float s = PlayerSettings::reducedMotion() ? 1.0f
                                                    : 1.0f + newBestPulse * std::sin(badgeTime_ * newBestPulseRate);
    const Vec3 old = newBestObj->transform.localScale();
    newBestObj->transform.SetLocalScale({s, s, old.z});
  }
}

// Switches the graphics and buttons below root without deactivating the object itself, so its
// scripts and place in the layout are not touched by an active change.
void UIResult::EnableWidgets(GameObject* root, bool isE) {
  if (!root) return;
  std::vector<UiGraphic*> graphics;
  root->GetComponentsInChildren<UiGraphic>(graphics, true);
  for (UiGraphic* g : graphics) g->SetEnabled(isE);
  std::vector<Button*> buttons;
  root->GetComponentsInChildren<Button>(buttons, true);
  for (Button* b : buttons) b->interactable = isE;
}

void UIResult::TimerAdderBtnEnable(bool isE) { EnableWidgets(timerAdderBtnObj, isE); }
void UIResult::AdverPlusBtnEnable(bool isE) { EnableWidgets(adverPlusBtnObj, isE); }

void UIResult::ResetSoundVolume() { audio_.ApplyFxSwitch(gameObject()); }

}  // namespace dl
