/*
 * Writes the lobby's cube counts, refill count-down and best distance, and turns an unused back
 * key into the quit question. ResetGoods reads DataManager and hands the blue cubes to
 * SetBlueCube, which starts the BlueCubeTimer routine when time remains. At the end of the count
 * the routine adds the cube and calls SetBlueCube again, so one refill leads into the next.
 */
#include "game/windows/UIMainWin.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/car/MyCarControl.h"
#include "game/progress/BestDistance.h"
#include "game/progress/CubeText.h"
#include "game/progress/DataManager.h"

namespace dl {

DL_DEFINE_COMPONENT(UIMainWin);

void UIMainWin::DescribeFields(FieldTable<UIMainWin>& t) {
  t.Add("redCubeText", &UIMainWin::redCubeText);
  t.Add("blueCubeText", &UIMainWin::blueCubeText);
  t.Add("timerObj", &UIMainWin::timerObj);
  t.Add("timerText", &UIMainWin::timerText);
  t.Add("pplBtn", &UIMainWin::pplBtn);
  t.Add("alarmObj", &UIMainWin::alarmObj);
  t.Add("bestText", &UIMainWin::bestText);
  t.Add("quitPopUp", &UIMainWin::quitPopUp);
}

void UIMainWin::LateUpdate() {
  // A popup that closed on the back key earlier in this frame is already inactive here, but it has
  // taken the key, so the question does not reopen at once.
  if (quitPopUp && !quitPopUp->activeSelf() && Input::TakeBackKey()) quitPopUp->SetActive(true);
}

std::string UIMainWin::CountDownText(float seconds) {
  // 125.9 becomes 125 and reads "02:05"; 3725 reads "62:05", as there is no hours part.
  const int w = static_cast<int>(seconds);  // toward zero
  return Culture::Format00(w / 60) + ":" + Culture::Format00(w % 60);
}

void UIMainWin::OnEnable() {
  ResetGoods();
  PPLBtnSetEnable(true);
  if (alarmObj) alarmObj->SetActive(PrefsStore::GetInt(kAlarmKey, 1) == 1);
  ShowBest();
}

std::string UIMainWin::BestText(int metres, bool isNew) {
  return std::string(isNew ? "NEW BEST " : "BEST ") + Culture::FormatN0(metres) + "m";
}

void UIMainWin::ShowBest() {
  if (!bestText) return;
  const int best = BestDistance::Get();
  bestText->gameObject().SetActive(best > 0);
  if (best > 0) bestText->text = BestText(best, BestDistance::lastRunWasBest());
}

void UIMainWin::OnApplicationPause(bool paused) {
  // Acts on entering the pause, not on leaving it: the count and remaining time are read afresh
  // and the count-down restarts from them.
  if (!paused || !DataManager::instance) return;
  float remain = 0;
  const int cube = DataManager::instance->GetBlueCube(remain);
  SetBlueCube(cube, remain);
}

void UIMainWin::ResetGoods() {
  DataManager* data = DataManager::instance;
  if (!data) return;
  float remain = 0;
  const int cube = data->GetBlueCube(remain);
  if (redCubeText) redCubeText->text = RedCubeText(data->curRedCube());
  // More than a read-out: this puts the car in use back on the stage in place of one that was only
  // being browsed.
  if (MyCarControl::instance) MyCarControl::instance->ChangeCar(data->curMyCarID());
  SetBlueCube(cube, remain);
}

void UIMainWin::SetBlueCube(int cube, float timer) {
  // The old count-down must stop first, or two routines would both subtract from blueCubeTimer and
  // it would run at double speed.
  StopAllRoutines();
  if (blueCubeText) blueCubeText->text = BlueCubeText(cube);
  blueCubeTimer = timer;
  if (timer > 0) {
    if (timerObj) timerObj->SetActive(true);
    // No whole second equals -1, so the first WriteCountDown always writes.
    shownSeconds_ = -1;
    WriteCountDown();
    StartRoutine(BlueCubeTimer());
  } else if (timerObj) {
    timerObj->SetActive(false);
  }
}

void UIMainWin::WriteCountDown() {
  const int w = blueCubeTimer > 0 ? static_cast<int>(blueCubeTimer) : 0;
  // The text is rebuilt only when the whole second changes: 9.8 and 9.1 both give 9.
  if (!timerText || w == shownSeconds_) return;
  shownSeconds_ = w;
  timerText->text = CountDownText(static_cast<float>(w));
}

Routine UIMainWin::BlueCubeTimer() {
  co_await NextFrame();
  for (;;) {
    // Real seconds: the refill interval is real time, and the lobby's clock
    // often runs at 1.3 (the car's start ends with the fast-play scale).
    blueCubeTimer -= Time::unscaledDeltaTime();
    WriteCountDown();
    if (blueCubeTimer < 0) break;
    co_await NextFrame();
  }
  if (DataManager* data = DataManager::instance) {
    float remain = 0;
    // Sets remain to the time for the next refill; at 0 SetBlueCube hides the timer and starts no
    // new routine.
    data->PlusBlueCube(remain);
    SetBlueCube(data->curBlueCube(), remain);  // ends this routine
  }
}

void UIMainWin::SetGoods(int redCube, int blueCube) {
  if (redCubeText) redCubeText->text = std::to_string(redCube);
  if (blueCubeText) blueCubeText->text = std::to_string(blueCube);
}

void UIMainWin::PPLBtnSetEnable(bool isE) {
  if (pplBtn) pplBtn->interactable = isE;
}

}  // namespace dl
