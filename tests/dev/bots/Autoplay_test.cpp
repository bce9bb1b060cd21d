// The whole-game player: from a fresh start it plays the tutorial, then its
// paid races through the same clicks and presses a finger makes, prints one
// line per race and quits; it stops early when blue cubes run out.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dev/bots/GameAutoplay.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

std::vector<nlohmann::json> Lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] == '{') lines.push_back(nlohmann::json::parse(l));
  return lines;
}

class Autoplay : public ::testing::Test {
 protected:
  void TearDown() override { Application::ResetQuit(); }
  // The tutorial behind the player and one blue cube left: the next race empties the bar.
  static void OneBlueCubeLeft(test::GameWorld& g) {
    g.ClearTutorial();
    float remain = 0;
    while (g.data().curBlueCube() > 1) g.data().UseBlueCube(remain);
  }
  // Runs until the player quits; its stdout.
  std::string Play(test::GameWorld& g, int runs) { return Play(g, AutoplayPlan{runs}); }
  // `everyFrame` plays the part of whatever else acts meanwhile (an advert's viewer).
  std::string Play(test::GameWorld& g, const AutoplayPlan& plan, const std::function<void()>& everyFrame = {}) {
    Application::ResetQuit();
    SetupAutoplay(g.world(), plan);
    testing::internal::CaptureStdout();
    g.RunUntil(
        [&] {
          if (everyFrame) everyFrame();
          return Application::quitRequested();
        },
        60 * 60 * 10);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Autoplay, PlaysTheTutorialThenItsRacesAndQuits) {
  test::GameWorld g;
  const int blue = g.data().curBlueCube();
  const std::string out = Play(g, 2);
  ASSERT_TRUE(Application::quitRequested()) << out;
  EXPECT_EQ(Application::exitStatus(), 0);
  EXPECT_EQ(PrefsStore::GetInt("TutorialClear", 0), 1);
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  int red = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    EXPECT_EQ(l["race"], static_cast<int>(i) + 1);
    EXPECT_GT(l["distance_m"].get<double>(), 100);
    EXPECT_TRUE(l.contains("drift_m") && l.contains("coins") && l.contains("boosters"));
    EXPECT_TRUE(l["ended"] == "timer" || l["ended"] == "fall" || l["ended"] == "crash") << l;
    red += l["red_cubes"].get<int>();
  }
  EXPECT_GT(red, 0);
  EXPECT_EQ(g.data().curBlueCube(), blue - 2);  // the tutorial was free
  EXPECT_EQ(g.Screens(), std::vector<std::string>{"lobby"});
}

TEST_F(Autoplay, StopsAndSaysSoWhenBlueCubesRunOut) {
  test::GameWorld g;
  OneBlueCubeLeft(g);
  const std::string out = Play(g, 3);
  ASSERT_TRUE(Application::quitRequested()) << out;
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0]["race"], 1);
  EXPECT_EQ(lines[1]["stopped"], "no blue cubes left");
}

// A patient player out of blue cubes waits for the refill on a wall clock that
// runs with play, and races the car and level it was given from the start,
// its balance as it was.
TEST_F(Autoplay, WaitsForTheRefillAndRacesTheGivenCar) {
  test::GameWorld g;
  OneBlueCubeLeft(g);
  const int red = g.data().curRedCube();
  const std::string out = Play(g, AutoplayPlan{3, Patience::Wait, 1, 3});
  ASSERT_TRUE(Application::quitRequested()) << out;
  EXPECT_EQ(Application::exitStatus(), 0) << out;
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  int earned = 0, waits = 0;
  double waited = 0;
  for (const auto& l : lines) {
    EXPECT_EQ(l["car"], 1);
    EXPECT_EQ(l["level"], 3);
    EXPECT_EQ(l["patience"], "wait");
    EXPECT_EQ(l["adverts"]["bonus_red"], 0);  // a waiting player watches nothing
    EXPECT_EQ(l["ended"], "timer");
    earned += l["red_cubes"].get<int>();
    waits += l["waits"].get<int>();
    waited += l["wait_s"].get<double>();
  }
  EXPECT_EQ(lines[0]["waits"], 0);
  EXPECT_GE(waits, 1);
  // Each wait is less than one refill interval beyond what play already refilled.
  EXPECT_GT(waited, 0);
  EXPECT_LE(waited, waits * (static_cast<double>(g.data().blueCubeTime()) + 1));
  EXPECT_EQ(lines.back()["red_cube_balance"], red + earned);
  EXPECT_EQ(g.data().GetCarCurLV(1), 3);
}

// A player who takes the offers watches the result's bonus and, out of blue
// cubes, the lobby's offer; it never waits while a video is there.
TEST_F(Autoplay, WatchesTheAdvertOffersWhenOutOfBlueCubes) {
  test::GameWorld g;
  OneBlueCubeLeft(g);
  test::FakeAdNetwork& net = g.Ads();
  net.rewardedReady = true;
  int watched = 0;
  const std::string out = Play(g, AutoplayPlan{3, Patience::Ads}, [&] {
    if (net.rewardedShown > watched) {
      ++watched;
      test::FakeAdNetwork::WatchToTheEnd();
    }
  });
  ASSERT_TRUE(Application::quitRequested()) << out;
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  int bonus = 0;
  for (const auto& l : lines) {
    bonus += l["adverts"]["bonus_red"].get<int>();
    EXPECT_EQ(l["waits"], 0) << l;
  }
  EXPECT_GT(bonus, 0) << out;
  EXPECT_GE(watched, 3);
}

// A buying player out of blue cubes buys them with red ones when a cube costs
// less than its races have paid, from the row that sells them cheapest; when
// every row costs more, it waits for the refill as a waiting player does.
TEST_F(Autoplay, BuysBlueCubesOnlyWhenARacePaysMoreThanTheyCost) {
  struct Case {
    int cheapPrice;  // red cubes for 2 blue cubes; the other row sells 1 for 100,000
    bool buys;
  };
  for (const Case c : {Case{20, true}, Case{90000, false}}) {
    SCOPED_TRACE(c.cheapPrice);
    test::RaceOptions o = test::GameWorld::Options();
    o.editAssets = [c](const std::filesystem::path& assets) {
      const nlohmann::json rows = nlohmann::json::array(
          {{{"ID", 1}, {"RewardBlueCube", 1}, {"PriceAdWatch", "false"}, {"PricePinkCube", 100000}},
           {{"ID", 2}, {"RewardBlueCube", 2}, {"PriceAdWatch", "false"}, {"PricePinkCube", c.cheapPrice}}});
      std::ofstream(assets / "Data" / "ShopInfo.json") << nlohmann::json{{"ShopInfos", rows}}.dump();
    };
    test::GameWorld g(o);
    OneBlueCubeLeft(g);
    const int red = g.data().curRedCube();
    const std::string out = Play(g, AutoplayPlan{3, Patience::Buy, 1, 1});
    ASSERT_TRUE(Application::quitRequested()) << out;
    EXPECT_EQ(Application::exitStatus(), 0) << out;
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    int earned = 0, spent = 0, bought = 0, waits = 0;
    for (const auto& l : lines) {
      EXPECT_EQ(l["patience"], "buy");
      EXPECT_EQ(l["adverts"]["bonus_red"], 0);  // it watches nothing
      earned += l["red_cubes"].get<int>();
      spent += l["red_spent"].get<int>();
      bought += l["blue_bought"].get<int>();
      waits += l["waits"].get<int>();
    }
    if (c.buys) {
      EXPECT_EQ(waits, 0) << out;
      EXPECT_GE(bought, 2);
      EXPECT_EQ(spent, bought / 2 * c.cheapPrice);
    } else {
      EXPECT_EQ(bought, 0) << out;
      EXPECT_GE(waits, 1);
    }
    EXPECT_EQ(lines.back()["red_cube_balance"], red + earned - spent);
    Application::ResetQuit();
  }
}

TEST_F(Autoplay, AWrongCarOrLevelEndsTheRunWithABadArgument) {
  for (AutoplayPlan plan : {AutoplayPlan{1, Patience::Wait, 99, 1}, AutoplayPlan{1, Patience::Wait, 2, 99}}) {
    test::GameWorld g;
    g.ClearTutorial();
    const std::string out = Play(g, plan);
    ASSERT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitStatus(), 2);
    EXPECT_TRUE(Lines(out).empty()) << out;
  }
}

}  // namespace
}  // namespace dl
