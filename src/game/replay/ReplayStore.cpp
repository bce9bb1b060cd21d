#include "game/replay/ReplayStore.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/replay/Replay.h"

namespace dl {
namespace {

// The length test keeps prefix and suffix from overlapping: "race-.json" has exactly 10 characters
// and is refused for want of a stamp. It also keeps n.size() - 5 from wrapping on very short
// names.
bool IsReplayName(const std::string& n) {
  return n.size() > 10 && n.rfind("race-", 0) == 0 && n.compare(n.size() - 5, 5, ".json") == 0;
}

std::mutex gPruneMu;  // one prune at a time, and the cache below
std::map<std::string, std::pair<uintmax_t, double>> gDistances;  // path -> (size, distance), files read once
std::thread gPruner;

// The distance a replay file ended with; false when it cannot be read or is
// too large to be a replay (it is then not read at all). Under gPruneMu.
bool DistanceOf(const std::string& path, double& out) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(kMaxReplayBytes)) return false;
  if (auto it = gDistances.find(path); it != gDistances.end() && it->second.first == size) {
    out = it->second.second;
    return true;
  }
  std::string text, error;
  if (!ReadReplayText(path, text, error)) return false;
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("result") || !doc["result"].is_object() ||
      !doc["result"].contains("distance") || !doc["result"]["distance"].is_number())
    return false;
  out = doc["result"]["distance"].get<double>();
  gDistances[path] = {size, out};
  return true;
}

void PruneIn(const std::string& dir);

// The replay names in `dir`, oldest first.
std::vector<std::string> ListIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (IsReplayName(n) && it->is_regular_file(ec)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The pruning thread is joined before the next starts and at exit.
struct JoinAtExit {
  ~JoinAtExit() { ReplayStore::WaitPruned(); }
} gJoinAtExit;

}  // namespace

std::string ReplayStore::Dir() { return Paths::DataDir() + "/replays"; }

std::vector<std::string> ReplayStore::List() { return ListIn(Dir()); }

std::string ReplayStore::Save(const Replay& replay) {
  if (!Paths::EnsureDir(Dir())) {
    Log::Warn("replays: cannot make %s; this race keeps no replay", Dir().c_str());
    return "";
  }
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%015lld", static_cast<long long>(std::max<int64_t>(0, replay.wallClockMs)));
  std::string name = std::string("race-") + stamp + ".json";
  std::error_code ec;
  // A run continued after its first end is saved again as a new file.
  for (int n = 2; std::filesystem::exists(Dir() + "/" + name, ec); ++n)
    name = std::string("race-") + stamp + "-" + std::to_string(n) + ".json";
  std::string error;
  if (!WriteFileAtomic(Dir() + "/" + name, replay.ToJson(), error)) {
    Log::Warn("replays: %s; this race keeps no replay", error.c_str());
    return "";
  }
  Log::Info("replays: saved %s/%s", Dir().c_str(), name.c_str());
  WaitPruned();  // the last race's, long done
  gPruner = std::thread(PruneIn, Dir());
  return name;
}

void ReplayStore::WaitPruned() {
  if (gPruner.joinable()) gPruner.join();
}

void ReplayStore::Prune() {
  WaitPruned();
  PruneIn(Dir());
}

void ReplayStore::CleanUp() {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(Dir(), ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() > 9 && n.compare(n.size() - 9, 9, ".json.tmp") == 0 && it->is_regular_file(ec)) {
      std::error_code rm;
      if (std::filesystem::remove(it->path(), rm)) Log::Info("replays: removed %s, a write cut off", n.c_str());
    }
  }
}

namespace {
void PruneIn(const std::string& dir) {
  std::lock_guard lock(gPruneMu);
  const std::vector<std::string> names = ListIn(dir);
  if (static_cast<int>(names.size()) <= ReplayStore::kKeepLast) return;
  constexpr int kKeepLast = ReplayStore::kKeepLast, kKeepBest = ReplayStore::kKeepBest;
  std::vector<bool> keep(names.size(), false);
  for (size_t i = names.size() - kKeepLast; i < names.size(); ++i) keep[i] = true;
  std::vector<std::pair<double, size_t>> byDistance;
  for (size_t i = 0; i < names.size(); ++i) {
    double d = 0;
    if (DistanceOf(dir + "/" + names[i], d)) byDistance.emplace_back(d, i);
  }
  // Longest first; of two equal, the older one.
  std::stable_sort(byDistance.begin(), byDistance.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < byDistance.size() && i < static_cast<size_t>(kKeepBest); ++i) keep[byDistance[i].second] = true;
  for (size_t i = 0; i < names.size(); ++i) {
    if (keep[i]) continue;
    std::error_code ec;
    if (!std::filesystem::remove(dir + "/" + names[i], ec) && ec)
      Log::Warn("replays: cannot remove %s/%s: %s", dir.c_str(), names[i].c_str(), ec.message().c_str());
    gDistances.erase(dir + "/" + names[i]);
  }
}
}  // namespace

}  // namespace dl
