// The simulated ad service behind the three networks' contracts (Display,
// Offer, VideoNet): what the ad servers would fill and how fast, and the
// viewer in front of a full-screen advert. One per process, like the SDKs'
// own state. Configured at start-up from the settings (ads_enabled,
// ads_scenario, the per-network behaviour) and the run's seed; stepped once a
// frame by the ads frame system (engine/ads_ui) with the unscaled frame time,
// so loads and advert lengths run in real time while the game clock stands.
//
// Threads: Step runs on the frame loop. Network operations (load, show,
// destroy) may be called from any thread, including a network's own event
// thread. Timed work is delivered either on the frame loop or on the
// service's worker thread (the Display network's events); Step hands the
// worker what came due and waits until it has delivered it, so a seeded run
// delivers every event at the same frame, though on another thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dl::ads {

enum class AdKind { Banner, Interstitial, Rewarded };
const char* AdKindName(AdKind k);  // "banner", "interstitial", "rewarded"

// What the viewer does with a full-screen advert.
enum class ViewerAction { Watch, Skip, CloseEarly };
bool ParseViewerAction(const std::string& text, ViewerAction& out);  // "watch", "skip", "close"

// How one network serves one kind of advert.
struct AdKindBehaviour {
  float fillRate = 0.9f;     // 0..1: share of loads that fill
  float loadLatency = 1.5f;  // seconds from a load to its answer
  float latencyJitter = 0.5f;  // seconds, drawn uniformly on top of loadLatency
  std::string failMessage = "No fill";
  ViewerAction viewer = ViewerAction::Watch;
  float length = 6;         // seconds of a full-screen advert (a video's play time)
  float closeAfter = 3;     // seconds before its close or skip button shows
};

struct NetworkBehaviour {
  AdKindBehaviour banner, interstitial, rewarded;
  float connectDelay = 2;  // seconds before the network is connected (Offer)
  const AdKindBehaviour& of(AdKind k) const {
    return k == AdKind::Banner ? banner : k == AdKind::Interstitial ? interstitial : rewarded;
  }
  AdKindBehaviour& of(AdKind k) { return const_cast<AdKindBehaviour&>(static_cast<const NetworkBehaviour&>(*this).of(k)); }
};

enum class AdNetworkId { Display = 0, Offer = 1, VideoNet = 2, House = 3 };  // House: its library loads; we only show
const char* AdNetworkName(AdNetworkId n);  // "display", "offer", "videonet", "house"

struct AdServiceSettings {
  bool enabled = true;  // false: every load fails with "ads disabled"
  NetworkBehaviour networks[4];
  bool autoViewer = true;  // the viewer acts by itself (headless); else the overlay's buttons
  float endCardSeconds = 1.5f;  // seconds the automatic viewer looks at a video's end card

  NetworkBehaviour& of(AdNetworkId n) { return networks[static_cast<int>(n)]; }
  const NetworkBehaviour& of(AdNetworkId n) const { return networks[static_cast<int>(n)]; }

  // Applies a preset over the behaviour: "always" (every load fills at once),
  // "never" (every load fails), "flaky" (random failures and slow loads).
  // False for an unknown name (nothing changes).
  bool ApplyScenario(const std::string& name);
  // From the settings store: ads_enabled, ads_scenario and the objects
  // ads_display / ads_offer / ads_videonet ({"interstitial": {"fill_rate": ...}}).
  // A bad value is logged and its default kept.
  static AdServiceSettings FromSettings();
};

// A full-screen advert on screen and what became of it.
enum class AdOutcome { Completed, Skipped, ClosedEarly, Closed };

struct Presentation {
  AdNetworkId network = AdNetworkId::Display;
  AdKind kind = AdKind::Interstitial;
  float elapsed = 0;  // seconds on screen
  float length = 0;
  float closeAfter = 0;
  ViewerAction viewer = ViewerAction::Watch;
  bool endCard = false;  // a video played to its end
  float endCardTime = 0;
  // Events of the advert, raised by the service: the video reached its end
  // (before the close), and the advert left the screen.
  std::function<void()> onCompleted;
  std::function<void(AdOutcome)> onClosed;
  std::function<void()> onLeftApplication;  // the viewer tapped the advert through to the advertiser
};

// What the overlay draws.
struct ScreenState {
  bool fullscreen = false;
  AdNetworkId network = AdNetworkId::Display;
  AdKind kind = AdKind::Interstitial;
  float remaining = 0;  // seconds of the count-down
  bool closeShown = false;  // an interstitial's close button
  bool skipShown = false;   // a video's skip button
  bool endCard = false;     // a video played to its end, or an interstitial at its end
  bool banner = false;      // a network's banner is up at the bottom
  AdNetworkId bannerNetwork = AdNetworkId::Display;
};

class AdService {
 public:
  static AdService& Get();

  // Everything back to a fresh process: no work pending, nothing on screen,
  // every network's objects forgotten (their handlers with them), the
  // clock at 0, then the new settings and seed.
  void Reset(const AdServiceSettings& settings, uint32_t seed);
  AdServiceSettings settings() const;
  // New behaviour for the loads and adverts from now on; nothing is forgotten.
  void Configure(const AdServiceSettings& settings);

  // ---- frame loop ----
  void Step(float unscaledDt);
  double now() const;  // seconds since Reset

  // ---- for the networks (any thread) ----
  // Draws one load's answer: whether it fills and after how long.
  void DrawLoad(AdNetworkId net, AdKind kind, bool& fills, float& latency);
  // Runs `fn` after `delay` seconds, on the frame loop or on the worker.
  void Schedule(float delay, bool onWorker, std::function<void()> fn);
  // Puts an advert on screen. False when one is already there.
  bool Present(Presentation p);
  bool presenting() const;
  // Rewarded adverts since Reset that earned their reward by their network's
  // rule: played to their end (the end card), or for Offer (which pays as it
  // starts) shown.
  int rewardable() const;
  // Full-screen adverts of a network put on screen since Reset.
  int presented(AdNetworkId net) const;
  // The viewer's hands (the overlay's buttons).
  bool ViewerClose();  // the close button, or the end card's close
  bool ViewerSkip();   // a video's skip button
  bool ViewerVisit();  // a tap on the advert itself: off to the advertiser (the advert stays up)
  // The banner strip at the bottom of the screen.
  void SetBannerShown(AdNetworkId net, bool shown);
  ScreenState screen() const;
  // The worker thread's id (tests check where events arrive).
  std::thread::id workerId() const { return worker_.get_id(); }
  bool onWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

  ~AdService();

 private:
  AdService();
  struct Task {
    double due;
    uint64_t order;
    bool onWorker;
    std::function<void()> fn;
  };
  void WorkerLoop();
  void RunOnWorkerAndWait(std::vector<std::function<void()>>& batch);
  // Ends the presentation (lock held by the caller is released before events).
  void Finish(std::unique_lock<std::mutex>& lock, AdOutcome outcome);

  mutable std::mutex mutex_;
  AdServiceSettings settings_;
  std::mt19937 rng_;
  double now_ = 0;
  uint64_t order_ = 0;
  std::vector<Task> tasks_;
  bool presenting_ = false;
  Presentation shown_;
  int rewardable_ = 0;
  int presented_[4] = {0, 0, 0, 0};
  bool banner_[4] = {false, false, false, false};

  // The worker: a queue of events to deliver and a count of batches done.
  std::mutex workMutex_;
  std::condition_variable workCv_, doneCv_;
  std::deque<std::function<void()>> work_;
  size_t inFlight_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace dl::ads
