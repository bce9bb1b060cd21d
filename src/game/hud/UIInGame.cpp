// [SECTION] The run's timer
// [SECTION] Every frame
// [SECTION] Read-outs
// [SECTION] Booster gauges
// [SECTION] Tutorial pages
#include "game/hud/UIInGame.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {

// Runs the race's HUD: the countdown, speed, distance and drift read-outs, the coin gauges, the
// booster button and its bar, and the tutorial pages. SetNewGame puts everything back to a run's
// start and SetTimer starts the countdown routine, which ends in TimerEnded. Update redraws the
// read-outs every frame and shows or hides the booster button from canBooster, which the coin and
// booster methods set. Routines start only while the screen is live, and hiding it drops their
// handles, so the countdown needs a new SetTimer after the HUD has been off.
DL_DEFINE_COMPONENT(UIInGame);

namespace {

void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
bool Shown(const GameObject* g) { return g && g->activeSelf(); }

void Place(RectTransform* r, Vec2 position, Vec2 size) {
  if (!r) return;
  r->anchoredPosition = position;
  r->sizeDelta = size;
}

// Assigns only on a change, so read-outs refreshed every frame don't copy the same name again.
void SetSprite(Image* img, const std::string& name) {
  if (img && img->sprite != name) img->sprite = name;
}

// The coins one gauge holds. The fallback of 1 keeps the gauge arithmetic usable without a data
// manager.
int BoosterCoin() { return DataManager::instance ? DataManager::instance->boosterCoin() : 1; }

// A whole of 0 gives 0 instead of a division by zero; maxTimer is 0 when a run is set up without a
// data manager.
float Ratio(float part, float whole) { return whole > 0 ? part / whole : 0; }

}  // namespace

// "{0:N0}" of the distance without asking ICU every frame (its formatting
// allocates): the culture's group separator is learnt from a sample each time
// the HUD is shown, and used while it reproduces the culture's own text;
// cultures that group in other ways keep asking ICU.
class UIInGame::GroupedNumber {
 public:
  // Writes n into out (reusing its buffer).
  void Format(long long n, std::string& out) {
    if (!simple_) {
      out = Culture::FormatN0(n);
      return;
    }
    Write(n, out);
  }

  // Tries the fast path on three samples and keeps it only if all come out exactly as the culture
  // writes them. The negative sample rejects cultures whose minus sign or its place differs from a
  // leading '-'.
  void Learn() {
    simple_ = false;
    const std::string big = Culture::FormatN0(1234567890);
    const std::string four = Culture::FormatN0(1234);
    // The separator is what stands between "1" and "234" in the big sample.
    const size_t at = big.find("234");
    // Other digits than 0-9, or grouping such as "1,23,45,67,890" where "234" is split up, end
    // here with simple_ still false, so Format goes on asking the culture.
    if (big.empty() || big[0] != '1' || at == std::string::npos || at < 1) return;
    // In "1,234,567,890" the "234" is found at 2, so one byte from position 1 is taken. The length
    // is computed because a separator may be several bytes, or none at all.
    sep_ = big.substr(1, at - 1);
    // Some cultures write 1234 without a separator although they group longer numbers.
    groupFour_ = four != "1234";
    std::string mine;
    Write(1234567890, mine);
    std::string mineFour;
    Write(1234, mineFour);
    std::string mineNeg;
    Write(-1234567, mineNeg);
    simple_ = mine == big && mineFour == four && mineNeg == Culture::FormatN0(-1234567);
  }

 private:
  void Write(long long n, std::string& out) const {
    char digits[24];
    const bool neg = n < 0;
    // Negating in unsigned arithmetic also holds for the smallest long long, whose positive value
    // doesn't fit the signed type.
    unsigned long long v = neg ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    int len = 0;
    do {
      // Digits are stored lowest first, so digits[i] has i digits after it. The loop runs at least
      // once, which makes 0 come out as "0".
      digits[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    const bool group = len > 4 || (len == 4 && groupFour_);
    out.clear();
    if (neg) out += '-';
    for (int i = len - 1; i >= 0; --i) {
      out += digits[i];
      // A separator follows each digit with a multiple of three digits still to come: for 1234567
      // that is at i = 6 and i = 3, giving 1,234,567.
      if (group && i > 0 && i % 3 == 0) out += sep_;
    }
  }

  bool simple_ = false;
  bool groupFour_ = true;
  std::string sep_;
};

void UIInGame::DescribeFields(FieldTable<UIInGame>& t) {
  t.Add("timerGaugeTR", &UIInGame::timerGaugeTR);
  t.Add("remainingGauge", &UIInGame::remainingGauge);
  t.Add("timerCountUI", &UIInGame::timerCountUI);
  t.Add("boosterGauges", &UIInGame::boosterGauges);
  t.Add("boosterBtnObj", &UIInGame::boosterBtnObj);
  t.Add("boosterRunGauge", &UIInGame::boosterRunGauge);
  t.Add("distanceText", &UIInGame::distanceText);
  t.Add("speedGauge", &UIInGame::speedGauge);
  t.Add("remainingTimeImgs", &UIInGame::remainingTimeImgs);
  t.Add("numSpritesSpeed", &UIInGame::numSpritesSpeed);
  t.Add("driftObj", &UIInGame::driftObj);
  t.Add("dirftDistImgs", &UIInGame::dirftDistImgs);
  t.Add("numSprites", &UIInGame::numSprites);
  t.Add("tuto1Obj", &UIInGame::tuto1Obj);
  t.Add("tuto2Obj", &UIInGame::tuto2Obj);
  t.Add("tuto3Obj", &UIInGame::tuto3Obj);
  t.Add("tuto4Obj", &UIInGame::tuto4Obj);
  t.Add("dieZoneUI", &UIInGame::dieZoneUI);
}

void UIInGame::Awake() {
  canContinue = false;
  Readouts::Add(this, "hud.timer", [this](TraceWriter& w) { w.Number(timer); });
  Readouts::Add(this, "hud.maxTimer", [this](TraceWriter& w) { w.Number(maxTimer); });
  Readouts::Add(this, "hud.canContinue", [this](TraceWriter& w) { w.Bool(canContinue); });
  Readouts::Add(this, "hud.boosterBtn", [this](TraceWriter& w) { w.Bool(boosterButtonShown()); });
}

// The read-out callbacks hold a bare pointer to this object, so they must go before it does.
void UIInGame::OnDestroy() { Readouts::RemoveOwner(this); }

UIInGame::UIInGame() : metresText_(std::make_unique<GroupedNumber>()) {}
// Defined here, where GroupedNumber is a complete type: the unique_ptr needs that to destroy it.
UIInGame::~UIInGame() = default;

void UIInGame::OnEnable() {
  metresText_->Learn();
  // No distance of zero or more equals -1, so the next SetDistance writes its text anew with the
  // separator just learnt.
  shownMetres_ = -1;
  const Vec3 s = transform().localScale();
  transform().SetLocalScale({1, 1, s.z});
  Show(dieZoneUI, false);
}

void UIInGame::OnDisable() {
  Show(dieZoneUI, false);
  // Deactivation ended every routine of this screen.
  timerCor.Clear();
  gauge1Cor.Clear();
  gauge2Cor.Clear();
  gauge3Cor.Clear();
  useGaugeCor.Clear();
}

// The frame's length with the time scale taken out: 0.008 scaled seconds at scale 0.5 give 0.016.
// The run's timer therefore keeps its pace in slow motion, and at scale 0 it stands still.
float UIInGame::RealFrameTime() {
  const float scale = Time::timeScale();
  return scale > 0 ? Time::deltaTime() / scale : 0.0f;
}

// The screen is shown: its routines can run (a race driven without it, as a
// test's may be, still reports coins and boosters here).
bool UIInGame::Live() const { return gameObject().activeInHierarchy(); }

bool UIInGame::boosterButtonShown() const { return boosterBtnObj && boosterBtnObj->activeInHierarchy(); }

// =============================================================================
// [SECTION] The run's timer
// =============================================================================

void UIInGame::SetNewGame() {
  Tuto1SetActive(false);
  Tuto2SetActive(false);
  Tuto3SetActive(false);
  Tuto4SetActive(false);
  const float t = DataManager::instance ? static_cast<float>(DataManager::instance->GetGameTime()) : 0.0f;
  // Must come before canContinue is set at the end, because SetTimer clears that flag.
  SetTimer(t, t);
  SetBoosterGauge(0, false);
  StopRoutine(gauge1Cor);
  StopRoutine(gauge2Cor);
  StopRoutine(gauge3Cor);
  if (UIGamePanel::instance) UIGamePanel::instance->SetTouchRaycast(true);
  // Makes the SetDistance(0) below write its text even if 0 metres was shown already.
  shownMetres_ = -1;
  SetDistance(0);
  Show(driftObj, false);
  if (boosterRunGauge && boosterRunGauge->gameObject().parent()) boosterRunGauge->gameObject().parent()->SetActive(false);
  StopRoutine(useGaugeCor);
  canBooster = false;
  SetBoosterButton(false);
  runCoins = 0;
  runBoosters = 0;
  // Only a new run turns this on; a later SetTimer, as for a continued run, leaves it off.
  canContinue = true;
}

// Starts a countdown from t, with maxT as the full bar. The old routine is stopped first, or two
// would drain the same timer. If the screen isn't live the values are set but nothing counts down.
void UIInGame::SetTimer(float t, float maxT) {
  timer = t;
  maxTimer = maxT;
  StopRoutine(timerCor);
  if (Live()) timerCor = StartRoutine(TimerRun());
  canContinue = false;
}

// Freezes the countdown; the time left and the bar stay as they are.
void UIInGame::StopTimer() { StopRoutine(timerCor); }

// Sets and draws a time without starting or stopping the countdown; maxTimer stays, so the bar is
// still measured against it.
void UIInGame::ShowTime(float t) {
  timer = t;
  SetTimerImage();
}

Routine UIInGame::TimerRun() {
  // The first step waits a frame, so the frame that set the timer isn't taken off it.
  co_await NextFrame();
  for (;;) {
    const MyCarControl* car = MyCarControl::instance;
    if (!(car && car->isPause)) {
      const float u = RealFrameTime();
      // Off the road the time drains at kOffRoadRate times the normal pace; without a car it
      // drains normally.
      timer -= (!car || car->IsOnLoad()) ? u : kOffRoadRate * u;
    }
    if (timer < 0) {
      TimerEnded();
      co_return;
    }
    SetTimerImage();
    co_await NextFrame();
  }
}

// Ends a run whose time is up. In the tutorial the skid sound and touch go off and the tutorial
// restarts, without stopping the car here; otherwise touch goes off and the car is stopped.
void UIInGame::TimerEnded() {
  timer = 0;
  Place(timerGaugeTR, {0, 0}, {0, 0});
  // The countdown routine itself is the caller and returns right after, so its handle is only
  // cleared, not stopped.
  timerCor.Clear();
  canContinue = false;
  UIGamePanel* panel = UIGamePanel::instance;
  MyCarControl* car = MyCarControl::instance;
  const bool tutorial = GroundManager::instance && GroundManager::instance->groundState() == GroundState::TUTORIAL;
  if (tutorial) {
    if (SoundManager::instance) SoundManager::instance->PlaySkidSound(false);
    if (panel) {
      panel->SetTouchRaycast(false);
      panel->TutorialRestart();
    }
    return;
  }
  // A boost still in its AUTO_RUN phase is told to end before the car is stopped below.
  if (car && car->carDriftState == MyCarDriftState::Boost && car->autoMoveScript &&
      car->autoMoveScript->boosterState == BOOSTER_STATE::AUTO_RUN)
    car->MyCarBoostEndWait();
  if (panel) panel->SetTouchRaycast(false);
  if (car) car->MyCarStop();
}

void UIInGame::SetTimerImage() {
  // Position and width both follow the share of time left: 30 of 60 seconds puts the bar at half
  // of kTimeBarTravel, with half its full width.
  const float x = Ratio(timer, maxTimer) * kTimeBarTravel;
  Place(timerGaugeTR, {x, 0}, {x * kTimeBarWidthPer, kBarHeight});
}

// =============================================================================
// [SECTION] Every frame
// =============================================================================

void UIInGame::Update() {
  // Cuts off the fraction, so 9.8 seconds read 9, and the text is rebuilt only when the whole
  // second changes.
  const int seconds = static_cast<int>(timer);
  if (timerCountUI && seconds != shownSeconds_) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", seconds);
    timerCountUI->text = buf;
    shownSeconds_ = seconds;
  }
  if (speedGauge) speedGauge->fillAmount = carSpeed / kSpeedGaugeFull;
  if (remainingGauge) remainingGauge->fillAmount = Ratio(timer, maxTimer);

  const MyCarControl* car = MyCarControl::instance;
  if (timer > 1 && car) {
    // The shown speed closes a part of its gap to the target each frame instead of jumping; the
    // drift distance of the tick lowers the target.
    const float target = car->maxAccel * 100 - car->tickDriftDistance * constants::kDistanceUnit;
    carSpeed += Time::deltaTime() * (target - carSpeed) * kSpeedFollowRate;
  }
  // In the last second the shown speed runs down by 1 a frame. It may end just below zero, as 0.4
  // goes to -0.6, which RemainingTime's cast to int shows as 0.
  if (timer < 1 && carSpeed > 0) carSpeed -= 1;
  RemainingTime(carSpeed);

  // The panel is tested first, so the back key is not taken when nobody could act on it.
  if (UIGamePanel::instance && Input::TakeBackKey()) {
    if (UIGamePanel::instance->IsPauseWinActive()) UIGamePanel::instance->ContinueBtnOnClick();
    else UIGamePanel::instance->GamePauseBtnOnClick();
  }

  TutorialProgress();

  if (!car) return;
  if (car->IsOnLoad()) {
    if (canBooster) SetBoosterButton(true);
    Show(dieZoneUI, false);
  } else {
    // Hides the button but leaves canBooster, so it returns once the car is on the road again.
    SetBoosterButton(false);
    if (car->gameState == MyGameState::None) Show(dieZoneUI, true);
  }
}

void UIInGame::TutorialProgress() {
  const GroundManager* ground = GroundManager::instance;
  if (!ground || ground->groundState() != GroundState::TUTORIAL || !ground->currentLoad()) return;
  const float x = ground->currentLoad()->gameObject().transform.position().x;
  // Page 2 gives way to page 3 at x of 5 or more, and page 3 to page 4 at -3 or less. The else
  // allows one page turn per frame.
  if (Shown(tuto2Obj) && x >= 5) {
    Tuto2SetActive(false);
    Tuto3SetActive(true);
  } else if (Shown(tuto3Obj) && x <= -3) {
    Tuto3SetActive(false);
    Tuto4SetActive(true);
  }
}

// =============================================================================
// [SECTION] Read-outs
// =============================================================================

void UIInGame::SetDistance(float dis) {
  // Whole metres, fraction cut off; while they stay the same the text is left untouched.
  const long long metres = static_cast<long long>(dis * constants::kDistanceUnit);
  if (!distanceText || metres == shownMetres_) return;
  shownMetres_ = metres;
  metresText_->Format(metres, distanceText->text);
  distanceText->text += 'm';
}

// Shows the last three digits without leading zeros, with imgs ordered ones, tens, hundreds: 1234
// shows 234, 205 keeps its middle 0, and 7 hides tens and hundreds. Too few images or sprites
// leave the display as it was.
void UIInGame::ShowNumber(int n, const std::vector<Image*>& imgs, const std::vector<std::string>& sprites) {
  if (imgs.size() < 3 || sprites.size() < 10) return;
  Image* ones = imgs[0];
  Image* tens = imgs[1];
  Image* hundreds = imgs[2];
  auto digit = [&](int d) -> const std::string& { return sprites[static_cast<size_t>(d)]; };
  auto show = [](Image* img, bool on) {
    if (img) img->gameObject().SetActive(on);
  };
  // A negative n would give a negative sprite index, so the ones keep their sprite; the tests
  // below then hide the other two digits.
  if (n >= 0) SetSprite(ones, digit(n % 10));
  if (n % 1000 > 99) {
    SetSprite(hundreds, digit((n % 1000) / 100));
    show(hundreds, true);
    SetSprite(tens, digit((n % 100) / 10));
    show(tens, true);
  } else {
    show(hundreds, false);
    if (n % 100 >= 10) {
      SetSprite(tens, digit((n % 100) / 10));
      show(tens, true);
    } else {
      show(tens, false);
    }
  }
}

void UIInGame::RemainingTime(float rTime) { ShowNumber(static_cast<int>(rTime), remainingTimeImgs, numSpritesSpeed); }

void UIInGame::ShowDirftPoint(float dis) {
  Show(driftObj, dis > 0);
  if (dis > 0) {
    ShowNumber(static_cast<int>(dis), dirftDistImgs, numSprites);
    return;
  }
  // At zero the digits are also put back to a lone 0, so the next drift doesn't open with the last
  // one's tens and hundreds.
  if (dirftDistImgs.size() < 3 || numSprites.size() < 10) return;
  SetSprite(dirftDistImgs[0], numSprites[0]);
  for (size_t i = 1; i < 3; ++i)
    if (Image* img = dirftDistImgs[i]) {
      img->sprite.clear();
      img->gameObject().SetActive(false);
    }
}

// =============================================================================
// [SECTION] Booster gauges
// =============================================================================

void UIInGame::SetBoosterButton(bool shown) {
  if (boosterBtnObj && boosterBtnObj->activeSelf() != shown) boosterBtnObj->SetActive(shown);
}

// Takes the coin count to show; isIncrease marks a coin just taken, which is counted and flashes
// its gauge. A full first gauge arms the booster, except during a boost, when IBoosterUseGauge
// checks the coins again as its bar runs out.
void UIInGame::SetBoosterGauge(int cnt, bool isIncrease) {
  const int a = BoosterCoin();
  const bool shown = Shown(boosterBtnObj);
  const MyCarControl* car = MyCarControl::instance;
  const bool boosting = car && car->carDriftState == MyCarDriftState::Boost;
  if (cnt >= a) {
    if (boosting && shown) {
      canBooster = false;
      SetBoosterButton(false);
    } else if (!boosting && !shown) {
      canBooster = true;  // the frame update shows it once the car is on the road
    }
  } else if (shown) {
    canBooster = false;
    SetBoosterButton(false);
  }

  if (isIncrease) {
    ++runCoins;
    // The gauge the newest coin went into: with 5 coins a gauge, counts up to 5 flash the first, 6
    // to 10 the second and more the third.
    const int gauge = cnt <= a ? 0 : cnt <= 2 * a ? 1 : 2;
    RoutineHandle& cor = GaugeCor(gauge);
    // A coin taken during the same gauge's flash restarts it from the colour it has reached.
    StopRoutine(cor);
    if (Live() && static_cast<size_t>(gauge) < boosterGauges.size() && boosterGauges[static_cast<size_t>(gauge)])
      cor = StartRoutine(IBoosterGaugeAcquired(gauge));
  }
  FillGauges(cnt, a);
}

// Each gauge is its slot's rounded shape filled from the left: c of a coins
// fill c/a of its length.
void UIInGame::FillGauges(int cnt, int a) {
  int c = cnt;
  for (RectTransform* g : boosterGauges) {
    if (Image* img = g ? g->gameObject().GetComponent<Image>() : nullptr)
      img->fillAmount = c <= 0 ? 0.0f : c >= a ? 1.0f : Ratio(static_cast<float>(c), static_cast<float>(a));
    // Passes on what is left for the next gauge: 7 coins at 5 a gauge fill the first, then 2/5 of
    // the second, and -2 or less leaves the third empty. A missing gauge still uses up its share.
    c -= a;
  }
}

RoutineHandle& UIInGame::GaugeCor(int gauge) { return gauge == 0 ? gauge1Cor : gauge == 1 ? gauge2Cor : gauge3Cor; }

// Flashes a gauge from its present colour to white and back to red by moving green and blue
// together; from red, each way takes about 1 / kFlashRate seconds of game time.
Routine UIInGame::IBoosterGaugeAcquired(int gauge) {
  Image* img = boosterGauges[static_cast<size_t>(gauge)]->gameObject().GetComponent<Image>();
  if (!img) co_return;
  Color c = img->color;
  co_await NextFrame();
  while (true) {  // towards white
    c.g += kFlashRate * Time::deltaTime();
    c.b += kFlashRate * Time::deltaTime();
    if (c.g > 1) break;
    img->color = c;
    co_await NextFrame();
  }
  img->color = Color::White();
  // The loop above left the values past 1; the way back starts from exactly 1.
  c.g = c.b = 1;
  co_await NextFrame();
  while (true) {  // back to red
    c.g -= kFlashRate * Time::deltaTime();
    c.b -= kFlashRate * Time::deltaTime();
    if (c.g < 0) break;
    img->color = c;
    co_await NextFrame();
  }
  img->color = Color(1, 0, 0, 1);
  GaugeCor(gauge).Clear();
}

void UIInGame::SetBoosterUseGauge() {
  // Counted before the Live test, so boosters used while the HUD is hidden still add to the run's
  // total.
  ++runBoosters;
  if (boosterRunGauge && boosterRunGauge->gameObject().parent()) boosterRunGauge->gameObject().parent()->SetActive(true);
  canBooster = false;
  SetBoosterButton(false);
  StopRoutine(useGaugeCor);
  if (Live()) useGaugeCor = StartRoutine(IBoosterUseGauge());
}

// Drains the booster's bar over kBoosterSeconds of scaled game time, unlike the run's timer; it
// waits while the car is paused.
Routine UIInGame::IBoosterUseGauge() {
  Place(boosterRunGauge, {0, 0}, {kUseBarWidth, kBarHeight});
  float remaining = kBoosterSeconds;
  for (;;) {
    co_await NextFrame();
    const MyCarControl* car = MyCarControl::instance;
    if (!(car && car->isPause)) remaining -= Time::deltaTime();
    if (remaining < 0) break;
    const float f = remaining / kBoosterSeconds;
    // The bar moves left as it narrows: at half time it has half its width and sits half of
    // kUseBarShift to the left.
    Place(boosterRunGauge, {f * kUseBarShift - kUseBarShift, 0}, {f * kUseBarWidth, kBarHeight});
  }
  if (boosterRunGauge) {
    boosterRunGauge->sizeDelta.x = 0;
    if (GameObject* p = boosterRunGauge->gameObject().parent()) p->SetActive(false);
  }
  const MyCarControl* car = MyCarControl::instance;
  // Coins gathered during the boost didn't arm the button, so a gauge filled meanwhile does it
  // here; Update then shows the button on the road.
  if (car && car->runningAcquireCoin >= BoosterCoin()) canBooster = true;
  useGaugeCor.Clear();
}

// =============================================================================
// [SECTION] Tutorial pages
// =============================================================================

void UIInGame::Tuto1SetActive(bool isA) { Show(tuto1Obj, isA); }
void UIInGame::Tuto2SetActive(bool isA) { Show(tuto2Obj, isA); }
void UIInGame::Tuto3SetActive(bool isA) { Show(tuto3Obj, isA); }
void UIInGame::Tuto4SetActive(bool isA) { Show(tuto4Obj, isA); }

}  // namespace dl
