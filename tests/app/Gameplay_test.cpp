// Play stays the same: a scripted session (the tutorial and three races, with
// presses that drift, fall off and crash), the whole-game autoplay and the race
// sandbox's human-like driver, each run headless at the fixed step through the
// real executable on the shipped content, end as they ended when their
// recordings (gameplay/recorded_<run>.json) were made: the same endings (timer, fall, crash), the
// same coins, boosters and drift counts, distances within 0.1 %.
//
// After a deliberate change of play, run the suite once with
// DL_RECORD_GAMEPLAY=1 to write a new recording, and commit it with the change.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kDir = fs::path(DL_TEST_SOURCE_DIR) / "tests" / "app" / "gameplay";

// What a run's JSON lines (the bots print one per race, the sandbox a summary
// after them) say about the play itself; rewards and adverts follow from it.
json JsonLines(const std::string& out) {
  static const char* const kPlay[] = {"race",  "ended",  "distance_m", "drift_m", "coins",           "boosters",
                                      "drifts", "falls", "races",      "set",     "auto_drive_share"};
  json lines = json::array();
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] != '{') continue;
    const json all = json::parse(l);
    json play = json::object();
    for (const char* key : kPlay)
      if (all.contains(key)) play[key] = all[key];
    lines.push_back(play);
  }
  return lines;
}

// One entry per result window of a traced session: how the race ended (a
// crash opens the result at once, a fall only once the car has dropped into
// the catch volume), its distances and coins.
json RacesOfTrace(const fs::path& trace) {
  json races = json::array();
  std::string screen, game;
  double dropAt = -1;
  for (const std::string& line : ReadLines(trace)) {
    const json t = json::parse(line);
    if (!t.contains("screen") || !t.contains("car.game")) continue;
    const std::string s = t["screen"].dump();
    const std::string g = t["car.game"];
    const double now = t["t"];
    if (g == "Drop" && game != "Drop") dropAt = now;
    if (s == R"(["result"])" && screen != s) {
      const char* ended = g == "TIMER_END" ? "timer" : g != "Drop" ? "other" : now - dropAt < 0.1 ? "crash" : "fall";
      races.push_back({{"ended", ended},
                       {"distance_m", t["car.distance_m"]},
                       {"drift_m", t["car.drift_m"]},
                       {"coins", t["car.coins"]}});
    }
    screen = s;
    game = g;
  }
  return races;
}

struct PlayRun {
  const char* name;
  std::string args;  // after the executable
  bool traced;       // the races come from the trace, else from the printed lines
};

void PrintTo(const PlayRun& run, std::ostream* os) { *os << run.name; }

json Outcome(const PlayRun& run, const fs::path& dir) {
  const fs::path trace = dir / "trace.jsonl";
  std::string args = "--headless --scene D --data-dir " + (dir / "data").string() + " " + run.args;
  if (run.traced) args += " --trace " + trace.string();
  const RunResult r = RunDriftline(args);
  EXPECT_EQ(r.status, 0) << run.name << ": " << r.output;
  return run.traced ? RacesOfTrace(trace) : JsonLines(r.output);
}

// Numbers under a key ending in "_m" are metres: within 0.1 %, plus half the
// step they are printed in (the trace's thousandths, the bots' whole metres). Shares of time within half a
// percentage point; everything else exactly.
void ExpectSame(const json& want, const json& got, const std::string& where, double metreStep) {
  if (want.is_object() && got.is_object()) {
    for (const auto& [key, value] : want.items()) {
      if (!got.contains(key)) {
        ADD_FAILURE() << where << "." << key << " is missing";
        continue;
      }
      const json& g = got[key];
      const bool metres = key.size() > 2 && key.compare(key.size() - 2, 2, "_m") == 0;
      const bool share = key.find("share") != std::string::npos;
      if ((metres || share) && value.is_number() && g.is_number()) {
        const double w = value.get<double>(), v = g.get<double>();
        const double slack = metres ? 0.001 * std::abs(w) + 0.5 * metreStep : 0.005;
        EXPECT_NEAR(v, w, slack) << where << "." << key;
      } else {
        ExpectSame(value, g, where + "." + key, metreStep);
      }
    }
  } else if (want.is_array() && got.is_array()) {
    ASSERT_EQ(got.size(), want.size()) << where << ": " << got.dump();
    for (size_t i = 0; i < want.size(); ++i) ExpectSame(want[i], got[i], where + "[" + std::to_string(i) + "]", metreStep);
  } else {
    EXPECT_EQ(got, want) << where;
  }
}

class Gameplay : public ::testing::TestWithParam<PlayRun> {};

TEST_P(Gameplay, EndsAsRecorded) {
  const PlayRun& run = GetParam();
  const TempDir scratch;
  const json got = Outcome(run, scratch.path());
  ASSERT_FALSE(got.empty()) << run.name << " played no race";

  const fs::path recording = kDir / ("recorded_" + std::string(run.name) + ".json");
  if (std::getenv("DL_RECORD_GAMEPLAY")) {
    std::ofstream(recording) << got.dump(1) << "\n";
    GTEST_SKIP() << "recorded " << run.name << " in " << recording;
  }
  std::ifstream in(recording);
  ASSERT_TRUE(in) << "no recording of " << run.name << ": " << recording;
  ExpectSame(json::parse(in), got, run.name, run.traced ? 0.001 : 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Gameplay,
    ::testing::Values(
        PlayRun{"scripted", "--seconds 110 --seed 3 --scenario " + (kDir / "scripted_race.json").string(), true},
        PlayRun{"autoplay", "--autoplay --runs 3 --seed 5", false},
        PlayRun{"sandbox", "--sandbox race --autopilot human --runs 3 --seed 1", false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace dl::test
