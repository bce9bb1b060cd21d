// The one place the game asks for adverts: banner, interstitials and rewarded
// videos from its networks in rotation, the pending reward action, the clock
// stopped while a full-screen advert is up. No network is linked in yet, so
// nothing is ever ready. Reached through I() by the track, panel and windows.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/scene/Behaviour.h"
#include "game/ads/AdNetwork.h"

namespace dl {

class AdControll : public Behaviour {
  DL_COMPONENT(AdControll)

 public:
  using RewardAction = InlineFunction<void(), 32>;

  // The orchestrator, found among the live objects or created on first use;
  // it survives scene loads.
  static AdControll* I();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ---- banner (lobby) ----
  void BannerLoad();  // the lobby is entered: bring a banner up
  void BannerShow();
  void BannerHide();  // a race starts: take the banner down

  // ---- full-screen adverts ----
  // One interstitial from the first ready network in rotation, or a log line.
  void InterstitialShow();
  // Keeps `resultAction` as the pending reward (replacing any earlier one) and
  // shows one video from the first ready network in rotation. The action runs
  // once, on a later frame, when that network reports the reward.
  void RewardBasedVideoShow(RewardAction resultAction);
  bool IsRewardBasedVide();

  // The house network's point window (the options window's advert settings).
  void ADSetting();

  // ---- networks ----
  // Joins the rotation after the ones added before. Returns the network.
  AdNetwork& AddNetwork(std::unique_ptr<AdNetwork> network);
  int adIndex() const { return adIndex_; }

  // ---- network events (any thread) ----
  void OnFullScreenOpened() { b_SoundOff.store(true); }  // stop the clock next frame
  void OnFullScreenClosed() { b_SoundOn.store(true); }   // restart it next frame
  void OnVideoRewarded() { b_RewardBasedVideoAdAction.store(true); }
  bool hasPendingReward() const { return static_cast<bool>(RewardBasedVideoAdAction); }

  // What the track asked for (its tests read them).
  int bannerLoadCalls = 0;
  int bannerHideCalls = 0;
  bool bannerWanted = false;
  int interstitialRequests = 0;
  int adSettingCalls = 0;

 private:
  // Walks the rotation from adIndex; true when an attempt put an ad on screen.
  bool ShowFromRotation(bool rewarded);

  static inline AdControll* _instance = nullptr;
  bool duplicate_ = false;  // a second orchestrator, removed at its first chance
  std::vector<std::unique_ptr<AdNetwork>> networks_;
  int adIndex_ = 0;
  RewardAction RewardBasedVideoAdAction;
  std::atomic<bool> b_SoundOn{false};
  std::atomic<bool> b_SoundOff{false};
  std::atomic<bool> b_RewardBasedVideoAdAction{false};
};

}  // namespace dl
