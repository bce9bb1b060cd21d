#include "game/windows/UIShop.h"

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/CubeText.h"
#include "game/progress/DataManager.h"

namespace dl {

DL_DEFINE_COMPONENT(UIShop);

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
  if (contentRectTR) contentRectTR->anchoredPosition = {kContentStartX, 0};
}

void UIShop::Update() {
  if (Input::GetKeyDown(Key::Escape) && UIGamePanel::instance) UIGamePanel::instance->ShopCloseBtnOnClick();
}

void UIShop::ResetShopItems() {
  // No row template yet: the list stays empty and does not scroll.
  if (scrollRectImage) scrollRectImage->raycastTarget = false;
}

void UIShop::ReSetGoods() {
  const DataManager* data = DataManager::instance;
  if (!data) return;
  if (blueCubeText) blueCubeText->text = BlueCubeText(data->curBlueCube());
  if (redCubeText) redCubeText->text = RedCubeText(data->curRedCube());
}

void UIShop::ResetSoundVolume() {
  audio_.ApplyFxSwitch(gameObject());
}

}  // namespace dl
