/*
 * Runs the garage window: it shows one car's name, run time and level, steps through the cars, and
 * buys or upgrades the one on show. OnEnable starts from the car in use; Browse then changes the
 * car held by MyCarControl, and prices and purchases follow that car through ShownCarID. Level 0
 * stands for a locked car, so buying is simply the upgrade from level 0, and both sub-windows end
 * in Confirm. A successful Confirm makes the car the one in use and redraws the balances and the
 * car's details.
 */
#include "game/windows/UICarport.h"

#include "engine/core/Log.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/CubeText.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UICarport);

namespace {

constexpr int kShownTimeFactor = 3;  // the garage shows run times three times over

// The run time at `level`: the row at that position (rows are one per level,
// in order), or 0 when the table has none there.
int TimeAtPosition(const CarInfoData& row, int level) {
  if (level < 0 || static_cast<size_t>(level) >= row.CarTime.size()) return 0;
  return row.CarTime[static_cast<size_t>(level)].Time;
}

// The run time of the last row whose Level is `level`, or 0.
int TimeOfLevel(const CarInfoData& row, int level) {
  int time = 0;
  for (const CarTimeData& t : row.CarTime)
    if (t.Level == level) time = t.Time;
  return time;
}

std::string ShownTime(int seconds) {
  // Widened to 64 bits before multiplying, so a large time cannot overflow int. A run time of 90
  // is shown as 270.
  return Culture::FormatN0(static_cast<int64_t>(seconds) * kShownTimeFactor);
}

}  // namespace

void UICarport::DescribeFields(FieldTable<UICarport>& t) {
  t.Add("redCubeText", &UICarport::redCubeText);
  t.Add("blueCubeText", &UICarport::blueCubeText);
  t.Add("carNameText", &UICarport::carNameText);
  t.Add("carTimerText", &UICarport::carTimerText);
  t.Add("plusImg", &UICarport::plusImg);
  t.Add("carLVText", &UICarport::carLVText);
  t.Add("carLevelObjects", &UICarport::carLevelObjects);
  t.Add("upgradeObj", &UICarport::upgradeObj);
  t.Add("curTimerText", &UICarport::curTimerText);
  t.Add("nextTimerText", &UICarport::nextTimerText);
  t.Add("curLVText", &UICarport::curLVText);
  t.Add("nextLVText", &UICarport::nextLVText);
  t.Add("upgraderedCubeText", &UICarport::upgraderedCubeText);
  t.Add("carLockObj", &UICarport::carLockObj);
  t.Add("carBuyObj", &UICarport::carBuyObj);
  t.Add("carBuyPirceText", &UICarport::carBuyPirceText);
  t.Add("nextIconObj", &UICarport::nextIconObj);
}

std::string UICarport::LevelText(int level, int maxLevel) {
  // With a maxLevel of 10, level 9 still shows its number, while 10 and anything above it reads
  // MAX.
  return level < maxLevel ? "LV." + Culture::Format00(level) : std::string("MAX");
}

void UICarport::Awake() {
  audio_.Collect(gameObject());
  // The hint is switched on here and not in OnEnable, so once Browse has put it away, reopening
  // the window does not bring it back.
  Show(nextIconObj, true);
  GameObject& root = gameObject();
  static constexpr ButtonRow<UICarport> kButtons[] = {
      {"PrevCarSelectBtn", &UICarport::PrevCarSelectBtnOnClick},
      {"NextCarSelectBtn", &UICarport::NextCarSelectBtnOnClick},
      {"UpgradeOpenBtn", &UICarport::UpgradeOpenBtnOnClick},
      {"UpgradeCloseBtn", &UICarport::UpgradeCloseBtnOnClick},
      {"CarUpgradeBtn", &UICarport::CarUpgradeBtnOnClick},
      {"CarBuyOpenBtn", &UICarport::CarBuyOpenBtnOnClick},
      {"CarBuyCloseBtn", &UICarport::CarBuyCloseBtnOnClick},
      {"CarBuyBtn", &UICarport::CarBuyBtnOnClick},
  };
  // The owner type is spelled out because a plain array cannot be deduced as a std::span; with the
  // type given, the array converts.
  dl::BindButtons<UICarport>(root, *this, kButtons);
}

void UICarport::OnEnable() {
  ResetSoundVolume();
  // Either sub-window may still be open from the last visit, with figures for another car, so both
  // are closed on each opening.
  Show(upgradeObj, false);
  Show(carBuyObj, false);
  ReSetGoods();
  if (const DataManager* data = DataManager::instance)
    SetCarInfo(data->curMyCarID(), data->GetCarCurLV(data->curMyCarID()));
  // Noted afresh on each opening while the hint is up, so that the full round Browse looks for
  // starts from the car shown now.
  if (nextIconObj && nextIconObj->activeSelf()) firstCarID = ShownCarID();
}

void UICarport::Update() {
  if (Input::GetKeyDown(Key::Escape) && UIGamePanel::instance)
    UIGamePanel::instance->CarportCloseBtnOnClick();
}

// The car on display comes first and the saved choice is only the fallback. Using the saved choice
// alone would price and sell the wrong car after browsing.
int UICarport::ShownCarID() const {
  if (MyCarControl::instance) return MyCarControl::instance->curCarID;
  return DataManager::instance ? DataManager::instance->curMyCarID() : 0;
}

void UICarport::ReSetGoods() {
  const DataManager* data = DataManager::instance;
  if (!data) return;
  Write(blueCubeText, BlueCubeText(data->curBlueCube()));
  Write(redCubeText, RedCubeText(data->curRedCube()));
}

void UICarport::ResetSoundVolume() {
  audio_.ApplyFxSwitch(gameObject());
}

void UICarport::SetCarInfo(int carID, int carLV) {
  const DataManager* data = DataManager::instance;
  if (!data) return;
  const CarInfoData& row = data->GetCarInfoData(carID);
  const int maxLevel = data->maxLevel();
  Write(carNameText, row.Name);
  Write(carTimerText, ShownTime(TimeAtPosition(row, carLV)));
  Write(carLVText, LevelText(carLV, maxLevel));
  // Level 3 shows the objects at indices 0, 1 and 2 and hides the rest; level 0 hides them all.
  for (size_t i = 0; i < carLevelObjects.size(); ++i) Show(carLevelObjects[i], static_cast<int>(i) < carLV);
  Show(carLockObj, carLV == 0);
  // The plus sign marks a car that can still be upgraded, so it is off for a locked car and at the
  // top level.
  if (plusImg) plusImg->SetEnabled(carLV > 0 && carLV < maxLevel);
}

// =============================================================================
// [SECTION] Browsing
// =============================================================================

void UICarport::PrevCarSelectBtnOnClick() {
  Browse(false);
}
void UICarport::NextCarSelectBtnOnClick() {
  Browse(true);
}

void UICarport::Browse(bool next) {
  SoundManager::Click();
  DataManager* data = DataManager::instance;
  MyCarControl* car = MyCarControl::instance;
  if (!data || !car) return;
  // Steps from the car on display, not the saved one, so repeated presses keep moving along.
  const int id = next ? data->GetNextCarID(car->curCarID) : data->GetPrevCarID(car->curCarID);
  car->ChangeCar(id);
  SetCarInfo(id, data->GetCarCurLV(id));
  // Once the player has come round to the first car again, the hint has done its work.
  if (nextIconObj && nextIconObj->activeSelf() && id == firstCarID) nextIconObj->SetActive(false);
}

// =============================================================================
// [SECTION] The two sub-windows
// =============================================================================

void UICarport::UpgradeOpenBtnOnClick() {
  const DataManager* data = DataManager::instance;
  if (!data) return;
  const CarInfoData& row = data->GetCarInfoData(ShownCarID());
  const int level = data->GetCarCurLV(row.ID);
  if (level == 0) {
    // A locked car goes to the buy window instead. That handler plays the click itself, so none is
    // played before this point.
    CarBuyOpenBtnOnClick();
    return;
  }
  if (level >= data->maxLevel()) return;  // nothing to upgrade: not even the click
  SoundManager::Click();
  const int price = data->GetUpgradeCarPrice(ShownCarID());
  Show(upgradeObj, true);
  Write(curTimerText, ShownTime(TimeOfLevel(row, level)));
  Write(curLVText, "LV." + Culture::Format00(level));
  // The current level is below the maximum here, so it always has a number, but the next may not:
  // with a maxLevel of 10, level 9 leads to MAX.
  Write(nextLVText, LevelText(level + 1, data->maxLevel()));
  Write(nextTimerText, ShownTime(TimeOfLevel(row, level + 1)));
  Write(upgraderedCubeText, Culture::FormatN0(price));
}

void UICarport::UpgradeCloseBtnOnClick() {
  SoundManager::Click();
  Show(upgradeObj, false);
}

void UICarport::CarBuyOpenBtnOnClick() {
  SoundManager::Click();
  Show(carBuyObj, true);
  if (const DataManager* data = DataManager::instance)
    Write(carBuyPirceText, Culture::FormatN0(data->GetUpgradeCarPrice(ShownCarID())));
}

void UICarport::CarBuyCloseBtnOnClick() {
  SoundManager::Click();
  Show(carBuyObj, false);
}

void UICarport::CarUpgradeBtnOnClick() {
  Confirm(upgradeObj);
}
void UICarport::CarBuyBtnOnClick() {
  Confirm(carBuyObj);
}

// Shared by buying and upgrading, which differ only in the sub-window to close. That window closes
// only after a purchase went through; on the early returns it stays open.
void UICarport::Confirm(GameObject* subWindow) {
  SoundManager::Click();
  DataManager* data = DataManager::instance;
  if (!data) return;
  const int id = ShownCarID();
  const int price = data->GetUpgradeCarPrice(id);
  // A balance equal to the price is enough: 500 cubes pay for a price of 500, while 499 bring up
  // the panel's notice and change nothing.
  if (data->curRedCube() < price) {
    if (UIGamePanel::instance) UIGamePanel::instance->CarportGoodsNotEnough();
    return;
  }
  // The level is kept from before the call because a change in it is the only sign used here that
  // UpgradeCar went through.
  const int before = data->GetCarCurLV(id);
  data->UpgradeCar(id);
  if (data->GetCarCurLV(id) == before) {
    // No price for that step in the car table: nothing was bought.
    Log::Warn("garage: car %d has no price for level %d; nothing bought", id, before + 1);
    return;
  }
  // Has to come before the refresh below, which reads curMyCarID: a car just bought while browsing
  // would otherwise be replaced on the panel by the details of the one used before.
  data->SetUseCar(id);
  Show(subWindow, false);
  ReSetGoods();
  SetCarInfo(data->curMyCarID(), data->GetCarCurLV(data->curMyCarID()));
  if (MyCarControl::instance) MyCarControl::instance->PlayCarOpenEffect();
}

}  // namespace dl
