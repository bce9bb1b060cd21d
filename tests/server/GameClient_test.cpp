// The game as the score service's client, end to end on loopback: races the
// autoplay drives with the online backend are sent, verified and ranked; with
// the service down they wait in the game's queue and go when it is back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ScoreService.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;

class GameClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svc.Clear();
    data = svc.dir() + "/game-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(data);
    fs::create_directories(data);
  }
  void TearDown() override {
    ScoreService::Stop(front);
    ScoreService::Stop(workers);
  }
  // The game's settings for the service on `port`.
  std::string Settings(int port) {
    const std::string path = data + "/online.json";
    std::ofstream(path) << nlohmann::json{{"services_backend", "online"},
                                          {"services_url", "https://127.0.0.1:" + std::to_string(port)},
                                          {"services_ca", svc.cert()},
                                          {"services_user", "Autoplayer"},
                                          {"services_retry_max", 1}}
                               .dump();
    return path;
  }
  int Game(const std::string& args, int port) {
    const std::string cmd = std::string("'") + DL_DRIFTLINE_EXE + "' --headless --data-dir '" + data +
                            "' --settings '" + Settings(port) + "' " + args + " >'" + data + "/game.log' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  size_t Queued() {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data + "/score-queue", ec))
      n += e.path().filename().string().rfind("race-", 0) == 0 && e.path().extension() == ".json";
    return n;
  }
  std::string Verified() { return svc.Query("SELECT count(*) FROM submissions WHERE status = 'verified'"); }

  ScoreService& svc = ScoreService::Get();
  ScoreService::Process front, workers;
  std::string data;
};

TEST_F(GameClientTest, AutoplayedRacesAreSentVerifiedAndRanked) {
  front = svc.StartFront();
  workers = svc.StartWorkers(2);
  ASSERT_EQ(Game("--autoplay --runs 2", front.port), 0);
  EXPECT_TRUE(WaitFor([&] { return Verified() == "2"; }, 30))
      << svc.Query("SELECT string_agg(status || ' ' || reason, '; ') FROM submissions");
  EXPECT_EQ(svc.Query("SELECT name FROM installs"), "Autoplayer");
  EXPECT_EQ(svc.Query("SELECT count(*) FROM best"), "1") << "one install, one place on the board";
  EXPECT_EQ(svc.Query("SELECT metres FROM best"), svc.Query("SELECT max(metres) FROM submissions"));
  // The next start asks after both, learns they are decided and empties its queue.
  EXPECT_EQ(Game("--frames 1200", front.port), 0);
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "2") << "sent again, still one submission each";
}

TEST_F(GameClientTest, RacesPlayedWhileTheServiceIsDownAreSentWhenItIsBack) {
  // Learn a free port, then take the service down for the evening.
  front = svc.StartFront();
  const int port = front.port;
  ScoreService::Stop(front);
  ASSERT_EQ(Game("--autoplay --runs 2", port), 0);
  ASSERT_EQ(Game("--autoplay --runs 1", port), 0);
  EXPECT_EQ(Queued(), 3u) << "every race waits in the queue";
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "0");

  front = svc.StartFront({"--listen", "127.0.0.1:" + std::to_string(port)});
  workers = svc.StartWorkers(2);
  ASSERT_EQ(Game("--frames 60", port), 0);
  EXPECT_TRUE(WaitFor([&] { return Verified() == "3"; }, 30))
      << svc.Query("SELECT string_agg(status || ' ' || reason, '; ') FROM submissions");
}

}  // namespace
}  // namespace dl::test
