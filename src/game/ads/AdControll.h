// The one place the game asks for adverts. Drives four networks side by
// side (the house network through its client, Display, Offer, VideoNet):
// keeps their full-screen adverts loaded, shows interstitials and rewarded
// videos from the first ready network in one shared rotation, runs the
// caller's reward action when the network that showed the video reports the
// reward, stops the game clock while a full-screen advert is up, shows the
// lobby banner and retries failed Display loads.
//
// Callers: the track (BannerLoad on entering the lobby, BannerHide when a
// race starts), the game panel, the advert popup and the shop rows
// (IsRewardBasedVide, RewardBasedVideoShow), the result window
// (InterstitialShow), the options (ADSetting). Reads the ad settings
// (ads_*), the preference "viewKovra".
//
// Rewards: a pending action waits for the one advert shown for it. Only that
// advert's reward event pays it, once; when that advert closes without one,
// or no advert could be shown, the action is dropped. Rewards from any other
// advert, late ones after the close and unsolicited ones pay nothing.
//
// Threads: the house library calls back on a thread of its own: its
// callbacks only queue the event, and Update hands the queue to the handlers
// on the frame loop (closing the queue is how the controller stops them
// before it goes). Display events arrive on the ad service's worker while
// the frame loop waits for it; their handlers only set flags (atomics), log
// and call network operations, and the Display objects, the retry list and
// the awaited advert sit under locks. Everything that changes the game (the
// clock, the reward action, the pending interstitial, the retry timer) is
// done by Update on the next frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ads/Display.h"
#include "engine/ads/Offer.h"
#include "engine/ads/VideoNet.h"
#include "engine/scene/Behaviour.h"
#include "game/ads/RewardAction.h"
#include "game/ads/house/Client.h"

namespace dl {

class AdControll : public Behaviour {
  DL_COMPONENT(AdControll)

 public:
  using RewardAction = dl::RewardAction;
  using FunFunctionDelegate = bool (AdControll::*)();
  using AdObject = ads::display::AdObject;
  using AdEventArgs = ads::display::AdEventArgs;
  using AdSender = ads::display::AdSender;
  using Placement = ads::offer::Placement;

  static constexpr float kRetryWait = 30;  // seconds of game time between Display retries
  static constexpr int kNetworks = 4;
  // The placements' names, as the Offer and VideoNet dashboards know them.
  static constexpr const char* kOfferInterstitialPlacement = "interstitial_placement";
  static constexpr const char* kOfferRewardedPlacement = "rewarded_placement";
  static constexpr const char* kVideoNetInterstitialPlacement = "video";
  static constexpr const char* kVideoNetRewardedPlacement = "rewardedVideo";
  static constexpr const char* kViewKovraKey = "viewKovra";

  // The orchestrator, found among the live objects or created on first use;
  // it survives scene loads.
  static AdControll* I();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // ---- the lobby banner ----
  void BannerLoad();
  void BannerShow();
  void BannerHide();

  // ---- full-screen adverts ----
  void InterstitialShow();
  // Keeps `resultAction` as the pending reward (replacing any earlier one)
  // and shows one video from the first ready network in rotation.
  void RewardBasedVideoShow(RewardAction resultAction);
  bool IsRewardBasedVide();
  void ADSetting();

  bool InterstitialShowKovra();
  bool InterstitialShowDisplay();
  bool InterstitialShowOffer();
  bool InterstitialShowVideoNet();

  // ---- Display events (the network's own thread) ----
  void HandleOnAdLoaded(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdFailedToLoad(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdOpened(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdClosed(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdCompleted(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdRewarded(const AdSender& sender, const AdEventArgs& args);
  void HandleOnAdLeavingApplication(const AdSender& sender, const AdEventArgs& args);

  // ---- Offer events (frame loop) ----
  void HandlePlacementRequestSuccess(Placement& placement);
  void HandlePlacementRequestFailure(Placement& placement, const std::string& error);
  void HandlePlacementContentReady(Placement& placement);
  void HandlePlacementContentShow(Placement& placement);
  void HandlePlacementContentDismiss(Placement& placement);
  // One of our two placements marked unloaded and loading again; false for another.
  bool ReloadPlacement(Placement& placement);

  // ---- house network callbacks (the frame loop, handed over by Update) ----
  void OnInit(bool isInit, const std::string& message);
  void OnError(int product, const std::string& action, const std::string& message);
  void OnReady(int product, bool success, const std::string& message);
  void OnCreate(int product, bool success, const std::string& message);
  void OnReward(int product, const std::string& reward, int count);
  void OnClose(int product, const std::string& medID);
  // Keyed by the product's name; bound to nothing.
  void OnSuccess(const std::string& product, const std::string& action, const std::string& message);
  void OnReward(const std::string& product, const std::string& reward, int count);
  void OnClose(const std::string& product);

  // ---- state (the fields the networks' events change) ----
  int adIndex = 0;  // shared by both rotations
  FunFunctionDelegate RewardBasedVideoShowFun[kNetworks] = {};
  FunFunctionDelegate InterstitialShowFun[kNetworks] = {};
  std::shared_ptr<ads::display::BannerView> mBannerView;
  std::shared_ptr<ads::display::InterstitialAd> mInterstitialAd;
  std::shared_ptr<ads::display::RewardBasedVideoAd> mRewardBasedVideoAd;
  std::atomic<bool> b_InterstitialLoaded{false};
  std::atomic<bool> b_RewardBasedVideoLoaded{false};
  std::shared_ptr<Placement> mInterstitialPlacement, mRewardedVideoPlacement;
  std::atomic<bool> b_InterstitialPlacementLoaded{false}, b_RewardedVideoPlacementLoaded{false};
  std::shared_ptr<Client> client;
  std::atomic<bool> b_Kovra2BannerShowing{false};
  ads::videonet::ShowOptions m_cShowOptions;
  std::atomic<bool> b_BannerShow{false};
  std::atomic<bool> b_DisplayBannerShowing{false};
  std::atomic<bool> b_SoundOn{false};
  std::atomic<bool> b_SoundOff{false};
  std::atomic<bool> b_RewardBasedVideoAdAction{false};
  RewardAction RewardBasedVideoAdAction;
  bool b_Interstitial = false;  // show an interstitial as soon as Display or the house network has one
  bool bannerRandom = true;

  // ---- read by tests, the trace and the autoplay ----
  bool hasPendingReward() const { return static_cast<bool>(RewardBasedVideoAdAction); }
  size_t retryQueueSize() const;
  float retryTime() const;
  // Replaces the house client and binds its callbacks to a fresh queue (Init
  // does it with the process-wide client; tests hand in one of their own).
  // The previous client's callbacks reach nothing from then on.
  void UseClient(std::shared_ptr<Client> c);

  // Where a rewarded advert came from: the reward event must come from there.
  enum class RewardSource { None, House, Display, Offer, VideoNet };

 private:
  void Init();
  void InterstitialLoad();
  void RewardBasedVideoLoad();
  void DisplayRetry(const AdSender& sender);
  Routine InterstitialPlacementLoad();
  Routine RewardedVideoPlacementLoad();
  void OnAdsShowResultCallBack(ads::videonet::ShowResult result);
  bool RewardBasedVideoShowKovra();
  bool RewardBasedVideoShowDisplay();
  bool RewardBasedVideoShowOffer();
  bool RewardBasedVideoShowVideoNet();
  // Walks one rotation from adIndex; true when an attempt put an ad on screen.
  bool ShowFromRotation(FunFunctionDelegate (&rotation)[kNetworks]);
  void RunPendingReward();
  // The rewarded advert about to be shown for the pending action; `advert`
  // tells one network's objects apart (null where the network has one).
  void AwaitReward(RewardSource source, const void* advert);
  void CancelAwait();
  // A reward event, or a close, of an advert: acts only on the awaited one.
  bool RewardFrom(RewardSource source, const void* advert);
  void ClosedFrom(RewardSource source, const void* advert);
  // Settles the pending action by what its advert reported (frame loop).
  void SettleReward();
  void DrainHouseEvents();
  bool HouseAttempt(Product p);
  template <class Ad>
  bool DisplayAttempt(const std::atomic<bool>& loaded, const std::shared_ptr<Ad>& member);
  bool OfferAttempt(const std::atomic<bool>& loaded, const std::shared_ptr<Placement>& placement);
  bool VideoNetAttempt(const char* placement);
  void AttachAdEvents(AdObject& ad);
  void RegisterReadouts();
  bool HouseReady(Product p) const { return client && client->IsReadyAd(p); }

  static inline AdControll* _instance = nullptr;
  bool duplicate_ = false;  // a second orchestrator, removed at its first chance
  bool initialized_ = false;
  // Counted for the read-outs (ads.rewardsRun ...).
  int rewardsRun_ = 0, interstitialsShown_ = 0, videosShown_ = 0, adSettings_ = 0;
  // The awaited advert and what it said, under rewardMutex_ (Display's events
  // come from the service's worker). Serials tell requests apart.
  struct RewardWait {
    uint32_t serial = 0;
    RewardSource source = RewardSource::None;
    const void* advert = nullptr;
  };
  mutable std::mutex rewardMutex_;
  RewardWait awaiting_;
  uint32_t requestSerial_ = 0;  // the pending action's request
  uint32_t paidSerial_ = 0;     // the request whose advert reported its reward
  uint32_t droppedSerial_ = 0;  // the request whose advert closed without one
  const char* videoNetShowing_ = nullptr;  // the VideoNet placement on screen
  // Where this machine draws the house library's video itself, its end is
  // known: the ad service's counts when the house video was asked for.
  int housePresentedAt_ = 0, houseRewardableAt_ = 0;
  // The house library's callbacks, queued for the frame loop.
  struct HouseInbox;
  std::shared_ptr<HouseInbox> houseInbox_;
  bool clockHeld_ = false;  // a full-screen advert is up: the clock stays stopped until it closes
  std::string adBannerId, adInterstitialId, adRewardBasedVideoId;
  std::string adKovraBannerId, adKovraInterstitialId, adKovraRewardBasedVideoId;
  // Guards the Display objects, bannerRandom and the retry list, which
  // Display's event thread and the frame loop both use.
  mutable std::recursive_mutex displayMutex_;
  std::deque<AdSender> DisplayReTry;
  float DisplayReTryTime = 0;
};

}  // namespace dl
