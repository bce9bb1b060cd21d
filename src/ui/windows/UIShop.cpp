/*
 * Refreshes the shop each time it is enabled: effects volume, both cube balances and the scroll
 * position. Balances are read from DataManager and not cached, so ReSetGoods has to run again
 * after they change for the texts to follow.
 */
#include "ui/windows/UIShop.h"

#include "data/CubeText.h"
#include "data/DataManager.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Text.h"
#include "ui/panel/UIGamePanel.h"

namespace dl {

DL_REGISTER_COMPONENT(UIShop);

void UIShop::DescribeFields(FieldTable<UIShop>& t) {
  t.Add("redCubeText", &UIShop::redCubeText);
  t.Add("blueCubeText", &UIShop::blueCubeText);
  t.Add("scrollRectImage", &UIShop::scrollRectImage);
  t.Add("contentRectTR", &UIShop::contentRectTR);
}

void UIShop::Awake() { audio_.Collect(gameObject()); }

void UIShop::OnEnable() {
  ResetSoundVolume();
  ReSetGoods();
  // Puts the list back at its start, so an earlier scroll position does not carry over.
  if (contentRectTR) contentRectTR->anchoredPosition = {kContentStartX, 0};
}

void UIShop::Update() {
  // Closing goes through the panel, not by hiding this object; without a panel Escape does
  // nothing.
  if (Input::GetKeyDown(Key::Escape) && UIGamePanel::instance) UIGamePanel::instance->ShopCloseBtnOnClick();
}

void UIShop::ResetShopItems() {
  // No row template yet: the list stays empty and does not scroll.
  if (scrollRectImage) scrollRectImage->raycastTarget = false;
}

void UIShop::ReSetGoods() {
  const DataManager* data = DataManager::instance;
  // Without a DataManager the texts keep what they last showed.
  if (!data) return;
  if (blueCubeText) blueCubeText->text = BlueCubeText(data->curBlueCube());
  if (redCubeText) redCubeText->text = RedCubeText(data->curRedCube());
}

void UIShop::ResetSoundVolume() {
  audio_.ApplyFxSwitch(gameObject());
}

}  // namespace dl
