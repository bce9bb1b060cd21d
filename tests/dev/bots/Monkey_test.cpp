// The monkey as a guard: short seeded runs of the real game end with every
// invariant held, and its stuck-screen check does fire on a game that never
// changes screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "dev/bots/Monkey.h"
#include "engine/os/Application.h"
#include "engine/scene/World.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

TEST(Monkey, ShortSeededRunsHoldEveryInvariant) {
  for (int seed : {11, 12}) {
    SCOPED_TRACE(seed);
    const TempDir scratch;
    const auto& dir = scratch.path();
    auto r = RunDriftline("--headless --monkey 600 --seed " + std::to_string(seed) + " --data-dir " + dir.string());
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    bool summary = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"monkey\"", 0) != 0) continue;
      const auto j = nlohmann::json::parse(line);
      EXPECT_EQ(j["monkey"], "done");
      EXPECT_EQ(j["actions"], 600);
      EXPECT_GT(j["clicks"].get<int>(), 0);
      EXPECT_GT(j["screen_changes"].get<int>(), 1) << "the monkey got somewhere";
      summary = true;
    }
    EXPECT_TRUE(summary) << r.output;
  }
}

TEST(Monkey, AScreenThatNeverChangesIsReportedAsStuck) {
  Application::ResetQuit();
  World world;
  world.CreateScene("Empty");
  SetupMonkey(world, 1'000'000, 5);
  for (int i = 0; i < 3000 && !Application::quitRequested(); ++i) world.Tick(0.1f);
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(Application::exitStatus(), 1);
  Application::ResetQuit();
}

}  // namespace
}  // namespace dl::test
