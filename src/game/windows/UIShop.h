// The shop window: the two currency read-outs, the scroll view of its rows
// (one UIShopItem per shown shop table row, from the template
// "Prefabs/UI/ShopItem", built once by ResetShopItems) and the back key.
// Shown and closed by UIGamePanel; reads DataManager's shop table.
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
  static constexpr const char* kItemTemplate = "Prefabs/UI/ShopItem";
  // The list's layout, reference pixels.
  static constexpr float kContentStartX = -490;  // the content's x with the list at its start
  static constexpr float kRowPitch = 130;        // from one row to the next
  static constexpr float kFirstRowY = -98;       // the first row's y below the content's top
  static constexpr float kListMargin = 66;       // height of the list beyond its rows
  static constexpr float kContentWidth = 980;
  static constexpr float kViewHeight = 1240;  // the scroll view's height: the content's least height

  Text* redCubeText = nullptr;
  Text* blueCubeText = nullptr;
  Image* scrollRectImage = nullptr;        // the scroll view's touch area
  RectTransform* contentRectTR = nullptr;  // holds the rows

  static void DescribeFields(FieldTable<UIShop>& t);

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;  // the back key, after the popups over it took theirs

  void ResetShopItems();
  void ReSetGoods();
  void ResetSoundVolume();

 private:
  WindowAudio audio_;
};

}  // namespace dl
