// The simulated Offer network: connected after the configured delay, content
// answered after its latency, every event raised on the frame loop. A
// placement whose name contains "reward" serves rewarded content (and asks
// for the reward when it has been watched); any other serves interstitials.
#include <atomic>
#include <mutex>

#include "engine/ads/AdSim.h"
#include "engine/ads/AdSimNetworks.h"
#include "engine/ads/Offer.h"
#include "engine/core/Log.h"

namespace dl::ads::offer {
namespace {

// Simulates connecting, loading and showing by scheduling callbacks on AdService, with one
// process-wide State behind S(). The first CreatePlacement or IsConnected call schedules the
// connection; RequestContent then draws a result and on success sets ready_, which ShowContent
// needs. Events go out through Later, which drops them once the placement is gone or a reset has
// moved the generation on. The mutex guards scheduling and reset, while the atomics are read
// without it in the callbacks.
struct State {
  std::mutex mutex;
  bool connectScheduled = false;
  std::atomic<bool> connected{false};
  std::atomic<uint64_t> generation{0};  // bumped by a reset: old placements fall silent
  Events events;
};
State& S() {
  static State s;
  return s;
}

// connectScheduled makes repeated calls return at once. The captured generation keeps a connection
// scheduled before a reset from marking the state after it as connected.
void EnsureConnecting() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().connectScheduled) return;
  S().connectScheduled = true;
  const uint64_t gen = S().generation;
  const float delay = AdService::Get().settings().of(AdNetworkId::Offer).connectDelay;
  AdService::Get().Schedule(delay, false, [gen] {
    if (gen != S().generation) return;
    S().connected = true;
    Log::Info("offer: connected");
  });
}

class SimRequest : public ActionRequest {
 public:
  void Completed() override { done_ = true; }
  bool completed() const override { return done_; }

 private:
  bool done_ = false;
};

class SimPlacement : public Placement, public std::enable_shared_from_this<SimPlacement> {
 public:
  // Members initialise in declaration order, so name_ has to stay declared before rewarded_, whose
  // initialiser searches it.
  explicit SimPlacement(std::string name)
      : name_(std::move(name)), gen_(S().generation), rewarded_(name_.find("reward") != std::string::npos) {}
  const std::string& GetName() const override { return name_; }
  bool IsContentReady() const override { return ready_; }

  void RequestContent() override {
    if (!OfferSdk::IsConnected()) {
      // Even this failure is scheduled and not raised inside the call, so handlers see the same
      // order as for a real answer.
      Later(0, [](SimPlacement& p) { S().events.RequestFailure.Raise(p, "not connected"); });
      return;
    }
    bool fills = false;
    float latency = 0;
    const AdKind kind = rewarded_ ? AdKind::Rewarded : AdKind::Interstitial;
    AdService::Get().DrawLoad(AdNetworkId::Offer, kind, fills, latency);
    const AdServiceSettings settings = AdService::Get().settings();
    const std::string message = settings.enabled ? settings.of(AdNetworkId::Offer).of(kind).failMessage : "ads disabled";
    // The result and message are fixed at request time, so settings changed during the latency do
    // not alter this answer. A failure leaves ready_ as it was.
    Later(latency, [fills, message](SimPlacement& p) {
      if (!fills) {
        S().events.RequestFailure.Raise(p, message);
        return;
      }
      // Set before the events, so a ContentReady handler can call ShowContent straight away.
      p.ready_ = true;
      S().events.RequestSuccess.Raise(p);
      S().events.ContentReady.Raise(p);
    });
  }

  void ShowContent() override {
    if (!ready_) {
      Log::Info("offer: placement %s has no content to show", name_.c_str());
      return;
    }
    Presentation pr;
    pr.network = AdNetworkId::Offer;
    pr.kind = rewarded_ ? AdKind::Rewarded : AdKind::Interstitial;
    std::weak_ptr<SimPlacement> weak = shared_from_this();
    if (rewarded_)
      pr.onCompleted = [weak] {
        if (auto p = weak.lock()) p->Later(0, [](SimPlacement& pl) {
            // The request lives on the stack for the length of the raise: a handler has to call
            // Completed before it returns and must not keep the reference.
            SimRequest request;
            S().events.RewardRequest.Raise(pl, request, "reward", 1);
            if (!request.completed()) Log::Warn("offer: a reward request was left open");
          });
      };
    pr.onClosed = [weak](AdOutcome) {
      if (auto p = weak.lock()) p->Later(0, [](SimPlacement& pl) { S().events.ContentDismiss.Raise(pl); });
    };
    // When the service refuses, ready_ stays true, so the same content can be shown later, and no
    // event is raised.
    if (!AdService::Get().Present(std::move(pr))) return;
    ready_ = false;
    Later(0, [](SimPlacement& p) { S().events.ContentShow.Raise(p); });
  }

 private:
  template <class F>
  void Later(float delay, F fn) {
    // shared_from_this needs a shared_ptr owner, as CreatePlacement gives, and throws without one.
    // The weak pointer keeps a pending callback from prolonging the placement's life.
    std::weak_ptr<SimPlacement> weak = shared_from_this();
    const uint64_t gen = gen_;
    AdService::Get().Schedule(delay, false, [weak, gen, fn] {
      auto p = weak.lock();
      if (p && gen == S().generation) fn(*p);
    });
  }

  std::string name_;
  uint64_t gen_;
  bool rewarded_;
  std::atomic<bool> ready_{false};
};

}  // namespace

bool OfferSdk::IsConnected() {
  EnsureConnecting();
  return S().connected;
}

std::shared_ptr<Placement> OfferSdk::CreatePlacement(const std::string& name) {
  EnsureConnecting();
  return std::make_shared<SimPlacement>(name);
}

Events& OfferSdk::events() { return S().events; }

}  // namespace dl::ads::offer

namespace dl::ads::detail {

// The Events object is emptied in place, not replaced, so references from events() stay valid, but
// handlers have to be added again.
void ResetOffer() {
  using namespace offer;
  std::lock_guard<std::mutex> lock(S().mutex);
  ++S().generation;
  S().connected = false;
  S().connectScheduled = false;
  S().events.RequestSuccess.Clear();
  S().events.RequestFailure.Clear();
  S().events.ContentReady.Clear();
  S().events.ContentShow.Clear();
  S().events.ContentDismiss.Clear();
  S().events.PurchaseRequest.Clear();
  S().events.RewardRequest.Clear();
}

}  // namespace dl::ads::detail
