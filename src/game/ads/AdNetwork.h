// One advertising network as the ad orchestrator sees it: whether it has a
// rewarded video or an interstitial ready, and putting one on screen. A
// network reports what happens next (opened, rewarded, closed) to
// AdControll's event entry points, from any thread. Owned by AdControll.
#pragma once

namespace dl {

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual const char* name() const = 0;
  virtual bool IsRewardedReady() = 0;
  // True when a video went on screen.
  virtual bool ShowRewarded() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual bool ShowInterstitial() = 0;
};

}  // namespace dl
