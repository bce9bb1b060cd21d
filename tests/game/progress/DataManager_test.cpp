// The progress keeper on a real world, a real store in a scratch data dir,
// small tables of its own and a frozen wall clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/Culture.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/InputSystem.h"
#include "game/progress/DataManager.h"
#include "game/progress/SaveLoadScript.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The setting and the fixture's secret_ both use this phrase. If they differed, the game could not
// read what a test stores, nor a test what the game stores.
constexpr const char* kPhrase = "Driftline test pass phrase: fifty-three characters ok";

// Cars 1, 3, 2 (browsing order), levels 0..3; car 3 costs 2000. Car 2's level 2
// has no price (a broken row: start-up warns once about it).
constexpr const char* kCars = R"({"CarInfos":[
  {"ID":1,"Prefab":"Hatchback","MaxAccel":1.0,"MaxDrift":0.85,"Booster":1.5,"CarTime":[
    {"Level":0,"Time":20},{"Level":1,"Time":30,"TimeUpPrice":10},
    {"Level":2,"Time":33,"TimeUpPrice":300},{"Level":3,"Time":36,"TimeUpPrice":600}]},
  {"ID":3,"Prefab":"Coupe","MaxAccel":1.35,"MaxDrift":1.15,"Booster":1.7,"CarTime":[
    {"Level":0,"Time":40},{"Level":1,"Time":41,"TimeUpPrice":2000},
    {"Level":2,"Time":42,"TimeUpPrice":2500},{"Level":3,"Time":43,"TimeUpPrice":3000}]},
  {"ID":2,"Prefab":"Muscle","MaxAccel":1.2,"MaxDrift":1.0,"Booster":1.6,"CarTime":[
    {"Level":0,"Time":50},{"Level":1,"Time":51,"TimeUpPrice":900},
    {"Level":2,"Time":52,"TimeUpPrice":0},{"Level":3,"Time":53,"TimeUpPrice":1000}]}]})";
// The refill numbers below follow from these rows: one cube per 300 s up to 5, so a player with 2
// cubes is full again after 3 * 300 = 900 s.
constexpr const char* kEnvironment = R"({"EnvironmentInfo":[
  {"ID":"BlueCubeTime","Value":300},{"ID":"BlueCubeMax","Value":5},{"ID":"BoosterCoinCnt","Value":10},
  {"ID":"DrivePerRedCube","Value":100},{"ID":"DriftPerRedCube","Value":250}]})";
constexpr const char* kShop = R"({"ShopInfos":[{"ID":1,"RewardBlueCube":1,"PriceAdWatch":"true"}]})";

// Gives each test its own asset and data directories and puts the process-wide paths, settings and
// clock back afterwards. Start() may be called several times in one test: the store stays as it is
// between calls, which is how a test plays a later session.
class DataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldAssets_ = Paths::AssetDir();
    oldData_ = Paths::DataDir();
    fs::create_directories(assets_.path() / "Data");
    WriteTable("CarInfo", kCars);
    WriteTable("EnvironmentInfo", kEnvironment);
    WriteTable("ShopInfo", kShop);
    Paths::SetAssetDir(assets_.str());
    Paths::SetDataDir(data_.str());
    PrefsStore::Close();  // the first use opens the data dir's store
    Settings::Set("prefs_passphrase", kPhrase);
    Settings::Set("dev_reset_key", false);
    Culture::Set("en-US");
    Application::ResetQuit();
    Input::Reset();
    Readouts::Clear();
    // A frozen clock lets tests compare stamp ages exactly, as in StampAgo() == 0.0. It stands on
    // a whole second because stamps are stored to the second, so a stamp taken now loses nothing.
    WallClock::Freeze(WallClock::TimePoint(1'710'417'600s));  // 2024-03-14 12:00:00 UTC
  }
  // The input system was built on the world, so it goes first. The store is closed while its
  // scratch directory is still the data dir, so the next test opens a fresh one.
  void TearDown() override {
    input_.reset();
    world_.reset();
    PrefsStore::Close();
    WallClock::Unfreeze();
    WallClock::ResetOffset();
    Application::ResetQuit();
    Settings::Set("prefs_passphrase", nullptr);
    Settings::Set("dev_reset_key", nullptr);
    Paths::SetAssetDir(oldAssets_);
    Paths::SetDataDir(oldData_);
  }

  // Replaces a table of the same name, since opening the stream truncates the file, and the
  // temporary stream is flushed and closed at the end of the statement. Call it before Start() for
  // the new keeper to see the text.
  void WriteTable(const char* name, const std::string& text) {
    std::ofstream(assets_.path() / "Data" / (std::string(name) + ".json")) << text;
  }

  // A fresh world with the progress keeper in it (a new start of the game).
  DataManager& Start() {
    // Destroys the previous session first, so a DataManager reference from an earlier Start()
    // dangles from here on. Tests that restart go on with the newly returned one.
    input_.reset();
    world_.reset();
    world_ = std::make_unique<World>();
    input_ = std::make_unique<InputSystem>(*world_);
    world_->CreateScene("D");
    return *world_->CreateObject("DataManager")->AddComponent<DataManager>();
  }

  // Stored values as the game reads them, and written as an older session would have.
  int StoredInt(const char* key, int fallback = -999) { return SaveLoadScript::GetInt(key, fallback, secret_); }
  // Asks for the key in its stored form, as the plain name does not appear in the store. This
  // tells a value that was never written from one that equals its default.
  bool Stored(const char* key) { return PrefsStore::HasKey(SaveLoadScript::StoredKey(key)); }
  void Store(const char* key, int v) { SaveLoadScript::SetInt(key, v, secret_); }
  // Writes the stamp as local time in the current culture's text, the form StampAgo() parses. A
  // negative age gives a stamp in the future, and a fraction of a second is lost in the text.
  void StoreStampAgo(std::chrono::duration<double> ago) {
    const LocalTicks t = Culture::ToLocalTicks(WallClock::Now()) -
                         static_cast<LocalTicks>(ago.count() * Culture::kTicksPerSecond);
    SaveLoadScript::SetString("BlueCubeTime", Culture::FormatDateTime(t), secret_);
  }
  // Seconds from the stored stamp to now; nullopt for none.
  std::optional<double> StampAgo() {
    // A missing stamp and one that does not parse both end as nullopt, which never equals a
    // number, so a check such as StampAgo() == 0.0 also proves that a stamp is there.
    const auto t = Culture::ParseDateTime(SaveLoadScript::GetString("BlueCubeTime", secret_));
    if (!t) return std::nullopt;
    return static_cast<double>(Culture::ToLocalTicks(WallClock::Now()) - *t) / Culture::kTicksPerSecond;
  }
  // The event is only queued; the single tick after it delivers the key to the world's components.
  void PressR() {
    InputEvent e{InputEventType::KeyDown};
    e.key = Key::R;
    Input::Enqueue(e);
    world_->Tick(1.0f / 60);
  }

  test::TempDir assets_, data_;
  std::string oldAssets_, oldData_;
  std::unique_ptr<World> world_;
  std::unique_ptr<InputSystem> input_;
  const SaveLoadScript::Secret secret_ = SaveLoadScript::MakeSecret(kPhrase);
};

// A file that does not exist yields an empty string, which lets the caller add the write-ahead log
// whether or not it is there.
std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(DataManagerTest, FirstStartOwnsCarOneAndStoresOnlyItInTheEncryptedForm) {
  DataManager& dm = Start();
  EXPECT_EQ(DataManager::instance, &dm);
  // Levels are indexed by car ID, so the highest ID, 3, gives four entries and entry 0 belongs to
  // no car. Level 0 means not owned.
  EXPECT_EQ(dm.myCarLevels(), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(dm.curMyCarID(), 1);
  EXPECT_EQ(dm.curRedCube(), 1000);
  EXPECT_EQ(dm.maxLevel(), 3);
  EXPECT_EQ(dm.blueCubeMax(), 5);
  EXPECT_EQ(dm.boosterCoin(), 10);
  EXPECT_EQ(StoredInt("CarLV1"), 1);
  EXPECT_FALSE(Stored("MyCarID"));
  EXPECT_FALSE(Stored("RedCube"));
  // One key in total: the defaults, such as 1000 red cubes and car 1 in use, live in memory until
  // something changes them.
  EXPECT_EQ(PrefsStore::Keys().size(), 1u);

  // The file holds the digest key and the cipher text of "1", nothing in the clear.
  input_.reset();
  world_.reset();
  // The session ends and the store closes before the raw bytes are read, so no connection is still
  // holding writes back.
  PrefsStore::Close();
  const fs::path file = data_.path() / "prefs.sqlite";
  ASSERT_TRUE(fs::exists(file));
  // SQLite may keep recent writes in the log beside the database, so both are searched; the main
  // file alone could miss them.
  const std::string bytes = FileBytes(file) + FileBytes(file.string() + "-wal");
  EXPECT_EQ(bytes.find("CarLV"), std::string::npos);
  EXPECT_NE(bytes.find(SaveLoadScript::StoredKey("CarLV1")), std::string::npos);
  // This works because encrypting the same text with the same secret gives the same cipher text
  // each time.
  EXPECT_NE(bytes.find(SaveLoadScript::EncryptValue("1", secret_)), std::string::npos);
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("CarLV1")), SaveLoadScript::EncryptValue("1", secret_));
}

// A count without a stamp is filled to 5 and stored, but starts no interval. Spending from full
// does: the count drops to 4 and the stamp becomes now. After 300 s the deficit of one interval
// has passed, so the count is 5 again. The initial -1 shows that the call really writes the 0.
TEST_F(DataManagerTest, FirstLobbyRefreshFillsAndTheFirstRunWritesTheStamp) {
  DataManager& dm = Start();
  float remain = -1;
  EXPECT_EQ(dm.GetBlueCube(remain), 5);
  EXPECT_EQ(remain, 0.0f);
  EXPECT_EQ(StoredInt("BlueCube"), 5);
  EXPECT_FALSE(Stored("BlueCubeTime"));

  dm.UseBlueCube(remain);
  EXPECT_EQ(dm.curBlueCube(), 4);
  EXPECT_EQ(remain, 300.0f);
  EXPECT_EQ(StampAgo(), 0.0);

  // The scenario's clock step moves this same clock: 300 s later one is back.
  WallClock::Advance(300s);
  EXPECT_EQ(dm.GetBlueCube(remain), 5);
  EXPECT_EQ(remain, 0.0f);
}

TEST_F(DataManagerTest, StoredCarInUseThatIsNotOwnedOrNotACarBecomesCarOne) {
  // Car 3 is in the table but at level 0, so not owned; the other three IDs are not in the table.
  // The correction is also written back, and the last step shows that a stored level is all car 3
  // needs to be kept.
  for (int stored : {3, 99, 0, -2}) {
    SCOPED_TRACE(stored);
    Store("MyCarID", stored);
    DataManager& dm = Start();
    EXPECT_EQ(dm.curMyCarID(), 1);
    EXPECT_EQ(StoredInt("MyCarID"), 1);
  }
  Store("CarLV3", 2);
  Store("MyCarID", 3);
  EXPECT_EQ(Start().curMyCarID(), 3);
}

TEST_F(DataManagerTest, BuyingUpgradingAndTheMaximum) {
  Store("RedCube", 2500);
  DataManager& dm = Start();
  // The price shown is that of the next level's row, so an unowned car's purchase price is its
  // level 1 TimeUpPrice: 2500 - 2000 leaves 500.
  EXPECT_EQ(dm.GetUpgradeCarPrice(3), 2000);
  dm.UpgradeCar(3);  // buying is the step 0 -> 1
  EXPECT_EQ(dm.GetCarCurLV(3), 1);
  EXPECT_EQ(dm.curRedCube(), 500);
  EXPECT_EQ(StoredInt("CarLV3"), 1);
  EXPECT_EQ(StoredInt("RedCube"), 500);

  dm.UpgradeCar(3);  // 2500 wanted, 500 held: refused, nothing changes
  EXPECT_EQ(dm.GetCarCurLV(3), 1);
  EXPECT_EQ(dm.curRedCube(), 500);

  Store("CarLV1", 3);
  // A restart is needed for the keeper to take up the level just stored. The 500 red cubes come
  // back from the store as well.
  DataManager& again = Start();
  EXPECT_EQ(again.GetUpgradeCarPrice(1), 0);
  again.UpgradeCar(1);  // at the maximum: nothing, for nothing
  EXPECT_EQ(again.GetCarCurLV(1), 3);
  EXPECT_EQ(again.curRedCube(), 500);

  // A price of 0 makes that step impossible.
  again.PlusRedCube(5000);
  // Level 1 costs 900 of the 5500 held. Level 2 has price 0 in the table, which is refused rather
  // than given away, so the balance stays at 4600.
  again.UpgradeCar(2);
  EXPECT_EQ(again.GetCarCurLV(2), 1);
  EXPECT_EQ(again.GetUpgradeCarPrice(2), 0);
  again.UpgradeCar(2);
  EXPECT_EQ(again.GetCarCurLV(2), 1);
  EXPECT_EQ(again.curRedCube(), 5500 - 900);
}

TEST_F(DataManagerTest, StoredLevelOutsideTheTableIsReadAsTheNearestLevel) {
  Store("CarLV3", 9);
  Store("CarLV2", -4);
  DataManager& dm = Start();
  // Levels run from 0 to 3, so 9 becomes 3 and -4 becomes 0 in memory.
  EXPECT_EQ(dm.GetCarCurLV(3), 3);
  EXPECT_EQ(dm.GetCarCurLV(2), 0);
  EXPECT_EQ(StoredInt("CarLV3"), 9) << "kept until the game writes the level";
}

TEST_F(DataManagerTest, TableLookupsBrowsingAndRunTime) {
  DataManager& dm = Start();
  // Browsing follows the table's row order 1, 3, 2 and not the numeric order of the IDs. An ID
  // that is not in the table leads to car 1 in both directions.
  EXPECT_EQ(dm.GetNextCarID(1), 3);
  EXPECT_EQ(dm.GetNextCarID(2), 1);  // last row wraps to the first
  EXPECT_EQ(dm.GetPrevCarID(1), 2);  // first row wraps to the last
  EXPECT_EQ(dm.GetPrevCarID(3), 1);
  EXPECT_EQ(dm.GetNextCarID(7), 1);
  EXPECT_EQ(dm.GetPrevCarID(7), 1);
  EXPECT_EQ(dm.GetCarPrefabName(3), "Coupe");
  EXPECT_EQ(dm.GetCarPrefabName(7), "");
  // An unknown ID yields a reference to a default row instead of failing: ID 0, a Booster of 1 and
  // no levels. The level and price queries then give 0.
  const CarInfoData& none = dm.GetCarInfoData(7);
  EXPECT_EQ(none.ID, 0);
  EXPECT_EQ(none.Booster, 1.0f);
  EXPECT_TRUE(none.CarTime.empty());
  EXPECT_EQ(dm.GetCarCurLV(7), 0);
  EXPECT_EQ(dm.GetUpgradeCarPrice(7), 0);

  EXPECT_EQ(dm.GetGameTime(), 30);  // car 1 at level 1
  Store("RedCube", 10000);
  DataManager& rich = Start();
  rich.UpgradeCar(3);
  rich.UpgradeCar(3);
  rich.SetUseCar(3);
  EXPECT_EQ(StoredInt("MyCarID"), 3);
  // Run time comes from the row of the car in use at its current level. Two upgrades cost 2000 +
  // 2500 and bring car 3 to level 2, whose Time is 42.
  EXPECT_EQ(rich.GetGameTime(), 42);
}

TEST_F(DataManagerTest, RedCubesNeverGoBelowZero) {
  DataManager& dm = Start();
  dm.UseRedCube(300);
  EXPECT_EQ(dm.curRedCube(), 700);
  dm.UseRedCube(5000);
  EXPECT_EQ(dm.curRedCube(), 0);
  // The balance is 0 at this point, so the first addition lands exactly on the largest int and the
  // next one would overflow without the limit.
  dm.PlusRedCube(2'147'483'647);
  dm.PlusRedCube(10);  // saturates instead of wrapping negative
  EXPECT_EQ(dm.curRedCube(), 2'147'483'647);
  EXPECT_EQ(StoredInt("RedCube"), 2'147'483'647);
}

TEST_F(DataManagerTest, RefillThroughTheStoreAndTheClock) {
  struct Case {
    const char* name;
    double stampAgo;  // whole seconds, as a stamp is stored
    double later;     // then the clock moves on by this much
    int expectCount;
    float expectRemain;
    double expectStampAgo;
  };
  const Case cases[] = {
      {"100 s", 100.0, 0.0, 2, 200.0f, 100.0},
      {"700.5 s", 700.0, 0.5, 4, 199.5f, 100.5},  // now - 100.5 s lands on a whole second
      {"700.5 s, stored to the second", 701.0, 0.5, 4, 198.5f, 101.5},
      {"1000 s", 1000.0, 0.0, 5, 0.0f, 1000.0},   // filled; the stamp is left as it was
      {"in the future", -3600.0, 0.0, 2, 300.0f, 0.0},
  };
  const WallClock::TimePoint base = WallClock::Now();
  // One keeper serves all the cases although each stores new values under it, so GetBlueCube has
  // to read count and stamp from the store on every call.
  DataManager& dm = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes back the previous case's advance, so that each stamp is again written on a whole
    // second and only then the half second is added.
    WallClock::Freeze(base);
    Store("BlueCube", 2);
    StoreStampAgo(std::chrono::duration<double>(c.stampAgo));
    WallClock::Advance(std::chrono::duration<double>(c.later));
    float remain = -1;
    EXPECT_EQ(dm.GetBlueCube(remain), c.expectCount);
    EXPECT_NEAR(remain, c.expectRemain, 1e-3);
    EXPECT_EQ(StoredInt("BlueCube"), c.expectCount);
    ASSERT_TRUE(StampAgo());
    EXPECT_NEAR(*StampAgo(), c.expectStampAgo, 1e-6);
  }
}

TEST_F(DataManagerTest, SpendingAndRewards) {
  DataManager& dm = Start();
  float remain = 0;
  dm.GetBlueCube(remain);  // 5 of 5
  WallClock::Advance(50s);
  // Remain is an out parameter here and in GetBlueCube. Leaving the maximum starts an interval, so
  // the 50 s spent at full do not count towards the next cube.
  dm.UseBlueCube(remain);  // from full: a fresh stamp
  EXPECT_EQ(StampAgo(), 0.0);
  WallClock::Advance(120s);
  dm.UseBlueCube(remain);  // from 4 of 5: the interval goes on
  EXPECT_EQ(dm.curBlueCube(), 3);
  EXPECT_EQ(StampAgo(), 120.0);
  EXPECT_EQ(dm.GetBlueCube(remain), 3);
  EXPECT_NEAR(remain, 180.0f, 1e-3);

  WallClock::Advance(10s);
  dm.PlusBlueCube(1);  // 4, and the running interval restarts
  dm.PlusBlueCube(3);  // 7: no cap
  EXPECT_EQ(dm.curBlueCube(), 7);
  EXPECT_EQ(StoredInt("BlueCube"), 7);
  EXPECT_EQ(StampAgo(), 0.0);
  EXPECT_EQ(dm.GetBlueCube(remain), 7);
  EXPECT_EQ(remain, 0.0f);

  // The lobby count-down ran out: one more, and a new interval below the maximum only.
  Store("BlueCube", 3);
  // Makes the keeper pick up the 3 just stored, as PlusBlueCube adds to the count it holds.
  dm.GetBlueCube(remain);
  // The argument's type picks the overload: an int is an amount to add, while a float variable
  // adds a single cube and receives the new count-down.
  dm.PlusBlueCube(remain);
  EXPECT_EQ(dm.curBlueCube(), 4);
  EXPECT_EQ(remain, 300.0f);
  dm.PlusBlueCube(remain);
  EXPECT_EQ(remain, 0.0f);
  dm.PlusBlueCube(remain);
  EXPECT_EQ(dm.curBlueCube(), 6);
  EXPECT_EQ(remain, 0.0f) << "no count-down above the maximum";
}

TEST_F(DataManagerTest, UnreadableStoredValuesFallBackToDefaults) {
  PrefsStore::SetString(SaveLoadScript::StoredKey("RedCube"), "garbage!");
  Store("BlueCube", 2);
  // In en-US the month comes first, so a leading 14 is no valid month and the text cannot be read
  // as a date.
  SaveLoadScript::SetString("BlueCubeTime", "14.03.2024 11:00:00", secret_);  // another culture's text
  std::string cars = kCars;
  // The 16 is the length of the text being replaced. With the zero price gone, start-up warns
  // about the unreadable balance alone, so the count below rises by exactly one.
  cars.replace(cars.find("\"TimeUpPrice\":0}"), 16, "\"TimeUpPrice\":950}");  // tables without a fault
  WriteTable("CarInfo", cars.c_str());
  const int warnings = Log::WarningCount();
  DataManager& dm = Start();
  EXPECT_EQ(dm.curRedCube(), 1000);
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
  // Falling back does not overwrite the stored text; the first change of the balance does, at the
  // end of this test, with 1000 + 1.
  EXPECT_EQ(PrefsStore::GetString(SaveLoadScript::StoredKey("RedCube")), "garbage!");

  float remain = -1;
  EXPECT_EQ(dm.GetBlueCube(remain), 5);  // a stamp that does not parse is no stamp
  EXPECT_EQ(remain, 0.0f);
  EXPECT_NE(Log::LastLine().find("BlueCubeTime"), std::string::npos);
  dm.UseBlueCube(remain);  // and spending writes a fresh one
  EXPECT_EQ(StampAgo(), 0.0);

  dm.PlusRedCube(1);
  EXPECT_EQ(StoredInt("RedCube"), 1001);
}

TEST_F(DataManagerTest, DevelopmentResetOnlyWhenTheSettingAllowsIt) {
  Store("CarLV3", 2);
  Store("MyCarID", 3);
  Store("RedCube", 4321);
  Store("BlueCube", 1);
  DataManager& dm = Start();
  PressR();
  EXPECT_EQ(dm.GetCarCurLV(3), 2) << "shipped settings: R does nothing";

  Settings::Set("dev_reset_key", true);
  DataManager& dev = Start();
  PressR();
  EXPECT_EQ(dev.myCarLevels(), (std::vector<int>{0, 1, 0, 0}));
  // Reset levels are written as 0 and not removed: a missing key would read as the fallback, -999.
  // Red cubes are left out of the reset.
  EXPECT_EQ(StoredInt("CarLV3"), 0);
  EXPECT_EQ(StoredInt("CarLV0"), 0);
  EXPECT_EQ(StoredInt("MyCarID"), 1);
  EXPECT_EQ(dev.curBlueCube(), 5);
  EXPECT_EQ(StoredInt("BlueCube"), 5);
  EXPECT_EQ(StampAgo(), 0.0);
  EXPECT_EQ(dev.curRedCube(), 4321);
}

TEST_F(DataManagerTest, ReadoutsForTheTrace) {
  Store("CarLV2", 3);
  DataManager& dm = Start();
  dm.SetUseCar(2);
  EXPECT_EQ(Readouts::ValueOf("progress.red"), "1000");
  EXPECT_EQ(Readouts::ValueOf("progress.car"), "2");
  // The list is indexed by car ID like myCarLevels(), so the 3 stands at index 2.
  EXPECT_EQ(Readouts::ValueOf("progress.levels"), "[0,1,3,0]");
  float remain = 0;
  dm.GetBlueCube(remain);
  EXPECT_EQ(Readouts::ValueOf("progress.blue"), "5");
}

TEST_F(DataManagerTest, MissingOrUnusableDataStopsStartUpWithStatus3) {
  struct Case {
    const char* name;
    const char* table;  // written as CarInfo or EnvironmentInfo; nullptr removes CarInfo
    const char* tableName;
    const char* passPhrase;
    const char* linePart;
  };
  const Case cases[] = {
      {"missing table", nullptr, "CarInfo", kPhrase, "\"Data/CarInfo\""},
      {"broken JSON", "{\"CarInfos\": [", "CarInfo", kPhrase, "parse error"},
      {"no car 1", R"({"CarInfos":[{"ID":2,"CarTime":[{"Level":0}]}]})", "CarInfo", kPhrase, "no car has ID 1"},
      {"no refill time", R"({"EnvironmentInfo":[{"ID":"BlueCubeMax","Value":5}]})", "EnvironmentInfo", kPhrase,
       "\"Data/EnvironmentInfo\""},
      {"no pass phrase", kCars, "CarInfo", "", "\"prefs_passphrase\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are put back first, so that each case has just its own fault. The quit state is
    // cleared too, or an earlier case's exit status could satisfy this one.
    WriteTable("CarInfo", kCars);
    WriteTable("EnvironmentInfo", kEnvironment);
    if (c.table) WriteTable(c.tableName, c.table);
    else fs::remove(assets_.path() / "Data" / "CarInfo.json");
    Settings::Set("prefs_passphrase", c.passPhrase);
    Application::ResetQuit();
    DataManager& dm = Start();
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitStatus(), 3);
    // The message naming the cause has to be the last line logged, so this is checked before the
    // calls below can log more.
    EXPECT_NE(Log::LastLine().find(c.linePart), std::string::npos) << Log::LastLine();
    // Nothing is written on the way out, whatever is called.
    dm.PlusRedCube(5);
    dm.UpgradeCar(1);
    float remain = 0;
    dm.GetBlueCube(remain);
    // The store is shared by all the cases of this test, so a write made in one of them would also
    // show up in those after it.
    EXPECT_TRUE(PrefsStore::Keys().empty());
  }
}

}  // namespace
}  // namespace dl
