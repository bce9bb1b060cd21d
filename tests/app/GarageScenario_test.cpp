// The garage, the shop and the options through the real executable: a locked
// car bought with a prepared balance, stored, raced with; the shop's free row;
// the effects switch off, read back after a restart, and on again; the
// advert settings' notice down for good.
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/services/PrefsStore.h"
#include "game/progress/SaveLoadScript.h"
#include "support/RunnerHelpers.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

SaveLoadScript::Secret ShippedSecret() {
  json settings;
  std::ifstream(fs::path(DL_TEST_SOURCE_DIR) / "assets" / "settings.json") >> settings;
  return SaveLoadScript::MakeSecret(settings["prefs_passphrase"].get<std::string>());
}

std::vector<json> Trace(const fs::path& file) {
  std::vector<json> frames;
  for (const std::string& line : ReadLines(file)) frames.push_back(json::parse(line));
  return frames;
}

RunResult RunScenario(const fs::path& dir, const std::string& name, const std::string& steps,
                      double seconds) {
  WriteFile(dir / (name + ".json"), steps);
  return RunDriftline("--headless --scene D --seconds " + std::to_string(seconds) + " --data-dir " +
                      (dir / "data").string() + " --scenario " + (dir / (name + ".json")).string() +
                      " --trace " + (dir / (name + ".jsonl")).string());
}

TEST(GarageScenario, BuyALockedCarRaceItTakeAFreeRowAndSwitchEffectsAcrossARestart) {
  const TempDir scratch;
  const fs::path& dir = scratch.path();
  const SaveLoadScript::Secret secret = ShippedSecret();
  // A fresh data dir with a balance for the second car and the tutorial behind the player.
  fs::create_directories(dir / "data");
  ASSERT_TRUE(PrefsStore::Open((dir / "data").string()));
  SaveLoadScript::SetInt("RedCube", 5000, secret);
  PrefsStore::SetInt("TutorialClear", 1);
  PrefsStore::Close();

  const RunResult first = RunScenario(dir, "buy", R"([
    {"at": 1.0, "click": "CarPortBtn"},
    {"at": 1.5, "click": "NextCarSelectBtn"},
    {"at": 2.0, "click": "UpgradeOpenBtn"},
    {"at": 2.5, "click": "CarBuyBtn"},
    {"at": 3.0, "click": "CarportCloseBtn"},
    {"at": 3.5, "click": "PlayBtn"},
    {"at": 6.0, "click": "GamePauseBtn"},
    {"at": 6.5, "click": "ExitBtn"},
    {"at": 7.0, "click": "ShopBtn"},
    {"at": 7.5, "click": "BuyButton5"},
    {"at": 8.0, "click": "CloseBtn"},
    {"at": 8.5, "click": "ShopCloseBtn"},
    {"at": 9.0, "click": "OptionBtn"},
    {"at": 9.5, "click": "OptionEffectBtn"},
    {"at": 9.8, "click": "OptionADBtn"},
    {"at": 10.0, "click": "OptionCloseBtn"}])",
                                      10.5);
  ASSERT_EQ(first.status, 0) << first.output;

  // The screens in the order they were shown, and the frame at each change.
  std::vector<std::string> screens;
  std::vector<json> atChange;
  for (const json& f : Trace(dir / "buy.jsonl")) {
    const std::string s = f["screen"].dump();
    if (screens.empty() || screens.back() != s) {
      screens.push_back(s);
      atChange.push_back(f);
    }
  }
  const std::vector<std::string> expected = {R"(["lobby"])", R"(["garage"])",        R"(["lobby"])",
                                             R"(["hud"])",   R"(["hud","pause"])",   R"(["lobby"])",
                                             R"(["shop"])",  R"(["shop","reward"])", R"(["shop"])",
                                             R"(["lobby"])", R"(["options"])",       R"(["options","noad"])",
                                             R"(["lobby","noad"])"};  // advert settings: the house network is off
  ASSERT_EQ(screens, expected) << first.output;
  EXPECT_EQ(atChange[0]["progress.car"], 1);
  EXPECT_EQ(atChange[2]["progress.car"], 2);  // bought in the garage: the car in use
  EXPECT_EQ(atChange[2]["progress.red"], 3250);  // 5000 less the car's 1750
  EXPECT_EQ(atChange[3]["progress.car"], 2);  // and raced
  EXPECT_EQ(atChange[3]["ground.state"], "CHANGE");
  EXPECT_EQ(atChange[4]["car.game"], "None");
  EXPECT_EQ(atChange[8]["progress.red"], 3350);  // the free row's 100
  EXPECT_EQ(atChange[10]["sound.fx"], 1);
  EXPECT_EQ(atChange[11]["sound.fx"], 0);

  ASSERT_TRUE(PrefsStore::Open((dir / "data").string()));
  EXPECT_EQ(SaveLoadScript::GetInt("CarLV2", -1, secret), 1);
  EXPECT_EQ(SaveLoadScript::GetInt("MyCarID", -1, secret), 2);
  EXPECT_EQ(SaveLoadScript::GetInt("RedCube", -1, secret), 3350);
  EXPECT_EQ(PrefsStore::GetInt("FXVolume", -1), 0);
  EXPECT_EQ(PrefsStore::GetInt("AlarmShow", -1), 0);  // the advert settings were opened
  PrefsStore::Close();

  // After a restart the effects are still off, and the switch says so; on again.
  const RunResult second = RunScenario(dir, "restart", R"([
    {"at": 1.0, "click": "OptionBtn"},
    {"at": 1.5, "click": "OptionEffectBtn"},
    {"at": 2.0, "click": "OptionCloseBtn"}])",
                                       2.5);
  ASSERT_EQ(second.status, 0) << second.output;
  const std::vector<json> restart = Trace(dir / "restart.jsonl");
  ASSERT_FALSE(restart.empty());
  EXPECT_EQ(restart.front()["sound.fx"], 0);
  EXPECT_EQ(restart.front()["progress.car"], 2);
  EXPECT_EQ(restart.back()["sound.fx"], 1);
  ASSERT_TRUE(PrefsStore::Open((dir / "data").string()));
  EXPECT_EQ(PrefsStore::GetInt("FXVolume", -1), 1);
  EXPECT_EQ(PrefsStore::GetInt("AlarmShow", -1), 0);  // and the notice stays down for good
  PrefsStore::Close();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dl::test
