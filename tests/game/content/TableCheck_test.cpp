// The one set of table rules, seen from both sides: a value out of its range
// is repaired at start-up with one warning naming the file, row and field,
// and the content check fails on the same row and field.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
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

// Breaks one value at a time in a scratch copy of the data tables, then lets a DataManager start
// and CheckTables read the same files and compares what the two report. The fixture points the
// asset and data directories into its temporary directory, so edits touch only the copies. A case
// runs in a fixed order: renew the files, edit one, start, then read the log lines that start
// left. A last test feeds extreme numbers to the result payout, without the fixture.
constexpr const char* kPhrase = "Driftline test pass phrase: fifty-three characters ok";

// The shipped tables and car models in a scratch asset tree, a fresh store.
class TableRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the redirect, because FreshStart copies from oldAssets_ and TearDown restores
    // both paths.
    oldAssets_ = Paths::AssetDir();
    oldData_ = Paths::DataDir();
    fs::create_directories(assets() / "Prefabs/Cars");
    fs::copy(fs::path(oldAssets_) / "Prefabs/Cars", assets() / "Prefabs/Cars", fs::copy_options::recursive);
    Paths::SetAssetDir(assets().string());
    Settings::Set("prefs_passphrase", kPhrase);
    FreshStart();
  }
  void TearDown() override {
    // The world goes before the store is closed and the paths are put back, so its objects never
    // run against the restored directories. The cache is cleared last, so nothing loaded from the
    // scratch tree is left for a later test.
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
    // The store is closed before its directory is deleted.
    PrefsStore::Close();
    fs::remove_all(dir_.path() / "data");
    fs::create_directories(dir_.path() / "data");
    Paths::SetDataDir((dir_.path() / "data").string());
    fs::create_directories(assets() / "Data");
    // From the second case on, the files of the case before are still there. Without
    // overwrite_existing the copy would throw on the first of them, and with it the last edit is
    // undone.
    fs::copy(fs::path(oldAssets_) / "Data", assets() / "Data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The paths are the same in every case, so a table cached earlier could be served in place of
    // the file edited next.
    Resources::ClearCache();
    Application::ResetQuit();
  }

  void Edit(const std::string& table, const std::function<void(json&)>& change) {
    const fs::path file = assets() / "Data" / (table + ".json");
    // The temporary stream closes at the end of this statement, before the same file is truncated
    // for writing. The writing stream below also closes at once, so a following start reads the
    // whole file.
    json j = json::parse(std::ifstream(file));
    change(j);
    std::ofstream(file) << j.dump();
  }
  static void SetEnvironment(json& j, const char* id, double value) {
    // An id that matches no row leaves the table as it was; the case then fails because no line is
    // logged.
    for (json& row : j["EnvironmentInfo"])
      if (row["ID"] == id) row["Value"] = value;
  }

  // A new start of the game, its log lines kept in a file of its own.
  DataManager& Start() {
    // The old world is destroyed first, so two DataManagers never live side by side.
    world_.reset();
    fs::remove(logFile());
    Log::OpenFile(logFile().string());
    world_ = std::make_unique<World>();
    world_->CreateScene("D");
    DataManager& dm = *world_->CreateObject("DataManager")->AddComponent<DataManager>();
    // Only what is logged up to here reaches the file, so the tables have to be read while the
    // component is being added.
    Log::Close();
    return dm;
  }
  fs::path logFile() const { return dir_.path() / "start.log"; }
  // The lines the start wrote about the data tables.
  std::vector<std::string> TableLines() const {
    std::vector<std::string> lines;
    std::ifstream in(logFile());
    for (std::string line; std::getline(in, line);)
      if (line.find("data table") != std::string::npos) lines.push_back(line);
    return lines;
  }

  // Declared first and so destroyed last, after everything that may still use files in it.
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
    // seconds is captured by value because the returned function outlives this call.
    return [seconds](json& j) { j["CarInfos"][0]["CarTime"][1]["Time"] = seconds; };
  };
  auto env = [](const char* id, double v) { return [id, v](json& j) { SetEnvironment(j, id, v); }; };
  auto gameTime = [](DataManager& dm) { return static_cast<float>(dm.GetGameTime()); };
  auto drive = [](DataManager& dm) { return dm.dirvePerRedCube(); };
  auto drift = [](DataManager& dm) { return dm.driftPerRedCube(); };
  auto coins = [](DataManager& dm) { return static_cast<float>(dm.boosterCoin()); };
  // Each value goes to the nearer end of its range: 0 and -30 seconds both become 5, 1e30 becomes
  // 10000 and -497 becomes 0.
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

    DataManager& dm = Start();
    EXPECT_FALSE(Application::quitRequested()) << Log::LastLine();
    const std::vector<std::string> lines = TableLines();
    // Must stop the test on a mismatch, since lines[0] is read next. Exactly one line also shows
    // that the untouched rows raise nothing.
    ASSERT_EQ(lines.size(), 1u) << "one line for the broken row: " << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("[warn]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.where), std::string::npos) << lines[0];
    EXPECT_EQ(c.used(dm), c.expected);

    ContentProblems out;
    // The value has to be still broken for the check, so the repair at start-up must not have
    // reached the file.
    CheckTables(out);
    ASSERT_EQ(out.lines().size(), 1u) << ::testing::PrintToString(out.lines());
    // For the first case the text looked for is "Data/CarInfo.json: CarInfos[0].CarTime[1].Time".
    EXPECT_NE(out.lines()[0].find(file + ": " + c.where), std::string::npos) << out.lines()[0];
  }
}

TEST_F(TableRulesTest, ShippedTablesPassBothWithoutAWord) {
  Start();
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_EQ(TableLines(), std::vector<std::string>());
  ContentProblems out;
  CheckTables(out);
  EXPECT_TRUE(out.lines().empty()) << ::testing::PrintToString(out.lines());
}

TEST(Payout, NeverWrapsNorGoesNegative) {
  // A float of 1e30 has no int value and converting it is undefined, so the limit has to be
  // applied before the conversion.
  EXPECT_EQ(UIResult::Reward(1e30f, 1e30f, 1e30f, 1e30f), INT_MAX);
  EXPECT_EQ(UIResult::Reward(3e5f, 3e5f, 10000, 10000), INT_MAX);  // each part fits, their sum would not
  EXPECT_EQ(UIResult::Reward(5, 0, -497, 0), 0);
}

}  // namespace
}  // namespace dl
