// The online score client's queue: races queued while the service cannot be
// reached stay in the data dir, whole, across a restart and a kill -9.
#include "engine/online/ScoreClient.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

ScoreClient::Config Offline(const std::string& dir) {
  ScoreClient::Config c;
  c.url = "https://127.0.0.1:9";  // the discard port: nothing listens there
  c.name = "Tester";
  c.dir = dir;
  c.minBackoff = c.maxBackoff = 60;
  return c;
}

std::string Race(int n) { return nlohmann::json{{"race", n}, {"pad", std::string(20000, 'x')}}.dump(); }

TEST(ScoreClient, RacesQueuedOfflineAreStillQueuedAfterARestart) {
  test::TempDir dir;
  {
    ScoreClient client(Offline(dir.str()));
    EXPECT_TRUE(client.Enqueue("race-0001.json", Race(1)));
    EXPECT_TRUE(client.Enqueue("race-0002.json", Race(2)));
    EXPECT_FALSE(client.Enqueue("../escape.json", Race(3))) << "only a plain file name is queued";
    EXPECT_FALSE(client.Enqueue("install.json", Race(4)));
    EXPECT_EQ(client.queued(), 2u);
  }
  ScoreClient again(Offline(dir.str()));
  EXPECT_EQ(again.queued(), 2u);
  EXPECT_EQ(again.Standing("race-0002.json").state, RaceStanding::State::Queued);
  EXPECT_FALSE(again.reachable());
  EXPECT_FALSE(again.Board().online);
}

TEST(ScoreClient, AKillNineLeavesOnlyWholeRacesInTheQueue) {
  test::TempDir dir;
  const pid_t child = fork();
  if (child == 0) {
    ScoreClient client(Offline(dir.str()));
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "race-%06d.json", i);
      client.Enqueue(name, Race(i));
    }
  }
  // Let it write a good many, then kill it wherever it is.
  for (int i = 0; i < 200; ++i) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.path(), ec)) n += e.path().extension() == ".json";
    if (n >= 20) break;
    usleep(10000);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ScoreClient after(Offline(dir.str()));
  ASSERT_GE(after.queued(), 20u);
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().extension() != ".json") continue;  // a cut-off ".tmp" never counts
    std::ifstream in(e.path());
    EXPECT_FALSE(nlohmann::json::parse(in, nullptr, false).is_discarded()) << e.path() << " is not whole";
  }
}

}  // namespace
}  // namespace dl
