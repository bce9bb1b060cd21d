// Parses the three JSON data tables into their typed rows and holds the one
// set of rules they must keep: what the rest of the game relies on (car 1
// exists, every car lists its levels 0..max, the refill values are present)
// and the range of every value it computes with. Called by DataManager at
// creation and by the content check; reads the Data/ tables of the asset tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/progress/GameData.h"

namespace dl {

// The range a table value must lie in, in the unit it is read in. A value
// outside it is a broken row: the game warns and uses the nearer end.
struct TableRange {
  double min;
  double max;
  const char* unit;
};

namespace TableRanges {
inline constexpr TableRange kRunTime{5, 600, "seconds"};                   // CarTime[].Time
inline constexpr TableRange kLevelPrice{1, 100'000'000, "red cubes"};      // TimeUpPrice from level 1 on
inline constexpr TableRange kSpeed{0.1, 10, "world units per 1/50 s"};     // MaxAccel, MaxDrift
inline constexpr TableRange kBooster{1.05, 5, "times the cruising speed"}; // Booster
inline constexpr TableRange kBlueCubeTime{1, 86'400, "seconds"};           // "BlueCubeTime", whole seconds
inline constexpr TableRange kBlueCubeMax{1, 1'000, "blue cubes"};          // "BlueCubeMax"
inline constexpr TableRange kBoosterCoin{1, 1'000, "coins"};               // "BoosterCoinCnt", per gauge
inline constexpr TableRange kPayRate{0, 10'000, "red cubes per km"};       // "DrivePerRedCube", "DriftPerRedCube"
inline constexpr TableRange kShopBlueCubes{0, 1'000, "blue cubes"};        // RewardBlueCube
inline constexpr TableRange kShopRedCubes{0, 100'000'000, "red cubes"};    // RewardPinkCube, PricePinkCube
}  // namespace TableRanges

// One broken rule of one table. A fatal fault leaves the table unusable (the
// game cannot start); any other was repaired as `what` says and the game goes on.
struct TableFault {
  std::string table;  // resource path, "Data/CarInfo"
  std::string where;  // row and field, "CarInfos[2].CarTime[1].Time"; "" for the whole table
  std::string what;   // what is wrong and what the game uses instead
  bool fatal = false;

  std::string Text() const { return where.empty() ? what : where + ": " + what; }
};

// The three tables as the game uses them, repaired where a rule allowed it.
struct GameTableSet {
  CarInfoDatas cars;
  EnvironmentInfoDatas environmentRows;
  EnvironmentValues environment;
  ShopInfoDatas shop;
};

class GameTables {
 public:
  static constexpr int kMaxCarId = 999;  // car IDs index the level array: keep them small
  static constexpr const char* kCarTable = "Data/CarInfo";
  static constexpr const char* kEnvironmentTable = "Data/EnvironmentInfo";
  static constexpr const char* kShopTable = "Data/ShopInfo";

  // Reads the three tables from the asset tree, parses them and applies every
  // rule below. Every broken rule is added to `faults`, in table order; false
  // when one of them is fatal (a table missing, unreadable or unusable).
  static bool Load(GameTableSet& out, std::vector<TableFault>& faults);
  // The file a table is read from: "<asset dir>/Data/CarInfo.json".
  static std::string FileOf(const std::string& table);

  // Each parses one table's text. Absent keys keep the row defaults, unknown
  // keys are ignored, a value of the wrong type is an error. On failure the
  // result is untouched and `error` says where ("CarInfos[2].Price: expected
  // an integer") or holds the JSON parser's message.
  static bool ParseCars(std::string_view text, CarInfoDatas& out, std::string& error);
  static bool ParseEnvironment(std::string_view text, EnvironmentInfoDatas& out, std::string& error);
  static bool ParseShop(std::string_view text, ShopInfoDatas& out, std::string& error);

  // The rules of each table. Values outside their range are brought into it
  // (or, for a price, leave that step not for sale) with a recoverable fault.
  static void ApplyCarRules(CarInfoDatas& cars, std::vector<TableFault>& faults);
  static void ApplyEnvironmentRules(const EnvironmentInfoDatas& rows, EnvironmentValues& env,
                                    std::vector<TableFault>& faults);
  static void ApplyShopRules(ShopInfoDatas& shop, std::vector<TableFault>& faults);

  // Empty when the car table can be used, otherwise its first fatal fault.
  static std::string CheckCars(const CarInfoDatas& cars);
  // Empty when every environment value lies in its range, otherwise the first that does not.
  static std::string CheckEnvironment(const EnvironmentValues& env);

  // Largest car ID, starting from 0.
  static int LargestCarId(const CarInfoDatas& cars);
  // Level of the last CarTime row of the first car; 0 for an empty table.
  static int MaxLevel(const CarInfoDatas& cars);
};

}  // namespace dl
