/*
 * Simulates ad networks in-process, on a clock that moves when Step is called. Settings give each
 * network and ad kind a fill rate, latency, length and viewer behaviour; DrawLoad turns those into
 * a random load result, and Schedule queues the callbacks that report it. Step delivers due
 * callbacks, either on the calling thread or on one worker thread that it waits for, then ages the
 * ad on screen and lets the simulated viewer end it. The clock, tasks, presentation and counters
 * sit behind mutex_, the worker's queue behind workMutex_. Handlers are called with mutex_
 * released, so they may call back into the service.
 */
#include "engine/ads/AdSim.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/ads/AdSimNetworks.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace dl::ads {

// These names are also the keys FromSettings looks up inside a network's object, so changing one
// changes the settings format.
const char* AdKindName(AdKind k) {
  switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
  }
  return "?";
}

// FromSettings puts "ads_" in front of the name to form the settings key, as in "ads_videonet".
const char* AdNetworkName(AdNetworkId n) {
  switch (n) {
    case AdNetworkId::Display: return "display";
    case AdNetworkId::Offer: return "offer";
    case AdNetworkId::VideoNet: return "videonet";
    case AdNetworkId::House: return "house";
  }
  return "?";
}

// On an unknown word `out` keeps its old value, which lets ReadKind fall back to the default
// viewer.
bool ParseViewerAction(const std::string& text, ViewerAction& out) {
  if (text == "watch") out = ViewerAction::Watch;
  else if (text == "skip") out = ViewerAction::Skip;
  else if (text == "close") out = ViewerAction::CloseEarly;
  else return false;
  return true;
}

// =============================================================================
// [SECTION] Settings
// =============================================================================

bool AdServiceSettings::ApplyScenario(const std::string& name) {
  // Overwrites the fields a scenario cares about in every network and leaves the others as
  // configured. An unknown name is turned down at the first kind visited, before anything has been
  // changed.
  if (name.empty() || name == "default") return true;
  for (auto& net : networks)
    for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}) {
      AdKindBehaviour& b = net.of(k);
      if (name == "always") {
        b.fillRate = 1;
        b.loadLatency = 0;
        b.latencyJitter = 0;
      } else if (name == "never") {
        b.fillRate = 0;
        b.failMessage = "No fill";
      } else if (name == "flaky") {
        b.fillRate = 0.5f;
        // With these values a load answers after 4 to 12 seconds: 4 fixed plus up to 8 of jitter.
        b.loadLatency = 4;
        b.latencyJitter = 8;
        b.failMessage = "Network error";
      } else {
        return false;
      }
    }
  // "never" keeps the configured connect delay: networks still connect at their usual pace and
  // only the loads fail.
  for (auto& net : networks) net.connectDelay = name == "always" ? 0 : name == "flaky" ? 6 : net.connectDelay;
  return true;
}

namespace {

// A missing key is silent and a wrong type only warns; in both cases `out` keeps the value it came
// in with, so callers pass in the default.
template <class T>
void ReadField(const nlohmann::json& obj, const char* key, T& out, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    Log::Warn("ads settings: %s.%s has the wrong type; using the default", where.c_str(), key);
  }
}

void ReadKind(const nlohmann::json& obj, AdKindBehaviour& b, const std::string& where) {
  if (!obj.is_object()) {
    Log::Warn("ads settings: %s is not an object; using the defaults", where.c_str());
    return;
  }
  ReadField(obj, "fill_rate", b.fillRate, where);
  ReadField(obj, "load_latency_s", b.loadLatency, where);
  ReadField(obj, "latency_jitter_s", b.latencyJitter, where);
  ReadField(obj, "fail_message", b.failMessage, where);
  ReadField(obj, "length_s", b.length, where);
  ReadField(obj, "close_after_s", b.closeAfter, where);
  std::string viewer;
  ReadField(obj, "viewer", viewer, where);
  if (!viewer.empty() && !ParseViewerAction(viewer, b.viewer))
    Log::Warn("ads settings: %s.viewer \"%s\" is not watch, skip or close", where.c_str(), viewer.c_str());
  b.fillRate = std::clamp(b.fillRate, 0.0f, 1.0f);
  b.loadLatency = std::max(b.loadLatency, 0.0f);
  b.latencyJitter = std::max(b.latencyJitter, 0.0f);
  // The length is settled before closeAfter, which is clamped against it. With length_s 0.2 and
  // close_after_s 2, the length becomes 0.5 and closeAfter 0.5 too, so the close time can't lie
  // past the ad's end.
  b.length = std::max(b.length, 0.5f);
  b.closeAfter = std::clamp(b.closeAfter, 0.0f, b.length);
}

}  // namespace

AdServiceSettings AdServiceSettings::FromSettings() {
  AdServiceSettings s;
  s.enabled = Settings::GetBool("ads_enabled", true);
  for (AdNetworkId id : {AdNetworkId::Display, AdNetworkId::Offer, AdNetworkId::VideoNet, AdNetworkId::House}) {
    const std::string key = std::string("ads_") + AdNetworkName(id);
    const nlohmann::json j = Settings::GetJson(key);
    if (j.is_null()) continue;
    if (!j.is_object()) {
      Log::Warn("ads settings: %s is not an object; using the defaults", key.c_str());
      continue;
    }
    NetworkBehaviour& net = s.of(id);
    for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded})
      if (auto it = j.find(AdKindName(k)); it != j.end()) ReadKind(*it, net.of(k), key + "." + AdKindName(k));
    ReadField(j, "connect_delay_s", net.connectDelay, key);
    net.connectDelay = std::max(net.connectDelay, 0.0f);
  }
  // Applied after the per-network objects, so a scenario wins over the single values set there.
  const std::string scenario = Settings::GetString("ads_scenario", "");
  if (!s.ApplyScenario(scenario))
    Log::Warn("ads settings: ads_scenario \"%s\" is not always, never or flaky; ignored", scenario.c_str());
  return s;
}

// =============================================================================
// [SECTION] Service
// =============================================================================

AdService& AdService::Get() {
  static AdService service;
  return service;
}

// The thread uses workMutex_, workCv_ and the queue as soon as it starts, so those members have to
// be declared ahead of worker_.
AdService::AdService() : worker_([this] { WorkerLoop(); }) {}

AdService::~AdService() {
  {
    std::lock_guard<std::mutex> lock(workMutex_);
    // Set under the lock so the worker can't check the flag, miss the notify and then sleep for
    // good, which would hang the join.
    stop_ = true;
  }
  workCv_.notify_all();
  worker_.join();
}

void AdService::WorkerLoop() {
  std::unique_lock<std::mutex> lock(workMutex_);
  for (;;) {
    workCv_.wait(lock, [&] { return stop_ || !work_.empty(); });
    // Stopping takes priority over queued work: whatever is still in work_ is dropped unrun.
    if (stop_) return;
    auto fn = std::move(work_.front());
    work_.pop_front();
    lock.unlock();
    fn();
    lock.lock();
    // Counted down after the call has returned, not when it is taken from the queue, so the
    // waiting thread wakes once the last callback has finished.
    if (--inFlight_ == 0) doneCv_.notify_all();
  }
}

// Hands the callbacks over in order, blocks until they have run, and leaves `batch` empty for
// reuse. The caller must not hold mutex_: a callback that asks the service for anything would wait
// for it forever.
void AdService::RunOnWorkerAndWait(std::vector<std::function<void()>>& batch) {
  if (batch.empty()) return;
  if (onWorker()) {  // never expected; delivering in place beats waiting on ourselves
    for (auto& fn : batch) fn();
    batch.clear();
    return;
  }
  std::unique_lock<std::mutex> lock(workMutex_);
  for (auto& fn : batch) work_.push_back(std::move(fn));
  // Raised under the same lock as the pushes, so the worker can't count a callback down before it
  // was counted in.
  inFlight_ += batch.size();
  batch.clear();
  workCv_.notify_one();
  doneCv_.wait(lock, [&] { return inFlight_ == 0; });
}

void AdService::Reset(const AdServiceSettings& settings, uint32_t seed) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
    rng_.seed(seed);
    now_ = 0;
    order_ = 0;
    // Pending callbacks are dropped without being called, and an ad on screen vanishes without its
    // onClosed.
    tasks_.clear();
    presenting_ = false;
    shown_ = Presentation{};
    rewardable_ = 0;
    for (int& n : presented_) n = 0;
    for (bool& b : banner_) b = false;
  }
  // Called after the lock is released, since mutex_ is not recursive and a call from there into
  // the service would block.
  detail::ResetDisplay();
  detail::ResetOffer();
  detail::ResetVideoNet();
}

// Takes effect for later draws and presentations. Queued tasks keep their due time, and an ad
// already up keeps the length, close time and viewer that Present copied.
void AdService::Configure(const AdServiceSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
}

AdServiceSettings AdService::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

double AdService::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void AdService::DrawLoad(AdNetworkId net, AdKind kind, bool& fills, float& latency) {
  std::lock_guard<std::mutex> lock(mutex_);
  const AdKindBehaviour& b = settings_.of(net).of(kind);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // Both numbers are drawn whatever the settings say, so each load uses up the same share of the
  // seeded sequence and changing one fill rate doesn't shift the draws of later loads.
  const float fillDraw = u(rng_);
  const float jitterDraw = u(rng_);
  fills = settings_.enabled && fillDraw < b.fillRate;
  latency = b.loadLatency + jitterDraw * b.latencyJitter;
}

void AdService::Schedule(float delay, bool worker, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The running order number breaks ties between tasks due at the same moment, so they are
  // delivered as they were scheduled.
  tasks_.push_back(Task{now_ + std::max(delay, 0.0f), order_++, worker, std::move(fn)});
}

void AdService::Step(float unscaledDt) {
  std::unique_lock<std::mutex> lock(mutex_);
  now_ += std::max(unscaledDt, 0.0f);
  // What came due, oldest first; work scheduled while delivering with no
  // delay is delivered in this same step (an "always" fill answers at once).
  for (int round = 0; round < 64; ++round) {
    std::vector<Task> due;
    for (size_t i = 0; i < tasks_.size();) {
      if (tasks_[i].due <= now_) {
        due.push_back(std::move(tasks_[i]));
        // Filling the gap with the last task is cheap but scrambles the list, which is why `due`
        // is sorted below.
        tasks_[i] = std::move(tasks_.back());
        tasks_.pop_back();
      } else {
        ++i;
      }
    }
    if (due.empty()) break;
    std::sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Delivered unlocked because callbacks schedule more work or present ads, and both take
    // mutex_.
    lock.unlock();
    std::vector<std::function<void()>> batch;
    for (Task& t : due) {
      if (t.onWorker) {
        batch.push_back(std::move(t.fn));
        continue;
      }
      // Due tasks main A, worker B, worker C, main D run as A, then B and C in one batch, then D.
      RunOnWorkerAndWait(batch);  // keeps the order between the two kinds
      t.fn();
    }
    RunOnWorkerAndWait(batch);
    lock.lock();
  }

  if (!presenting_) return;
  Presentation& p = shown_;
  p.elapsed += std::max(unscaledDt, 0.0f);
  const bool video = p.kind == AdKind::Rewarded;
  // A rewarded ad of length 10 with endCardSeconds 2, stepped by 1, gets its end card at elapsed
  // 10 and is closed by a Watch viewer at 12 as Completed.
  if (video && !p.endCard && p.elapsed >= p.length) {
    p.endCard = true;
    if (p.network != AdNetworkId::Offer) ++rewardable_;  // played to its end (Offer counted as it started)
    p.endCardTime = 0;
    auto completed = p.onCompleted;
    lock.unlock();
    if (completed) completed();
    lock.lock();
    // The handler ran unlocked and may have closed the ad; `p` would then refer to a cleared
    // presentation.
    if (!presenting_) return;
  } else if (video && p.endCard) {
    p.endCardTime += std::max(unscaledDt, 0.0f);
  }
  if (!settings_.autoViewer) return;
  switch (p.viewer) {
    case ViewerAction::Watch:
      if (video ? (p.endCard && p.endCardTime >= settings_.endCardSeconds) : p.elapsed >= p.length)
        Finish(lock, video ? AdOutcome::Completed : AdOutcome::Closed);
      break;
    case ViewerAction::Skip:
      // With closeAfter 5 and length 10 a video ends here at 5 as Skipped. If closeAfter equals
      // the length, the end card came up earlier in this same step and the outcome is Completed.
      if (p.elapsed >= p.closeAfter) Finish(lock, video && !p.endCard ? AdOutcome::Skipped : video ? AdOutcome::Completed : AdOutcome::Closed);
      break;
    case ViewerAction::CloseEarly:
      if (p.elapsed >= p.closeAfter) Finish(lock, video && !p.endCard ? AdOutcome::ClosedEarly : video ? AdOutcome::Completed : AdOutcome::Closed);
      break;
  }
}

// Expects the lock held and returns with it held, but drops it for the handler. The presentation
// is cleared first, so the handler can present the next ad at once; callers must not rely on
// shown_ afterwards.
void AdService::Finish(std::unique_lock<std::mutex>& lock, AdOutcome outcome) {
  presenting_ = false;
  auto closed = std::move(shown_.onClosed);
  shown_ = Presentation{};
  lock.unlock();
  if (closed) closed(outcome);
  lock.lock();
}

bool AdService::Present(Presentation p) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One ad at a time, across networks; a refused call changes no counter.
  if (presenting_) return false;
  const AdKindBehaviour& b = settings_.of(p.network).of(p.kind);
  p.elapsed = 0;
  // Timing and viewer come from the settings, overriding whatever the caller filled in.
  p.length = b.length;
  p.closeAfter = b.closeAfter;
  p.viewer = b.viewer;
  p.endCard = false;
  if (p.kind == AdKind::Rewarded && p.network == AdNetworkId::Offer) ++rewardable_;
  ++presented_[static_cast<int>(p.network)];
  shown_ = std::move(p);
  presenting_ = true;
  return true;
}

bool AdService::presenting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return presenting_;
}

int AdService::rewardable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rewardable_;
}

int AdService::presented(AdNetworkId net) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return presented_[static_cast<int>(net)];
}

bool AdService::ViewerClose() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Refused until closeAfter has passed, the same limit the simulated viewer obeys.
  if (!presenting_ || shown_.elapsed < shown_.closeAfter) return false;
  const bool video = shown_.kind == AdKind::Rewarded;
  Finish(lock, !video ? AdOutcome::Closed : shown_.endCard ? AdOutcome::Completed : AdOutcome::ClosedEarly);
  return true;
}

bool AdService::ViewerSkip() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!presenting_ || shown_.kind != AdKind::Rewarded || shown_.endCard || shown_.elapsed < shown_.closeAfter)
    return false;
  Finish(lock, AdOutcome::Skipped);
  return true;
}

bool AdService::ViewerVisit() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!presenting_ || !shown_.onLeftApplication) return false;
  // Copied, not moved: the ad stays up and can be visited again.
  auto left = shown_.onLeftApplication;
  lock.unlock();
  left();
  return true;
}

void AdService::SetBannerShown(AdNetworkId net, bool shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  banner_[static_cast<int>(net)] = shown;
}

ScreenState AdService::screen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ScreenState s;
  s.fullscreen = presenting_;
  if (presenting_) {
    s.network = shown_.network;
    s.kind = shown_.kind;
    s.remaining = std::max(0.0f, shown_.length - shown_.elapsed);
    const bool video = shown_.kind == AdKind::Rewarded;
    const bool buttonTime = shown_.elapsed >= shown_.closeAfter;
    // An interstitial at its end stays until the viewer closes it: its end
    // card says so, where a count-down at 0 would promise an end.
    s.endCard = video ? shown_.endCard : shown_.elapsed >= shown_.length;
    s.closeShown = video ? shown_.endCard : buttonTime;
    s.skipShown = video && !shown_.endCard && buttonTime;
  }
  // Indexes match the AdNetworkId values; with several banners on, the lowest one is reported.
  for (int i = 0; i < 4; ++i)
    if (banner_[i]) {
      s.banner = true;
      s.bannerNetwork = static_cast<AdNetworkId>(i);
      break;
    }
  return s;
}

}  // namespace dl::ads
