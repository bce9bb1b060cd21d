#include "game/progress/GameTables.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace dl {
namespace {

using Json = nlohmann::json;

// Thrown inside this file only, to unwind a parse to its entry point.
struct TableError {
  std::string what;
};

[[noreturn]] void Fail(const std::string& where, const char* expected) {
  throw TableError{(where.empty() ? std::string("the top level") : where) + ": expected " + expected};
}

// Copies the keys a row type has into `row`; absent keys keep its defaults.
class RowReader {
 public:
  RowReader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {
    if (!obj_.is_object()) Fail(where_, "an object");
  }

  void Read(const char* key, int& field) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_number_integer()) Fail(At(key), "an integer");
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
    if (!std::isfinite(static_cast<float>(d))) Fail(At(key), "a number within single precision");
    field = static_cast<float>(d);
  }
  void Read(const char* key, std::string& field) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) Fail(At(key), "a string");
    field = v->get<std::string>();
  }
  template <class Row, class Fill>
  void ReadList(const char* key, std::vector<Row>& list, Fill fill) const {
    const Json* v = Find(key);
    if (!v) return;
    if (!v->is_array()) Fail(At(key), "an array");
    list.clear();
    for (std::size_t i = 0; i < v->size(); ++i) {
      Row row;
      fill(RowReader((*v)[i], At(key) + "[" + std::to_string(i) + "]"), row);
      list.push_back(std::move(row));
    }
  }

 private:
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
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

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

bool GameTables::ParseCars(std::string_view text, CarInfoDatas& out, std::string& error) {
  return ParseTable(text, "CarInfos", out.CarInfos, FillCar, error);
}

bool GameTables::ParseEnvironment(std::string_view text, EnvironmentInfoDatas& out, std::string& error) {
  return ParseTable(text, "EnvironmentInfo", out.EnvironmentInfo, FillEnvironment, error);
}

bool GameTables::ParseShop(std::string_view text, ShopInfoDatas& out, std::string& error) {
  return ParseTable(text, "ShopInfos", out.ShopInfos, FillShop, error);
}

std::string GameTables::CheckCars(const CarInfoDatas& cars) {
  if (cars.CarInfos.empty()) return "CarInfos: the table lists no car";
  const int maxLevel = MaxLevel(cars);
  std::set<int> ids;
  for (std::size_t i = 0; i < cars.CarInfos.size(); ++i) {
    const CarInfoData& car = cars.CarInfos[i];
    const std::string where = "CarInfos[" + std::to_string(i) + "]";
    if (car.ID < 0 || car.ID > kMaxCarId) {
      return where + ".ID: " + std::to_string(car.ID) + " is outside 0.." + std::to_string(kMaxCarId);
    }
    if (!ids.insert(car.ID).second) return where + ".ID: " + std::to_string(car.ID) + " is listed twice";
    if (car.CarTime.empty()) return where + ".CarTime: the car lists no level";
    for (std::size_t l = 0; l < car.CarTime.size(); ++l) {
      if (car.CarTime[l].Level != static_cast<int>(l)) {
        return where + ".CarTime[" + std::to_string(l) + "].Level: expected " + std::to_string(l);
      }
    }
    if (car.CarTime.back().Level != maxLevel) {
      return where + ".CarTime: the last level is " + std::to_string(car.CarTime.back().Level) +
             ", the first car's is " + std::to_string(maxLevel);
    }
  }
  if (!ids.count(1)) return "CarInfos: no car has ID 1 (the car every player owns)";
  return "";
}

std::string GameTables::CheckEnvironment(const EnvironmentValues& env) {
  if (!(env.blueCubeTime >= 1.0f) || env.blueCubeTime != std::floor(env.blueCubeTime)) {
    return "BlueCubeTime: expected a whole number of seconds, at least 1";
  }
  if (env.blueCubeMax < 1) return "BlueCubeMax: expected at least 1";
  if (env.boosterCoin < 1) return "BoosterCoinCnt: expected at least 1";
  return "";
}

int GameTables::LargestCarId(const CarInfoDatas& cars) {
  int largest = 0;
  for (const CarInfoData& car : cars.CarInfos) largest = std::max(largest, car.ID);
  return largest;
}

int GameTables::MaxLevel(const CarInfoDatas& cars) {
  if (cars.CarInfos.empty() || cars.CarInfos.front().CarTime.empty()) return 0;
  return cars.CarInfos.front().CarTime.back().Level;
}

}  // namespace dl
