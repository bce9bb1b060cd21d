/*
 * Turns the JSON text of the car, environment and shop tables into typed rows and checks them
 * before the game uses them. Load takes the tables one after the other: ParseTable fills the rows
 * through RowReader, then the table's rules correct values in place and add a TableFault for each
 * problem. Wrong types and bad syntax unwind as exceptions to ParseTable, which turns them into an
 * error text. A fatal fault makes Load return false, while the others tell of something the game
 * can run with. Load goes on after a failed table, so one call gathers the faults of all three.
 */
#include "game/progress/GameTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/Paths.h"
#include "engine/scene/Resources.h"

namespace dl {
namespace {

using Json = nlohmann::json;

// Thrown inside this file only, to unwind a parse to its entry point.
struct TableError {
  // Place and expectation in one text, such as "CarInfos[2].MaxAccel: expected a number".
  std::string what;
};

[[noreturn]] void Fail(const std::string& where, const char* expected) {
  throw TableError{(where.empty() ? std::string("the top level") : where) + ": expected " + expected};
}

// Copies the keys a row type has into `row`; absent keys keep its defaults.
class RowReader {
 public:
  // Keeps a reference to the JSON value, so a reader must not outlive the parsed document. The
  // object test is needed because a key search in any other kind of value just finds nothing: a
  // bare number in place of a row would pass as a row of defaults.
  RowReader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {
    if (!obj_.is_object()) Fail(where_, "an object");
  }

  void Read(const char* key, int& field) const {
    const Json* v = Find(key);
    if (!v) return;
    // A key that is present must have the right type: null is refused, not treated as absent, and
    // so is 2.0, which the JSON library holds as a floating-point number.
    if (!v->is_number_integer()) Fail(At(key), "an integer");
    // The library keeps non-negative integers as unsigned, so each kind is compared in its own
    // type. Read as signed, a value above the 64-bit signed range could turn negative and be
    // misjudged. 3000000000 is refused here instead of being cut down to an int.
    if (v->is_number_unsigned() ? v->get<std::uint64_t>() > std::numeric_limits<int>::max()
                                : (v->get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                   v->get<std::int64_t>() > std::numeric_limits<int>::max())) {
      Fail(At(key), "a 32-bit integer");
    }
    field = v->get<int>();
  }
  void Read(const char* key, float& field) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_number()) Fail(At(key), "a number");
    const double d = v->get<double>();
    // 1e39 fits a double but is beyond single precision. Infinity stopped here cannot reach the
    // range checks or the game's arithmetic.
    if (!std::isfinite(static_cast<float>(d))) Fail(At(key), "a number within single precision");
    field = static_cast<float>(d);
  }
  void Read(const char* key, std::string& field) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) Fail(At(key), "a string");
    field = v->get<std::string>();
  }
  // A list that is present replaces what the vector held; an absent key leaves it as it is. `fill`
  // gets a reader for one element and a row of defaults, and may call ReadList again for a nested
  // list.
  template <class Row, class Fill>
  void ReadList(const char* key, std::vector<Row>& list, Fill fill) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(At(key), "an array");
    list.clear();
    for (std::size_t i = 0; i < v->size(); ++i) {
      Row row;
      // The path grows with the nesting, so a wrong value deep inside is named in full, as in
      // "CarInfos[0].CarTime[3].Time".
      fill(RowReader((*v)[i], At(key) + "[" + std::to_string(i) + "]"), row);
      list.push_back(std::move(row));
    }
  }

 private:
  // Points into the parsed document, with nullptr for an absent key; nothing is copied.
  const Json* Find(const char* key) const {
    auto it = obj_.find(key);
    return it == obj_.end() ? nullptr : &*it;
  }
  std::string At(const char* key) const { return where_.empty() ? key : where_ + "." + key; }

  const Json& obj_;
  std::string where_;
};

void FillLevel(const RowReader& r, CarTimeData& t) {
  r.Read("Level", t.Level);
  r.Read("Time", t.Time);
  r.Read("TimeUpPrice", t.TimeUpPrice);
}

void FillCar(const RowReader& r, CarInfoData& c) {
  r.Read("ID", c.ID);
  r.Read("Name", c.Name);
  r.Read("Prefab", c.Prefab);
  r.Read("Price", c.Price);
  r.Read("MaxAccel", c.MaxAccel);
  r.Read("MaxDrift", c.MaxDrift);
  r.Read("RotateAccel", c.RotateAccel);
  r.Read("RotateMax", c.RotateMax);
  r.Read("RotateMaxTime", c.RotateMaxTime);
  r.Read("AutoRotateTime", c.AutoRotateTime);
  r.Read("Booster", c.Booster);
  // Each level of the car is read by FillLevel through a reader of its own.
  r.ReadList("CarTime", c.CarTime, FillLevel);
}

void FillEnvironment(const RowReader& r, EnvironmentInfoData& e) {
  r.Read("ID", e.ID);
  r.Read("Value", e.Value);
}

void FillShop(const RowReader& r, ShopInfoData& s) {
  r.Read("ID", s.ID);
  r.Read("RewardBlueCube", s.RewardBlueCube);
  r.Read("RewardPinkCube", s.RewardPinkCube);
  r.Read("PriceAdWatch", s.PriceAdWatch);
  r.Read("PricePinkCube", s.PricePinkCube);
}

// Parses `text` as an object whose `rootKey` lists rows; an absent root key
// is an empty table.
template <class Row, class Fill>
bool ParseTable(std::string_view text, const char* rootKey, std::vector<Row>& out, Fill fill, std::string& error) {
  // Rows are collected in a local vector and moved to `out` only after the last one was read, so a
  // failure halfway leaves the caller's table untouched.
  try {
    const Json root = Json::parse(text);
    std::vector<Row> rows;
    RowReader(root, "").ReadList(rootKey, rows, fill);
    out = std::move(rows);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
  } catch (const TableError& e) {
    error = e.what;
  }
  return false;
}

// Truncates toward zero, saturating at the ends of int.
int TruncateToInt(float v) {
  // 2147483647 has no exact single-precision form and becomes 2147483648, the first value too
  // large for int; `>=` therefore catches it. Casting an out-of-range float to int is undefined,
  // so both ends are handled before the cast. Inside them 7.9 gives 7 and -7.9 gives -7.
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// A number as the tables write it: no trailing zeros, no exponent below 1e10.
std::string Show(double v) {
  // Ten digits are enough to print any 32-bit int in full, 2147483647 included.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Brings `value` into `range`, adding a recoverable fault that names the
// value as the table gave it (`shown`) and the one used instead.
template <class T>
void KeepInRange(T& value, double shown, const TableRange& range, const char* table, std::string where,
                 std::vector<TableFault>& faults) {
  // Compared as double, which holds both int and float values exactly. Both ends belong to the
  // range: with 1..10, a value of 10 stays and 12 becomes 10 with one fault.
  const double v = static_cast<double>(value);
  if (v >= range.min && v <= range.max) return;
  const double to = v < range.min ? range.min : range.max;
  faults.push_back({table, std::move(where),
                    Show(shown) + " " + range.unit + " is outside " + Show(range.min) + ".." + Show(range.max) +
                        "; using " + Show(to),
                    false});
  value = static_cast<T>(to);
}

// For values that are used just as the table gave them, so the value itself is what the fault
// shows.
template <class T>
void KeepInRange(T& value, const TableRange& range, const char* table, std::string where,
                 std::vector<TableFault>& faults) {
  KeepInRange(value, static_cast<double>(value), range, table, std::move(where), faults);
}

// The range rules of one row: "<row>.<field>" names each fault.
struct RowRanges {
  // The fault list is the caller's, held by reference: Keep is const and still adds to it, and the
  // object must not outlive the list.
  const char* table;
  std::string row;
  std::vector<TableFault>& faults;

  template <class T>
  void Keep(T& value, const TableRange& range, const char* field) const {
    KeepInRange(value, range, table, row + "." + field, faults);
  }
};

// The amounts of a shop row and their ranges.
struct ShopAmount {
  // A pointer to the member lets one loop in ApplyShopRules check the amounts; a further amount
  // needs just one more entry in the array below.
  int ShopInfoData::*field;
  const TableRange* range;
  const char* name;
};
constexpr ShopAmount kShopAmounts[] = {
    {&ShopInfoData::RewardBlueCube, &TableRanges::kShopBlueCubes, "RewardBlueCube"},
    {&ShopInfoData::RewardPinkCube, &TableRanges::kShopRedCubes, "RewardPinkCube"},
    {&ShopInfoData::PricePinkCube, &TableRanges::kShopRedCubes, "PricePinkCube"},
};

// The environment identifiers the game reads, in the order it checks them.
struct EnvironmentRule {
  const char* id;
  // A missing row is a fatal fault when this is true and a warning otherwise.
  bool required;    // the table is unusable without it
  const char* why;  // what the value is for
};
// Decides only which rows must be present. The same identifiers are spelled out again in
// ApplyEnvironment, which takes the values, and in EnvironmentRanges, which limits them, so a new
// one has to be added in all three places.
constexpr EnvironmentRule kEnvironmentRules[] = {
    {"BlueCubeTime", true, "seconds to refill one blue cube"},
    {"BlueCubeMax", true, "the blue cubes the refill fills up to"},
    {"BoosterCoinCnt", true, "coins per booster gauge"},
    {"DrivePerRedCube", false, "red cubes per km driven"},
    {"DriftPerRedCube", false, "red cubes per km drifted"},
};

// The ranges of the values; `rowOf(id)` gives the index of the row that set
// an identifier's value, or nothing when the values come without their rows.
template <class RowOf>
void EnvironmentRanges(EnvironmentValues& env, RowOf rowOf, const std::vector<EnvironmentInfoData>* rows,
                       std::vector<TableFault>& faults) {
  const char* table = GameTables::kEnvironmentTable;
  // Gives "BlueCubeTime" in quotes, followed by (EnvironmentInfo[4].Value) when row 4 set it.
  auto where = [&](const char* id) {
    const std::optional<std::size_t> row = rowOf(id);
    return std::string("\"") + id + "\"" + (row ? " (EnvironmentInfo[" + std::to_string(*row) + "].Value)" : "");
  };
  // Ints are truncated from the row's value: show that value, not the truncation.
  auto shown = [&](const char* id, double value) {
    // With a row value of 120.5 the int is 120, but the fault quotes 120.5, the number a table
    // editor will look for.
    const std::optional<std::size_t> row = rowOf(id);
    return row && rows ? static_cast<double>((*rows)[*row].Value) : value;
  };
  // A required value without a row is still 0 and has already been reported as fatal, so a range
  // fault on top would only repeat it. Without the rows there is no such report, and the value is
  // checked in any case.
  if (rowOf("BlueCubeTime") || !rows) {
    // Whole seconds come first, so that the range is tested on the number that will be used: 90.5
    // becomes 90 and is then compared. A value can earn both faults, as when the truncated one is
    // also out of range.
    if (env.blueCubeTime != std::trunc(env.blueCubeTime)) {
      const float whole = std::trunc(env.blueCubeTime);
      faults.push_back({table, where("BlueCubeTime"),
                        Show(env.blueCubeTime) + " seconds is not a whole number; using " + Show(whole), false});
      env.blueCubeTime = whole;
    }
    KeepInRange(env.blueCubeTime, TableRanges::kBlueCubeTime, table, where("BlueCubeTime"), faults);
  }
  if (rowOf("BlueCubeMax") || !rows)
    KeepInRange(env.blueCubeMax, shown("BlueCubeMax", env.blueCubeMax), TableRanges::kBlueCubeMax, table,
                where("BlueCubeMax"), faults);
  if (rowOf("BoosterCoinCnt") || !rows)
    KeepInRange(env.boosterCoin, shown("BoosterCoinCnt", env.boosterCoin), TableRanges::kBoosterCoin, table,
                where("BoosterCoinCnt"), faults);
  // The two pay rates are optional and checked whether or not a row set them; without a row they
  // are 0.
  KeepInRange(env.dirvePerRedCube, TableRanges::kPayRate, table, where("DrivePerRedCube"), faults);
  KeepInRange(env.driftPerRedCube, TableRanges::kPayRate, table, where("DriftPerRedCube"), faults);
}

}  // namespace

// Takes the values as they stand, apart from truncating the two ints; ranges are applied
// afterwards by ApplyEnvironmentRules. That step corrects only the EnvironmentValues, so the rows
// keep what the table said.
EnvironmentValues ApplyEnvironment(const EnvironmentInfoDatas& table) {
  EnvironmentValues env;
  for (const EnvironmentInfoData& row : table.EnvironmentInfo) {
    if (row.ID == "BlueCubeTime") env.blueCubeTime = row.Value;
    else if (row.ID == "BlueCubeMax") env.blueCubeMax = TruncateToInt(row.Value);
    else if (row.ID == "BoosterCoinCnt") env.boosterCoin = TruncateToInt(row.Value);
    else if (row.ID == "DrivePerRedCube") env.dirvePerRedCube = row.Value;
    else if (row.ID == "DriftPerRedCube") env.driftPerRedCube = row.Value;
  }
  return env;
}

// Like the two parsers below, checks types and number sizes but applies no table rules; those are
// left to Load.
bool GameTables::ParseCars(std::string_view text, CarInfoDatas& out, std::string& error) {
  return ParseTable(text, "CarInfos", out.CarInfos, FillCar, error);
}

bool GameTables::ParseEnvironment(std::string_view text, EnvironmentInfoDatas& out, std::string& error) {
  return ParseTable(text, "EnvironmentInfo", out.EnvironmentInfo, FillEnvironment, error);
}

bool GameTables::ParseShop(std::string_view text, ShopInfoDatas& out, std::string& error) {
  return ParseTable(text, "ShopInfos", out.ShopInfos, FillShop, error);
}

bool GameTables::Load(GameTableSet& out, std::vector<TableFault>& faults) {
  // The caller's list may already hold faults. Only those added from this index on decide the
  // result.
  const std::size_t first = faults.size();
  // Reads and parses one table into `root`, adding a single fatal fault on failure. The result
  // tells whether there are rows to apply rules to.
  auto read = [&](const char* table, auto& root, auto parse) {
    const std::optional<std::string> text = Resources::LoadText(table);
    if (!text) {
      faults.push_back({table, "", "cannot be read (a required table)", true});
      return false;
    }
    std::string error;
    if (!parse(*text, root, error)) {
      faults.push_back({table, "", "cannot be parsed: " + error, true});
      return false;
    }
    return true;
  };
  // Rules run only on a table that was parsed. Otherwise its empty rows would add faults that
  // merely follow from the first one.
  if (read(kCarTable, out.cars, ParseCars)) ApplyCarRules(out.cars, faults);
  if (read(kEnvironmentTable, out.environmentRows, ParseEnvironment)) {
    out.environment = ApplyEnvironment(out.environmentRows);
    ApplyEnvironmentRules(out.environmentRows, out.environment, faults);
  }
  if (read(kShopTable, out.shop, ParseShop)) ApplyShopRules(out.shop, faults);
  return std::none_of(faults.begin() + static_cast<std::ptrdiff_t>(first), faults.end(),
                      [](const TableFault& f) { return f.fatal; });
}

std::string GameTables::FileOf(const std::string& table) { return Paths::AssetDir() + "/" + table + ".json"; }

void GameTables::ApplyCarRules(CarInfoDatas& cars, std::vector<TableFault>& faults) {
  // A fatal problem does not end the function: the range checks still run, so the other faults of
  // the table are listed in the same pass.
  if (std::string problem = CheckCars(cars); !problem.empty())
    faults.push_back({kCarTable, "", "not usable: " + problem, true});
  for (std::size_t i = 0; i < cars.CarInfos.size(); ++i) {
    CarInfoData& car = cars.CarInfos[i];
    const RowRanges row{kCarTable, "CarInfos[" + std::to_string(i) + "]", faults};
    row.Keep(car.MaxAccel, TableRanges::kSpeed, "MaxAccel");
    row.Keep(car.MaxDrift, TableRanges::kSpeed, "MaxDrift");
    row.Keep(car.Booster, TableRanges::kBooster, "Booster");
    for (std::size_t l = 0; l < car.CarTime.size(); ++l) {
      CarTimeData& level = car.CarTime[l];
      const RowRanges at{kCarTable, row.row + ".CarTime[" + std::to_string(l) + "]", faults};
      at.Keep(level.Time, TableRanges::kRunTime, "Time");
      if (l == 0) continue;  // level 0's price is never read
      // Only a price that is too high is brought into range. Raising one that is too low to the
      // minimum would put the level on sale at a price the table never gave.
      if (level.TimeUpPrice < TableRanges::kLevelPrice.min) {
        // The upgrade refuses a step without a price: the level stays out of reach.
        faults.push_back({kCarTable, at.row + ".TimeUpPrice",
                          std::to_string(level.TimeUpPrice) + " red cubes is below " +
                              Show(TableRanges::kLevelPrice.min) + "; this level cannot be bought",
                          false});
      } else {
        at.Keep(level.TimeUpPrice, TableRanges::kLevelPrice, "TimeUpPrice");
      }
    }
  }
}

void GameTables::ApplyEnvironmentRules(const EnvironmentInfoDatas& rows, EnvironmentValues& env,
                                       std::vector<TableFault>& faults) {
  const std::vector<EnvironmentInfoData>& list = rows.EnvironmentInfo;
  // Searches from the back so that a fault names the same row whose value ApplyEnvironment kept.
  // The loop test looks at `i` before lowering it: three rows are visited as 2, 1, 0, and an empty
  // list ends at once without the unsigned index wrapping.
  auto rowOf = [&](const char* id) -> std::optional<std::size_t> {
    for (std::size_t i = list.size(); i-- > 0;)  // the later of two rows wins
      if (list[i].ID == id) return i;
    return std::nullopt;
  };
  for (const EnvironmentRule& rule : kEnvironmentRules) {
    if (rowOf(rule.id)) continue;
    faults.push_back({kEnvironmentTable, "",
                      std::string("no \"") + rule.id + "\" row (" + rule.why + ")" +
                          (rule.required ? "" : "; a run earns nothing for it"),
                      rule.required});
  }
  EnvironmentRanges(env, rowOf, &list, faults);
}

void GameTables::ApplyShopRules(ShopInfoDatas& shop, std::vector<TableFault>& faults) {
  std::set<int> shown;
  for (std::size_t i = 0; i < shop.ShopInfos.size(); ++i) {
    ShopInfoData& r = shop.ShopInfos[i];
    const RowRanges row{kShopTable, "ShopInfos[" + std::to_string(i) + "]", faults};
    // The amounts are corrected before the row is judged below, so the test for a row that gives
    // nothing sees the values the game will use. Rows with ID 0 are corrected too, though they are
    // not shown.
    for (const ShopAmount& a : kShopAmounts) row.Keep(r.*a.field, *a.range, a.name);
    if (r.ID == 0) continue;  // not shown
    // insert reports false for an ID that is already in the set. The fault is only a warning and
    // neither row is changed.
    if (!shown.insert(r.ID).second)
      faults.push_back({kShopTable, row.row + ".ID", std::to_string(r.ID) + " is listed twice; both rows are shown", false});
    if (!r.GivesBlueCubes() && r.RewardPinkCube <= 0) {
      faults.push_back({kShopTable, row.row, "gives nothing; it is not shown", false});
      // The row is hidden by its ID instead of being erased, so the row numbers in later faults
      // still match the table.
      r.ID = 0;
    }
  }
}

// Returns the first problem found, or an empty text when the table is usable. The order matters:
// the loop relies on a non-empty table, and the last two tests on rows already checked one by one.
std::string GameTables::CheckCars(const CarInfoDatas& cars) {
  if (cars.CarInfos.empty()) return "CarInfos: the table lists no car";
  const int maxLevel = MaxLevel(cars);
  std::set<int> ids;
  for (std::size_t i = 0; i < cars.CarInfos.size(); ++i) {
    const CarInfoData& car = cars.CarInfos[i];
    const std::string where = "CarInfos[" + std::to_string(i) + "]";
    // DataManager sizes its level array by the largest ID and uses the ID as index, so a negative
    // one would not fit and a huge one would cost memory and one stored read per entry.
    if (car.ID < 0 || car.ID > kMaxCarId) {
      return where + ".ID: " + std::to_string(car.ID) + " is outside 0.." + std::to_string(kMaxCarId);
    }
    if (!ids.insert(car.ID).second) return where + ".ID: " + std::to_string(car.ID) + " is listed twice";
    if (car.CarTime.empty()) return where + ".CarTime: the car lists no level";
    for (std::size_t l = 0; l < car.CarTime.size(); ++l) {
      // Level must equal the row's position, which rules out gaps, duplicates and a wrong order in
      // one test.
      if (car.CarTime[l].Level != static_cast<int>(l)) {
        return where + ".CarTime[" + std::to_string(l) + "].Level: expected " + std::to_string(l);
      }
    }
    // One maximum, taken from the first car, is used for all of them. A car with fewer levels
    // could otherwise hold a level for which it has no run time.
    if (car.CarTime.back().Level != maxLevel) {
      return where + ".CarTime: the last level is " + std::to_string(car.CarTime.back().Level) +
             ", the first car's is " + std::to_string(maxLevel);
    }
  }
  // DataManager gives car 1 to a new player and falls back to it when the stored car cannot be
  // used.
  if (!ids.count(1)) return "CarInfos: no car has ID 1 (the car every player owns)";
  if (maxLevel < 1) return "CarInfos[0].CarTime: the cars stop at level 0; owning a car is level 1";
  return "";
}

std::string GameTables::CheckEnvironment(const EnvironmentValues& env) {
  EnvironmentValues copy = env;
  std::vector<TableFault> faults;
  // Runs the same range rules on a copy, so `env` is only judged and not changed. With no rows
  // behind the values, the checks that normally depend on a row all run, and the fault names just
  // the identifier. Only the first fault is returned.
  EnvironmentRanges(copy, [](const char*) { return std::optional<std::size_t>(); }, nullptr, faults);
  return faults.empty() ? "" : faults.front().Text();
}

// Starts from 0, which is also the result for an empty table.
int GameTables::LargestCarId(const CarInfoDatas& cars) {
  int largest = 0;
  for (const CarInfoData& car : cars.CarInfos) largest = std::max(largest, car.ID);
  return largest;
}

// Looks at the first car only; the answer holds for the others once CheckCars has accepted the
// table. Without a car or a level it is 0, which lets CheckCars call it before its own tests are
// done.
int GameTables::MaxLevel(const CarInfoDatas& cars) {
  if (cars.CarInfos.empty() || cars.CarInfos.front().CarTime.empty()) return 0;
  return cars.CarInfos.front().CarTime.back().Level;
}

}  // namespace dl
