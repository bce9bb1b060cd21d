// The lobby window's own read-outs: red and blue cubes, the blue cube refill
// count-down (a routine, at most one), the notice marker and the advert-offer
// button's enable switch, and the best distance ("NEW BEST" after the run
// that set it). Its buttons belong to UIGamePanel, which shows and hides it;
// reads DataManager, BestDistance and the stored "AlarmShow".
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class Button;
class GameObject;
class Text;

class UIMainWin : public Behaviour {
  DL_COMPONENT(UIMainWin)

 public:
  Text* redCubeText = nullptr;
  Text* blueCubeText = nullptr;
  GameObject* timerObj = nullptr;  // holder of the count-down, shown while one runs
  Text* timerText = nullptr;       // "mm:ss"
  Button* pplBtn = nullptr;        // advert offer
  GameObject* alarmObj = nullptr;  // notice marker; may be unset
  Text* bestText = nullptr;        // the best distance; its object hides while there is none; may be unset
  GameObject* quitPopUp = nullptr;  // the back key's question (UIQuitPopUp); may be unset
  float blueCubeTimer = 0;         // seconds left in the count-down

  static void DescribeFields(FieldTable<UIMainWin>& t);

  static constexpr const char* kAlarmKey = "AlarmShow";

  void OnEnable() override;
  void OnApplicationPause(bool paused) override;
  // The back key that nothing over the lobby took asks whether to quit.
  void LateUpdate() override;

  void ResetGoods();
  void SetBlueCube(int cube, float timer);
  void SetGoods(int redCube, int blueCube);
  void PPLBtnSetEnable(bool isE);
  void ShowBest();

  // The best distance's read-out: "BEST 1,234m", "NEW BEST 1,234m".
  static std::string BestText(int metres, bool isNew);

  // "mm:ss" of the whole seconds in `seconds` (minutes may pass 59).
  static std::string CountDownText(float seconds);

 private:
  Routine BlueCubeTimer();
  void WriteCountDown();
  int shownSeconds_ = -1;
};

}  // namespace dl
