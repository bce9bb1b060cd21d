/*
 * Draws one shop entry and carries out its purchase. SetShopItem stores the entry and sets icons,
 * colours and price by pay kind; BuyButtonOnClick branches on the same kind. Cube and free
 * purchases end in PayRow, which credits the reward, runs the stored callback and opens the reward
 * popup, while an advert row only opens the offer. For a free row, ReadFreeWait turns
 * DataManager's wait into a ready time, and DrawFreePrice compares that with the clock each
 * update.
 */
#include "game/windows/UIShopItem.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/windows/UIMainWin.h"

namespace dl {

DL_DEFINE_COMPONENT(UIShopItem);

namespace {

// Where the price icon sits on the buy button, by pay kind (reference pixels).
struct PriceIconPlace {
  Vec2 position, size;
  float scale;
};
constexpr PriceIconPlace kFreeIcon{{-102, 0}, {133, 105}, 0.7f};
constexpr PriceIconPlace kRedCubeIcon{{-105, 0}, {95, 109}, 0.6f};
constexpr Vec2 kPriceTextPosition{42, 2};
constexpr Vec2 kPriceTextSize{200, 90};

// An object without a RectTransform is left where the template put it.
void Place(GameObject& g, Vec2 position, Vec2 size) {
  if (auto* r = g.GetComponent<RectTransform>()) {
    r->anchoredPosition = position;
    r->sizeDelta = size;
  }
}

}  // namespace

void UIShopItem::DescribeFields(FieldTable<UIShopItem>& t) {
  t.Add("cubeImg", &UIShopItem::cubeImg);
  t.Add("cubeText", &UIShopItem::cubeText);
  t.Add("buttonImg", &UIShopItem::buttonImg);
  t.Add("priceImg", &UIShopItem::priceImg);
  t.Add("priceText", &UIShopItem::priceText);
  t.Add("priceSprite", &UIShopItem::priceSprite);
}

void UIShopItem::Awake() {
  FindAnimator();
  // bound_ keeps a repeated Awake from adding a second listener, which would buy twice on one tap.
  if (bound_ || !buttonImg) return;
  if (auto* b = buttonImg->gameObject().GetComponent<Button>()) {
    b->onClick.AddListener([this] { BuyButtonOnClick(); });
    bound_ = true;
  } else {
    Log::Warn("ui: shop row \"%s\" has no buy button; it cannot be bought", gameObject().name().c_str());
  }
}

// The rows are set up while the shop is still hidden, before their first
// activation: the animator is looked up by whichever comes first.
void UIShopItem::FindAnimator() {
  if (!ani && buttonImg) ani = buttonImg->gameObject().GetComponent<Animator>();
}

// Returns a reference, so the fallback is a static string that outlives the call. An index beyond
// the list gives "white".
const std::string& UIShopItem::Sprite(size_t i) const {
  static const std::string kWhite = "white";
  return i < priceSprite.size() ? priceSprite[i] : kWhite;
}

void UIShopItem::SetShopItem(const ShopInfoData& data, BuyAction action) {
  shopData_ = &data;
  buyAction_ = std::move(action);
  FindAnimator();

  const bool blue = data.GivesBlueCubes();
  if (cubeImg) cubeImg->sprite = Sprite(blue ? 1 : 2);
  if (cubeText) {
    cubeText->text =
        (blue ? "Blue " : "Red ") + Culture::FormatN0(blue ? data.RewardBlueCube : data.RewardPinkCube);
    cubeText->color = blue ? kBlueRewardColor : kPinkRewardColor;
  }

  const bool redCube = data.PayType() == SHOP_ITEM_PAY_TYPE::RED_CUBE;
  if (buttonImg) buttonImg->color = redCube ? kRedCubeButtonColor : kFreeButtonColor;
  if (priceImg) {
    const PriceIconPlace& at = redCube ? kRedCubeIcon : kFreeIcon;
    GameObject& g = priceImg->gameObject();
    g.SetActive(true);
    priceImg->sprite = Sprite(redCube ? 2 : 0);
    Place(g, at.position, at.size);
    g.transform.SetLocalScale({at.scale, at.scale, 1});
  }
  // A red cube price never pulses. A free row may be switched off again by DrawFreePrice below if
  // it is still waiting.
  if (ani) ani->SetEnabled(!redCube);
  if (priceText) {
    priceText->text = redCube ? Culture::FormatN0(data.PricePinkCube) : std::string("FREE");
    priceText->color = Color{1, 1, 1, 1};
    Place(priceText->gameObject(), kPriceTextPosition, kPriceTextSize);
  }
  // No wait is ever -1, so the next draw cannot be skipped as unchanged. The ready time must be
  // read before that draw, or it would show a stale wait.
  shownWait_ = -1;
  ReadFreeWait();
  DrawFreePrice();
}

// Advert rows are excluded: they have no waiting period and keep the "FREE" set in SetShopItem. It
// is also false before a table entry is set, which lets OnEnable and Update run early.
bool UIShopItem::IsFreeRow() const {
  return shopData_ && shopData_->PayType() == SHOP_ITEM_PAY_TYPE::AD_FREE && !shopData_->IsAdWatch();
}

void UIShopItem::OnEnable() {
  ReadFreeWait();
  DrawFreePrice();
}

void UIShopItem::Update() { DrawFreePrice(); }

void UIShopItem::ReadFreeWait() {
  const DataManager* data = DataManager::instance;
  if (!IsFreeRow() || !data) return;
  const auto wait = std::chrono::duration<double>(data->FreeRowWait(shopData_->ID));
  // Storing a moment instead of a remaining time means no countdown has to be kept per frame, and
  // time spent with the shop hidden counts too.
  freeReadyAt_ = WallClock::Now() + std::chrono::duration_cast<WallClock::TimePoint::duration>(wait);
}

void UIShopItem::DrawFreePrice() {
  if (!IsFreeRow() || !priceText) return;
  const float wait = std::chrono::duration<float>(freeReadyAt_ - WallClock::Now()).count();
  // Rounded up so that "FREE" appears only once the wait is over: 59.2 seconds left shows 60, and
  // 0.3 still shows 1.
  const int whole = wait > 0 ? static_cast<int>(std::ceil(wait)) : 0;
  if (whole == shownWait_) return;  // the text changes once a second at most
  shownWait_ = whole;
  priceText->text = whole > 0 ? UIMainWin::CountDownText(static_cast<float>(whole)) : std::string("FREE");
  if (ani) ani->SetEnabled(whole == 0);  // the pulse says it is ready
}

void UIShopItem::BuyButtonOnClick() {
  if (!shopData_) return;
  const ShopInfoData& row = *shopData_;
  DataManager* data = DataManager::instance;
  if (row.PayType() == SHOP_ITEM_PAY_TYPE::RED_CUBE) {
    Log::Info("Shop Buy Item : PricePinkCube");
    // Short of red cubes: nothing at all happens, not even the click.
    if (!data || data->curRedCube() < row.PricePinkCube) return;
    SoundManager::Click();
    data->UseRedCube(row.PricePinkCube);
    PayRow();
  } else if (row.IsAdWatch()) {
    Log::Info("Shop Buy Item : PriceAdWatch");
    SoundManager::Click();
    // The advert offer pays its own fixed reward once the video has run.
    if (UIGamePanel::instance) UIGamePanel::instance->ShowAdViewPopUp();
  } else {
    Log::Info("Shop Buy Item : ETC~~~~");
    // Once per period: a tap while it waits does nothing.
    if (!data || !data->TakeFreeRow(row.ID)) return;
    SoundManager::Click();
    PayRow();
    ReadFreeWait();
    DrawFreePrice();
  }
}

// Needs shopData_ set, which BuyButtonOnClick checks, and the price already settled, since nothing
// is charged here.
void UIShopItem::PayRow() {
  const ShopInfoData& row = *shopData_;
  DataManager* data = DataManager::instance;
  const bool blue = row.GivesBlueCubes();
  const int amount = blue ? row.RewardBlueCube : row.RewardPinkCube;
  if (data) {
    if (blue)
      data->PlusBlueCube(amount);
    else
      data->PlusRedCube(amount);
  }
  // Runs after the credit so that the shop's read-outs show the new balance.
  if (buyAction_) buyAction_();
  if (UIGamePanel::instance) UIGamePanel::instance->ShowRewardWindow(amount, !blue);
}

}  // namespace dl
