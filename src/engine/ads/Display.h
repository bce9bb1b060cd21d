// The Display ad network as the game reaches it: banners, interstitials and
// the one shared rewarded-video object, with the events a display network's
// SDK raises on each. The ad orchestrator (game/ads) is its only user.
//
// Threads: every event is raised on the network's own thread, never on the
// frame loop; handlers must only set flags and call these operations, which
// are safe from any thread. An object destroyed raises nothing afterwards.
// Objects are shared: a pending event keeps its sender alive.
//
// Behind it today: the simulated network of AdSim (DisplaySim.cpp).
#pragma once

#include <memory>
#include <string>

#include "engine/ads/AdEvent.h"

namespace dl::ads::display {

struct AdRequest {};  // no targeting: every request is the same empty one

enum class AdSize { SmartBanner };  // the screen's full width
enum class AdPosition { Bottom };

struct Reward {
  std::string type;
  double amount = 0;
};

// What an event carries: the failure message, or the video's reward.
struct AdEventArgs {
  std::string message;
  Reward reward;
};

class AdObject;
// The sender is the object that raised the event, kept alive while it is handled.
using AdSender = std::shared_ptr<AdObject>;
using AdObjectEvent = AdEvent<const AdSender&, const AdEventArgs&>;

class AdObject {
 public:
  virtual ~AdObject() = default;
  AdObjectEvent OnAdLoaded;
  AdObjectEvent OnAdFailedToLoad;
  AdObjectEvent OnAdOpening;
  AdObjectEvent OnAdClosed;
  AdObjectEvent OnAdLeavingApplication;
  // "banner", "interstitial" or "rewarded video", for log lines (never the ad unit).
  virtual std::string Describe() const = 0;
};

class BannerView : public AdObject {
 public:
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual bool shown() const = 0;  // loaded, shown and not destroyed
};

// Used once: loaded, shown, closed, destroyed.
class InterstitialAd : public AdObject {
 public:
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

class RewardBasedVideoAd : public AdObject {
 public:
  AdObjectEvent OnAdCompleted;  // the video played to its end
  AdObjectEvent OnAdRewarded;   // the viewer earned the reward
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class MobileAds {
 public:
  static void Initialize(const std::string& appId);
  static bool initialized();
  static std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position);
  static std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId);
  // The process's one rewarded-video object.
  static std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo();
};

}  // namespace dl::ads::display
