// One row of the shop: what it gives (blue or red cubes) and its price (red
// cubes, an advert, or free), drawn by pay kind, and its buy button. A free
// row pays once per DataManager's free-row period and, until it is ready
// again, shows the time left where it says "FREE". Made
// from the template "Prefabs/UI/ShopItem" and set up by UIShop; pays through
// DataManager and opens the reward or advert-offer popup through UIGamePanel.
#pragma once

#include <string>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"
#include "engine/core/WallClock.h"
#include "engine/scene/Behaviour.h"
#include "game/progress/GameData.h"

namespace dl {

class Animator;
class Image;
class Text;

class UIShopItem : public Behaviour {
  DL_COMPONENT(UIShopItem)

 public:
  using BuyAction = InlineFunction<void(), 32>;

  static constexpr Color kBlueRewardColor{0.01569f, 0.9647f, 1, 1};
  static constexpr Color kPinkRewardColor{1, 0.4314f, 0.792f, 1};
  static constexpr Color kFreeButtonColor{0.8941176f, 0, 0, 1};
  static constexpr Color kRedCubeButtonColor{0, 0, 0, 0.66667f};

  // ---- template references ----
  Image* cubeImg = nullptr;    // icon of what the row gives
  Text* cubeText = nullptr;    // amount it gives
  Image* buttonImg = nullptr;  // the buy button's background
  Image* priceImg = nullptr;   // icon beside the price
  Text* priceText = nullptr;
  std::vector<std::string> priceSprite;  // [0] free/advert, [1] blue cube, [2] red cube
  Animator* ani = nullptr;               // the buy button's pulse, found on buttonImg's object

  static void DescribeFields(FieldTable<UIShopItem>& t);

  void Awake() override;
  void OnEnable() override;  // a free row reads its time left again
  void Update() override;    // and counts it down on the wall clock

  // Keeps the table row (owned by DataManager for the whole run) and the
  // callback run after each successful buy, and draws the row.
  void SetShopItem(const ShopInfoData& data, BuyAction action);
  void BuyButtonOnClick();

  const ShopInfoData* shopData() const { return shopData_; }

 private:
  void FindAnimator();
  void PayRow();
  bool IsFreeRow() const;
  void ReadFreeWait();  // from DataManager
  void DrawFreePrice();
  const std::string& Sprite(size_t i) const;

  const ShopInfoData* shopData_ = nullptr;
  BuyAction buyAction_;
  bool bound_ = false;
  WallClock::TimePoint freeReadyAt_{};  // a free row pays again from then
  int shownWait_ = -1;  // whole seconds a waiting free row shows; 0 once it reads "FREE"
};

}  // namespace dl
