// Parses the three JSON data tables into their typed rows and checks what
// the rest of the game relies on (car 1 exists, every car lists its levels
// 0..max, the refill values are usable). Called by DataManager at creation.
#pragma once

#include <string>
#include <string_view>

#include "game/progress/GameData.h"

namespace dl {

class GameTables {
 public:
  static constexpr int kMaxCarId = 999;  // car IDs index the level array: keep them small

  // Each parses one table's text. Absent keys keep the row defaults, unknown
  // keys are ignored, a value of the wrong type is an error. On failure the
  // result is untouched and `error` says where ("CarInfos[2].Price: expected
  // an integer") or holds the JSON parser's message.
  static bool ParseCars(std::string_view text, CarInfoDatas& out, std::string& error);
  static bool ParseEnvironment(std::string_view text, EnvironmentInfoDatas& out, std::string& error);
  static bool ParseShop(std::string_view text, ShopInfoDatas& out, std::string& error);

  // Empty when the car table can be used, otherwise what is wrong with it.
  static std::string CheckCars(const CarInfoDatas& cars);
  // Same for the environment values the refill and the booster divide by.
  static std::string CheckEnvironment(const EnvironmentValues& env);

  // Largest car ID, starting from 0.
  static int LargestCarId(const CarInfoDatas& cars);
  // Level of the last CarTime row of the first car; 0 for an empty table.
  static int MaxLevel(const CarInfoDatas& cars);
};

}  // namespace dl
