// The shop in the real scene: its rows from the table (names, places, the
// content's height and whether it scrolls), each row's look by pay kind,
// buying by red cubes, advert and free rows, the scroll view and the back key.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Settings.h"
#include "engine/ui/Animator.h"
#include "engine/ui/RectTransform.h"
#include "game/progress/SaveLoadScript.h"
#include "game/windows/UIReward.h"
#include "game/windows/UIMainWin.h"
#include "game/windows/UIShopItem.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using Screens = std::vector<std::string>;
namespace fs = std::filesystem;

// A shop table of `ids` (0 = a row that is not shown); every row gives 1 blue
// cube for 10 red cubes.
test::RaceOptions WithShopRows(const std::vector<int>& ids) {
  // Writes the table through the asset hook of the race options. The ids are captured by value
  // because the hook runs after this function has returned, when the caller's list may be gone.
  // The ids {1, 2, 0, 4} give four table rows, of which the third is not shown.
  test::RaceOptions o = test::GameWorld::Options();
  o.editAssets = [ids](const fs::path& assets) {
    nlohmann::json rows = nlohmann::json::array();
    for (int id : ids)
      rows.push_back({{"ID", id},
                      {"RewardBlueCube", 1},
                      {"RewardPinkCube", 0},
                      {"PriceAdWatch", "false"},
                      {"PricePinkCube", 10}});
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and is complete when the hook returns.
    std::ofstream(assets / "Data" / "ShopInfo.json") << nlohmann::json{{"ShopInfos", rows}}.dump();
  };
  return o;
}

// The names come in the order of the content's children, so comparing them checks the order of the
// list as well as which rows are in it.
std::vector<std::string> RowNames(const UIShop& shop) {
  std::vector<std::string> names;
  for (const GameObject* c : shop.contentRectTR->gameObject().children()) names.push_back(c->name());
  return names;
}

std::vector<float> RowYs(const UIShop& shop) {
  std::vector<float> ys;
  for (const GameObject* c : shop.contentRectTR->gameObject().children())
    ys.push_back(c->GetComponent<RectTransform>()->anchoredPosition.y);
  return ys;
}

// Rows are 130 apart with the first at -98, so the tenth is at -98 - 9 * 130 = -1268, and another
// 98 below it gives the height 1366. Five rows would need 618 + 98 = 716, less than the view's
// 1240, so the content keeps 1240 and does not scroll. A row with ID 0 takes no place but still
// uses up its table index: in the last case ShopItem3 stands third, at -358.
TEST(ShopRows, TheListTakesTheShownRowsInTableOrderAndScrollsOnlyWhenTallerThanTheView) {
  struct Case {
    std::vector<int> ids;
    std::vector<std::string> names;
    std::vector<float> ys;
    float height;
    bool scrolls;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5},
       {"ShopItem0", "ShopItem1", "ShopItem2", "ShopItem3", "ShopItem4"},
       {-98, -228, -358, -488, -618},
       1240,
       false},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {"ShopItem0", "ShopItem1", "ShopItem2", "ShopItem3", "ShopItem4", "ShopItem5", "ShopItem6",
        "ShopItem7", "ShopItem8", "ShopItem9"},
       {-98, -228, -358, -488, -618, -748, -878, -1008, -1138, -1268},
       1366,
       true},
      {{1, 2, 0, 4}, {"ShopItem0", "ShopItem1", "ShopItem3"}, {-98, -228, -358}, 1240, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ids.size() << " rows");
    // The table goes in with the options a world is built from, so each case needs a new world.
    test::GameWorld g(WithShopRows(c.ids));
    const UIShop& shop = *g.panel().shopUI;
    EXPECT_EQ(RowNames(shop), c.names);
    EXPECT_EQ(RowYs(shop), c.ys);
    EXPECT_EQ(shop.contentRectTR->sizeDelta, Vec2(980, c.height));
    EXPECT_EQ(shop.scrollRectImage->raycastTarget, c.scrolls);
  }
}

TEST(ShopRows, DraggingMovesTheListAndItStopsAtBothEnds) {
  test::GameWorld g(WithShopRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_TRUE(g.Click("ShopBtn"));
  RectTransform& content = *g.panel().shopUI->contentRectTR;
  // Drag lengths are given in reference units and turned into screen pixels here. On a screen half
  // the reference height the factor is 0.5, and a drag of 60 moves the pointer 30 pixels.
  const float screenPerRef = static_cast<float>(Screen::height()) / Screen::kReferenceHeight;
  auto drag = [&](float dyRef) {
    const Vec2 from{540 * screenPerRef, 900 * screenPerRef};
    g.Pointer(InputEventType::PointerDown, from);
    g.Frames(1);
    // The way is split into ten moves with a frame after each, so the list sees a steady drag and
    // not one jump.
    for (int i = 1; i <= 10; ++i) {
      g.Pointer(InputEventType::PointerMove,
                from + Vec2(0, dyRef * screenPerRef * static_cast<float>(i) / 10));
      g.Frames(1);
    }
    g.Pointer(InputEventType::PointerUp, from + Vec2(0, dyRef * screenPerRef));
    g.Seconds(1.5f);  // any glide has ended
  };
  EXPECT_EQ(content.anchoredPosition, Vec2(-490, 0));
  drag(60);
  // The bound is one-sided because a glide after the release may carry the list further than the
  // finger went.
  EXPECT_GT(content.anchoredPosition.y, 59);
  drag(800);  // far past the end: the last row rests at the bottom of the view
  // The list can travel by its own height less the view's: 1366 - 1240 = 126.
  EXPECT_NEAR(content.anchoredPosition.y, 1366 - 1240, 0.5f);
  drag(-2000);
  EXPECT_NEAR(content.anchoredPosition.y, 0, 0.5f);
  EXPECT_EQ(g.Screens(), Screens{"shop"});  // a drag over the rows buys nothing
  EXPECT_EQ(g.data().curBlueCube(), 5);

  // Moves the list away from its start first; otherwise the position checked after opening again
  // would prove nothing.
  drag(300);
  ASSERT_TRUE(g.Click("ShopCloseBtn"));
  ASSERT_TRUE(g.Click("ShopBtn"));
  EXPECT_EQ(content.anchoredPosition, Vec2(-490, 0));  // opening again shows the list from its start
}

// The shipped table: advert rows, red-cube rows, a free row and a hidden one.
class Shop : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the tests can rely on the
  // shop being open.
  void SetUp() override { ASSERT_TRUE(g.Click("ShopBtn")); }
  UIShop& shop() { return *g.panel().shopUI; }
  // Rows are found by table index, not by place in the list, so the index must be that of a shown
  // row. Find returns such an index when it has a match.
  UIShopItem& Item(int tableIndex) {
    GameObject* row = shop().contentRectTR->gameObject().FindDeep("ShopItem" + std::to_string(tableIndex));
    EXPECT_NE(row, nullptr) << tableIndex;
    return *row->GetComponent<UIShopItem>();
  }
  const ShopInfoData& Row(int tableIndex) {
    return g.data().shopDatas().ShopInfos[static_cast<size_t>(tableIndex)];
  }
  std::string Button(int tableIndex) { return "BuyButton" + std::to_string(tableIndex); }
  // The first row of the shipped table that satisfies `want`.
  template <class F>
  int Find(F want) {
    // Rows with ID 0 are passed over because the list has no object for them. Without a match the
    // test is marked as failed and carries on with row 0, since a fatal assertion cannot be used
    // in a function that returns a value.
    const auto& rows = g.data().shopDatas().ShopInfos;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].ID != 0 && want(rows[i])) return static_cast<int>(i);
    ADD_FAILURE() << "the shop table has no such row";
    return 0;
  }
  int RedCubeRow() {
    return Find([](const ShopInfoData& r) { return r.PricePinkCube > 0 && r.RewardBlueCube > 0; });
  }
  // Spends whatever is there and then adds, so the balance ends at exactly the given number: with
  // 500 in hand and 9 wanted it goes 500, 0, 9.
  void SetBalance(int red) {
    g.data().UseRedCube(g.data().curRedCube());
    g.data().PlusRedCube(red);
  }
  test::GameWorld g;
};

TEST_F(Shop, EachRowLooksAsItsPayKindSays) {
  struct Look {
    int index;
    std::string cube, cubeSprite, price, priceSprite;
    Color cubeColor, buttonColor;
    Vec2 iconPos, iconSize;
    float iconScale;
    bool pulses;
  };
  // The rows are picked by their properties and not by fixed indices, so the shipped table can be
  // reordered or repriced without touching this test.
  const int ad = Find([](const ShopInfoData& r) { return r.IsAdWatch() && r.RewardBlueCube > 0; });
  const int pink = Find([](const ShopInfoData& r) { return r.RewardBlueCube <= 0 && r.PricePinkCube <= 0; });
  const int red = RedCubeRow();
  // The expected amounts and prices are read from the table, while sprites, colours and places are
  // fixed per kind. The advert and the free row share the gift icon, the button colour and the
  // pulse, and differ in the cube they give; the red-cube row shows its price and stands still.
  const std::vector<Look> looks = {
      {ad,
       "Blue " + Culture::FormatN0(Row(ad).RewardBlueCube),
       "blue_cube",
       "FREE",
       "icon_gift",
       UIShopItem::kBlueRewardColor,
       UIShopItem::kFreeButtonColor,
       {-102, 0},
       {133, 105},
       0.7f,
       true},
      {pink,
       "Red " + Culture::FormatN0(Row(pink).RewardPinkCube),
       "red_cube",
       "FREE",
       "icon_gift",
       UIShopItem::kPinkRewardColor,
       UIShopItem::kFreeButtonColor,
       {-102, 0},
       {133, 105},
       0.7f,
       true},
      {red,
       "Blue " + Culture::FormatN0(Row(red).RewardBlueCube),
       "blue_cube",
       Culture::FormatN0(Row(red).PricePinkCube),
       "red_cube",
       UIShopItem::kBlueRewardColor,
       UIShopItem::kRedCubeButtonColor,
       {-105, 0},
       {95, 109},
       0.6f,
       false},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.index);
    UIShopItem& item = Item(l.index);
    EXPECT_EQ(item.cubeText->text, l.cube);
    EXPECT_EQ(item.cubeText->color, l.cubeColor);
    EXPECT_EQ(item.cubeImg->sprite, l.cubeSprite);
    EXPECT_EQ(item.priceText->text, l.price);
    EXPECT_EQ(item.priceText->color, Color(1, 1, 1, 1));
    EXPECT_EQ(item.buttonImg->color, l.buttonColor);
    EXPECT_EQ(item.priceImg->sprite, l.priceSprite);
    const RectTransform& icon = *item.priceImg->gameObject().GetComponent<RectTransform>();
    EXPECT_EQ(icon.anchoredPosition, l.iconPos);
    EXPECT_EQ(icon.sizeDelta, l.iconSize);
    EXPECT_EQ(item.priceImg->transform().localScale(), Vec3(l.iconScale, l.iconScale, 1));
    const RectTransform& price = *item.priceText->gameObject().GetComponent<RectTransform>();
    EXPECT_EQ(price.anchoredPosition, Vec2(42, 2));
    EXPECT_EQ(price.sizeDelta, Vec2(200, 90));
    // Stops before the next line reads through the pointer.
    ASSERT_NE(item.ani, nullptr);
    EXPECT_EQ(item.ani->enabled(), l.pulses);
  }
}

TEST_F(Shop, ARedCubeRowOneShortDoesNothingAndWithEnoughPaysAndShowsTheReward) {
  const int i = RedCubeRow();
  const ShopInfoData& row = Row(i);
  // One cube below the price is the nearest balance that must be refused; the screens and both
  // balances have to stay as they were.
  SetBalance(row.PricePinkCube - 1);
  ASSERT_TRUE(g.Click(Button(i)));
  EXPECT_EQ(g.Screens(), Screens{"shop"});
  EXPECT_EQ(g.data().curRedCube(), row.PricePinkCube - 1);
  EXPECT_EQ(g.data().curBlueCube(), 5);

  // The 7 on top makes the payment visible: exactly 7 must be left, so neither a wrong price nor
  // an emptied balance would pass.
  SetBalance(row.PricePinkCube + 7);
  ASSERT_TRUE(g.Click(Button(i)));
  EXPECT_EQ(g.Screens(), (Screens{"shop", "reward"}));
  EXPECT_EQ(g.data().curRedCube(), 7);
  EXPECT_EQ(g.data().curBlueCube(), 5 + row.RewardBlueCube);  // no cap
  EXPECT_EQ(shop().redCubeText->text, "7");
  EXPECT_EQ(shop().blueCubeText->text, Culture::FormatN0(5 + row.RewardBlueCube));
  const UIReward& reward = *g.panel().rewardUI;
  EXPECT_EQ(reward.rewardText->text, Culture::FormatN0(row.RewardBlueCube));
  EXPECT_EQ(reward.rewardIconImg->sprite, "blue_cube");
  // The balances are also read back from the encrypted save, which shows that the purchase was
  // stored and not just counted in memory. The default of -1 stands for a missing or unreadable
  // value.
  const SaveLoadScript::Secret secret = SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase"));
  EXPECT_EQ(SaveLoadScript::GetInt("RedCube", -1, secret), 7);
  EXPECT_EQ(SaveLoadScript::GetInt("BlueCube", -1, secret), 5 + row.RewardBlueCube);
}

TEST_F(Shop, BlueCubesBoughtAtFourOfFiveAddUpAndStartTheRefillAgain) {
  const SaveLoadScript::Secret secret = SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase"));
  float remain = 0;
  // The refill needs a missing cube, so one of the full five is spent before the stamp is read.
  g.data().UseBlueCube(remain);  // 4 of 5: an interval starts now
  const std::string stamp = SaveLoadScript::GetString("BlueCubeTime", secret);
  // Moves the clock on, so that a stamp written at the purchase differs from the one taken above.
  WallClock::Advance(std::chrono::seconds(100));
  const int i = RedCubeRow();
  SetBalance(Row(i).PricePinkCube);
  ASSERT_TRUE(g.Click(Button(i)));
  // The bought cubes are added to the 4 in hand; the balance is neither filled up to five first
  // nor cut off there.
  EXPECT_EQ(g.data().curBlueCube(), 4 + Row(i).RewardBlueCube);
  EXPECT_NE(SaveLoadScript::GetString("BlueCubeTime", secret), stamp);  // the interval begins at the purchase
}

TEST_F(Shop, AnAdvertRowOpensTheOfferAndTheOfferPaysItsOwnReward) {
  const int i = Find([](const ShopInfoData& r) { return r.IsAdWatch(); });
  const int red = g.data().curRedCube();
  ASSERT_TRUE(g.Click(Button(i)));
  EXPECT_EQ(g.Screens(), (Screens{"shop", "adview"}));
  // The press alone pays nothing; the balances move once the video has been watched.
  EXPECT_EQ(g.data().curRedCube(), red);
  EXPECT_EQ(g.data().curBlueCube(), 5);

  g.Ads().rewardedReady = true;
  ASSERT_TRUE(g.Click("ADViewBtn"));
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  // The payment is the offer's fixed 300 red and 1 blue cube, whatever amounts the pressed row has
  // in the table.
  EXPECT_EQ(g.data().curRedCube(), red + 300);
  EXPECT_EQ(g.data().curBlueCube(), 6);
  EXPECT_EQ(g.Screens(), (Screens{"shop", "reward"}));
  EXPECT_EQ(shop().redCubeText->text, Culture::FormatN0(red + 300));
}

TEST_F(Shop, AFreeRowPaysOncePerPeriodAndShowsWhenItIsReadyAgain) {
  const int i = Find([](const ShopInfoData& r) { return r.PricePinkCube <= 0 && !r.IsAdWatch(); });
  const ShopInfoData& row = Row(i);
  ASSERT_GT(row.RewardPinkCube, 0);
  const int red = g.data().curRedCube();
  const float period = g.data().FreeRowPeriod();
  // The steps below stop the clock 30 s before the period's end and allow 20 s for the taps, so a
  // shorter period would leave them no room.
  ASSERT_GT(period, 60);
  for (int n = 0; n < 30; ++n) {  // 30 quick taps pay once
    ASSERT_TRUE(g.Click(Button(i)));
    // Only the first tap pays and brings up the reward window. It is closed at once so that the
    // other 29 taps reach the row itself.
    if (n == 0) {
      EXPECT_EQ(g.panel().rewardUI->rewardText->text, Culture::FormatN0(row.RewardPinkCube));
      EXPECT_EQ(g.panel().rewardUI->rewardIconImg->sprite, "red_cube");
      ASSERT_TRUE(g.Click("CloseBtn"));
    }
    g.Seconds(0.5f);
  }
  EXPECT_EQ(g.data().curRedCube(), red + row.RewardPinkCube);
  EXPECT_EQ(g.Screens(), Screens{"shop"});
  // Until then the row shows how long it waits, and stops pulsing.
  // The row's text is drawn in the frame, a frame's time before the test reads the stored wait.
  auto showsWait = [&] {
    // Two texts are accepted because the row was drawn up to a frame earlier, when the wait was
    // slightly longer. With 44.97 s left now the row may show 45 or, from just before, 46:
    // rounding 44.97 up gives 45, and 45.07 gives 46.
    const float wait = g.data().FreeRowWait(row.ID);
    const std::string& shown = Item(i).priceText->text;
    return shown == UIMainWin::CountDownText(std::ceil(wait)) || shown == UIMainWin::CountDownText(std::ceil(wait + 0.1f));
  };
  // The 30 taps, half a second apart, take about 15 s, so the wait must still be within 20 s of
  // the full period. A wait that had been shortened by the repeated taps would fall below that.
  EXPECT_GT(g.data().FreeRowWait(row.ID), period - 20);
  EXPECT_TRUE(showsWait()) << Item(i).priceText->text;
  EXPECT_FALSE(Item(i).ani->enabled());

  // A tap before the period is up still pays nothing.
  WallClock::Advance(std::chrono::seconds(static_cast<int>(period) - 30));
  g.Frames(2);
  // The cast drops the fraction of the period, so up to a second more than 30 can remain: 300.5
  // would advance by 270 and leave 30.5. The 31 s added further down therefore pass the end in any
  // case.
  EXPECT_LT(g.data().FreeRowWait(row.ID), 31);
  EXPECT_TRUE(showsWait()) << Item(i).priceText->text;
  ASSERT_TRUE(g.Click(Button(i)));
  EXPECT_EQ(g.data().curRedCube(), red + row.RewardPinkCube);
  WallClock::Advance(std::chrono::seconds(31));
  g.Frames(2);
  EXPECT_EQ(Item(i).priceText->text, "FREE");
  EXPECT_TRUE(Item(i).ani->enabled());
  ASSERT_TRUE(g.Click(Button(i)));
  // Two payments in all: the first tap and this one.
  EXPECT_EQ(g.data().curRedCube(), red + 2 * row.RewardPinkCube);
  ASSERT_TRUE(g.Click("CloseBtn"));
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

// What the player sees first is what the rows give (blue cubes, then red),
// and within each the cheapest first: adverts and free rows, then by price.
TEST_F(Shop, TheShippedRowsAreInOrderOfWhatTheyGiveThenOfPrice) {
  // Tuples compare from left to right: first the kind given, then the price, then the amount. A
  // row giving 1 blue cube for 10 becomes (0, 10, 1) and comes before a free red one, (1, 0,
  // amount). Negative prices count as 0, so adverts and free rows tie on price and are ordered by
  // amount.
  std::vector<std::tuple<int, int, int>> keys;
  for (const ShopInfoData& r : g.data().shopDatas().ShopInfos)
    if (r.ID != 0) keys.emplace_back(r.GivesBlueCubes() ? 0 : 1, std::max(0, r.PricePinkCube),
                                     r.GivesBlueCubes() ? r.RewardBlueCube : r.RewardPinkCube);
  // An empty or one-row list is sorted by definition, so the test asks for a few rows before it
  // trusts the order.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

}  // namespace
}  // namespace dl
