// The simulated VideoNet network: after Initialize every placement asked
// about loads by itself (and again after each show); results arrive on the
// frame loop. A placement whose name contains "reward" plays rewarded
// videos (skippable), any other plays interstitial videos.
#include <map>
#include <mutex>

#include "engine/ads/AdSim.h"
#include "engine/ads/AdSimNetworks.h"
#include "engine/ads/VideoNet.h"
#include "engine/core/Log.h"

namespace dl::ads::videonet {
namespace {

// Keeps a Slot per placement id and moves it from Loading to Ready to Idle and back to Loading.
// The first IsReady call for an id after Initialize starts its load, so a placement has to be
// polled before Show can succeed. Show presents a Ready placement, schedules the result for the
// callback and reloads on close. One mutex guards the state, and callbacks compare their captured
// generation so that those from before a reset do nothing.
enum class Slot { Idle, Loading, Ready };

struct State {
  std::mutex mutex;
  bool initialized = false;
  uint64_t generation = 0;
  std::map<std::string, Slot> placements;
};
State& S() {
  static State s;
  return s;
}

AdKind KindOf(const std::string& placement) {
  return placement.find("reward") != std::string::npos ? AdKind::Rewarded : AdKind::Interstitial;
}

// Lock held. Starts a load of `placement`; a failure tries again a little later.
void LoadLocked(const std::string& placement) {
  S().placements[placement] = Slot::Loading;
  bool fills = false;
  float latency = 0;
  AdService::Get().DrawLoad(AdNetworkId::VideoNet, KindOf(placement), fills, latency);
  const uint64_t gen = S().generation;
  // The callback takes the mutex the caller still holds, so it has to run later, not inside
  // Schedule. A failed load draws a new result and latency, and the slot stays Loading until one
  // fills.
  AdService::Get().Schedule(latency, false, [placement, fills, gen] {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (gen != S().generation) return;
    if (fills) {
      S().placements[placement] = Slot::Ready;
    } else {
      LoadLocked(placement);  // the SDK keeps trying by itself
    }
  });
}

}  // namespace

const char* ShowResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "?";
}

void VideoNetSdk::Initialize(const std::string& gameId, bool testMode) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (gameId.empty()) Log::Warn("videonet: initialised without a game id");
  if (testMode) Log::Info("videonet: test mode");
  S().initialized = true;
}

bool VideoNetSdk::isInitialized() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().initialized;
}

bool VideoNetSdk::IsReady(const std::string& placementId) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!S().initialized) return false;
  auto it = S().placements.find(placementId);
  // An Idle placement still has an entry, so polling it during its show starts no second load.
  if (it == S().placements.end()) {
    LoadLocked(placementId);
    return false;
  }
  return it->second == Slot::Ready;
}

void VideoNetSdk::Show(const std::string& placementId, const ShowOptions& options) {
  auto callback = options.resultCallback;
  auto answer = [callback](ShowResult r, uint64_t gen) {
    AdService::Get().Schedule(0, false, [callback, r, gen] {
      {
        // The lock ends before the callback runs, so the callback may call IsReady or Show, which
        // take the same mutex.
        std::lock_guard<std::mutex> lock(S().mutex);
        if (gen != S().generation) return;
      }
      if (callback) callback(r);
    });
  };
  std::unique_lock<std::mutex> lock(S().mutex);
  const uint64_t gen = S().generation;
  auto it = S().placements.find(placementId);
  if (!S().initialized || it == S().placements.end() || it->second != Slot::Ready) {
    lock.unlock();
    answer(ShowResult::Failed, gen);
    return;
  }
  Presentation p;
  p.network = AdNetworkId::VideoNet;
  p.kind = KindOf(placementId);
  p.onClosed = [answer, gen, placementId](AdOutcome outcome) {
    // A plain close counts as Finished just as a completed video does; other outcomes give
    // Skipped.
    answer(outcome == AdOutcome::Completed || outcome == AdOutcome::Closed ? ShowResult::Finished
                                                                            : ShowResult::Skipped,
           gen);
    std::lock_guard<std::mutex> relock(S().mutex);
    if (gen == S().generation) LoadLocked(placementId);
  };
  // onClosed locks this mutex too, so holding it across Present would deadlock if the close came
  // from inside that call.
  lock.unlock();
  if (!AdService::Get().Present(std::move(p))) {
    answer(ShowResult::Failed, gen);
    return;
  }
  lock.lock();
  S().placements[placementId] = Slot::Idle;  // loads again once this one has closed
}

}  // namespace dl::ads::videonet

namespace dl::ads::detail {

void ResetVideoNet() {
  using namespace videonet;
  std::lock_guard<std::mutex> lock(S().mutex);
  // Without the bump, a load pending from before the reset would put its placement back into the
  // cleared map.
  ++S().generation;
  S().initialized = false;
  S().placements.clear();
}

}  // namespace dl::ads::detail
