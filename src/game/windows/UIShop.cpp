/*
 * Builds the shop's rows from DataManager's table and keeps the two balances on show.
 * ResetShopItems makes and places the rows; each row gets a callback to ReSetGoods, so a purchase
 * updates the balances at once. Opening the window refreshes them too and returns the list to its
 * start.
 */
#include "game/windows/UIShop.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/CubeText.h"
#include "game/progress/DataManager.h"
#include "game/windows/UIShopItem.h"

namespace dl {

DL_DEFINE_COMPONENT(UIShop);

namespace {

std::string Numbered(const char* prefix, size_t i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}

}  // namespace

void UIShop::DescribeFields(FieldTable<UIShop>& t) {
  t.Add("redCubeText", &UIShop::redCubeText);
  t.Add("blueCubeText", &UIShop::blueCubeText);
  t.Add("scrollRectImage", &UIShop::scrollRectImage);
  t.Add("contentRectTR", &UIShop::contentRectTR);
}

void UIShop::Awake() {
  audio_.Collect(gameObject());
}

void UIShop::OnEnable() {
  ResetSoundVolume();
  ReSetGoods();
  if (contentRectTR) contentRectTR->anchoredPosition = {kContentStartX, 0};
}

void UIShop::LateUpdate() {
  if (UIGamePanel::instance && Input::TakeBackKey()) UIGamePanel::instance->ShopCloseBtnOnClick();
}

// Call it once: it adds rows and removes none, so a second call would lay another set over the
// first.
void UIShop::ResetShopItems() {
  GameObject* tpl = Resources::LoadTemplate(kItemTemplate);
  if (!tpl) {
    Log::Warn("shop: no row template \"%s\"; the shop stays empty", kItemTemplate);
    return;
  }
  const DataManager* data = DataManager::instance;
  if (!data) return;
  if (!contentRectTR) {
    Log::Warn("shop: the window has no content rectangle; no rows are built");
    return;
  }
  // Held by reference because each row keeps a pointer to its entry; pointers into a local copy
  // would dangle after this method.
  const std::vector<ShopInfoData>& rows = data->shopDatas().ShopInfos;
  int k = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Entries with ID 0 are not shown. Names use the table index i and positions the shown count
    // k, so a skipped entry leaves a gap in the numbers but none in the list.
    if (rows[i].ID == 0) continue;
    GameObject* g = World::Get().Instantiate(*tpl, &contentRectTR->gameObject());
    g->SetName(Numbered("ShopItem", i));
    auto* item = g->GetComponent<UIShopItem>();
    if (!item) {
      Log::Warn("shop: the template \"%s\" has no UIShopItem; the shop stays empty", kItemTemplate);
      Destroy(g);
      return;
    }
    item->SetShopItem(rows[i], [this] { ReSetGoods(); });
    // Each row's button takes the row's number, so a scenario can press it.
    if (item->buttonImg) item->buttonImg->gameObject().SetName(Numbered("BuyButton", i));
    // The first three rows sit at y -98, -228 and -358.
    if (auto* r = g->GetComponent<RectTransform>())
      r->anchoredPosition = {0, -kRowPitch * static_cast<float>(k) + kFirstRowY};
    g->transform.SetLocalScale({1, 1, 1});
    ++k;
  }
  // Nine rows need 1236, less than the view's 1240, so the content takes 1240 and the touch area
  // is off; ten need 1366 and can be dragged.
  const float h = kRowPitch * static_cast<float>(k) + kListMargin;
  contentRectTR->sizeDelta = {kContentWidth, std::max(h, kViewHeight)};
  if (scrollRectImage) scrollRectImage->raycastTarget = h > kViewHeight;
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
