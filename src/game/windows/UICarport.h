// The garage: browses the car table on the lobby stage (through the car's
// ChangeCar), shows the shown car's name, level, run time and pips, and buys
// or upgrades it with red cubes through its two sub-windows. Opened and
// closed by UIGamePanel (which also makes an owned shown car the car in use
// on leaving); reads and pays through DataManager.
#pragma once

#include <vector>

#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class GameObject;
class Image;
class Text;

class UICarport : public Behaviour {
  DL_COMPONENT(UICarport)

 public:
  // ---- scene references ----
  Text* redCubeText = nullptr;
  Text* blueCubeText = nullptr;
  Text* carNameText = nullptr;
  Text* carTimerText = nullptr;              // the shown car's run time at its level, x 3
  Image* plusImg = nullptr;                  // upgrade marker: an owned car below the top level
  Text* carLVText = nullptr;                 // "LV.07" or "MAX"
  std::vector<GameObject*> carLevelObjects;  // level pips: pip i shown below the car's level
  GameObject* upgradeObj = nullptr;          // the upgrade sub-window
  Text* curTimerText = nullptr;
  Text* nextTimerText = nullptr;
  Text* curLVText = nullptr;
  Text* nextLVText = nullptr;
  Text* upgraderedCubeText = nullptr;  // upgrade price
  GameObject* carLockObj = nullptr;    // shown on a car not owned
  GameObject* carBuyObj = nullptr;     // the purchase sub-window
  Text* carBuyPirceText = nullptr;     // purchase price
  GameObject* nextIconObj = nullptr;   // browsing hint, until browsing comes back to the first car seen

  int firstCarID = -1;  // the car shown when the hint was last armed; -1 until then

  static void DescribeFields(FieldTable<UICarport>& t);

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;  // the back key, after the popups over it took theirs

  // ---- button handlers ----
  void PrevCarSelectBtnOnClick();
  void NextCarSelectBtnOnClick();
  void UpgradeOpenBtnOnClick();
  void UpgradeCloseBtnOnClick();
  void CarUpgradeBtnOnClick();
  void CarBuyOpenBtnOnClick();
  void CarBuyCloseBtnOnClick();
  void CarBuyBtnOnClick();

  void SetCarInfo(int carID, int carLV);
  void ReSetGoods();
  void ResetSoundVolume();

  // "LV.07" below `maxLevel`, "MAX" at or above it.
  static std::string LevelText(int level, int maxLevel);

 private:
  void Browse(bool next);
  // Pays for the shown car's next level and closes `subWindow`; short of red
  // cubes the garage gives way to the shop and nothing is paid.
  void Confirm(GameObject* subWindow);
  int ShownCarID() const;
  WindowAudio audio_;
};

}  // namespace dl
