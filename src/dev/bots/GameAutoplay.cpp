// [SECTION] The plan: patience, set-up
// [SECTION] Preparing: the car, blue cubes, offers
// [SECTION] A race: start, end, earnings
// [SECTION] Hands: clicks and presses
// [SECTION] The frame: lobby, race, result
// [SECTION] The report
#include "dev/bots/GameAutoplay.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "dev/bots/AutoPilot.h"
#include "dev/bots/HumanDriver.h"
#include "engine/ads/AdSim.h"
#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvents.h"
#include "game/GameConstants.h"
#include "game/ads/AdControll.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/hud/UIInGame.h"
#include "game/progress/DataManager.h"
#include "game/windows/ButtonBinding.h"
#include "game/windows/UIADViewPopUp.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIResult.h"
#include "game/windows/UIReward.h"
#include "game/windows/UIShop.h"
#include "game/windows/UIShopItem.h"

namespace dl {

DL_DEFINE_COMPONENT(GameAutoplay);

namespace {

// The orchestrator's counts, as the trace reads them.
int AdCount(const char* readout) { return static_cast<int>(Readouts::IntOf(readout)); }

// Where a finger steers: low on each half, clear of the tutorial boxes and the booster button.
constexpr Vec2 kLeftPress{270, 860};   // reference pixels
constexpr Vec2 kRightPress{810, 860};

}  // namespace

// =============================================================================
// [SECTION] The plan: patience, set-up
// =============================================================================

bool ParsePatience(std::string_view text, Patience& out) {
  for (Patience p : {Patience::Stop, Patience::Wait, Patience::Ads, Patience::Buy})
    if (text == PatienceName(p)) {
      out = p;
      return true;
    }
  return false;
}

const char* PatienceName(Patience p) {
  switch (p) {
    case Patience::Stop: return "stop";
    case Patience::Wait: return "wait";
    case Patience::Ads: return "ads";
    case Patience::Buy: return "buy";
  }
  return "stop";
}

GameAutoplay* SetupAutoplay(World& world, const AutoplayPlan& plan) {
  GameObject* obj = world.CreateObject("GameAutoplay");
  auto* player = obj->AddComponent<GameAutoplay>();
  player->runs = plan.runs;
  player->patience = plan.patience;
  player->carID = plan.carID;
  player->carLevel = plan.carLevel;
  player->aim = obj->AddComponent<AutoPilot>();
  player->aim->SetEnabled(false);  // its aim only; the presses are ours
  if (plan.human) {
    player->human = obj->AddComponent<HumanDriver>();
    player->human->hands = player->aim;
    player->human->SetEnabled(false);  // until a paid race is under way
  }
  if (!UIGamePanel::instance || !MyCarControl::instance)
    Log::Error("autoplay: the scene has no game panel or no car; nothing will play");
  return player;
}

// =============================================================================
// [SECTION] Preparing: the car, blue cubes, offers
// =============================================================================

void GameAutoplay::Start() {
  Log::Info("autoplay: %d paid races, patience %s", runs, PatienceName(patience));
  ends_.reserve(8);
  if (patience != Patience::Stop) {
    // Play time is wall time: the refill runs while the player plays, not
    // while the machine races through the frames.
    WallClock::Freeze(WallClock::Now());
    // Tells Update to move the frozen clock on by each frame's time, and OnDestroy to release it.
    // With Patience::Stop the wall clock is never touched.
    clockHeld_ = true;
  }
  // The result can be ignored: on failure PrepareCar has already called Finish, so phase_ is Done
  // and the next updates only wait to quit.
  PrepareCar();
}

void GameAutoplay::OnDestroy() {
  if (!clockHeld_) return;
  WallClock::Unfreeze();
  WallClock::ResetOffset();
}

// Selects the planned car at the planned level before the first race. A carID of 0 keeps the car
// in use. Failures end the run with status 2 when the plan is wrong and 3 when the table has no
// price for a needed level.
bool GameAutoplay::PrepareCar() {
  DataManager* data = DataManager::instance;
  if (carID == 0 || !data) return true;
  // The row's own ID is compared with the one asked for, so a lookup that answers with some other
  // row is caught too.
  if (carID < 1 || data->GetCarInfoData(carID).ID != carID) {
    Log::Error("autoplay: there is no car %d in the car table", carID);
    Finish(2, nullptr);
    return false;
  }
  if (carLevel < 1 || carLevel > data->maxLevel()) {
    Log::Error("autoplay: car level %d is outside 1 to %d", carLevel, data->maxLevel());
    Finish(2, nullptr);
    return false;
  }
  if (data->GetCarCurLV(carID) > carLevel)
    Log::Warn("autoplay: car %d is already at level %d, above %d; it races at that level", carID,
              data->GetCarCurLV(carID), carLevel);
  // Bought and raised as the garage does, each price given first: the
  // balance ends where it was.
  while (data->GetCarCurLV(carID) < carLevel) {
    // The loop ends only when GetCarCurLV reaches carLevel, so it depends on UpgradeCar raising
    // the level. Going up one level a pass, a car at 2 with a target of 4 takes two passes, each
    // with its own price.
    const int price = data->GetUpgradeCarPrice(carID);
    // Without a positive price the loop stops here, before any cubes are given for that level.
    if (price <= 0) {
      Log::Error("autoplay: car %d has no price for level %d", carID, data->GetCarCurLV(carID) + 1);
      Finish(3, nullptr);
      return false;
    }
    data->PlusRedCube(price);
    data->UpgradeCar(carID);
  }
  data->SetUseCar(carID);
  if (UIGamePanel::instance && UIGamePanel::instance->mainUI) UIGamePanel::instance->mainUI->ResetGoods();
  return true;
}

// Skips ahead to the next refill instead of sitting through it. Returns false when there is no
// DataManager or no cube has come after 100 steps. A success counts as one wait in waits_, however
// many steps it took.
bool GameAutoplay::WaitForBlueCube() {
  DataManager* data = DataManager::instance;
  if (!data) return false;
  float remain = 0;
  // A few small steps at most: the stamp keeps whole seconds.
  for (int tries = 0; tries < 100 && data->GetBlueCube(remain) <= 0; ++tries) {
    // With 90 seconds remaining the clock moves 90.01; if the count is still zero, the next pass
    // moves it by the newly reported remainder. When no remainder is reported, a full blueCubeTime
    // is used.
    const double step = (remain > 0 ? remain : data->blueCubeTime()) + kRefillMargin;
    WallClock::Advance(std::chrono::duration<double>(step));
    waitSeconds_ += step;
  }
  if (data->curBlueCube() <= 0) return false;
  ++waits_;
  if (UIGamePanel::instance && Shown(UIGamePanel::instance->mainUI)) UIGamePanel::instance->mainUI->ResetGoods();
  return true;
}

// One step of a sequence that spans several frames: PPLBtn in the lobby, then ADViewBtn once the
// pop-up is shown, after which offerAsked_ lets InLobby close the reward window. True means the
// offer is still being pursued, even if this frame's click was refused; false means no video is
// ready, and the caller falls back to waiting.
bool GameAutoplay::WatchOffer() {
  const UIGamePanel* panel = UIGamePanel::instance;
  AdControll* ads = AdControll::I();
  if (Shown(panel->adViewPopUpUI)) {
    if (Click("ADViewBtn")) {
      ++offerViews_;
      offerAsked_ = true;
    }
    return true;
  }
  if (!ads || !ads->IsRewardBasedVide()) return false;
  Click("PPLBtn");  // refused while the button is locked after the last offer: tried again
  return true;
}

bool GameAutoplay::BuyBlueCubes() {
  DataManager* data = DataManager::instance;
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!data || !panel->shopUI || !panel->shopUI->contentRectTR || racesFinished == 0) return false;
  // What a race has paid so far against what a blue cube costs in the best row the balance affords.
  const double perRace = static_cast<double>(paidAllRaces_) / racesFinished;
  UIShopItem* best = nullptr;
  double bestPerCube = perRace;
  for (GameObject* c : panel->shopUI->contentRectTR->gameObject().children()) {
    UIShopItem* item = c->GetComponent<UIShopItem>();
    const ShopInfoData* row = item ? item->shopData() : nullptr;
    if (!row || row->PayType() != SHOP_ITEM_PAY_TYPE::RED_CUBE || !row->GivesBlueCubes()) continue;
    if (row->PricePinkCube > data->curRedCube()) continue;
    const double perCube = static_cast<double>(row->PricePinkCube) / row->RewardBlueCube;
    if (perCube < bestPerCube) {
      bestPerCube = perCube;
      best = item;
    }
  }
  if (!best) return false;
  if (sinceAction_ < kActionGap) return true;
  const int red = data->curRedCube(), blue = data->curBlueCube();
  best->BuyButtonOnClick();  // the row's own button, as a tap on it in the shop
  sinceAction_ = 0;
  if (data->curBlueCube() <= blue) return false;
  blueBought_ += data->curBlueCube() - blue;
  redSpent_ += red - data->curRedCube();
  offerAsked_ = true;  // its reward popup is closed next
  return true;
}

// =============================================================================
// [SECTION] A race: start, end, earnings
// =============================================================================

void GameAutoplay::StartPaidRace() {
  ++racesStarted;
  phase_ = Phase::Racing;
  raceTime_ = 0;
  reported_ = false;
  setMetres_ = RoadSetTally{};
  lastMetres_ = 0;
  ends_.clear();
  endNoted_ = false;
  racePaid_ = 0;
  StartRaceEarnings();
}

// Records how one stretch of the race ended, and where. The pointer in how is stored as it is, so
// pass string literals. endNoted_ keeps it to one entry per stretch, until a paid continue clears
// it.
void GameAutoplay::NoteEnd(const char* how) {
  endNoted_ = true;
  const std::string_view set = RoadSetUnderCar();
  const MyCarControl* car = MyCarControl::instance;
  ends_.push_back({how, std::string(set), car ? car->runningDistance * constants::kDistanceUnit : 0.0});
  // Crashes count as falls in the road set's tally; running out of time does not. Find may give
  // null, and then only the ends_ entry is kept.
  if (std::string_view(how) != "timer")
    if (RoadSetTally::Set* s = setMetres_.Find(set)) ++s->falls;
}

void GameAutoplay::TrackRace() {
  const MyCarControl* car = MyCarControl::instance;
  if (!car || racesStarted == 0) return;  // the tutorial is not counted
  raceSeconds_ += Time::unscaledDeltaTime();
  const double metres = static_cast<double>(car->runningDistance) * constants::kDistanceUnit;
  // Credits this frame's progress to the road set now under the car: from 120 to 121.5 metres adds
  // 1.5. A distance that went down adds nothing.
  if (RoadSetTally::Set* s = setMetres_.Find(RoadSetUnderCar())) s->metres += std::max(0.0, metres - lastMetres_);
  // Moves on even when no set was found, so metres covered there are not charged to the next set.
  lastMetres_ = metres;
  // The metres above are still counted after an end; only a second end for the same stretch is
  // prevented.
  if (endNoted_) return;
  // A crash into a building stops the car where it is; a fall lets it drop.
  if (car->gameState == MyGameState::Drop) NoteEnd(car->isPause ? "crash" : "fall");
  else if (car->gameState == MyGameState::TIMER_END) NoteEnd("timer");
}

// Builds a list in order of events, such as "continue,ran out" for a race whose second count-down
// was left to expire.
void GameAutoplay::CountDownEnded(const char* how) {
  if (!ad_.countDowns.empty()) ad_.countDowns += ",";
  ad_.countDowns += how;
  ad_.inCountDown = false;
}

void GameAutoplay::StartRaceEarnings() {
  ad_ = AdvertEarnings{};
  if (AdControll::I()) {
    ad_.rewardsAtStart = AdCount("ads.rewardsRun");
    ad_.interstitialsAtStart = AdCount("ads.interstitialsShown");
  }
}

// =============================================================================
// [SECTION] Hands: clicks and presses
// =============================================================================

bool GameAutoplay::Click(const char* name) {
  if (sinceAction_ < kActionGap) return false;
  Release();
  if (!UiEvents::ClickByName(name)) return false;
  sinceAction_ = 0;
  return true;
}

// Puts the finger down and leaves it down until Release. Call it only with nothing held, since
// pressed_ remembers a single side.
void GameAutoplay::Press(MyCarTurnState side) {
  pressed_ = side;
  InputEvent e{InputEventType::PointerDown};
  e.position = Screen::FromReference(side == MyCarTurnState::Left ? kLeftPress : kRightPress);
  Input::Enqueue(e);
}

void GameAutoplay::Release() {
  HandsToHuman(false);
  if (pressed_ == MyCarTurnState::None) return;
  InputEvent e{InputEventType::PointerUp};
  e.position = Screen::FromReference(pressed_ == MyCarTurnState::Left ? kLeftPress : kRightPress);
  Input::Enqueue(e);
  pressed_ = MyCarTurnState::None;
}

// =============================================================================
// [SECTION] The frame: lobby, race, result
// =============================================================================

void GameAutoplay::Finish(int status, const char* why) {
  Release();
  if (why) {
    std::printf("%s\n", why);
    std::fflush(stdout);
  }
  Log::Info("autoplay: %s (%d races)", why ? why : "done", racesFinished);
  phase_ = Phase::Done;
  sinceAction_ = 0;
  exitStatus_ = status;
}

void GameAutoplay::Update() {
  const float dt = Time::unscaledDeltaTime();
  sinceAction_ += dt;
  // Unscaled time keeps the refill running while the game is paused or slowed. The jumps made by
  // WaitForBlueCube come on top of this.
  if (clockHeld_) WallClock::Advance(std::chrono::duration<double>(dt));
  if (phase_ != Phase::Done) playSeconds_ += dt;
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!panel) return;
  switch (phase_) {
    case Phase::Lobby: InLobby(); break;
    case Phase::Racing: InRace(); break;
    case Phase::Result: InResult(); break;
    case Phase::Done:
      if (sinceAction_ >= kActionGap) Application::Quit(exitStatus_);
      break;
  }
}

void GameAutoplay::InLobby() {
  const UIGamePanel* panel = UIGamePanel::instance;
  if (ads::AdService::Get().screen().fullscreen || Time::timeScale() == 0) {
    sinceAction_ = 0;  // an advert on screen: its viewer acts by itself
    return;
  }
  if (offerAsked_ && Shown(panel->rewardUI)) {
    if (Click("CloseBtn")) offerAsked_ = false;
    return;
  }
  if (!Shown(panel->mainUI)) {
    if (Shown(panel->shopUI)) Click("ShopCloseBtn");
    return;
  }
  if (PrefsStore::GetInt(UIGamePanel::kTutorialClearKey, 0) == 0) {
    if (tutorialPlayed) return Finish(1, "autoplay: the tutorial ended but was not stored as cleared");
    if (Click("PlayBtn")) {
      Log::Info("autoplay: playing the tutorial");
      tutorialPlayed = true;
      phase_ = Phase::Racing;
      raceTime_ = pageTime_ = 0;
      shownPage_ = 0;
    }
    return;
  }
  if (racesStarted >= runs) return Finish(0, nullptr);
  if (DataManager::instance && DataManager::instance->curBlueCube() <= 0) {
    if (patience == Patience::Stop) return Finish(0, "{\"stopped\": \"no blue cubes left\"}");
    if (patience == Patience::Ads && WatchOffer()) return;
    if (patience == Patience::Buy && BuyBlueCubes()) return;
    if (!WaitForBlueCube()) return Finish(1, "{\"stopped\": \"the blue cubes did not refill\"}");
    return;
  }
  if (Click("PlayBtn")) StartPaidRace();
}

void GameAutoplay::InRace() {
  const UIGamePanel* panel = UIGamePanel::instance;
  const float dt = Time::unscaledDeltaTime();
  raceTime_ += dt;
  if (raceTime_ > kStuckSeconds) return Finish(1, "{\"stopped\": \"a race did not end\"}");
  if (Shown(panel->resultUI)) {
    Release();
    phase_ = Phase::Result;
    if (racesStarted > 0) racePaid_ += panel->resultUI->lastReward();
    return;
  }
  if (Shown(panel->mainUI)) {  // the tutorial's last page went home
    Release();
    phase_ = Phase::Lobby;
    return;
  }
  const UIInGame* hud = panel->inGameUI;
  if (!Shown(hud)) return;
  TrackRace();

  int page = 0;
  if (Shown(hud->tuto1Obj)) page = 1;
  else if (Shown(hud->tuto2Obj)) page = 2;
  else if (Shown(hud->tuto3Obj)) page = 3;
  else if (Shown(hud->tuto4Obj)) page = 4;
  if (page != shownPage_) {
    shownPage_ = page;
    pageTime_ = 0;
  }
  pageTime_ += dt;
  if (page == 1) return void(Click("Tuto1Btn"));
  if (page == 4) return void(Click("Tuto4Btn"));
  if (page == 2 && pageTime_ > kTutorialPageWait) return void(Click("Tuto2Btn"));
  if (page == 3 && pageTime_ > kTutorialPageWait) return void(Click("Tuto3Btn"));

  if (patience == Patience::Stop && racesStarted > 0 && raceTime_ > kHandsOffAfter) {  // hands off: a paid race ends early
    HandsToHuman(false);
    return Release();
  }
  if (human && racesStarted > 0) return HandsToHuman(true);  // it presses and fires the booster itself
  const MyCarControl* car = MyCarControl::instance;
  if (car && hud->boosterButtonShown() && car->IsOnLoad() && car->carDriftState != MyCarDriftState::Boost) {
    if (Click("BoosterBtn")) return;
  }
  Steer();
}

void GameAutoplay::HandsToHuman(bool on) {
  if (human && human->enabled() != on) human->SetEnabled(on);
}

void GameAutoplay::Steer() {
  const MyCarControl* car = MyCarControl::instance;
  const UIGamePanel* panel = UIGamePanel::instance;
  if (!car || !aim || car->gameState != MyGameState::None || car->isPause ||
      car->carDriftState == MyCarDriftState::Boost || !panel->touchRaycast()) {
    Release();
    return;
  }
  if (!look_.Due(Time::deltaTime())) return;
  float err = 0;
  if (!aim->AimError(err)) {
    Release();
    return;
  }
  // The race autopilot's rule, with its angles: press past pressAngle, hold to holdAngle.
  const MyCarTurnState want = err > 0 ? MyCarTurnState::Right : MyCarTurnState::Left;
  if (pressed_ == MyCarTurnState::None) {
    if (std::fabs(err) > aim->pressAngle) Press(want);
  } else if (pressed_ != want || std::fabs(err) < aim->holdAngle) {
    Release();
    if (std::fabs(err) > aim->pressAngle) Press(want);
  }
}

void GameAutoplay::InResult() {
  const UIGamePanel* panel = UIGamePanel::instance;
  const UIResult* result = panel->resultUI;
  // An advert on screen: its viewer acts by itself; the game waits under it.
  if (ads::AdService::Get().screen().fullscreen || Time::timeScale() == 0) {
    sinceAction_ = 0;
    return;
  }
  AdControll* ads = AdControll::I();
  DataManager* data = DataManager::instance;
  if (ad_.continueAsked && ads && AdCount("ads.rewardsRun") > ad_.rewardsAtContinue) {
    ++ad_.continues;  // the continue paid (an Offer video pays as it starts)
    ad_.continueAsked = false;
  }
  if (!Shown(result)) {  // the continue paid out: the run goes on
    phase_ = Phase::Racing;
    raceTime_ = 0;
    endNoted_ = false;
    return;
  }
  if (!result->resultShown()) {
    // The count-down: every third race buys the continue; the others let it
    // run out (so it counts, and paces interstitials); with no video to
    // watch it is skipped as before.
    ad_.inCountDown = true;
    // A patient player waits for nothing: no video, or a player who
    // watches every offer, buys it each time.
    const bool videoReady = ads && ads->IsRewardBasedVide();
    const bool wanted = patience == Patience::Ads || racesStarted % kContinueEvery == 0;
    if (!videoReady || !WatchesAdverts()) {
      if (Click("ADCntCloseBtn")) CountDownEnded("skipped");
    } else if (!ad_.continueAsked && wanted && ad_.continues == 0) {
      ad_.rewardsAtContinue = AdCount("ads.rewardsRun");
      if (Click("TimerAddAdverBtn")) {
        ad_.continueAsked = true;
        CountDownEnded("continue");
      }
    }
    return;
  }
  if (ad_.inCountDown) CountDownEnded("ran out");
  // The result: once per race, the bonus for a video when one is ready.
  if (WatchesAdverts() && !ad_.bonusAsked && ads && data && ads->IsRewardBasedVide()) {
    ad_.blueBefore = data->curBlueCube();
    ad_.redBefore = data->curRedCube();
    if (Click("BonusAdverBtn")) ad_.bonusAsked = true;
    return;
  }
  if (ad_.bonusAsked && Shown(panel->rewardUI)) {
    if (data && ad_.bonusBlue == 0 && ad_.bonusRed == 0) {
      ad_.bonusBlue = data->curBlueCube() - ad_.blueBefore;
      ad_.bonusRed = data->curRedCube() - ad_.redBefore;
    }
    Click("CloseBtn");
    return;
  }
  if (!reported_) {
    ReportRace();
    reported_ = true;
    sinceAction_ = 0;
  }
  if (racesStarted >= runs) {
    if (Click("HomeBtn")) Finish(0, nullptr);
    return;
  }
  if (DataManager::instance && DataManager::instance->curBlueCube() <= 0) {
    switch (patience) {
      case Patience::Stop:
        if (Click("HomeBtn")) Finish(0, "{\"stopped\": \"no blue cubes left\"}");
        break;
      case Patience::Wait:
        if (!WaitForBlueCube()) Finish(1, "{\"stopped\": \"the blue cubes did not refill\"}");
        break;
      case Patience::Ads:  // the lobby has the offer
      case Patience::Buy:  // and the shop's rows
        if (Click("HomeBtn")) phase_ = Phase::Lobby;
        break;
    }
    return;
  }
  if (Click("ReplayBtn")) StartPaidRace();
}

// =============================================================================
// [SECTION] The report
// =============================================================================

void GameAutoplay::ReportRace() {
  ++racesFinished;
  const MyCarControl* car = MyCarControl::instance;
  const UIGamePanel* panel = UIGamePanel::instance;
  nlohmann::ordered_json line;
  line["race"] = racesFinished;
  line["distance_m"] = car ? std::floor(car->runningDistance * constants::kDistanceUnit) : 0.0f;
  line["drift_m"] = car ? std::floor(car->runningDriftDistance * constants::kDistanceUnit) : 0.0f;
  line["coins"] = panel->inGameUI ? panel->inGameUI->runCoins : 0;
  line["boosters"] = panel->inGameUI ? panel->inGameUI->runBoosters : 0;
  line["ended"] = !ends_.empty() ? ends_.back().how : car && car->gameState == MyGameState::TIMER_END ? "timer" : "fall";
  line["red_cubes"] = racePaid_;  // every result of the race: a continue's pays the rest of the run
  paidAllRaces_ += racePaid_;
  line["blue_cubes_left"] = DataManager::instance ? DataManager::instance->curBlueCube() : 0;
  if (const DataManager* data = DataManager::instance) {
    line["car"] = data->curMyCarID();
    line["level"] = data->GetCarCurLV(data->curMyCarID());
    line["red_cube_balance"] = data->curRedCube();
  }
  line["patience"] = PatienceName(patience);
  // Since the last line: play (unscaled seconds), of it racing, and waiting
  // for blue cubes (wall-clock seconds, outside play).
  line["play_s"] = std::round(playSeconds_ * 100) / 100;
  line["race_s"] = std::round(raceSeconds_ * 100) / 100;
  line["wait_s"] = std::round(waitSeconds_ * 100) / 100;
  line["waits"] = waits_;
  line["offer_views"] = offerViews_;
  line["blue_bought"] = blueBought_;
  line["red_spent"] = redSpent_;
  playSeconds_ = raceSeconds_ = waitSeconds_ = 0;
  waits_ = offerViews_ = 0;
  blueBought_ = redSpent_ = 0;
  nlohmann::ordered_json sets = nlohmann::ordered_json::object();
  for (const RoadSetTally::Set& s : setMetres_.sets)
    if (s.name[0] != 0) sets[s.name.data()] = {{"metres", std::round(s.metres)}, {"falls", s.falls}};
  line["sets"] = sets;
  nlohmann::ordered_json ends = nlohmann::ordered_json::array();
  for (const End& e : ends_) ends.push_back({{"how", e.how}, {"set", e.set}, {"at_m", std::floor(e.atMetres)}});
  line["ends"] = ends;
  if (AdControll::I()) {
    nlohmann::ordered_json ad;
    ad["continues"] = ad_.continues;
    ad["bonus_blue"] = ad_.bonusBlue;
    ad["bonus_red"] = ad_.bonusRed;
    ad["rewards_run"] = AdCount("ads.rewardsRun") - ad_.rewardsAtStart;
    ad["interstitials"] = AdCount("ads.interstitialsShown") - ad_.interstitialsAtStart;
    ad["result_popup_cnt"] = PrefsStore::GetInt("ResultPopUpCnt", 0);
    ad["count_downs"] = ad_.countDowns;
    line["adverts"] = ad;
  }
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

}  // namespace dl
