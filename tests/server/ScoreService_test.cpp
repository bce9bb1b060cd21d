// The score service end to end on loopback: real replays from the game's
// autoplay submitted over TLS, verified by workers that re-run them, ranked;
// edited replays rejected with their reason; requests refused without a
// good token or over the size limit; and the faults a deployment meets (a
// worker killed mid-job, the database restarting under load).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "ScoreService.h"

namespace dl::test {
namespace {

using nlohmann::json;

// Gives each test empty tables and a running front end. The tables are cleared first because the
// ScoreService and its database outlive the single test. Workers are left to the test, which
// chooses their number and options or starts none; TearDown may stop them either way.
class ScoreServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svc.Clear();
    front = svc.StartFront();
  }
  void TearDown() override {
    ScoreService::Stop(front);
    ScoreService::Stop(workers);
  }
  // Polls a submission until it is no longer pending; its last status.
  json Settle(const std::string& token, int64_t id, double seconds = 30) {
    json last;
    // The 200 check comes first because value() throws on the null body of a request that got no
    // answer. Errors are polled through like "pending", so after a timeout the caller gets the
    // last body, whatever it was, and must check its status.
    WaitFor([&] {
      const Reply r = svc.Call(front.port, "GET", "/v1/submissions/" + std::to_string(id), token);
      last = r.body;
      return r.status == 200 && last.value("status", "") != "pending";
    }, seconds);
    return last;
  }
  ScoreService& svc = ScoreService::Get();
  ScoreService::Process front, workers;
};

TEST_F(ScoreServiceTest, RacesAreVerifiedAndRankedAndTheSameReplayTwiceIsOneScore) {
  const auto& replays = svc.Replays();
  ASSERT_GE(replays.size(), 2u);
  workers = svc.StartWorkers(2);
  const std::string ann = svc.Register(front.port, "ann"), bob = svc.Register(front.port, "bob");
  ASSERT_FALSE(ann.empty());
  const Reply first = svc.Call(front.port, "POST", "/v1/submissions", ann, replays[0]);
  ASSERT_EQ(first.status, 202) << first.body.dump();
  EXPECT_EQ(first.body["status"], "pending");
  // 202 means a new submission and 200 one already known. Workers are running by now and may have
  // verified the race, so the test compares the id and not the status in the body.
  const Reply again = svc.Call(front.port, "POST", "/v1/submissions", ann, replays[0]);
  EXPECT_EQ(again.status, 200) << "the same replay again is the same submission";
  EXPECT_EQ(again.body["id"], first.body["id"]);
  // The same race with its keys reordered and spaced out is still the same race.
  const std::string respaced = json::parse(replays[0]).dump(2);
  // json sorts object keys and dump(2) indents, so the bytes differ from the first post while the
  // content doesn't. An equal id shows that the service doesn't tell races apart by their raw
  // text.
  EXPECT_EQ(svc.Call(front.port, "POST", "/v1/submissions", ann, respaced).body["id"], first.body["id"]);
  EXPECT_EQ(svc.Call(front.port, "POST", "/v1/submissions", bob, replays[0]).status, 409)
      << "another install cannot claim the race";
  const Reply second = svc.Call(front.port, "POST", "/v1/submissions", bob, replays[1]);
  ASSERT_EQ(second.status, 202);

  const json a = Settle(ann, first.body["id"]), b = Settle(bob, second.body["id"]);
  ASSERT_EQ(a["status"], "verified") << a.dump();
  ASSERT_EQ(b["status"], "verified") << b.dump();
  // Five posts leave two rows: ann's three share one, bob's claim on her race adds none, and his
  // own race is the second.
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "2");

  const Reply board = svc.Call(front.port, "GET", "/v1/leaderboard?count=10", ann);
  ASSERT_EQ(board.status, 200);
  ASSERT_EQ(board.body["top"].size(), 2u);
  const json& top = board.body["top"];
  EXPECT_GE(top[0]["metres"].get<int64_t>(), top[1]["metres"].get<int64_t>());
  const int64_t annMetres = a["metres"], bobMetres = b["metres"];
  EXPECT_GT(annMetres, 100);
  // Which replay went further isn't known beforehand, so the expected order comes from the
  // verified metres. On a tie ann is expected first; her race was submitted before bob's.
  EXPECT_EQ(top[0]["name"], annMetres >= bobMetres ? "ann" : "bob");
  const Reply me = svc.Call(front.port, "GET", "/v1/me", ann);
  EXPECT_EQ(me.body["best"]["metres"], annMetres);
  EXPECT_EQ(me.body["best"]["rank"], annMetres >= bobMetres ? 1 : 2);
  EXPECT_EQ(a["rank"], me.body["best"]["rank"]);
}

// Edits are caught at two points. The front end answers 4xx at once for what it can see in the
// request; a changed result or input list passes with 202 and is rejected only when a worker
// re-runs the race.
TEST_F(ScoreServiceTest, EditedReplaysAreRejectedWithTheirReasonAndNeverRanked) {
  const json race = json::parse(ScoreService::Get().Replays().at(0));
  workers = svc.StartWorkers(2);
  const std::string token = svc.Register(front.port, "mallory");
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    int status;          // of the submission
    const char* reason;  // in the error (4xx) or the rejection
  };
  const Case cases[] = {
      {"a longer distance", [](json& j) { j["result"]["distance"] = j["result"]["distance"].get<double>() + 0.5; },
       202, "distance differs"},
      {"more coins", [](json& j) { j["result"]["coins"] = j["result"]["coins"].get<int>() + 40; }, 202, "coins differ"},
      {"an input added", [](json& j) {
         // A press and its release after the race's last input, in order.
         const int after = j["inputs"].empty() ? 100 : j["inputs"].back()[0].get<int>();
         // The first number continues from the last input's: after 500 the pair gets 501 and 560,
         // and with no inputs at all 101 and 160. Keeping the order means the replay is still
         // accepted for verification and fails on its outcome.
         j["inputs"].push_back({after + 1, 0, 0, 900.0, 1500.0, 0, 0, 0, 0.0, 0});
         j["inputs"].push_back({after + 60, 2, 0, 900.0, 1500.0, 0, 0, 0, 0.0, 0});
       }, 202, "differs"},
      {"extra continues", [](json& j) { j["continues"] = {100, 200}; }, 422, "continues"},
      {"another version", [](json& j) { j["version"] = "0.0.1"; }, 422, "another version"},
      {"other content", [](json& j) { j["content"] = std::string(64, 'a'); }, 422, "another version"},
      {"a car not in the table", [](json& j) { j["car"] = 99; }, 422, "not in the car table"},
      {"a level past the table", [](json& j) { j["level"] = 99; }, 422, "outside"},
      {"no result", [](json& j) { j.erase("result"); }, 400, "result"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so a rejection has one edit as its cause.
    json edited = race;
    c.edit(edited);
    const Reply r = svc.Call(front.port, "POST", "/v1/submissions", token, edited.dump());
    ASSERT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
    if (c.status != 202) {
      // Field and message are searched together, as the expected word may stand in either.
      EXPECT_NE((r.body.value("field", "") + " " + r.body.value("error", "")).find(c.reason), std::string::npos)
          << c.what << ": " << r.body.dump();
      continue;
    }
    const json s = Settle(token, r.body["id"]);
    EXPECT_EQ(s["status"], "rejected") << c.what << ": " << s.dump();
    EXPECT_NE(s.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << s.dump();
  }
  // The three cases that got 202 are stored, even though rejected; the six refused at once leave
  // no row.
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "3") << "a bad request stores nothing";
  EXPECT_EQ(svc.Call(front.port, "GET", "/v1/leaderboard", token).body["top"].size(), 0u);
}

TEST_F(ScoreServiceTest, RequestsWithoutAGoodTokenOrOverTheLimitsAreRefused) {
  const std::string replay = ScoreService::Get().Replays().at(0);
  const std::string token = svc.Register(front.port, "eve");
  ASSERT_FALSE(token.empty());
  struct Case {
    const char* what;
    std::string token;
  };
  // The near token is the real one with a character added, which a comparison of only the leading
  // part would let through.
  const Case refused[] = {{"no token", ""}, {"a wrong token", std::string(64, 'f')}, {"a near token", token + "0"}};
  for (const Case& c : refused) {
    for (const char* path : {"/v1/me", "/v1/leaderboard"})
      EXPECT_EQ(svc.Call(front.port, "GET", path, c.token).status, 401) << c.what << " " << path;
    const Reply r = svc.Call(front.port, "POST", "/v1/submissions", c.token, replay);
    EXPECT_EQ(r.status, 401) << c.what;
    EXPECT_EQ(r.body["field"], "Authorization");
  }
  EXPECT_EQ(svc.Call(front.port, "POST", "/v1/installs/revoke", token).status, 200);
  const Reply revoked = svc.Call(front.port, "POST", "/v1/submissions", token, replay);
  EXPECT_EQ(revoked.status, 401);
  // The message separates a revoked token from an unknown one, since both give 401.
  EXPECT_NE(revoked.body.value("error", "").find("revoked"), std::string::npos);
  // Covers four refused posts: one for each bad token and one after the revocation.
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "0");
  EXPECT_EQ(svc.Query("SELECT count(*) FROM installs WHERE token_hash = '" + token + "'"), "0")
      << "the token is kept only as its hash";

  // Oversized: past the front end's cap, refused before it is read.
  ScoreService::Process small = svc.StartFront({"--max-replay-bytes", "4096", "--registrations", "3"});
  // This front end shares the database with the first one, so eve, registered over there, counts
  // towards its limit of 3. A valid token is also needed below, or the large replay would be
  // refused with 401 before its size mattered.
  const std::string t2 = svc.Register(small.port, "zed");
  ASSERT_FALSE(t2.empty());
  EXPECT_EQ(svc.Call(small.port, "POST", "/v1/submissions", t2, replay).status, 413);
  EXPECT_EQ(svc.Call(small.port, "POST", "/v1/installs", "", R"({"name": ""})").status, 400);
  EXPECT_EQ(svc.Call(small.port, "POST", "/v1/installs", "", "[1]").status, 400);
  EXPECT_EQ(svc.Call(small.port, "GET", "/v1/leaderboard?count=100000", t2).status, 400);
  // Registrations per address: eve, zed, then one more, then refused.
  EXPECT_FALSE(svc.Register(small.port, "amy").empty());
  // The two malformed registrations above used up no place: eve, zed and amy make three, and bea
  // is the fourth.
  const Reply limited = svc.Call(small.port, "POST", "/v1/installs", "", R"({"name": "bea"})");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body["field"], "address");
  // A local process that TearDown doesn't know of.
  ScoreService::Stop(small);
}

TEST_F(ScoreServiceTest, AWorkerKilledMidVerificationLeavesTheJobToAnother) {
  const std::string replay = ScoreService::Get().Replays().at(0);
  // A verifier that takes its time, so the kill lands mid-job.
  const std::string slow = svc.dir() + "/slow-game.sh";
  {
    // The inner scope closes the script before a worker runs it, so its text is on disk and the
    // system doesn't refuse to execute a file still open for writing.
    std::ofstream out(slow);
    out << "#!/bin/sh\nsleep 30\nexec '" << DL_DRIFTLINE_EXE << "' \"$@\"\n";
  }
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  // The script sleeps for 30 seconds against a lease of 2, so the job is still unfinished when the
  // kill comes, and another worker can claim it soon after.
  ScoreService::Process doomed = svc.StartWorkers(1, {"--game", slow, "--lease-seconds", "2"});
  const std::string token = svc.Register(front.port, "kim");
  const Reply r = svc.Call(front.port, "POST", "/v1/submissions", token, replay);
  ASSERT_EQ(r.status, 202);
  // Waits for the claim itself, as a kill before it would leave nothing to take over. psql prints
  // a true boolean as "t".
  ASSERT_TRUE(WaitFor([&] { return svc.Query("SELECT lease_owner IS NOT NULL FROM submissions") == "t"; }, 10));
  const std::string firstOwner = svc.Query("SELECT lease_owner FROM submissions");
  // SIGKILL can't be handled, so the worker has no chance to give the job back; only the lapse of
  // its lease frees it.
  ScoreService::Stop(doomed, SIGKILL);

  // No --game here, so this worker verifies without the slow script.
  workers = svc.StartWorkers(1, {"--lease-seconds", "30"});
  const json s = Settle(token, r.body["id"]);
  EXPECT_EQ(s["status"], "verified") << s.dump();
  // One attempt by the killed worker and one by its successor.
  EXPECT_EQ(svc.Query("SELECT attempts FROM submissions"), "2");
  EXPECT_NE(svc.Query("SELECT lease_owner FROM submissions"), firstOwner);
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), "1");
  EXPECT_EQ(svc.Query("SELECT count(*) FROM best"), "1");
}

TEST_F(ScoreServiceTest, SubmissionsSurviveADatabaseRestartUnderLoad) {
  const auto& replays = ScoreService::Get().Replays();
  // A claim whose answer the restart cut off is taken again once its lease
  // lapses (longer than a verification takes, in a sanitizer build too).
  workers = svc.StartWorkers(2, {"--lease-seconds", "10"});
  const std::string token = svc.Register(front.port, "lee");
  // Clients submit the same three races again and again (each is one score)
  // and read the board, retrying what the restart refuses.
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0}, answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c)
    clients.emplace_back([&, c] {
      // Even i posts and odd i reads the board. With three replays, i = 0, 2, 4 posts replays 0,
      // 1, 2 and i = 6 starts over; starting at c sets the clients off at different points.
      for (size_t i = static_cast<size_t>(c); !stop; ++i) {
        const Reply r = i % 2 ? svc.Call(front.port, "GET", "/v1/leaderboard", token)
                              : svc.Call(front.port, "POST", "/v1/submissions", token, replays[i / 2 % replays.size()]);
        // Only 503 and no answer are excused by the restart; another error status fails the test
        // from within the thread.
        if (r.status == 503 || r.status == 0) ++refused;
        else if (r.status >= 400) ADD_FAILURE() << r.status << " " << r.body.dump();
        else ++answered;
      }
    });
  // Load runs before, during and after the restart, so requests are under way when the database
  // goes down.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  svc.RestartDatabase();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  stop = true;
  // The threads hold references to this function's locals, and the counters are final only once
  // all have ended.
  for (auto& t : clients) t.join();
  // Shows that the clients really produced load; without it the test could pass on refusals alone.
  EXPECT_GT(answered.load(), 10);
  EXPECT_GT(refused.load(), 0) << "the restart was felt (503 with Retry-After, or no answer)";
  // After the restart every race gets in and is verified once.
  for (const std::string& replay : replays) {
    Reply r;
    // Any 2xx will do: 200 for a race that got in during the load, 202 for one that is new. The
    // lambda assigns r, so the checks below see the last reply.
    WaitFor([&] { return (r = svc.Call(front.port, "POST", "/v1/submissions", token, replay)).status / 100 == 2; }, 10);
    ASSERT_EQ(r.status / 100, 2) << r.body.dump();
    EXPECT_EQ(Settle(token, r.body["id"])["status"], "verified");
  }
  // One row for each replay, however often the clients sent it.
  EXPECT_EQ(svc.Query("SELECT count(*) FROM submissions"), std::to_string(replays.size()));
  EXPECT_EQ(svc.Query("SELECT count(*) FROM best"), "1");
}

}  // namespace
}  // namespace dl::test
