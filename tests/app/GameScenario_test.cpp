// The whole game through the real executable and a scenario file: the
// tutorial from an empty data dir, a paid race that ends by the timer, the
// result and its reward, a replay, and home.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;

TEST(GameScenario, TutorialThenATimedRaceTheRewardAReplayAndHome) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  // 8-second runs: a race ends by its timer on the start segment's long straight without any steering.
  const fs::path assets = ShortRunAssets(dir, 8);
  WriteFile(dir / "play.json", R"([
    {"at": 1.0, "click": "PlayBtn"},
    {"at": 2.0, "click": "Tuto1Btn"}, {"at": 3.0, "click": "Tuto2Btn"},
    {"at": 4.0, "click": "Tuto3Btn"}, {"at": 5.0, "click": "Tuto4Btn"},
    {"at": 6.0, "click": "PlayBtn"},
    {"at": 22.0, "click": "ReplayBtn"},
    {"at": 38.0, "click": "HomeBtn"},
    {"at": 40.0, "quit": true}])");
  const std::string cmd = "DRIFTLINE_ASSETS=" + assets.string() + " " + DL_DRIFTLINE_EXE +
                          " --headless --scene D --seconds 60 --data-dir " + (dir / "data").string() + " --scenario " +
                          (dir / "play.json").string() + " --trace " + (dir / "t.jsonl").string() + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  // The screens in the order they were shown, and what the trace said at each change.
  std::vector<std::string> screens;
  std::vector<nlohmann::json> atChange;
  nlohmann::json last;
  for (const std::string& line : ReadLines(dir / "t.jsonl")) {
    last = nlohmann::json::parse(line);
    const std::string s = last["screen"].dump();
    if (screens.empty() || screens.back() != s) {
      screens.push_back(s);
      atChange.push_back(last);
    }
  }
  const std::vector<std::string> expected = {R"(["lobby"])", R"(["hud"])",    R"(["lobby"])", R"(["hud"])",
                                             R"(["result"])", R"(["hud"])", R"(["result"])", R"(["lobby"])"};
  ASSERT_EQ(screens, expected) << output;

  // The tutorial was free and cleared; each paid race cost a blue cube.
  const int blueAtStart = atChange[0]["progress.blue"];
  EXPECT_EQ(atChange[2]["progress.blue"], blueAtStart);
  EXPECT_EQ(atChange[3]["progress.blue"], blueAtStart - 1);
  EXPECT_EQ(atChange[5]["progress.blue"], blueAtStart - 2);

  // The first race ended by its timer, and the result paid distance and drift.
  const nlohmann::json& result = atChange[4];
  EXPECT_EQ(result["car.game"], "TIMER_END");
  const double km = result["car.distance_m"].get<double>() / 1000.0;
  const double driftKm = result["car.drift_m"].get<double>() / 1000.0;
  const int paid = result["progress.red"].get<int>() - atChange[3]["progress.red"].get<int>();
  const int expectedReward = static_cast<int>(static_cast<float>(km) * 100.0f) +
                             static_cast<int>(static_cast<float>(driftKm) * 250.0f);
  EXPECT_GT(km, 0.2);
  EXPECT_NEAR(paid, expectedReward, 1) << "distance " << km << " km, drift " << driftKm << " km";
  EXPECT_EQ(last["ground.state"], "LOBBY");
}

}  // namespace
}  // namespace dl::test

namespace dl::test {
namespace {

// Keys alone, from the start scene and an empty data dir: a key is the touch
// that leaves the loading screen, Enter shows the focus ring on the window's
// main button and Enter again presses it, the tutorial's steering pages take
// the arrow keys, and the paid race ends in the result.
TEST(GameScenario, KeysAlonePlayTheTutorialAndARaceToTheResult) {
  const TempDir scratch;
  const fs::path dir = scratch.path();
  const fs::path assets = ShortRunAssets(dir, 8);
  WriteFile(dir / "keys.json", R"([
    {"at": 0.5, "key": "space"},
    {"at": 1.0, "key": "enter"}, {"at": 1.2, "key": "enter"},
    {"at": 2.0, "key": "enter"}, {"at": 2.2, "key": "enter"},
    {"at": 3.0, "key": "left", "hold": 0.4}, {"at": 4.2, "key": "right", "hold": 0.5},
    {"at": 5.6, "key": "left", "hold": 0.2},
    {"at": 7.0, "key": "enter"}, {"at": 7.2, "key": "enter"},
    {"at": 8.0, "key": "enter"}, {"at": 8.2, "key": "enter"},
    {"at": 10.0, "key": "d", "hold": 0.2}, {"at": 11.0, "key": "a", "hold": 0.2},
    {"at": 19.0, "quit": true}])");
  const std::string cmd = "DRIFTLINE_ASSETS=" + assets.string() + " " + DL_DRIFTLINE_EXE +
                          " --headless --seconds 30 --data-dir " + (dir / "data").string() + " --scenario " +
                          (dir / "keys.json").string() + " --trace " + (dir / "t.jsonl").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> screens, turns;
  for (const std::string& line : ReadLines(dir / "t.jsonl")) {
    const nlohmann::json t = nlohmann::json::parse(line);
    if (!t.contains("screen") || !t.contains("car.turn")) continue;  // the loading screen's frames
    const std::string s = t["screen"].dump();
    if (screens.empty() || screens.back() != s) screens.push_back(s);
    const std::string turn = t["car.turn"];
    if (turns.empty() || turns.back() != turn) turns.push_back(turn);
  }
  const std::vector<std::string> expected = {R"(["lobby","hud"])", R"(["lobby"])", R"(["hud"])", R"(["lobby"])",
                                             R"(["hud"])", R"(["result"])"};
  EXPECT_EQ(screens, expected);
  EXPECT_GE(std::count(turns.begin(), turns.end(), "Left"), 2) << "the arrow keys and A steered";
  EXPECT_GE(std::count(turns.begin(), turns.end(), "Right"), 2);
}

}  // namespace
}  // namespace dl::test
