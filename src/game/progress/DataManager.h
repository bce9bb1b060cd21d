// Owns the player's progress (cars and levels, car in use, red and blue cubes
// with their real-time refill) and the three data tables. A singleton behaviour
// of the game scene, reached through `instance` by the car, HUD and windows.
// Reads Data/ tables, the pass phrase setting and the encrypted store.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/services/Culture.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveLoadScript.h"

namespace dl {

class DataManager : public Behaviour {
  DL_COMPONENT(DataManager)

 public:
  static inline DataManager* instance = nullptr;

  // No scene-set fields: everything comes from the tables, settings and store.
  static void DescribeFields(FieldTable<DataManager>&) {}

  void Awake() override;   // reads the tables and the stored progress
  void Update() override;  // the development reset (R, when the setting allows it)
  void OnDestroy() override;

  // ---- tables ----
  const CarInfoDatas& carInfoDatas() const { return carInfoDatas_; }
  const EnvironmentInfoDatas& environmentInfoDatas() const { return environmentInfoDatas_; }
  const ShopInfoDatas& shopDatas() const { return shopInfoDatas_; }
  // The first row with that ID, or a row of defaults (ID 0, Booster 1).
  const CarInfoData& GetCarInfoData(int carID) const;
  // Its Prefab, or "" for an ID not in the table.
  const std::string& GetCarPrefabName(int carID) const;
  // The ID of the row after / before that car's, wrapping; 1 for an unknown ID.
  int GetNextCarID(int carID) const;
  int GetPrevCarID(int carID) const;

  // ---- environment values ----
  float blueCubeTime() const { return env_.blueCubeTime; }  // seconds per refilled blue cube
  int blueCubeMax() const { return env_.blueCubeMax; }
  int boosterCoin() const { return env_.boosterCoin; }      // coins per booster gauge
  float dirvePerRedCube() const { return env_.dirvePerRedCube; }
  float driftPerRedCube() const { return env_.driftPerRedCube; }
  int maxLevel() const { return maxLevel_; }

  // ---- cars ----
  const std::vector<int>& myCarLevels() const { return myCarLevels_; }  // by car ID; 0 = not owned
  int curMyCarID() const { return curMyCarID_; }
  int GetCarCurLV(int carID) const;
  // Red cubes for the car's next level; 0 at the maximum or when no row gives one.
  int GetUpgradeCarPrice(int carID) const;
  // Pays and raises the level by one (buying is level 0 -> 1). Does nothing
  // when there is no price or the balance cannot pay it.
  void UpgradeCar(int carID);
  void SetUseCar(int carID);
  // Run time in seconds of the car in use at its level; 0 when no row gives one.
  int GetGameTime() const;

  // ---- red cubes ----
  int curRedCube() const { return curRedCube_; }
  void UseRedCube(int amount);   // never below 0
  void PlusRedCube(int amount);  // no cap

  // ---- blue cubes ----
  int curBlueCube() const { return curBlueCube_; }
  // Brings the count up to date with real time; `remainTime` gets the
  // seconds to the next blue cube (0 when none is pending).
  int GetBlueCube(float& remainTime);
  // Spends one; spending from full starts a new interval.
  void UseBlueCube(float& remainTime);
  // The lobby's count-down ran out: one more, and the next interval starts.
  void PlusBlueCube(float& remainTime);
  // A reward or purchase: no cap; the running interval starts again.
  void PlusBlueCube(int amount);

  // ---- free shop rows ----
  // A row with no price and no advert pays once per refill of a full bar of
  // blue cubes (blueCubeTime x blueCubeMax seconds), counted from its last
  // take and stored per row ID ("FreeRowTime" + ID).
  float FreeRowPeriod() const { return env_.blueCubeTime * static_cast<float>(env_.blueCubeMax); }
  // Seconds until the row pays again; 0 when it is ready.
  float FreeRowWait(int rowID) const;
  // Ready: stamps the take and returns true; otherwise false, nothing stored.
  bool TakeFreeRow(int rowID);

  // Development reset: all cars but car 1 unowned, car 1 at level 1 and in
  // use, blue cubes full. Red cubes are kept.
  void ResetData();

 private:
  bool LoadTables();
  void LoadProgress();
  // A stored int; `fallback` for an absent or unreadable one (the latter
  // also sets unreadable_).
  int ReadInt(const std::string& key, int fallback);
  void AddReadouts();
  LocalTicks Now() const;
  std::optional<LocalTicks> ReadStamp() const;
  void WriteStamp(LocalTicks t);
  void WriteBlueCube();
  bool ValidCarIndex(int carID) const;

  CarInfoDatas carInfoDatas_;
  EnvironmentInfoDatas environmentInfoDatas_;
  ShopInfoDatas shopInfoDatas_;
  EnvironmentValues env_;
  int curBlueCube_ = 0;
  std::vector<int> myCarLevels_;
  int curMyCarID_ = 1;
  int curRedCube_ = 0;
  int maxLevel_ = 0;
  SaveLoadScript::Secret secret_{};
  bool devResetKey_ = false;  // setting "dev_reset_key"
  bool ready_ = false;        // tables and pass phrase loaded
  bool unreadable_ = false;   // some stored progress could not be read at creation
};

}  // namespace dl
