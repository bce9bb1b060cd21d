// Adverts through the real executable: the autoplay on always-filling
// networks buys a continue with a video (the clock stands while the advert is
// up, the run goes on with the time it had left) and takes the result's bonus
// (1 blue cube and 300 red cubes, paid once per race).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;

TEST(AdsEndToEnd, AutoplayBuysAContinueAndTakesEachBonusOnce) {
  const TempDir scratch;
  const fs::path& dir = scratch.path();
  WriteFile(dir / "always.json", R"({"ads_scenario": "always"})");
  const RunResult run = RunDriftline("--headless --autoplay --runs 5 --seed 3 --log-level warn --settings " +
                                     (dir / "always.json").string() + " --data-dir " + (dir / "data").string() +
                                     " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(run.status, 0) << run.output;

  // What each race earned from adverts.
  std::vector<nlohmann::json> races;
  std::istringstream out(run.output);
  for (std::string line; std::getline(out, line);)
    if (line.rfind("{\"race\"", 0) == 0) races.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(races.size(), 5u) << run.output;
  int continues = 0;
  for (const auto& r : races) {
    const auto& ad = r["adverts"];
    EXPECT_EQ(ad["bonus_blue"], 1) << r;
    EXPECT_EQ(ad["bonus_red"], 300) << r;
    EXPECT_EQ(ad["rewards_run"], ad["continues"].get<int>() + 1) << "one bonus, each continue once: " << r;
    continues += ad["continues"].get<int>();
  }
  EXPECT_EQ(races[4]["adverts"]["continues"], 1) << "the fifth race buys its continue";

  // The trace: the clock stands under every advert (from the frame after it
  // opened until it closed); the continued run goes on from the time it had.
  bool sawFull = false;
  int fullFrames = 0;
  std::vector<std::string> prevScreen;
  double timerAtResult = -1;
  int resumes = 0;
  for (const std::string& line : ReadLines(dir / "t.jsonl")) {
    const auto f = nlohmann::json::parse(line);
    if (!f.contains("ads.fullscreen") || !f.contains("screen") || !f.contains("hud.timer")) continue;  // the start scene
    const bool full = !f["ads.fullscreen"].is_null();
    fullFrames = full ? fullFrames + 1 : 0;
    if (full && fullFrames > 2) {
      EXPECT_EQ(f["time.scale"], 0) << line;
    }
    sawFull = sawFull || full;
    const auto screen = f["screen"].get<std::vector<std::string>>();
    const bool result = std::find(screen.begin(), screen.end(), "result") != screen.end();
    const bool hud = std::find(screen.begin(), screen.end(), "hud") != screen.end();
    const bool prevResult = std::find(prevScreen.begin(), prevScreen.end(), "result") != prevScreen.end();
    if (result && !prevResult) timerAtResult = f["hud.timer"].get<double>();
    const double timer = f["hud.timer"].get<double>();
    if (hud && prevResult && timer < f["hud.maxTimer"].get<double>() - 0.5) {
      ++resumes;  // a continue (a replay starts a full clock): back where the run stopped
      EXPECT_NEAR(timer, timerAtResult, 0.5) << line;
    }
    prevScreen = screen;
  }
  EXPECT_TRUE(sawFull);
  EXPECT_GE(resumes, continues);
  EXPECT_GE(continues, 1);
}

}  // namespace
}  // namespace dl::test
