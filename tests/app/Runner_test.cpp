#include <nlohmann/json.hpp>

#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

TEST(Runner, HeadlessFramesWriteOneTraceLinePerFrame) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  auto r = RunDriftline("--headless --frames 600 --data-dir " + dir.string() + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  auto lines = ReadLines(dir / "t.jsonl");
  ASSERT_EQ(lines.size(), 600u);
  auto first = nlohmann::json::parse(lines.front());
  auto last = nlohmann::json::parse(lines.back());
  EXPECT_EQ(first["frame"], 1);
  EXPECT_EQ(last["frame"], 600);
  EXPECT_NEAR(last["t"].get<double>(), 10.0, 1e-3);
  EXPECT_TRUE(last.contains("time.scale"));
}

TEST(Runner, TraceEveryAndSecondsAndAScenarioQuit) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "s.json", R"([{"at": 0.5, "down": [100, 200]}, {"at": 0.6, "up": [100, 200]},
                                {"at": 0.7, "key": "escape"}, {"at": 0.8, "clock": 3600},
                                {"at": 0.9, "pause": true}, {"at": 1.0, "pause": false}, {"at": 2.0, "quit": true}])");
  auto r = RunDriftline("--headless --seconds 30 --trace-every 10 --data-dir " + dir.string() + " --scenario " +
                        (dir / "s.json").string() + " --trace " + (dir / "t.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.output;
  auto lines = ReadLines(dir / "t.jsonl");
  // The quit step at 2 s ends the run: frames 10, 20, ..., 120.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["frame"], 20);
}

TEST(Runner, BadInputIsOneLineAndStatusTwo) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  WriteFile(dir / "bad.json", R"([{"at": 1, "jump": true}])");
  WriteFile(dir / "broken.json", R"([{"at": 1, "click": )");
  const std::string dd = " --data-dir " + dir.string();
  const std::string cases[] = {
      "--frames x", "--dt 0", "--bogus", "--scene NoSuchScene", "--scenario " + (dir / "bad.json").string(),
      "--scenario " + (dir / "broken.json").string(), "--scenario " + (dir / "missing.json").string(),
      "--seed 99999999999", "--trace-every 0",
  };
  for (const auto& c : cases) {
    auto r = RunDriftline("--headless --frames 1" + dd + " " + c);
    EXPECT_EQ(r.status, 2) << c << "\n" << r.output;
    EXPECT_NE(r.output.find("driftline: "), std::string::npos) << c;
  }
}

}  // namespace
}  // namespace dl::test

#include "engine/core/Settings.h"
#include "engine/services/PrefsStore.h"
#include "game/progress/SaveLoadScript.h"

namespace dl::test {
namespace {

TEST(Runner, AFirstStartStoresCarOneAtLevelOneEncrypted) {
  const TempDir scratch;
  const std::filesystem::path& dir = scratch.path();
  auto r = RunDriftline("--headless --frames 5 --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // Nothing readable in the file: neither the key nor its value.
  std::ifstream in(dir / "prefs.sqlite", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  for (const char* encrypted : {"CarLV", "MyCarID", "RedCube", "BlueCube"})
    EXPECT_EQ(bytes.find(encrypted), std::string::npos) << encrypted;
  // Read back through the store with the shipped pass phrase.
  std::string error;
  ASSERT_TRUE(Settings::Load(std::string(DL_TEST_SOURCE_DIR) + "/assets/settings.json", "", error)) << error;
  ASSERT_TRUE(PrefsStore::Open(dir.string()));
  const auto secret = SaveLoadScript::MakeSecret(Settings::GetString("prefs_passphrase"));
  EXPECT_EQ(SaveLoadScript::GetInt("CarLV1", 0, secret), 1);
  PrefsStore::Close();
}

}  // namespace
}  // namespace dl::test
