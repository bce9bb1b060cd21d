// The house network in the whole game, through the real executable with the
// house library on (its Java VM in process): its adverts take their turn in
// the rotation and every reward is paid exactly once. (The banner's turns
// are pinned by the orchestrator's own tests, on a scripted client.)
#include <nlohmann/json.hpp>

#include <fstream>

#include "support/RunnerHelpers.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

TEST(HouseAdsOnJvm, AutoplayShowsHouseAdvertsInTheRotationAndPaysEachRewardOnce) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  const std::string preset = std::string(DL_TEST_SOURCE_DIR) + "/assets/presets/house-always.json";
  auto r = RunDriftline("--headless --autoplay --runs 6 --seed 4 --trace-every 5 --data-dir " + dir.string() +
                        " --settings " + preset + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  int races = 0;
  for (size_t at = r.output.find("{\"race\":"); at != std::string::npos; at = r.output.find("{\"race\":", at + 1)) {
    const auto race = nlohmann::json::parse(r.output.substr(at, r.output.find('\n', at) - at));
    EXPECT_EQ(race["adverts"]["bonus_blue"], 1) << race.dump();
    EXPECT_EQ(race["adverts"]["bonus_red"], 300) << race.dump();
    ++races;
  }
  EXPECT_EQ(races, 6);
  int houseAdverts = 0;
  std::string previous;
  for (const auto& line : ReadLines(dir / "t.jsonl")) {
    const auto f = nlohmann::json::parse(line);
    const std::string shown = f.contains("ads.fullscreen") && f["ads.fullscreen"].is_string()
                                  ? f["ads.fullscreen"].get<std::string>()
                                  : "";
    if (shown == "house" && previous != "house") ++houseAdverts;
    previous = shown;
  }
  // The library answers in real time while the headless game runs faster, so
  // which turns it fills varies; that it takes some is what holds.
  EXPECT_GE(houseAdverts, 1) << "the house network takes its turn";
}

// The house library as a hostile one behaves (the test library
// HostileHouseAds): rewards late, twice or for nothing, calls that throw or
// block. With only the house network filling, the monkey plays on it and its
// invariants hold: no reward without a rewarded advert that finished, each
// paid once, no race under another window.
TEST(HouseAdsOnJvm, AHostileLibraryGetsNoRewardPaidTwiceOrUnearned) {
  struct Case {
    const char* mode;
    bool videos;  // house videos reach the screen
  };
  for (const Case& c : {Case{"late", true}, Case{"twice", true}, Case{"unsolicited", true}, Case{"throws", false},
                        Case{"blocks", true}, Case{"late,twice,unsolicited,throws,blocks", false}}) {
    SCOPED_TRACE(c.mode);
    const TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    const std::filesystem::path settings = dir / "hostile.json";
    std::ofstream(settings) << nlohmann::json{{"house_library", true},
                                              {"house_fill", 1.0},
                                              {"house_latency_ms", 20},
                                              {"ads_scenario", "never"},
                                              {"house_library_class", "com.driftline.house.HostileHouseAds"},
                                              {"house_hostile", c.mode}}
                                      .dump();
    auto r = RunDriftline("--headless --monkey 1500 --seed 33 --data-dir " + (dir / "monkey").string() +
                          " --settings " + settings.string());
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t at = r.output.find("{\"monkey\"");
    ASSERT_NE(at, std::string::npos) << r.output;
    const auto summary = nlohmann::json::parse(r.output.substr(at, r.output.find('\n', at) - at));
    EXPECT_EQ(summary["monkey"], "done");
    if (c.videos) {
      EXPECT_GT(summary["videos"].get<int>(), 0) << "the house network's videos were played";
    }
  }
}

}  // namespace
}  // namespace dl::test
