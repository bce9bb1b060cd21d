// The shop window: the two currency read-outs, the scroll view of its rows
// and the back key. The rows (one per shop table row, from the template
// "Prefabs/UI/ShopItem") are not built yet: ResetShopItems only leaves the
// list empty. Shown and closed by UIGamePanel; reads DataManager.
#pragma once

#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class Image;
class RectTransform;
class Text;

class UIShop : public Behaviour {
  DL_COMPONENT(UIShop)

 public:
  static constexpr float kContentStartX = -490;  // reference pixels: the list at its start

  Text* redCubeText = nullptr;
  Text* blueCubeText = nullptr;
  Image* scrollRectImage = nullptr;        // the scroll view's touch area
  RectTransform* contentRectTR = nullptr;  // holds the rows

  static void DescribeFields(FieldTable<UIShop>& t);

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void ResetShopItems();
  void ReSetGoods();
  void ResetSoundVolume();

 private:
  WindowAudio audio_;
};

}  // namespace dl
