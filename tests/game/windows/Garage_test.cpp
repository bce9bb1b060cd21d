// The garage in the real scene: the car panel at each kind of level, browsing
// the car table on the stage, the purchase and upgrade sub-windows, paying
// (or giving way to the shop when the balance is short) and leaving.
#include "engine/core/Settings.h"
#include "engine/render/ParticleSystem.h"
#include "game/progress/SaveLoadScript.h"
#include "game/windows/UICarport.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using Screens = std::vector<std::string>;

// Drives the garage through button clicks on a full game world and checks both what the panel
// shows and what the data layer holds. Each test gets its own world and starts with the garage
// already open; a failed opening click stops the test before its body runs. The helpers set up
// levels and balances directly in the data, so a test clicks only through the part it is about.
// Two car ids matter: the car on the stage, which browsing changes, and the car in use, which
// changes on a purchase or on leaving.
class Garage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g.Click("CarPortBtn")); }
  UICarport& garage() { return *g.panel().carportUI; }
  DataManager& data() { return g.data(); }
  const CarInfoData& Row(int id) { return data().GetCarInfoData(id); }
  // Reads the saved value instead of asking DataManager, so a check with it proves that a change
  // was written to the store and not just held in memory.
  int StoredInt(const std::string& key) {
    return SaveLoadScript::GetInt(key, -1,
                                  SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase")));
  }
  // Spends the whole balance before adding, so the result is exactly `red` whatever the player had
  // before.
  void SetBalance(int red) {
    data().UseRedCube(data().curRedCube());
    data().PlusRedCube(red);
  }
  // Raises a car to `level`, paying for it, and shows the panel again if it is on the stage.
  void RaiseTo(int id, int level) {
    // The price depends on the current level, so it is fetched anew for each step. A car already
    // at or above `level` is left as it is; levels are never lowered.
    while (data().GetCarCurLV(id) < level) {
      data().PlusRedCube(data().GetUpgradeCarPrice(id));
      data().UpgradeCar(id);
    }
    // The upgrade above bypasses the buttons, so the panel has to be told about the new level.
    if (g.car().curCarID == id) garage().SetCarInfo(id, level);
  }
  void BrowseTo(int id) {
    // The limit of ten clicks turns an id that never comes up into a failure instead of an endless
    // loop. A car already on the stage needs no click.
    for (int i = 0; i < 10 && g.car().curCarID != id; ++i) ASSERT_TRUE(g.Click("NextCarSelectBtn"));
    ASSERT_EQ(g.car().curCarID, id);
  }
  int PipsShown() {
    int n = 0;
    for (GameObject* pip : garage().carLevelObjects) n += pip->activeSelf() ? 1 : 0;
    return n;
  }
  test::GameWorld g;
};

TEST_F(Garage, TheCarPanelShowsLevelTimeLockPipsAndMarkerForEachKindOfLevel) {
  const int max = data().maxLevel();
  ASSERT_GE(static_cast<int>(garage().carLevelObjects.size()), max);
  struct Case {
    int level;
    std::string lv;
    bool locked, marker;
  };
  for (const Case& c :
       {Case{0, "LV.00", true, false}, Case{1, "LV.01", false, true},
        Case{max - 1, "LV." + Culture::Format00(max - 1), false, true}, Case{max, "MAX", false, false}}) {
    SCOPED_TRACE(c.level);
    // The level is handed straight to the panel, so car 3 need not be bought or raised to see how
    // each level looks.
    garage().SetCarInfo(3, c.level);
    EXPECT_EQ(garage().carNameText->text, Row(3).Name);
    EXPECT_EQ(garage().carLVText->text, c.lv);
    // The panel shows three times the table's Time: an entry of 20 reads "60".
    EXPECT_EQ(garage().carTimerText->text,
              Culture::FormatN0(Row(3).CarTime[static_cast<size_t>(c.level)].Time * 3));
    EXPECT_EQ(PipsShown(), c.level);
    EXPECT_EQ(garage().carLockObj->activeSelf(), c.locked);
    EXPECT_EQ(garage().plusImg->enabled(), c.marker);
  }
}

TEST_F(Garage, BrowsingShowsEachCarOnTheStageAndWrapsAroundTheTable) {
  const auto& cars = data().carInfoDatas().CarInfos;
  EXPECT_EQ(g.car().curCarID, cars.front().ID);
  EXPECT_TRUE(garage().nextIconObj->activeSelf());
  for (size_t i = 1; i <= cars.size(); ++i) {
    ASSERT_TRUE(g.Click("NextCarSelectBtn"));
    // The remainder gives the wrap: with five cars, the fifth click expects index 5 % 5 = 0, the
    // first car.
    const CarInfoData& shown = cars[i % cars.size()];
    EXPECT_EQ(g.car().curCarID, shown.ID);
    EXPECT_EQ(g.car().carModel()->name(), shown.Prefab);
    EXPECT_EQ(garage().carNameText->text, shown.Name);
    EXPECT_EQ(garage().carLockObj->activeSelf(), data().GetCarCurLV(shown.ID) == 0);
    // The hint stays until browsing has come round to the first car again.
    EXPECT_EQ(garage().nextIconObj->activeSelf(), i < cars.size()) << i;
  }
  ASSERT_TRUE(g.Click("PrevCarSelectBtn"));  // and back from the first to the last
  EXPECT_EQ(g.car().curCarID, cars.back().ID);
  EXPECT_EQ(g.Screens(), Screens{"garage"});
}

TEST_F(Garage, TheUpgradeButtonBuysALockedCarDoesNothingAtTheTopAndShowsMaxBeforeIt) {
  BrowseTo(2);
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));  // a car not owned: the purchase sub-window
  EXPECT_TRUE(garage().carBuyObj->activeSelf());
  EXPECT_FALSE(garage().upgradeObj->activeSelf());
  // CarTime is indexed by the level reached, so entry 1 holds the price of going from locked to
  // level 1.
  EXPECT_EQ(garage().carBuyPirceText->text, Culture::FormatN0(Row(2).CarTime[1].TimeUpPrice));
  ASSERT_TRUE(g.Click("CarBuyCloseBtn"));

  const int max = data().maxLevel();
  RaiseTo(2, max - 1);
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));
  EXPECT_TRUE(garage().upgradeObj->activeSelf());
  EXPECT_EQ(garage().curLVText->text, "LV." + Culture::Format00(max - 1));
  EXPECT_EQ(garage().nextLVText->text, "MAX");
  EXPECT_EQ(garage().curTimerText->text,
            Culture::FormatN0(Row(2).CarTime[static_cast<size_t>(max - 1)].Time * 3));
  EXPECT_EQ(garage().nextTimerText->text,
            Culture::FormatN0(Row(2).CarTime[static_cast<size_t>(max)].Time * 3));
  EXPECT_EQ(garage().upgraderedCubeText->text, Culture::FormatN0(data().GetUpgradeCarPrice(2)));
  ASSERT_TRUE(g.Click("UpgradeCloseBtn"));

  RaiseTo(2, max);
  // The click itself still succeeds at the top level; what must not happen is either sub-window
  // opening.
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));
  EXPECT_FALSE(garage().upgradeObj->activeSelf());
  EXPECT_FALSE(garage().carBuyObj->activeSelf());
}

TEST_F(Garage, TheBackKeyClosesTheTopmostWindowFirst) {
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));  // the car in use is owned: the upgrade sub-window
  ASSERT_TRUE(garage().upgradeObj->activeSelf());
  g.Key(Key::Escape);
  EXPECT_FALSE(garage().upgradeObj->activeSelf());
  EXPECT_EQ(g.Screens(), Screens{"garage"});
  BrowseTo(2);
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));  // not owned: the purchase sub-window
  ASSERT_TRUE(garage().carBuyObj->activeSelf());
  g.Key(Key::Escape);
  EXPECT_FALSE(garage().carBuyObj->activeSelf());
  EXPECT_EQ(g.Screens(), Screens{"garage"});
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(Garage, TheBackKeyOverARewardPopupClosesOnlyThePopup) {
  g.panel().ShowRewardWindow(300, true);
  g.Frames(1);
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"garage"});
}

// The lobby's banner strip: a phone banner's height at the reference size.
constexpr float kBannerHeightPx = 110;

TEST_F(Garage, ItsControlsStayClearOfTheBanner) {
  // With the car in use (owned) and a locked one on the stage, and each sub-window open
  // (the reference size: screen pixels are reference pixels).
  auto check = [&](const char* what) {
    std::vector<UiGraphic*> drawn;  // images and texts: panels, buttons, labels
    garage().gameObject().GetComponentsInChildren(drawn);
    for (UiGraphic* d : drawn) {
      const UiRect r = d->gameObject().GetComponent<RectTransform>()->screenRect();
      if (r.height >= 0.9f * static_cast<float>(Screen::height())) continue;  // a backdrop behind everything
      if (auto* t = dynamic_cast<Text*>(d); t && t->text.empty()) continue;
      EXPECT_GE(r.y, kBannerHeightPx) << what << ": " << d->gameObject().name();
    }
  };
  check("owned");
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));
  check("upgrade");
  ASSERT_TRUE(g.Click("UpgradeCloseBtn"));
  BrowseTo(2);
  check("locked");
  ASSERT_TRUE(g.Click("CarBuyOpenBtn"));
  check("purchase");
}

TEST_F(Garage, OneRedCubeShortOfThePriceOpensTheShopAndPaysNothing) {
  struct Case {
    int level;  // of car 2 when confirming
    const char* open;
    const char* confirm;
  };
  for (const Case c : {Case{0, "CarBuyOpenBtn", "CarBuyBtn"}, Case{1, "UpgradeOpenBtn", "CarUpgradeBtn"}}) {
    SCOPED_TRACE(c.confirm);
    RaiseTo(2, c.level);
    // The first round ends in the shop, so the second has to close it and enter the garage again.
    if (!garage().gameObject().activeSelf()) {
      ASSERT_TRUE(g.Click("ShopCloseBtn"));
      ASSERT_TRUE(g.Click("CarPortBtn"));
    }
    // Entering the garage shows the car in use, still car 1, so car 2 must be browsed to again.
    BrowseTo(2);
    const int price = data().GetUpgradeCarPrice(2);
    // One below the price is the largest balance that must still be refused.
    SetBalance(price - 1);
    ASSERT_TRUE(g.Click(c.open));
    ASSERT_TRUE(g.Click(c.confirm));
    EXPECT_EQ(g.Screens(), Screens{"shop"});
    EXPECT_EQ(data().curRedCube(), price - 1);
    EXPECT_EQ(data().GetCarCurLV(2), c.level);
    // In the second round car 2 is owned, yet a refused upgrade must not put it in use.
    EXPECT_EQ(data().curMyCarID(), 1);
  }
}

TEST_F(Garage, BuyingACarPaysStoresItAndPutsItInUseWithTheOpeningEffect) {
  BrowseTo(3);
  const int price = Row(3).CarTime[1].TimeUpPrice;
  SetBalance(price + 5);
  ASSERT_TRUE(g.Click("CarBuyOpenBtn"));
  ASSERT_TRUE(g.Click("CarBuyBtn"));
  EXPECT_EQ(data().curRedCube(), 5);
  EXPECT_EQ(data().GetCarCurLV(3), 1);
  EXPECT_EQ(data().curMyCarID(), 3);
  EXPECT_EQ(StoredInt("CarLV3"), 1);
  EXPECT_EQ(StoredInt("MyCarID"), 3);
  EXPECT_EQ(StoredInt("RedCube"), 5);
  EXPECT_FALSE(garage().carBuyObj->activeSelf());
  EXPECT_FALSE(garage().carLockObj->activeSelf());
  EXPECT_EQ(garage().carLVText->text, "LV.01");
  EXPECT_EQ(garage().redCubeText->text, "5");
  const GameObject* eff = g.car().carModel()->Find("OpenEff");
  ASSERT_NE(eff, nullptr);
  EXPECT_TRUE(eff->GetComponent<ParticleSystem>()->isPlaying());

  // An upgrade pays the next level's price and keeps the car in use.
  SetBalance(data().GetUpgradeCarPrice(3));
  ASSERT_TRUE(g.Click("UpgradeOpenBtn"));
  ASSERT_TRUE(g.Click("CarUpgradeBtn"));
  // A balance equal to the price is enough and leaves exactly zero, the other side of the limit
  // from the one-short test.
  EXPECT_EQ(data().curRedCube(), 0);
  EXPECT_EQ(StoredInt("CarLV3"), 2);
  EXPECT_EQ(garage().carLVText->text, "LV.02");
  EXPECT_EQ(PipsShown(), 2);
}

TEST_F(Garage, LeavingOnAnOwnedCarPutsItInUseAndOnALockedOneKeepsTheCarInUse) {
  RaiseTo(4, 1);
  BrowseTo(4);
  ASSERT_TRUE(g.Click("CarportCloseBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  EXPECT_EQ(data().curMyCarID(), 4);
  EXPECT_EQ(StoredInt("MyCarID"), 4);

  ASSERT_TRUE(g.Click("CarPortBtn"));
  EXPECT_EQ(garage().carNameText->text, Row(4).Name);  // opens on the car in use
  // Car 5 was never bought here, so this leaves the garage with a locked car on the stage.
  BrowseTo(5);
  g.Key(Key::Escape);  // the back key leaves too
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  EXPECT_EQ(data().curMyCarID(), 4);
  EXPECT_EQ(g.car().curCarID, 4);  // the lobby puts the car in use back on the stage
}

TEST_F(Garage, ARewardWhileTheGarageIsShownRefreshesItsReadOuts) {
  SetBalance(123'456);
  // The balance was changed behind the panel's back; this call on the main panel must reach the
  // open garage's texts.
  g.panel().ResetGoods();
  // Large red amounts are shortened, 123,456 to "123k", while the 5 left after a purchase is shown
  // in full.
  EXPECT_EQ(garage().redCubeText->text, "123k");
  EXPECT_EQ(garage().blueCubeText->text, Culture::FormatN0(data().curBlueCube()));
}

}  // namespace
}  // namespace dl
