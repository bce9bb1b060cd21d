// The data tables: defaults of absent keys, the environment rules, refused
// content, and the shipped tables keeping what the game relies on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/progress/GameTables.h"

namespace dl {
namespace {

// Copies the whole file through its stream buffer, under a source directory fixed at compile time.
// A file that cannot be opened raises no error here: it comes back as an empty text, and only the
// caller's later checks can show it.
std::string ReadAsset(const char* name) {
  std::ifstream in(std::string(DL_TEST_SOURCE_DIR) + "/assets/Data/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(GameTables, AbsentKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  CarInfoDatas cars;
  std::string error;
  ASSERT_TRUE(GameTables::ParseCars(R"({"CarInfos":[
      {"ID":2, "MaxAccel":1.25, "Colour":"red", "CarTime":[{"Level":0},{"Level":1,"Time":30,"TimeUpPrice":5}]},
      {"ID":3, "Booster":2.5, "Name":"Three", "Prefab":"Coupe"}]})",
                                    cars, error))
      << error;
  // An ASSERT, because the lines below index the rows and must not run on a shorter table.
  ASSERT_EQ(cars.CarInfos.size(), 2u);
  const CarInfoData& a = cars.CarInfos[0];
  // Booster falls back to 1, while RotateMax and Time below fall back to 0.
  EXPECT_EQ(a.Booster, 1.0f);
  EXPECT_EQ(a.Name, "");
  EXPECT_EQ(a.Prefab, "");
  EXPECT_EQ(a.MaxAccel, 1.25f);
  EXPECT_EQ(a.RotateMax, 0.0f);
  ASSERT_EQ(a.CarTime.size(), 2u);
  EXPECT_EQ(a.CarTime[0].Time, 0);
  EXPECT_EQ(a.CarTime[1].TimeUpPrice, 5);
  EXPECT_EQ(cars.CarInfos[1].Booster, 2.5f);
  EXPECT_TRUE(cars.CarInfos[1].CarTime.empty());

  ShopInfoDatas shop;
  ASSERT_TRUE(GameTables::ParseShop("{}", shop, error));  // absent root key: empty table
  EXPECT_TRUE(shop.ShopInfos.empty());
}

TEST(GameTables, EnvironmentRowsApplyInOrderExactlyAndTruncate) {
  EnvironmentInfoDatas table;
  std::string error;
  // The order and spelling of the rows matter. "bluecubemax" comes after "BlueCubeMax", so a match
  // that ignored case would give 99 instead of 5. The last ID ends in a space and has no Value, so
  // trimming it would let it replace the 300 of the first row.
  ASSERT_TRUE(GameTables::ParseEnvironment(R"({"EnvironmentInfo":[
      {"ID":"BlueCubeTime","Value":300}, {"ID":"BlueCubeMax","Value":5.9},
      {"ID":"bluecubemax","Value":99}, {"ID":"Unknown","Value":7},
      {"ID":"BoosterCoinCnt","Value":8}, {"ID":"BoosterCoinCnt","Value":12.7},
      {"ID":"DrivePerRedCube","Value":100.5}, {"ID":"BlueCubeTime "}]})",
                                           table, error))
      << error;
  const EnvironmentValues env = ApplyEnvironment(table);
  EXPECT_EQ(env.blueCubeTime, 300.0f);
  EXPECT_EQ(env.blueCubeMax, 5);   // 5.9 truncated; the lower-case row is another ID
  EXPECT_EQ(env.boosterCoin, 12);  // the later row wins, truncated
  // This field keeps its fraction, unlike the two whole-number ones above.
  EXPECT_EQ(env.dirvePerRedCube, 100.5f);
  EXPECT_EQ(env.driftPerRedCube, 0.0f);  // no row: 0
  // An empty text means usable. driftPerRedCube is still 0 here, so a missing drift row does not
  // fail this check.
  EXPECT_EQ(GameTables::CheckEnvironment(env), "");

  EnvironmentValues bad = env;
  bad.blueCubeTime = 299.5f;
  EXPECT_NE(GameTables::CheckEnvironment(bad), "");
  // Starting again from the good values leaves one wrong field, so this failure cannot come from
  // the 299.5 set before.
  bad = env;
  bad.blueCubeMax = 0;
  EXPECT_NE(GameTables::CheckEnvironment(bad), "");
}

TEST(GameTables, WrongTypesAndBrokenJsonAreErrorsNamingThePlace) {
  struct Case {
    const char* text;
    const char* errorPart;
  };
  // The places count from 0, and the good row ahead of the bad one in the first case shows that
  // the index is the real position. 3000000000 is a whole number but lies above 2147483647, the
  // largest a 32-bit int holds.
  const Case cases[] = {
      {R"({"CarInfos":[{"ID":1},{"ID":"2"}]})", "CarInfos[1].ID: expected an integer"},
      {R"({"CarInfos":[{"ID":1.5}]})", "CarInfos[0].ID: expected an integer"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0,"Time":3000000000}]}]})", "CarInfos[0].CarTime[0].Time"},
      {R"({"CarInfos":[{"ID":1,"MaxAccel":"fast"}]})", "CarInfos[0].MaxAccel: expected a number"},
      {R"({"CarInfos":{"ID":1}})", "CarInfos: expected an array"},
      {R"({"CarInfos":[3]})", "CarInfos[0]: expected an object"},
      {R"([1,2])", "the top level: expected an object"},
      {R"({"CarInfos":[{"ID":1,})", "parse error"},
  };
  for (const Case& c : cases) {
    CarInfoDatas cars;
    std::string error;
    EXPECT_FALSE(GameTables::ParseCars(c.text, cars, error)) << c.text;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // In the first case a valid row comes before the faulty one, so a parser that filled the
    // output as it went would leave one car behind.
    EXPECT_TRUE(cars.CarInfos.empty());
  }
}

TEST(GameTables, CarTableChecks) {
  struct Case {
    const char* text;
    const char* problemPart;  // "" = usable
  };
  // Every text here parses; what differs is the rule it breaks. Levels run 0, 1, 2 without a gap,
  // so 0 followed by 2 is reported at CarTime[1]. Cars must also end on the same level: the first
  // car ends at 1 and the second at 0, and the second is named.
  const Case cases[] = {
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0},{"Level":1}]}]})", ""},
      {R"({"CarInfos":[]})", "no car"},
      {R"({"CarInfos":[{"ID":2,"CarTime":[{"Level":0}]}]})", "no car has ID 1"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0}]},{"ID":1,"CarTime":[{"Level":0}]}]})", "twice"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0},{"Level":2}]}]})", "CarInfos[0].CarTime[1].Level"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0},{"Level":1}]},{"ID":2,"CarTime":[{"Level":0}]}]})",
       "CarInfos[1].CarTime: the last level is 0"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0}]},{"ID":-1,"CarTime":[{"Level":0}]}]})", "outside"},
      {R"({"CarInfos":[{"ID":1,"CarTime":[{"Level":0}]},{"ID":100000,"CarTime":[{"Level":0}]}]})", "outside"},
      {R"({"CarInfos":[{"ID":1}]})", "lists no level"},
  };
  for (const Case& c : cases) {
    CarInfoDatas cars;
    std::string error;
    ASSERT_TRUE(GameTables::ParseCars(c.text, cars, error)) << error;
    const std::string problem = GameTables::CheckCars(cars);
    // The usable case needs its own branch: searching for an empty text succeeds in any string, so
    // the find below would pass whatever the problem was.
    if (*c.problemPart == '\0') EXPECT_EQ(problem, "") << c.text;
    else EXPECT_NE(problem.find(c.problemPart), std::string::npos) << c.text << " -> " << problem;
  }
}

TEST(GameTables, ShopRowKinds) {
  ShopInfoDatas shop;
  std::string error;
  ASSERT_TRUE(GameTables::ParseShop(R"({"ShopInfos":[
      {"ID":1,"RewardBlueCube":2,"RewardPinkCube":500,"PriceAdWatch":"true"},
      {"ID":2,"RewardPinkCube":100,"PriceAdWatch":"True"},
      {"ID":3,"RewardPinkCube":100},
      {"ID":4,"RewardBlueCube":3,"PricePinkCube":400,"PriceAdWatch":"true"}]})",
                                    shop, error))
      << error;
  const auto& r = shop.ShopInfos;
  EXPECT_TRUE(r[0].GivesBlueCubes());  // the 500 red cubes are ignored
  EXPECT_TRUE(r[0].IsAdWatch());
  // Without a price in cubes a row is AD_FREE, whether it is an advert or free; IsAdWatch tells
  // those two apart.
  EXPECT_EQ(r[1].PayType(), SHOP_ITEM_PAY_TYPE::AD_FREE);
  EXPECT_FALSE(r[1].IsAdWatch()) << "only the exact text \"true\" marks an advert row";
  EXPECT_FALSE(r[2].IsAdWatch());  // empty text: a free row
  EXPECT_FALSE(r[2].GivesBlueCubes());
  // The price of 400 decides the kind, even though the row also carries the text "true".
  EXPECT_EQ(r[3].PayType(), SHOP_ITEM_PAY_TYPE::RED_CUBE);
  EXPECT_FALSE(r[3].IsAdWatch());
}

// Which broken rules stop the start and which are repaired, and how.
TEST(GameTables, RuleFaultsAreFatalOnlyWhereNoValueCanStandIn) {
  std::string error;
  EnvironmentInfoDatas rows;
  ASSERT_TRUE(GameTables::ParseEnvironment(R"({"EnvironmentInfo":[
      {"ID":"BlueCubeTime","Value":299.5}, {"ID":"BoosterCoinCnt","Value":10}, {"ID":"DrivePerRedCube","Value":100}]})",
                                           rows, error));
  EnvironmentValues env = ApplyEnvironment(rows);
  std::vector<TableFault> faults;
  // Takes the rows as well as the values, since a missing row and a row with Value 0 both end up
  // as 0 in env.
  GameTables::ApplyEnvironmentRules(rows, env, faults);
  // One and the same fault must match the place, the wording and the severity. An empty place
  // matches any fault. The list is captured by reference, so the lambda sees what each later part
  // of the test puts in it.
  auto has = [&](const char* where, const char* what, bool fatal) {
    for (const TableFault& f : faults)
      if (f.Text().find(where) != std::string::npos && f.what.find(what) != std::string::npos && f.fatal == fatal)
        return true;
    return false;
  };
  EXPECT_TRUE(has("", "no \"BlueCubeMax\" row", true));
  EXPECT_TRUE(has("", "no \"DriftPerRedCube\" row", false));
  EXPECT_TRUE(has("\"BlueCubeTime\" (EnvironmentInfo[0].Value)", "not a whole number; using 299", false));
  // The repair is written back into env: 299.5 becomes 299.
  EXPECT_EQ(env.blueCubeTime, 299.0f);

  // Without this, faults of the previous table could satisfy the checks below.
  faults.clear();
  ShopInfoDatas shop;
  ASSERT_TRUE(GameTables::ParseShop(R"({"ShopInfos":[{"ID":1,"RewardPinkCube":-300,"PriceAdWatch":"true"},
      {"ID":2,"RewardBlueCube":2}, {"ID":2,"RewardBlueCube":5000,"PricePinkCube":400}]})",
                                    shop, error));
  GameTables::ApplyShopRules(shop, faults);
  EXPECT_TRUE(has("ShopInfos[0].RewardPinkCube", "using 0", false));
  EXPECT_TRUE(has("ShopInfos[0]", "gives nothing", false));
  // The repairs build on each other: -300 becomes 0, the row then has no reward left, and its ID
  // is set to 0.
  EXPECT_EQ(shop.ShopInfos[0].ID, 0) << "a row that takes red cubes or gives nothing is not shown";
  EXPECT_TRUE(has("ShopInfos[2].ID", "listed twice", false));
  // The reward of 5000 is cut to 1000, and the row keeps its index although its ID is a duplicate.
  EXPECT_EQ(shop.ShopInfos[2].RewardBlueCube, 1000);

  faults.clear();
  CarInfoDatas cars;
  ASSERT_TRUE(GameTables::ParseCars(R"({"CarInfos":[{"ID":1,"MaxAccel":1,"MaxDrift":1,"Booster":1.5,
      "CarTime":[{"Level":0,"Time":30},{"Level":1,"Time":30,"TimeUpPrice":0}]}]})",
                                    cars, error));
  GameTables::ApplyCarRules(cars, faults);
  // Exactly one fault: level 0 has no TimeUpPrice either, but that is not reported.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_TRUE(has("CarInfos[0].CarTime[1].TimeUpPrice", "cannot be bought", false));
  EXPECT_EQ(cars.CarInfos[0].CarTime[1].TimeUpPrice, 0) << "the upgrade refuses a step without a price";
}

TEST(GameTables, ShippedTablesKeepTheGamesInvariants) {
  CarInfoDatas cars;
  EnvironmentInfoDatas env;
  ShopInfoDatas shop;
  std::string error;
  ASSERT_TRUE(GameTables::ParseCars(ReadAsset("CarInfo.json"), cars, error)) << error;
  ASSERT_TRUE(GameTables::ParseEnvironment(ReadAsset("EnvironmentInfo.json"), env, error)) << error;
  ASSERT_TRUE(GameTables::ParseShop(ReadAsset("ShopInfo.json"), shop, error)) << error;
  EXPECT_EQ(GameTables::CheckCars(cars), "");
  EXPECT_EQ(GameTables::CheckEnvironment(ApplyEnvironment(env)), "");

  const char* prefabs[] = {"Hatchback", "Muscle", "Coupe", "Buggy", "Truck"};
  ASSERT_EQ(cars.CarInfos.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const CarInfoData& car = cars.CarInfos[static_cast<std::size_t>(i)];
    SCOPED_TRACE(car.Name);
    // Ties position to ID: index 0 holds car 1, index 4 holds car 5.
    EXPECT_EQ(car.ID, i + 1);
    EXPECT_EQ(car.Prefab, prefabs[i]);
    // Cruising at 50-80 world units per second (speed values are per 1/50 s).
    EXPECT_GE(car.MaxAccel * 50, 50.0f);
    // Together with the line above, this keeps MaxAccel between 1.0 and 1.6.
    EXPECT_LE(car.MaxAccel * 50, 80.0f);
    EXPECT_GT(car.RotateMax, 100.0f) << "a drift must be able to count";
    EXPECT_GT(car.Booster, 1.0f);
    // Starts at 1 because each level is compared with the one before, and level 0 needs no price.
    // Equal times are accepted; a shorter one is not.
    for (std::size_t l = 1; l < car.CarTime.size(); ++l) {
      EXPECT_GT(car.CarTime[l].TimeUpPrice, 0);
      EXPECT_GE(car.CarTime[l].Time, car.CarTime[l - 1].Time);
    }
  }
  ASSERT_GE(shop.ShopInfos.size(), 8u);
  int red = 0, ads = 0, free = 0, hidden = 0;
  for (const ShopInfoData& row : shop.ShopInfos) {
    // Tested first, so a row with ID 0 counts as hidden whatever its price or advert text says.
    if (row.ID == 0) ++hidden;
    else if (row.PayType() == SHOP_ITEM_PAY_TYPE::RED_CUBE) ++red;
    else if (row.IsAdWatch()) ++ads;
    else ++free;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(ads, 0);
  EXPECT_GT(free, 0);
  EXPECT_EQ(hidden, 1);
}

}  // namespace
}  // namespace dl
