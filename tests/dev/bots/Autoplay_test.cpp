// The whole-game player: from a fresh start it plays the tutorial, then its
// paid races through the same clicks and presses a finger makes, prints one
// line per race and quits; it stops early when blue cubes run out.
#include <nlohmann/json.hpp>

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
  // Runs until the player quits; its stdout.
  std::string Play(test::GameWorld& g, int runs) {
    Application::ResetQuit();
    SetupAutoplay(g.world(), runs);
    testing::internal::CaptureStdout();
    g.RunUntil([] { return Application::quitRequested(); }, 60 * 60 * 10);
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
    EXPECT_TRUE(l["ended"] == "timer" || l["ended"] == "fell or crashed");
    red += l["red_cubes"].get<int>();
  }
  EXPECT_GT(red, 0);
  EXPECT_EQ(g.data().curBlueCube(), blue - 2);  // the tutorial was free
  EXPECT_EQ(g.Screens(), std::vector<std::string>{"lobby"});
}

TEST_F(Autoplay, StopsAndSaysSoWhenBlueCubesRunOut) {
  test::GameWorld g;
  g.ClearTutorial();
  float remain = 0;
  while (g.data().curBlueCube() > 1) g.data().UseBlueCube(remain);
  const std::string out = Play(g, 3);
  ASSERT_TRUE(Application::quitRequested()) << out;
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0]["race"], 1);
  EXPECT_EQ(lines[1]["stopped"], "no blue cubes left");
}

}  // namespace
}  // namespace dl
