// The typed rows of the three data tables (cars, environment values, shop
// rows) and the environment values taken from them. Parsed by GameTables,
// owned by DataManager, read by the car, the garage and the shop.
#pragma once

#include <string>
#include <vector>

namespace dl {

// One level of one car.
struct CarTimeData {
  int Level = 0;        // 0 (not owned) to the shared maximum level
  int Time = 0;         // run time in seconds at this level
  int TimeUpPrice = 0;  // red cubes to reach this level from the one below; level 1's is the purchase price
};

// One car. The speed values are world units per 1/50 s.
struct CarInfoData {
  int ID = 0;                 // also the car's index in the level array
  std::string Name;           // garage display name
  std::string Prefab;         // template "Prefabs/Cars/" + Prefab
  int Price = 0;              // carried, never read: the purchase price is level 1's TimeUpPrice
  float MaxAccel = 0.0f;      // cruising speed value
  float MaxDrift = 0.0f;      // speed value while turning
  float RotateAccel = 0.0f;   // carried for the car controller; no rule reads it
  float RotateMax = 0.0f;     // top turn rate, degrees per second
  float RotateMaxTime = 0.0f; // seconds to reach RotateMax
  float AutoRotateTime = 0.0f;// seconds to straighten from a 90 degree heading
  float Booster = 1.0f;       // booster speed multiplier
  std::vector<CarTimeData> CarTime;  // one row per level, 0 to the maximum, in order
};

struct CarInfoDatas {
  std::vector<CarInfoData> CarInfos;  // the garage's browsing order
};

// One named value of the environment table.
struct EnvironmentInfoData {
  std::string ID;
  float Value = 0.0f;
};

struct EnvironmentInfoDatas {
  std::vector<EnvironmentInfoData> EnvironmentInfo;
};

enum class SHOP_ITEM_PAY_TYPE { AD_FREE = 0, RED_CUBE = 1 };

// One shop row ("pink" is the table's word for the red cube).
struct ShopInfoData {
  int ID = 0;              // 0 = not shown
  int RewardBlueCube = 0;  // > 0 makes a blue-cube row; RewardPinkCube is then ignored
  int RewardPinkCube = 0;  // red cubes given when RewardBlueCube <= 0
  std::string PriceAdWatch;  // "true" = paid for by watching a rewarded advert
  int PricePinkCube = 0;   // > 0 = bought with red cubes

  SHOP_ITEM_PAY_TYPE PayType() const {
    return PricePinkCube > 0 ? SHOP_ITEM_PAY_TYPE::RED_CUBE : SHOP_ITEM_PAY_TYPE::AD_FREE;
  }
  // An AD_FREE row that is paid for by an advert (otherwise it is free).
  bool IsAdWatch() const { return PayType() == SHOP_ITEM_PAY_TYPE::AD_FREE && PriceAdWatch == "true"; }
  bool GivesBlueCubes() const { return RewardBlueCube > 0; }
};

struct ShopInfoDatas {
  std::vector<ShopInfoData> ShopInfos;  // the shop's display order
};

// The values the environment table sets; an identifier no row carries leaves 0.
struct EnvironmentValues {
  float blueCubeTime = 0.0f;     // "BlueCubeTime": seconds to refill one blue cube
  int blueCubeMax = 0;           // "BlueCubeMax", truncated: the count the refill fills up to
  int boosterCoin = 0;           // "BoosterCoinCnt", truncated: coins per booster gauge
  float dirvePerRedCube = 0.0f;  // "DrivePerRedCube": red cubes per unit of driven distance
  float driftPerRedCube = 0.0f;  // "DriftPerRedCube": red cubes per unit of drift distance
};

// Visits the rows in order; exact identifiers only, the later of two rows wins.
EnvironmentValues ApplyEnvironment(const EnvironmentInfoDatas& table);

}  // namespace dl
