// The one set of table rules, seen from both sides: a value out of its range
// is repaired at start-up with one warning naming the file, row and field,
// and the content check fails on the same row and field.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/content/ContentProblems.h"
#include "game/content/TableCheck.h"
#include "game/progress/DataManager.h"
#include "game/windows/UIResult.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kPhrase = "Driftline test pass phrase: fifty-three characters ok";

// The shipped tables and car models in a scratch asset tree, a fresh store.
class TableRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldAssets_ = Paths::AssetDir();
    oldData_ = Paths::DataDir();
    fs::create_directories(assets() / "Prefabs/Cars");
    fs::copy(fs::path(oldAssets_) / "Prefabs/Cars", assets() / "Prefabs/Cars", fs::copy_options::recursive);
    Paths::SetAssetDir(assets().string());
    Settings::Set("prefs_passphrase", kPhrase);
    FreshStart();
  }
  void TearDown() override {
    world_.reset();
    PrefsStore::Close();
    Application::ResetQuit();
    Settings::Set("prefs_passphrase", nullptr);
    Paths::SetAssetDir(oldAssets_);
    Paths::SetDataDir(oldData_);
    Resources::ClearCache();
  }
  fs::path assets() const { return dir_.path() / "assets"; }

  // The shipped tables again, an empty store, no quit pending.
  void FreshStart() {
    world_.reset();
    PrefsStore::Close();
    fs::remove_all(dir_.path() / "data");
    fs::create_directories(dir_.path() / "data");
    Paths::SetDataDir((dir_.path() / "data").string());
    fs::create_directories(assets() / "Data");
    fs::copy(fs::path(oldAssets_) / "Data", assets() / "Data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Resources::ClearCache();
    Application::ResetQuit();
  }

  void Edit(const std::string& table, const std::function<void(json&)>& change) {
    const fs::path file = assets() / "Data" / (table + ".json");
    json j = json::parse(std::ifstream(file));
    change(j);
    std::ofstream(file) << j.dump();
  }
  static void SetEnvironment(json& j, const char* id, double value) {
    for (json& row : j["EnvironmentInfo"])
      if (row["ID"] == id) row["Value"] = value;
  }

  DataManager& Start() {
    world_.reset();
    world_ = std::make_unique<World>();
    world_->CreateScene("D");
    return *world_->CreateObject("DataManager")->AddComponent<DataManager>();
  }

  test::TempDir dir_;
  std::string oldAssets_, oldData_;
  std::unique_ptr<World> world_;
};

TEST_F(TableRulesTest, OutOfRangeValuesAreRepairedAtStartUpAndFailTheCheck) {
  struct Case {
    const char* name;
    const char* table;
    std::function<void(json&)> edit;
    const char* where;                        // row and field both sides name
    std::function<float(DataManager&)> used;  // the value start-up goes on with
    float expected;
  };
  auto runTime = [](int seconds) {
    return [seconds](json& j) { j["CarInfos"][0]["CarTime"][1]["Time"] = seconds; };
  };
  auto env = [](const char* id, double v) { return [id, v](json& j) { SetEnvironment(j, id, v); }; };
  auto gameTime = [](DataManager& dm) { return static_cast<float>(dm.GetGameTime()); };
  auto drive = [](DataManager& dm) { return dm.dirvePerRedCube(); };
  auto drift = [](DataManager& dm) { return dm.driftPerRedCube(); };
  auto coins = [](DataManager& dm) { return static_cast<float>(dm.boosterCoin()); };
  const Case cases[] = {
      {"no run time", "CarInfo", runTime(0), "CarInfos[0].CarTime[1].Time", gameTime, 5},
      {"negative run time", "CarInfo", runTime(-30), "CarInfos[0].CarTime[1].Time", gameTime, 5},
      {"huge drive pay", "EnvironmentInfo", env("DrivePerRedCube", 1e30), "\"DrivePerRedCube\"", drive, 10000},
      {"negative drive pay", "EnvironmentInfo", env("DrivePerRedCube", -497), "\"DrivePerRedCube\"", drive, 0},
      {"huge drift pay", "EnvironmentInfo", env("DriftPerRedCube", 1e30), "\"DriftPerRedCube\"", drift, 10000},
      {"huge coin count", "EnvironmentInfo", env("BoosterCoinCnt", 2e9), "\"BoosterCoinCnt\"", coins, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStart();
    Edit(c.table, c.edit);
    const std::string file = "Data/" + std::string(c.table) + ".json";

    const int warnings = Log::WarningCount();
    DataManager& dm = Start();
    EXPECT_FALSE(Application::quitRequested()) << Log::LastLine();
    EXPECT_EQ(Log::WarningCount(), warnings + 1) << "one line for the broken row";
    EXPECT_NE(Log::LastLine().find(file), std::string::npos) << Log::LastLine();
    EXPECT_NE(Log::LastLine().find(c.where), std::string::npos) << Log::LastLine();
    EXPECT_EQ(c.used(dm), c.expected);

    ContentProblems out;
    CheckTables(out);
    ASSERT_EQ(out.lines().size(), 1u) << ::testing::PrintToString(out.lines());
    EXPECT_NE(out.lines()[0].find(file + ": " + c.where), std::string::npos) << out.lines()[0];
  }
}

TEST_F(TableRulesTest, ShippedTablesPassBothWithoutAWord) {
  const int warnings = Log::WarningCount();
  Start();
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_EQ(Log::WarningCount(), warnings);
  ContentProblems out;
  CheckTables(out);
  EXPECT_TRUE(out.lines().empty()) << ::testing::PrintToString(out.lines());
}

TEST(Payout, NeverWrapsNorGoesNegative) {
  EXPECT_EQ(UIResult::Reward(1e30f, 1e30f, 1e30f, 1e30f), INT_MAX);
  EXPECT_EQ(UIResult::Reward(3e5f, 3e5f, 10000, 10000), INT_MAX);  // each part fits, their sum would not
  EXPECT_EQ(UIResult::Reward(5, 0, -497, 0), 0);
}

}  // namespace
}  // namespace dl
