// [SECTION] Creation
// [SECTION] Tables
// [SECTION] Cars
// [SECTION] Red cubes
// [SECTION] Blue cubes
#include "game/progress/DataManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "engine/core/WallClock.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/ExitStatus.h"
#include "game/progress/BlueCubeRefill.h"
#include "game/progress/GameTables.h"
#include "game/progress/SaveNotice.h"

namespace dl {

// Holds the player's cars, levels and two currencies in memory and writes each change to the
// encrypted store as it is made. Awake runs in a fixed order: pass phrase, tables, key check, then
// stored progress, and ready_ turns true only once the first two have succeeded. Methods that
// change progress return early while ready_ is false, so a failed start stores nothing. Blue cubes
// differ from the rest: their count is not loaded at the start but computed by GetBlueCube from
// the stored count, a stored time stamp and the clock, so that call must come before the ones that
// spend or add.
DL_DEFINE_COMPONENT(DataManager);

namespace {

constexpr const char* kKeyMyCarID = "MyCarID";
constexpr const char* kKeyRedCube = "RedCube";
constexpr const char* kKeyBlueCube = "BlueCube";
constexpr const char* kKeyBlueCubeTime = "BlueCubeTime";
constexpr int kDefaultRedCube = 1000;
constexpr std::size_t kPassPhraseLength = 53;
constexpr const char* kNoticeCanvas = "UIGamePanel";

std::string CarLevelKey(int carID) { return "CarLV" + std::to_string(carID); }

// Callers widen to 64 bits before they add or subtract, so the sum itself cannot overflow; only
// the result is cut to the int range. For example 2,147,483,647 + 1 stays 2,147,483,647 instead of
// turning negative.
int Saturate(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Bytes above 0x7E fail whether char is signed or not: they compare as negative in one case and as
// too large in the other. An empty string passes, so the caller's length test is needed too.
bool IsPrintableAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The table getters return references, so a failed lookup needs an object that outlives the call.
const CarInfoData kNoCar{};
const std::string kNoName;

}  // namespace

// =============================================================================
// [SECTION] Creation
// =============================================================================

void DataManager::Awake() {
  // Set before the checks below, so instance is non-null even after a failed start; ready_ tells
  // whether progress may be changed.
  instance = this;
  const std::string pass = Settings::GetString("prefs_passphrase");
  if (pass.size() != kPassPhraseLength || !IsPrintableAscii(pass)) {
    // Never guess a key: writing under another one would bury the player's progress.
    Application::Fatal(kExitBadContent, "setting \"prefs_passphrase\" is missing or is not %zu printable ASCII characters",
                       kPassPhraseLength);
    return;
  }
  secret_ = SaveLoadScript::MakeSecret(pass);
  // Comes before any access to the player's values, and LoadProgress needs its results: the car
  // IDs size the level list and maxLevel_ bounds each stored level.
  if (!LoadTables()) return;
  // Has to come before LoadProgress, which may already write corrected values to the store.
  if (!SaveLoadScript::CheckSecret(secret_)) {
    // Writing under this key would bury what the store holds under the other.
    PrefsStore::RefuseWrites("its values were written under another pass phrase",
                             "the saved progress was made under another key.");
  }
  ready_ = true;
  devResetKey_ = Settings::GetBool("dev_reset_key", false);
  LoadProgress();
  AddReadouts();
  // The save notice sits on the game panel's canvas, over every window.
  if (GameObject* canvas = World::Get().FindByPath(kNoticeCanvas)) SaveNotice::Create(*canvas);
}

bool DataManager::LoadTables() {
  // A broken row is repaired with one warning each; a table the game cannot
  // use stops the start before anything of the player's is read or written.
  GameTableSet tables;
  std::vector<TableFault> faults;
  const bool usable = GameTables::Load(tables, faults);
  const TableFault* fatal = nullptr;
  // Repaired rows are logged even when the load fails as a whole. Only the first fatal fault is
  // kept, for the message below, which relies on Load listing one whenever it returns false.
  for (const TableFault& f : faults) {
    if (f.fatal) {
      if (!fatal) fatal = &f;
      continue;
    }
    Log::Warn("data table \"%s\" (%s): %s", f.table.c_str(), GameTables::FileOf(f.table).c_str(), f.Text().c_str());
  }
  if (!usable) {
    Application::Fatal(kExitBadContent, "data table \"%s\" (%s): %s", fatal->table.c_str(),
                       GameTables::FileOf(fatal->table).c_str(), fatal->Text().c_str());
    return false;
  }
  carInfoDatas_ = std::move(tables.cars);
  environmentInfoDatas_ = std::move(tables.environmentRows);
  shopInfoDatas_ = std::move(tables.shop);
  env_ = tables.environment;
  // Reads the member and not tables.cars, which has been moved from by now.
  maxLevel_ = GameTables::MaxLevel(carInfoDatas_);
  return true;
}

// Three outcomes: a number is returned; an absent key gives the fallback quietly, as on a first
// start; a value that cannot be read or is not an int gives the fallback and sets unreadable_. The
// flag is never cleared here, so one bad value marks the whole load.
int DataManager::ReadInt(const std::string& key, int fallback) {
  std::string text;
  const SaveLoadScript::Read r = SaveLoadScript::TryGetString(key, secret_, text);
  if (r == SaveLoadScript::Read::Value) {
    if (std::optional<int> v = SaveLoadScript::ParseInt(text)) return *v;
  }
  if (r != SaveLoadScript::Read::Absent) unreadable_ = true;
  return fallback;
}

void DataManager::LoadProgress() {
  // An assignment, so it must precede the first ReadInt, which can only raise the flag.
  unreadable_ = PrefsStore::someRowsUnreadable();
  // Levels are indexed directly by car ID, with slot 0 included. IDs 1, 2 and 5 give six slots,
  // and those without a car are read as well, giving 0 when nothing is stored.
  myCarLevels_.assign(static_cast<std::size_t>(GameTables::LargestCarId(carInfoDatas_)) + 1, 0);
  for (std::size_t i = 0; i < myCarLevels_.size(); ++i) {
    const int id = static_cast<int>(i);
    const int stored = ReadInt(CarLevelKey(id), 0);
    // A level the table does not have (a shrunk table, a damaged value) is
    // read as the nearest one; the stored value stays until the next upgrade.
    myCarLevels_[i] = std::clamp(stored, 0, maxLevel_);
    if (stored != myCarLevels_[i]) {
      Log::Warn("stored level %d of car %d is outside 0..%d; using %d", stored, id, maxLevel_, myCarLevels_[i]);
    }
  }
  // A value that could not be read is never written over with a default:
  // the corrections below then hold for this session only.
  if (unreadable_) {
    Log::Warn("some stored progress cannot be read; it is kept as stored and defaults are used in its place");
  }
  // Car 1 is owned from the start, which makes it a valid replacement for the car in use below.
  if (myCarLevels_[1] == 0) {
    myCarLevels_[1] = 1;
    if (!unreadable_) SaveLoadScript::SetInt(CarLevelKey(1), 1, secret_);
  }
  curMyCarID_ = ReadInt(kKeyMyCarID, 1);
  // The range test must stand first because the last test indexes the list. Slot 0 exists but is
  // no car, hence the separate test against 1; a car at level 0 is not owned and cannot be in use.
  if (!ValidCarIndex(curMyCarID_) || curMyCarID_ < 1 || myCarLevels_[static_cast<std::size_t>(curMyCarID_)] == 0) {
    curMyCarID_ = 1;
    if (!unreadable_) SaveLoadScript::SetInt(kKeyMyCarID, 1, secret_);
  }
  // The starting balance is held in memory only; it reaches the store with the first change of the
  // balance. The same goes for a negative balance raised to 0.
  curRedCube_ = ReadInt(kKeyRedCube, kDefaultRedCube);
  if (curRedCube_ < 0) {
    Log::Warn("stored red cube balance %d is negative; using 0", curRedCube_);
    curRedCube_ = 0;
  }
}

void DataManager::AddReadouts() {
  Readouts::Add(this, "progress.red", [this](TraceWriter& w) { w.Int(curRedCube_); });
  // Shows the last computed count: 0 until GetBlueCube first runs, and no refill appears between
  // calls.
  Readouts::Add(this, "progress.blue", [this](TraceWriter& w) { w.Int(curBlueCube_); });
  Readouts::Add(this, "progress.car", [this](TraceWriter& w) { w.Int(curMyCarID_); });
  // Writes handed to the store and not yet on disk (0: everything shown is saved).
  Readouts::Add(this, "prefs.pending", [](TraceWriter& w) { w.Int(PrefsStore::PendingWrites()); });
  Readouts::Add(this, "progress.levels", [this](TraceWriter& w) {
    w.BeginArray();
    for (int level : myCarLevels_) w.Int(level);
    w.EndArray();
  });
}

void DataManager::Update() {
  if (devResetKey_ && Input::GetKeyDown(Key::R)) ResetData();
}

void DataManager::OnDestroy() {
  // Clears the pointer only if it is still this object's, so a later instance that has replaced it
  // stays reachable.
  if (instance == this) instance = nullptr;
}

// =============================================================================
// [SECTION] Tables
// =============================================================================

const CarInfoData& DataManager::GetCarInfoData(int carID) const {
  for (const CarInfoData& car : carInfoDatas_.CarInfos) {
    if (car.ID == carID) return car;
  }
  return kNoCar;
}

const std::string& DataManager::GetCarPrefabName(int carID) const {
  for (const CarInfoData& car : carInfoDatas_.CarInfos) {
    if (car.ID == carID) return car.Prefab;
  }
  return kNoName;
}

int DataManager::GetNextCarID(int carID) const {
  const auto& cars = carInfoDatas_.CarInfos;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    // Steps in table row order, not by ID, and ignores ownership. With three rows the last one
    // gives (2 + 1) % 3 = 0, the first. An empty table never enters the loop, so there is no
    // modulo by zero.
    if (cars[i].ID == carID) return cars[(i + 1) % cars.size()].ID;
  }
  return 1;
}

int DataManager::GetPrevCarID(int carID) const {
  const auto& cars = carInfoDatas_.CarInfos;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    // The size is added before 1 is taken away because the index is unsigned and 0 - 1 would wrap
    // to a huge number. With three rows the first gives (0 + 3 - 1) % 3 = 2, the last.
    if (cars[i].ID == carID) return cars[(i + cars.size() - 1) % cars.size()].ID;
  }
  return 1;
}

// =============================================================================
// [SECTION] Cars
// =============================================================================

bool DataManager::ValidCarIndex(int carID) const {
  // Says that the level list has a slot for the ID, not that the table has a row for it: gaps
  // between IDs pass too.
  return carID >= 0 && static_cast<std::size_t>(carID) < myCarLevels_.size();
}

int DataManager::GetCarCurLV(int carID) const {
  return ValidCarIndex(carID) ? myCarLevels_[static_cast<std::size_t>(carID)] : 0;
}

int DataManager::GetUpgradeCarPrice(int carID) const {
  if (!ValidCarIndex(carID)) return 0;
  const int level = myCarLevels_[static_cast<std::size_t>(carID)];
  if (level >= maxLevel_) return 0;
  for (const CarTimeData& row : GetCarInfoData(carID).CarTime) {
    // A price sits on the row of the level it leads to: a car at level 2 pays the price on row 3,
    // and an unowned car, at level 0, pays the one on row 1 as its purchase price.
    if (row.Level == level + 1) return row.TimeUpPrice;
  }
  return 0;
}

void DataManager::UpgradeCar(int carID) {
  // Also guards the index further down, since an ID outside the list has price 0 and returns here.
  // The price must be taken before the level rises, or it would be that of the level after.
  const int price = GetUpgradeCarPrice(carID);
  if (!ready_ || price <= 0) return;
  if (price > curRedCube_) {
    // The garage checks first; a level is never handed out below its price.
    Log::Warn("upgrade of car %d refused: it costs %d red cubes, the balance is %d", carID, price, curRedCube_);
    return;
  }
  UseRedCube(price);
  int& level = myCarLevels_[static_cast<std::size_t>(carID)];
  ++level;
  SaveLoadScript::SetInt(CarLevelKey(carID), level, secret_);
}

void DataManager::SetUseCar(int carID) {
  if (!ready_) return;
  curMyCarID_ = carID;
  SaveLoadScript::SetInt(kKeyMyCarID, carID, secret_);
}

int DataManager::GetGameTime() const {
  const int level = GetCarCurLV(curMyCarID_);
  for (const CarInfoData& car : carInfoDatas_.CarInfos) {
    // Goes on past a row without the wanted level, so a second row with the same ID can still
    // supply the time; GetCarInfoData stops at the first.
    if (car.ID != curMyCarID_) continue;
    for (const CarTimeData& row : car.CarTime) {
      if (row.Level == level) return row.Time;
    }
  }
  return 0;
}

// =============================================================================
// [SECTION] Red cubes
// =============================================================================

void DataManager::UseRedCube(int amount) {
  if (!ready_) return;
  // Taking 500 from 300 leaves 0, not -200.
  curRedCube_ = std::max(0, Saturate(static_cast<std::int64_t>(curRedCube_) - amount));
  SaveLoadScript::SetInt(kKeyRedCube, curRedCube_, secret_);
}

void DataManager::PlusRedCube(int amount) {
  if (!ready_) return;
  curRedCube_ = Saturate(static_cast<std::int64_t>(curRedCube_) + amount);
  SaveLoadScript::SetInt(kKeyRedCube, curRedCube_, secret_);
}

// =============================================================================
// [SECTION] Blue cubes
// =============================================================================

LocalTicks DataManager::Now() const { return Culture::ToLocalTicks(WallClock::Now()); }

// Both an absent and an unparsable stamp come back as nullopt, and only the latter is logged. For
// GetBlueCube no stamp means a full refill, for UseBlueCube that a new interval must start.
std::optional<LocalTicks> DataManager::ReadStamp() const {
  const std::string text = SaveLoadScript::GetString(kKeyBlueCubeTime, secret_);
  if (text.empty()) return std::nullopt;
  std::optional<LocalTicks> stamp = Culture::ParseDateTime(text);
  if (!stamp) {
    Log::Warn("stored \"%s\" is not a date and time of culture %s; counting it as no stamp", kKeyBlueCubeTime,
              Culture::Name().c_str());
  }
  return stamp;
}

void DataManager::WriteStamp(LocalTicks t) {
  SaveLoadScript::SetString(kKeyBlueCubeTime, Culture::FormatDateTime(t), secret_);
}

void DataManager::WriteBlueCube() { SaveLoadScript::SetInt(kKeyBlueCube, curBlueCube_, secret_); }

int DataManager::GetBlueCube(float& remainTime) {
  remainTime = 0.0f;
  if (!ready_) return curBlueCube_;
  const std::optional<LocalTicks> stamp = ReadStamp();
  // The count comes from the store, not from curBlueCube_, which is still 0 on the first call of a
  // session.
  const int stored = SaveLoadScript::GetInt(kKeyBlueCube, 0, secret_);
  // With 600 s per cube, a maximum of 5, a stored count of 2 and a stamp 1,500 s old, two whole
  // intervals have passed: the count becomes 4, 300 s remain, and the new stamp lies 300 s back so
  // that the part already waited is kept.
  const RefillResult r =
      BlueCubeRefill::Refresh({env_.blueCubeTime, env_.blueCubeMax}, stored, stamp, Now());
  curBlueCube_ = r.count;
  remainTime = r.remainTime;
  // Only what Refresh asks for is written, so repeated calls at a full count cause no writes.
  if (r.writeCount) WriteBlueCube();
  if (r.newStamp) WriteStamp(*r.newStamp);
  return curBlueCube_;
}

void DataManager::UseBlueCube(float& remainTime) {
  remainTime = 0.0f;
  if (!ready_) return;
  const int old = curBlueCube_;
  curBlueCube_ = Saturate(static_cast<std::int64_t>(old) - 1);
  WriteBlueCube();
  // At a full count the stored stamp may be long past, and without a new one the next GetBlueCube
  // would refill the spent cube at once; a missing stamp would do the same. If an interval is
  // already running its stamp is kept and remainTime stays 0. Spending from above the maximum, say
  // 7 of 5, starts none either.
  if (old == env_.blueCubeMax || !ReadStamp()) {
    remainTime = env_.blueCubeTime;
    WriteStamp(Now());
  }
}

void DataManager::PlusBlueCube(float& remainTime) {
  remainTime = 0.0f;
  if (!ready_) return;
  curBlueCube_ = Saturate(static_cast<std::int64_t>(curBlueCube_) + 1);
  WriteBlueCube();
  WriteStamp(Now());
  // No count-down once the count is full: at or above the maximum another
  // count-down would hand out a cube every interval while the lobby stays open.
  remainTime = curBlueCube_ < env_.blueCubeMax ? env_.blueCubeTime : 0.0f;
}

// Chosen for an int amount, while a float variable picks the overload above. It reports no
// remaining time; GetBlueCube supplies that from the new stamp.
void DataManager::PlusBlueCube(int amount) {
  if (!ready_) return;
  curBlueCube_ = Saturate(static_cast<std::int64_t>(curBlueCube_) + amount);
  WriteBlueCube();
  WriteStamp(Now());
}

// =============================================================================
// [SECTION] Free shop rows
// =============================================================================

namespace {

std::string FreeRowKey(int rowID) { return "FreeRowTime" + std::to_string(rowID); }

}  // namespace

float DataManager::FreeRowWait(int rowID) const {
  // A whole period is above 0 whenever the refill values are, so TakeFreeRow refuses.
  if (!ready_) return FreeRowPeriod();
  const std::string text = SaveLoadScript::GetString(FreeRowKey(rowID), secret_);
  if (text.empty()) return 0;
  const std::optional<LocalTicks> taken = Culture::ParseDateTime(text);
  // An unreadable stamp waits a whole period rather than paying at once.
  if (!taken) return FreeRowPeriod();
  const double since = static_cast<double>(Now() - *taken) / Culture::kTicksPerSecond;
  // A clock put back waits at most one period from now.
  const double left = std::min<double>(FreeRowPeriod(), FreeRowPeriod() - since);
  return left > 0 ? static_cast<float>(left) : 0.0f;
}

// Only stamps the take; nothing is credited here, so the caller hands out the row's content when
// this returns true.
bool DataManager::TakeFreeRow(int rowID) {
  if (!ready_ || FreeRowWait(rowID) > 0) return false;
  SaveLoadScript::SetString(FreeRowKey(rowID), Culture::FormatDateTime(Now()), secret_);
  return true;
}

void DataManager::ResetData() {
  if (!ready_) return;
  Log::Info("development reset: cars, car in use and blue cubes back to a first start");
  for (std::size_t i = 0; i < myCarLevels_.size(); ++i) {
    // Every slot is written, zeros included, so that levels stored earlier do not return at the
    // next start.
    myCarLevels_[i] = (i == 1) ? 1 : 0;
    SaveLoadScript::SetInt(CarLevelKey(static_cast<int>(i)), myCarLevels_[i], secret_);
  }
  curMyCarID_ = 1;
  SaveLoadScript::SetInt(kKeyMyCarID, 1, secret_);
  curBlueCube_ = env_.blueCubeMax;
  WriteBlueCube();
  WriteStamp(Now());
}

}  // namespace dl
