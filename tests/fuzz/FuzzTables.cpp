// The three data tables and their checks. The first byte picks the table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/progress/GameTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  // An empty input has no selector byte, and size - 1 would wrap around to a huge length.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  // The remainder gives every byte a table: 7 % 3 is 1, the environment; remainder 2 falls to the
  // shop.
  switch (data[0] % 3) {
    case 0: {
      CarInfoDatas cars;
      // The two lookups run only on cars that parsed and drew no complaint from CheckCars.
      if (GameTables::ParseCars(text, cars, error) && GameTables::CheckCars(cars).empty()) {
        GameTables::LargestCarId(cars);
        GameTables::MaxLevel(cars);
      }
      break;
    }
    case 1: {
      EnvironmentInfoDatas env;
      if (GameTables::ParseEnvironment(text, env, error)) GameTables::CheckEnvironment(ApplyEnvironment(env));
      break;
    }
    default: {
      ShopInfoDatas shop;
      GameTables::ParseShop(text, shop, error);
      break;
    }
  }
  return 0;
}
