// The simulated Display network: loads answered by AdService after their
// latency, every event raised on the service's worker thread.
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/ads/AdSimNetworks.h"
#include "engine/ads/Display.h"
#include "engine/core/Log.h"

namespace dl::ads::display {
namespace {

// Raises `event` of `self` on the worker after `delay` seconds, unless the
// object was destroyed in between.
template <class T, class Base>
void RaiseLater(const std::shared_ptr<T>& self, AdObjectEvent Base::*event, float delay, AdEventArgs args = {});

class SimBanner;
// The mutex guards the other fields. The rewarded object is owned here because callers share one,
// while banners are held weakly so that listing them for the strip does not keep them alive.
struct State {
  std::mutex mutex;
  bool initialized = false;
  std::shared_ptr<RewardBasedVideoAd> rewarded;
  std::vector<std::weak_ptr<SimBanner>> banners;
};
State& S() {
  static State s;
  return s;
}
void UpdateBannerStrip();

// Shared by the three kinds: a load drawn from the service and answered later.
template <class Self>
void Load(const std::shared_ptr<Self>& self, AdKind kind, std::atomic<uint64_t>& loadId) {
  // `Self` must provide `loaded`, `destroyed`, `loadId` and AfterLoad. Fill and latency are
  // settled now, at the request; only the answer waits.
  bool fills = false;
  float latency = 0;
  AdService::Get().DrawLoad(AdNetworkId::Display, kind, fills, latency);
  // Each request takes a new number, which makes earlier pending answers stale. After two quick
  // loads the object holds 2, so the answer carrying 1 is dropped and only the second raises an
  // event.
  const uint64_t id = ++loadId;
  // The message is fixed at request time too, so a Configure made while the load is pending does
  // not change it.
  const std::string message = AdService::Get().settings().enabled
                                  ? AdService::Get().settings().of(AdNetworkId::Display).of(kind).failMessage
                                  : std::string("ads disabled");
  // Held weakly so a pending load does not keep an object alive that its owners have let go.
  std::weak_ptr<Self> weak = self;
  AdService::Get().Schedule(latency, true, [weak, fills, id, message] {
    auto obj = weak.lock();
    if (!obj || obj->destroyed || obj->loadId != id) return;  // destroyed, or loaded again since
    if (fills) {
      // Set before the event, so a handler that calls IsLoaded or Show from OnAdLoaded finds the
      // advert ready. AfterLoad also comes first, so a banner is already on the strip by then.
      obj->loaded = true;
      obj->AfterLoad();
      obj->OnAdLoaded.Raise(AdSender(obj), AdEventArgs{});
    } else {
      // A failed load does not clear `loaded`, so an advert from an earlier successful load
      // remains usable.
      obj->OnAdFailedToLoad.Raise(AdSender(obj), AdEventArgs{message, {}});
    }
  });
}

template <class T, class Base>
void RaiseLater(const std::shared_ptr<T>& self, AdObjectEvent Base::*event, float delay, AdEventArgs args) {
  // Even a delay of 0 goes through Schedule, so the handler runs on the worker during a Step and
  // not inside the caller. The destroyed check is made at delivery, which silences events queued
  // before the object was destroyed.
  std::weak_ptr<T> weak = self;
  AdService::Get().Schedule(delay, true, [weak, event, args] {
    if (auto obj = weak.lock(); obj && !obj->destroyed) ((*obj).*event).Raise(AdSender(obj), args);
  });
}

class SimBanner : public BannerView, public std::enable_shared_from_this<SimBanner> {
 public:
  explicit SimBanner(std::string unit) : unit_(std::move(unit)) {}
  // Atomic because the worker sets `loaded` while other threads read or change the flags.
  // `visible` starts true, so a banner appears as soon as it loads, without a call to Show.
  std::atomic<bool> loaded{false}, destroyed{false}, visible{true};
  std::atomic<uint64_t> loadId{0};
  std::string Describe() const override { return "banner"; }
  void LoadAd(const AdRequest&) override {
    if (destroyed) return;
    Load(shared_from_this(), AdKind::Banner, loadId);
  }
  void AfterLoad() { UpdateBannerStrip(); }
  void Show() override {
    visible = true;
    UpdateBannerStrip();
  }
  void Hide() override {
    // Only visibility changes: the banner stays loaded, and Show brings it back without another
    // load.
    visible = false;
    UpdateBannerStrip();
  }
  void Destroy() override {
    // Set before the update, which then drops this banner from the list and from the strip.
    destroyed = true;
    UpdateBannerStrip();
  }
  bool shown() const override { return loaded && visible && !destroyed; }

 private:
  std::string unit_;
};

// The service keeps one flag per network, so the strip is up while at least one banner is loaded,
// visible and not destroyed. It is recomputed from the whole list, since hiding one banner must
// not hide another.
void UpdateBannerStrip() {
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& list = S().banners;
    for (size_t i = 0; i < list.size();) {
      auto b = list[i].lock();
      if (!b || b->destroyed) {
        // The last entry takes the place of the dead one and `i` does not advance, so the moved
        // entry is examined as well.
        list[i] = list.back();
        list.pop_back();
        continue;
      }
      any = any || b->shown();
      ++i;
    }
  }
  // Called after the state mutex is released, so the service's lock is not taken inside it.
  AdService::Get().SetBannerShown(AdNetworkId::Display, any);
}

class SimInterstitial : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
 public:
  explicit SimInterstitial(std::string unit) : unit_(std::move(unit)) {}
  // `used` is set by a successful Show and never cleared, which is what refuses later loads and
  // showings of this object.
  std::atomic<bool> loaded{false}, destroyed{false}, used{false};
  std::atomic<uint64_t> loadId{0};
  std::string Describe() const override { return "interstitial"; }
  void LoadAd(const AdRequest&) override {
    if (destroyed || used) return;  // an interstitial is good for one showing
    Load(shared_from_this(), AdKind::Interstitial, loadId);
  }
  void AfterLoad() {}
  bool IsLoaded() const override { return loaded && !destroyed && !used; }
  void Show() override {
    if (!IsLoaded()) {
      Log::Info("display: an interstitial that is not loaded cannot show");
      return;
    }
    auto self = shared_from_this();
    Presentation p;
    p.network = AdNetworkId::Display;
    p.kind = AdKind::Interstitial;
    // The presentation holds only a weak reference, so if the owners drop the interstitial while
    // it is on screen, its closing raises nothing.
    std::weak_ptr<SimInterstitial> weak = self;
    p.onClosed = [weak](AdOutcome) {
      if (auto obj = weak.lock()) RaiseLater(obj, &AdObject::OnAdClosed, 0);
    };
    p.onLeftApplication = [weak] {
      if (auto obj = weak.lock()) RaiseLater(obj, &AdObject::OnAdLeavingApplication, 0);
    };
    // A refusal because another advert is up leaves the object loaded and unused, so Show can be
    // tried again later.
    if (!AdService::Get().Present(std::move(p))) return;
    used = true;
    loaded = false;
    // Queued only once the advert is really up, so a refused Show raises no opening event.
    RaiseLater(self, &AdObject::OnAdOpening, 0);
  }
  void Destroy() override { destroyed = true; }

 private:
  std::string unit_;
};

class SimRewarded : public RewardBasedVideoAd, public std::enable_shared_from_this<SimRewarded> {
 public:
  // There is no Destroy for this kind; `destroyed` is set by ResetDisplay alone, to silence a copy
  // that callers still hold.
  std::atomic<bool> loaded{false}, destroyed{false};
  std::atomic<uint64_t> loadId{0};
  std::string Describe() const override { return "rewarded video"; }
  void LoadAd(const AdRequest&, const std::string& adUnitId) override {
    {
      // Guards the unit string, which may be set from different threads.
      std::lock_guard<std::mutex> lock(mutex_);
      unit_ = adUnitId;
    }
    Load(shared_from_this(), AdKind::Rewarded, loadId);
  }
  void AfterLoad() {}
  bool IsLoaded() const override { return loaded; }
  void Show() override {
    if (!loaded) {
      Log::Info("display: a rewarded video that is not loaded cannot show");
      return;
    }
    auto self = shared_from_this();
    std::weak_ptr<SimRewarded> weak = self;
    Presentation p;
    p.network = AdNetworkId::Display;
    p.kind = AdKind::Rewarded;
    p.onCompleted = [weak] {
      auto obj = weak.lock();
      if (!obj) return;
      // Both events have no delay, so their scheduling order decides: completed arrives before
      // rewarded. The service calls this only when the video reaches its end, so one skipped or
      // closed early brings OnAdClosed but no reward.
      RaiseLater(obj, &RewardBasedVideoAd::OnAdCompleted, 0);
      RaiseLater(obj, &RewardBasedVideoAd::OnAdRewarded, 0, AdEventArgs{"", Reward{"coins", 1}});
    };
    // The outcome is dropped: handlers learn whether the video was watched from the completed and
    // rewarded events.
    p.onClosed = [weak](AdOutcome) {
      if (auto obj = weak.lock()) RaiseLater(obj, &AdObject::OnAdClosed, 0);
    };
    p.onLeftApplication = [weak] {
      if (auto obj = weak.lock()) RaiseLater(obj, &AdObject::OnAdLeavingApplication, 0);
    };
    if (!AdService::Get().Present(std::move(p))) return;
    // Each showing uses up the load, but unlike an interstitial the same object can be loaded and
    // shown again.
    loaded = false;
    RaiseLater(self, &AdObject::OnAdOpening, 0);
  }

 private:
  mutable std::mutex mutex_;
  std::string unit_;
};

}  // namespace

void MobileAds::Initialize(const std::string& appId) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // An empty id only earns a warning; the network still counts as initialised.
  if (appId.empty()) Log::Warn("display: initialised without an application id");
  S().initialized = true;
}

bool MobileAds::initialized() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().initialized;
}

std::shared_ptr<BannerView> MobileAds::CreateBanner(const std::string& adUnitId, AdSize, AdPosition) {
  auto b = std::make_shared<SimBanner>(adUnitId);
  std::lock_guard<std::mutex> lock(S().mutex);
  // Only a weak entry is kept, so the caller's pointer decides how long the banner lives; dead
  // entries are removed at the next strip update.
  S().banners.push_back(b);
  return b;
}

std::shared_ptr<InterstitialAd> MobileAds::CreateInterstitial(const std::string& adUnitId) {
  return std::make_shared<SimInterstitial>(adUnitId);
}

std::shared_ptr<RewardBasedVideoAd> MobileAds::RewardBasedVideo() {
  std::lock_guard<std::mutex> lock(S().mutex);
  // Created on first use under the lock, so callers racing here get the same object. After a reset
  // the next call makes a fresh one with no handlers.
  if (!S().rewarded) S().rewarded = std::make_shared<SimRewarded>();
  return S().rewarded;
}

}  // namespace dl::ads::display

namespace dl::ads::detail {

// Pointers that callers kept stay valid but raise nothing more, since their objects are marked
// destroyed. The strip is not updated here, because AdService::Reset has cleared its banner flags
// before calling this.
void ResetDisplay() {
  using namespace display;
  std::vector<std::shared_ptr<SimBanner>> banners;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().initialized = false;
    // The cast holds because RewardBasedVideo stores nothing but a SimRewarded in this field.
    if (S().rewarded) static_cast<SimRewarded&>(*S().rewarded).destroyed = true;
    S().rewarded.reset();
    // Live banners are gathered as strong pointers, so they can be marked after the lock is
    // released and cannot vanish in between.
    for (auto& w : S().banners)
      if (auto b = w.lock()) banners.push_back(b);
    S().banners.clear();
  }
  for (auto& b : banners) b->destroyed = true;
}

}  // namespace dl::ads::detail
