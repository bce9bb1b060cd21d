// [SECTION] Singleton, Init and the frame update
// [SECTION] Rotation and attempts
// [SECTION] Loading and the banner
// [SECTION] Display events
// [SECTION] Offer events
// [SECTION] VideoNet result
// [SECTION] House network callbacks
// [SECTION] Read-outs

#include "game/ads/AdControll.h"

#include <vector>

#include "engine/ads/AdSim.h"
#include "engine/ads_ui/AdOverlay.h"
#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/ads/house/HouseCreatives.h"

namespace dl {

DL_DEFINE_COMPONENT(AdControll);

namespace {

using namespace ads::display;
using ads::offer::OfferSdk;
using ads::videonet::ShowResult;
using ads::videonet::VideoNetSdk;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
bool HasText(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Names for the log only. The switch has no default, so a compiler that warns about unhandled
// enumerators can point at a newly added source; the last return covers a value outside the
// enumeration.
const char* SourceName(AdControll::RewardSource s) {
  switch (s) {
    case AdControll::RewardSource::None: return "none";
    case AdControll::RewardSource::House: return "house";
    case AdControll::RewardSource::Display: return "display";
    case AdControll::RewardSource::Offer: return "offer";
    case AdControll::RewardSource::VideoNet: return "videonet";
  }
  return "?";
}

}  // namespace

// The house library's callbacks as they came, for the frame loop. The client's
// slots hold only this queue (shared), never the controller: closing it is
// all it takes to stop them, whichever thread is inside one.
struct AdControll::HouseInbox {
  enum class Kind { Init, Error, Ready, Create, Reward, Close };
  // One shape serves all kinds, and UseClient fills it by position. Init uses flag and a message
  // in a; Error uses product, the action in a and the message in b; Ready and Create use product,
  // flag and the message in a; Reward uses product, the reward in a and count; Close uses product
  // and the id in a. DrainHouseEvents has to unpack the same way.
  struct Event {
    Kind kind;
    int product = 0;
    bool flag = false;
    int count = 0;
    std::string a, b;
  };
  // Guards open and queued. The taken list is outside it, because only the frame loop touches that
  // one.
  std::mutex mutex;
  // Goes from true to false once and is not reopened; UseClient makes a fresh inbox for a new
  // client instead.
  bool open = true;
  std::vector<Event> queued;
  std::vector<Event> taken;  // the frame loop's, reused

  // The test and the insertion share one lock, so nothing can slip into the queue after Close has
  // emptied it. Events arriving after that are dropped.
  void Push(Event e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (open) queued.push_back(std::move(e));
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    queued.clear();
  }
  // Swapping under the lock lets the handlers run without it. A handler may call into the client,
  // and if that calls back on the same thread, Push would otherwise block on a mutex its own
  // thread holds. Such an event waits in the queue for the next Take. The returned list is valid
  // until then.
  std::vector<Event>& Take() {
    taken.clear();
    std::lock_guard<std::mutex> lock(mutex);
    taken.swap(queued);
    return taken;
  }
};

// =============================================================================
// [SECTION] Singleton, Init and the frame update
// =============================================================================

AdControll* AdControll::I() {
  // The usual path is this cached pointer. With none, the scenes are searched for an active,
  // enabled controller, and only if that fails is an object created. With no world the result is
  // null, so callers have to check it.
  if (_instance) return _instance;
  if (!World::Exists()) return nullptr;
  World& world = World::Get();
  for (const auto& scene : world.scenes())
    for (GameObject* root : scene->roots())
      if (auto* found = root->GetComponentInChildren<AdControll>(false); found && found->isActiveAndEnabled()) {
        // This can set the instance ahead of the component's own Awake. Awake compares the
        // instance with itself, so it then carries on as the holder and not as a duplicate.
        _instance = found;
        return _instance;
      }
  GameObject* obj = world.CreateObject("AdControll");
  obj->AddComponent<AdControll>();  // Awake runs at once and takes the instance
  return _instance;
}

// The first controller to get here becomes the instance and is initialised before Awake returns,
// so a caller of I() that caused the creation gets one whose loads are already under way. Any
// later one only marks itself and leaves the networks alone.
void AdControll::Awake() {
  if (_instance && _instance != this) {
    Log::Warn("ads: a second AdControll on \"%s\" removed", gameObject().name().c_str());
    duplicate_ = true;
    // Inside a frame the removal waits for the frame's end; outside one it
    // would delete the object under the caller that is still adding us.
    if (World::Get().inFrame()) World::Get().Destroy(&gameObject());
    return;
  }
  _instance = this;
  // Only a controller on a root object asks to outlive scene changes; one placed under a parent
  // shares that parent's lifetime.
  if (!gameObject().parent()) World::Get().DontDestroyOnLoad(gameObject());
  Init();
}

// Only the holder of the instance cleans up. A duplicate going away must not reset networks that
// still serve the real controller.
void AdControll::OnDestroy() {
  if (_instance != this) return;
  _instance = nullptr;
  if (!initialized_) return;
  // The networks would call handlers of a gone object: they forget us (and
  // everything they held for us) with the rest of their state.
  ads::AdService& service = ads::AdService::Get();
  service.Reset(service.settings(), 0);
  // The house library may be inside a callback on its own thread right now:
  // the slots stay as they are (reassigning one under a running call is a
  // race) and lead to a closed queue from here on.
  if (houseInbox_) houseInbox_->Close();
}

// Removes a duplicate that was added outside a frame, where Awake could only mark it.
void AdControll::Start() {
  if (duplicate_) World::Get().Destroy(&gameObject());
}

// The order matters: the old inbox is closed, a new one is made, and the slots are bound last.
// With a null client the inbox is still created and simply stays empty.
void AdControll::UseClient(std::shared_ptr<Client> c) {
  if (houseInbox_) houseInbox_->Close();  // the previous client's calls reach nothing
  houseInbox_ = std::make_shared<HouseInbox>();
  client = std::move(c);
  if (!client) return;
  using Kind = HouseInbox::Kind;
  // A local copy for the lambdas to capture by value. Capturing the member would capture this, and
  // a late callback could then reach a destroyed controller; the shared pointer keeps the inbox
  // alive as long as any slot holds it.
  std::shared_ptr<HouseInbox> inbox = houseInbox_;
  client->callbackInit = [inbox](bool isInit, const std::string& m) { inbox->Push({Kind::Init, 0, isInit, 0, m, {}}); };
  client->callbackError = [inbox](int p, const std::string& a, const std::string& m) {
    inbox->Push({Kind::Error, p, false, 0, a, m});
  };
  client->callbackReady = [inbox](int p, bool ok, const std::string& m) { inbox->Push({Kind::Ready, p, ok, 0, m, {}}); };
  client->callbackCreate = [inbox](int p, bool ok, const std::string& m) { inbox->Push({Kind::Create, p, ok, 0, m, {}}); };
  client->callbackReward = [inbox](int p, const std::string& r, int n) { inbox->Push({Kind::Reward, p, false, n, r, {}}); };
  client->callbackClose = [inbox](int p, const std::string& id) { inbox->Push({Kind::Close, p, false, 0, id, {}}); };
}

// Runs the house callbacks on the frame loop in the order they arrived, so a reward sent before
// its close is also handled before it. A handler must not call this again: Take clears the very
// list the loop is walking.
void AdControll::DrainHouseEvents() {
  if (!houseInbox_) return;
  using Kind = HouseInbox::Kind;
  for (const HouseInbox::Event& e : houseInbox_->Take()) {
    switch (e.kind) {
      case Kind::Init: OnInit(e.flag, e.a); break;
      case Kind::Error: OnError(e.product, e.a, e.b); break;
      case Kind::Ready: OnReady(e.product, e.flag, e.a); break;
      case Kind::Create: OnCreate(e.product, e.flag, e.a); break;
      case Kind::Reward: OnReward(e.product, e.a, e.count); break;
      case Kind::Close: OnClose(e.product, e.a); break;
    }
  }
}

void AdControll::Init() {
  initialized_ = true;
  // The unit ids are read first because the load calls further down pass them to the networks.
  adBannerId = Settings::GetString("ads_display_banner_unit");
  adInterstitialId = Settings::GetString("ads_display_interstitial_unit");
  adRewardBasedVideoId = Settings::GetString("ads_display_rewarded_unit");
  adKovraBannerId = Settings::GetString("ads_kovra_banner_id");
  adKovraInterstitialId = Settings::GetString("ads_kovra_interstitial_id");
  adKovraRewardBasedVideoId = Settings::GetString("ads_kovra_video_id");
  AdScreen::Attach(World::Get());  // the networks' frame step and what the player sees of them

  // The callbacks are bound before the client's Init, so a result reported straight from that call
  // still finds a queue.
  UseClient(KovraClient::BuildClient());  // callbackSuccess stays unbound
  client->Init();
  MobileAds::Initialize(Settings::GetString("ads_display_app_id"));
  InterstitialLoad();
  RewardBasedVideoLoad();

  // The handlers are attached before the load routines start, so no event of a placement requested
  // here can come before its handler.
  auto& ev = OfferSdk::events();
  ev.RequestSuccess.Add([this](Placement& p) { HandlePlacementRequestSuccess(p); });
  ev.RequestFailure.Add([this](Placement& p, const std::string& e) { HandlePlacementRequestFailure(p, e); });
  ev.ContentReady.Add([this](Placement& p) { HandlePlacementContentReady(p); });
  ev.ContentShow.Add([this](Placement& p) { HandlePlacementContentShow(p); });
  ev.ContentDismiss.Add([this](Placement& p) { HandlePlacementContentDismiss(p); });
  // Purchase and reward requests are logged and completed without giving the player anything. The
  // reward for an Offer video is decided in HandlePlacementContentShow.
  ev.PurchaseRequest.Add([](Placement& p, ads::offer::ActionRequest& request, const std::string& productId) {
    Log::Info("HandleOnPurchaseRequest %s %s", p.GetName().c_str(), productId.c_str());
    request.Completed();
  });
  ev.RewardRequest.Add([](Placement& p, ads::offer::ActionRequest& request, const std::string& itemId, int quantity) {
    Log::Info("HandleOnRewardRequest %s %s %d", p.GetName().c_str(), itemId.c_str(), quantity);
    request.Completed();
  });
  StartRoutine(InterstitialPlacementLoad());
  StartRoutine(RewardedVideoPlacementLoad());

  VideoNetSdk::Initialize(Settings::GetString("ads_videonet_game_id"), false);
  Log::Info("VideoNet ready: %s %s", TrueFalse(VideoNetSdk::IsReady(kVideoNetInterstitialPlacement)),
            TrueFalse(VideoNetSdk::IsReady(kVideoNetRewardedPlacement)));
  // One options object serves both VideoNet placements, so the callback learns which one ended
  // from videoNetShowing_ and not from its argument.
  m_cShowOptions.resultCallback = [this](ShowResult r) { OnAdsShowResultCallBack(r); };

  // Both tables list the networks in the same order, because the single adIndex walks through both
  // of them. A network moved in one table has to move in the other.
  RewardBasedVideoShowFun[0] = &AdControll::RewardBasedVideoShowKovra;
  RewardBasedVideoShowFun[1] = &AdControll::RewardBasedVideoShowDisplay;
  RewardBasedVideoShowFun[2] = &AdControll::RewardBasedVideoShowOffer;
  RewardBasedVideoShowFun[3] = &AdControll::RewardBasedVideoShowVideoNet;
  InterstitialShowFun[0] = &AdControll::InterstitialShowKovra;
  InterstitialShowFun[1] = &AdControll::InterstitialShowDisplay;
  InterstitialShowFun[2] = &AdControll::InterstitialShowOffer;
  InterstitialShowFun[3] = &AdControll::InterstitialShowVideoNet;
  RegisterReadouts();
}

// The action is taken out of the member first, so one that asks for another video can store a new
// action without it being cleared afterwards. The explicit null is needed because a move alone
// does not promise an empty source.
void AdControll::RunPendingReward() {
  if (!RewardBasedVideoAdAction) return;
  RewardAction action = std::move(RewardBasedVideoAdAction);  // consumed before it runs
  RewardBasedVideoAdAction = nullptr;
  ++rewardsRun_;
  action();
}

// Ties the coming advert to the current request. A later event pays or drops only if source and
// advert both match. The advert pointer is only compared, never followed; the house network has
// none to give and passes null on both sides.
void AdControll::AwaitReward(RewardSource source, const void* advert) {
  std::lock_guard<std::mutex> lock(rewardMutex_);
  awaiting_ = RewardWait{requestSerial_, source, advert};
}

void AdControll::CancelAwait() {
  std::lock_guard<std::mutex> lock(rewardMutex_);
  awaiting_ = RewardWait{};
}

// Records that the current wait is paid but does not run the action, since some events may arrive
// off the frame loop. SettleReward does that later. A reward with another source or advert, or one
// that comes when nothing is awaited, is logged and refused.
bool AdControll::RewardFrom(RewardSource source, const void* advert) {
  std::lock_guard<std::mutex> lock(rewardMutex_);
  if (awaiting_.source == RewardSource::None || awaiting_.source != source || awaiting_.advert != advert) {
    Log::Info("ads: a reward from %s for no advert shown for a reward: ignored", SourceName(source));
    return false;
  }
  paidSerial_ = awaiting_.serial;
  awaiting_ = RewardWait{};  // one reward per advert: a second one finds nothing awaited
  b_RewardBasedVideoAdAction = true;
  return true;
}

// Does nothing after a paid advert, because RewardFrom has already cleared the wait. When the
// close comes first, the wait ends here and a reward arriving later is refused.
void AdControll::ClosedFrom(RewardSource source, const void* advert) {
  std::lock_guard<std::mutex> lock(rewardMutex_);
  if (awaiting_.source == RewardSource::None || awaiting_.source != source || awaiting_.advert != advert) return;
  Log::Info("ads: the %s video closed without its reward; the reward is dropped", SourceName(source));
  droppedSerial_ = awaiting_.serial;
  awaiting_ = RewardWait{};
}

// Pays or drops by comparing request numbers. Say request 5 was rewarded: paidSerial_ is 5, and
// while requestSerial_ is still 5 the action runs. If request 6 started in between, 5 no longer
// matches and the new action stays unpaid until its own advert earns it. Paying wins when both
// apply.
void AdControll::SettleReward() {
  const bool asked = b_RewardBasedVideoAdAction.exchange(false);
  bool pay = false, drop = false;
  {
    std::lock_guard<std::mutex> lock(rewardMutex_);
    pay = asked && paidSerial_ != 0 && paidSerial_ == requestSerial_;
    drop = !pay && droppedSerial_ != 0 && droppedSerial_ == requestSerial_;
    if (pay) paidSerial_ = 0;
    if (drop) droppedSerial_ = 0;
  }
  // Outside the lock on purpose: the action may start another video, and RewardBasedVideoShow
  // takes the same non-recursive mutex.
  if (pay) RunPendingReward();
  else if (drop) RewardBasedVideoAdAction = nullptr;
}

void AdControll::Update() {
  if (duplicate_ || !initialized_) return;
  // House events come first so that the clock flags and rewards they set are acted on in this same
  // frame.
  DrainHouseEvents();
  // These two flags stop and restart the game clock, whatever their names suggest. Off is handled
  // before on: an advert that opened and closed between two frames leaves both set, and the clock
  // must end up running. Handled the other way round, the game would stay frozen. Exchange reads
  // and clears in one step, so a flag set meanwhile by another thread is not lost.
  if (b_SoundOff.exchange(false)) {
    Time::SetTimeScale(0);
    clockHeld_ = true;
  }
  if (b_SoundOn.exchange(false)) {
    Time::SetTimeScale(1);
    clockHeld_ = false;
  }
  SettleReward();
  // A standing request for an interstitial. It stays set until Display or the house network shows
  // one, is tried again every frame, and does not move adIndex. The clock flag set here takes
  // effect in the next Update.
  if (b_Interstitial) {
    const bool shown = InterstitialShowDisplay() || InterstitialShowKovra();
    if (shown) {
      ++interstitialsShown_;
      b_SoundOff = true;
      b_Interstitial = false;
    }
  }
  // The entry is picked under the lock and retried after it is released, because DisplayRetry
  // starts a load. One entry goes per elapsed wait, so three queued failures take three waits.
  AdSender retry;
  {
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    if (!DisplayReTry.empty()) {
      DisplayReTryTime += Time::deltaTime();
      if (DisplayReTryTime > kRetryWait) {
        DisplayReTryTime = 0;
        retry = DisplayReTry.front();
        DisplayReTry.pop_front();
      }
    }
  }
  if (retry) DisplayRetry(retry);
}

void AdControll::LateUpdate() {
  // An Offer video pays as it starts, and a continue's restart sets the
  // clock running again under the advert: it stands until the advert closes.
  if (clockHeld_ && Time::timeScale() != 0) Time::SetTimeScale(0);
}

// Failures may be queued from a network's own thread, so even reading the size takes the lock.
size_t AdControll::retryQueueSize() const {
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  return DisplayReTry.size();
}

float AdControll::retryTime() const {
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  return DisplayReTryTime;
}

// =============================================================================
// [SECTION] Rotation and attempts
// =============================================================================

bool AdControll::ShowFromRotation(FunFunctionDelegate (&rotation)[kNetworks]) {
  // Tries each slot at most once, starting at adIndex, and moves on after every attempt whether it
  // showed or not. With adIndex at 1, if slot 1 has nothing and slot 2 shows, adIndex is left at 3
  // and the next request starts there. When all fail, it is back where it began. An empty slot
  // counts as a failed attempt.
  for (int attempt = 0; attempt < kNetworks; ++attempt) {
    FunFunctionDelegate fn = rotation[adIndex];
    const bool shown = fn && (this->*fn)();
    adIndex = (adIndex + 1) % kNetworks;
    if (shown) return true;
  }
  // The text is Korean for "no advert".
  Log::Info("광고 없음");
  return false;
}

void AdControll::InterstitialShow() {
  Log::Info("InterstitialShow %s %s", TrueFalse(b_InterstitialLoaded), TrueFalse(b_InterstitialPlacementLoaded));
  if (ShowFromRotation(InterstitialShowFun)) ++interstitialsShown_;
}

void AdControll::RewardBasedVideoShow(RewardAction resultAction) {
  // Stored before any network is tried, because VideoNet may report its result inside Show and the
  // action is then run at once. An action still waiting from an earlier request is replaced
  // without being run.
  RewardBasedVideoAdAction = std::move(resultAction);
  {
    std::lock_guard<std::mutex> lock(rewardMutex_);
    ++requestSerial_;
    if (requestSerial_ == 0) ++requestSerial_;  // 0 stands for none
    awaiting_ = RewardWait{};  // an earlier advert's reward no longer pays
  }
  if (ShowFromRotation(RewardBasedVideoShowFun)) {
    ++videosShown_;
    return;
  }
  // Nothing was shown, so nothing can ever pay for it.
  RewardBasedVideoAdAction = nullptr;
}

// Asks the same readiness questions as the four rewarded attempts but shows nothing and leaves
// adIndex alone. The two have to stay in step, or a video is offered that no attempt would show.
bool AdControll::IsRewardBasedVide() {
  return HouseReady(Product::VIDEO) || b_RewardBasedVideoLoaded || b_RewardedVideoPlacementLoaded ||
         VideoNetSdk::IsReady(kVideoNetRewardedPlacement);
}

void AdControll::ADSetting() {
  ++adSettings_;
  if (client) client->CreatePointWindow();
}

// One attempt of each kind per network; the interstitial and the rewarded
// attempt differ only in what they show.
bool AdControll::HouseAttempt(Product p) {
  // The client is used below without a null check, so this relies on HouseReady being false when
  // there is none.
  if (!HouseReady(p)) return false;
  client->CreateAd(p);
  // True means the advert was asked for. Whether it came up is reported later to OnCreate, which
  // also stops the clock.
  return true;
}

// Copies the shared pointer under the lock and shows the copy after releasing it. HandleOnAdClosed
// may reset the member meanwhile, and the copy keeps the advert alive through Show.
template <class Ad>
bool AdControll::DisplayAttempt(const std::atomic<bool>& loaded, const std::shared_ptr<Ad>& member) {
  if (!loaded) return false;
  std::shared_ptr<Ad> ad;
  {
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    ad = member;
  }
  if (ad) ad->Show();
  return true;
}

bool AdControll::OfferAttempt(const std::atomic<bool>& loaded, const std::shared_ptr<Placement>& placement) {
  if (!loaded || !placement) return false;
  placement->ShowContent();
  return true;
}

bool AdControll::VideoNetAttempt(const char* placement) {
  if (!VideoNetSdk::IsReady(placement)) return false;
  videoNetShowing_ = placement;  // its result may come inside Show
  VideoNetSdk::Show(placement, m_cShowOptions);
  // Set after Show even if the advert has already ended inside it. The result callback has then
  // set the opposite flag, and Update handles off before on, so the clock still ends up running.
  b_SoundOff = true;
  return true;
}

bool AdControll::InterstitialShowKovra() { return HouseAttempt(Product::INTERSTITIAL); }
bool AdControll::InterstitialShowDisplay() { return DisplayAttempt(b_InterstitialLoaded, mInterstitialAd); }
bool AdControll::InterstitialShowOffer() { return OfferAttempt(b_InterstitialPlacementLoaded, mInterstitialPlacement); }
bool AdControll::InterstitialShowVideoNet() { return VideoNetAttempt(kVideoNetInterstitialPlacement); }
// A rewarded attempt names the advert it puts up before it does: its events
// may come at once.
bool AdControll::RewardBasedVideoShowKovra() {
  // Readiness is tested before AwaitReward, so a network that is passed over does not register a
  // wait.
  if (!HouseReady(Product::VIDEO)) return false;
  // Both counters are noted before the advert goes up. OnReward compares them with later values to
  // tell whether a house video was drawn here and watched to its end.
  housePresentedAt_ = ads::AdService::Get().presented(ads::AdNetworkId::House);
  houseRewardableAt_ = ads::AdService::Get().rewardable();
  AwaitReward(RewardSource::House, nullptr);
  return HouseAttempt(Product::VIDEO);
}
bool AdControll::RewardBasedVideoShowDisplay() {
  if (!b_RewardBasedVideoLoaded) return false;
  {
    // displayMutex_ is taken first and rewardMutex_ inside AwaitReward; the event handlers nest
    // them the same way. Code holding rewardMutex_ must not ask for displayMutex_, or two threads
    // could block each other.
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    AwaitReward(RewardSource::Display, mRewardBasedVideoAd.get());
  }
  return DisplayAttempt(b_RewardBasedVideoLoaded, mRewardBasedVideoAd);
}
bool AdControll::RewardBasedVideoShowOffer() {
  if (!b_RewardedVideoPlacementLoaded || !mRewardedVideoPlacement) return false;
  AwaitReward(RewardSource::Offer, mRewardedVideoPlacement.get());
  return OfferAttempt(b_RewardedVideoPlacementLoaded, mRewardedVideoPlacement);
}
bool AdControll::RewardBasedVideoShowVideoNet() {
  if (!VideoNetSdk::IsReady(kVideoNetRewardedPlacement)) return false;
  // The wait compares addresses and not text, so the show, the wait and the result all have to use
  // this same constant.
  AwaitReward(RewardSource::VideoNet, kVideoNetRewardedPlacement);
  return VideoNetAttempt(kVideoNetRewardedPlacement);
}

// =============================================================================
// [SECTION] Loading and the banner
// =============================================================================

void AdControll::AttachAdEvents(AdObject& ad) {
  // The same handlers serve the banner, the interstitial and the video, and tell them apart by
  // comparing the sender with the current members. An event from an object replaced since then
  // matches none of them.
  ad.OnAdLoaded.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdLoaded(s, a); });
  ad.OnAdFailedToLoad.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdFailedToLoad(s, a); });
  ad.OnAdOpening.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdOpened(s, a); });
  ad.OnAdClosed.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdClosed(s, a); });
  ad.OnAdLeavingApplication.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdLeavingApplication(s, a); });
}

void AdControll::InterstitialLoad() {
  Log::Info("InterstitialLoad");
  if (client && !client->IsReadyAd(Product::INTERSTITIAL)) client->ReadyAd(Product::INTERSTITIAL, adKovraInterstitialId);
  std::shared_ptr<InterstitialAd> ad;
  {
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    // An object is made only when the member is empty, which is the case at the start and after
    // HandleOnAdClosed has reset it. After a failed load the same object is simply asked again.
    if (!mInterstitialAd) {
      mInterstitialAd = MobileAds::CreateInterstitial(adInterstitialId);
      AttachAdEvents(*mInterstitialAd);
    }
    ad = mInterstitialAd;
  }
  // Called on the local copy after the lock is released, so the network's load code does not run
  // under displayMutex_.
  ad->LoadAd(AdRequest{});
}

void AdControll::RewardBasedVideoLoad() {
  if (client && !client->IsReadyAd(Product::VIDEO)) client->ReadyAd(Product::VIDEO, adKovraRewardBasedVideoId);
  std::shared_ptr<RewardBasedVideoAd> ad;
  {
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    // The video object is shared and kept from one load to the next, so the handlers are attached
    // only the first time. Attaching them at each load would make every event run several times.
    if (!mRewardBasedVideoAd) {
      Log::Info("RewardBasedVideoLoad");
      mRewardBasedVideoAd = MobileAds::RewardBasedVideo();
      AttachAdEvents(*mRewardBasedVideoAd);
      mRewardBasedVideoAd->OnAdCompleted.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdCompleted(s, a); });
      mRewardBasedVideoAd->OnAdRewarded.Add([this](const AdSender& s, const AdEventArgs& a) { HandleOnAdRewarded(s, a); });
    }
    ad = mRewardBasedVideoAd;
  }
  ad->LoadAd(AdRequest{}, adRewardBasedVideoId);
}

// Checks once a frame until the SDK is connected, then replaces the placement with a new one.
// Events from the old one no longer match by address and are ignored.
Routine AdControll::InterstitialPlacementLoad() {
  while (!OfferSdk::IsConnected()) co_await NextFrame();
  Log::Info("mInterstitialPlacementLoad");
  mInterstitialPlacement = OfferSdk::CreatePlacement(kOfferInterstitialPlacement);
  mInterstitialPlacement->RequestContent();
}

Routine AdControll::RewardedVideoPlacementLoad() {
  while (!OfferSdk::IsConnected()) co_await NextFrame();
  Log::Info("mRewardedVideoPlacementLoad");
  mRewardedVideoPlacement = OfferSdk::CreatePlacement(kOfferRewardedPlacement);
  mRewardedVideoPlacement->RequestContent();
}

void AdControll::BannerLoad() {
  Log::Info("BannerLoad");
  std::shared_ptr<BannerView> view;
  {
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    if (mBannerView) mBannerView->Hide();
    // A toggle, not a random draw: every other call prefers the house banner. From false, the
    // first call makes it true and uses the house banner if one is ready; the next makes it false
    // and goes to Display. It flips even when the call returns just below.
    bannerRandom = !bannerRandom;
    if (b_Kovra2BannerShowing) return;  // the house banner stays
    if (client && client->IsReadyAd(Product::BANNER) && bannerRandom) {
      client->CreateAd(Product::BANNER);
      b_Kovra2BannerShowing = true;
      return;
    }
    // The view it replaces is hidden above and no longer used: taken down too.
    if (mBannerView) mBannerView->Destroy();
    mBannerView = MobileAds::CreateBanner(adBannerId, AdSize::SmartBanner, AdPosition::Bottom);
    AttachAdEvents(*mBannerView);
    view = mBannerView;
    // Records that a banner is wanted. The view has loaded nothing yet, and HandleOnAdLoaded looks
    // at this flag to decide whether to show it.
    b_BannerShow = true;
  }
  view->LoadAd(AdRequest{});
}

void AdControll::BannerShow() {
  // The wish outlives this call: HandleOnAdLoaded and HandleOnAdOpened consult it for the Display
  // banner.
  b_BannerShow = true;
  if (HouseReady(Product::BANNER) && !b_Kovra2BannerShowing) {
    client->CreateAd(Product::BANNER);
    b_Kovra2BannerShowing = true;
  }
}

void AdControll::BannerHide() {
  Log::Info("Hide");
  // Cleared first, so a Display banner that finishes loading after this call is hidden on arrival.
  b_BannerShow = false;
  if (b_Kovra2BannerShowing) {
    client->RemoveBanner();
    b_Kovra2BannerShowing = false;
  } else if (b_DisplayBannerShowing) {
    Log::Info("Hide Display banner");
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    if (mBannerView) mBannerView->Hide();
  }
}

void AdControll::DisplayRetry(const AdSender& sender) {
  // The mutex is recursive, so the load functions could lock it again, but then LoadAd would run
  // with it still held. Each branch therefore unlocks before loading.
  std::unique_lock<std::recursive_mutex> lock(displayMutex_);
  if (sender == mBannerView) {
    lock.unlock();
    BannerLoad();
  } else if (sender == mInterstitialAd) {
    lock.unlock();
    b_InterstitialLoaded = false;
    InterstitialLoad();
  } else if (sender == mRewardBasedVideoAd) {
    lock.unlock();
    RewardBasedVideoLoad();
  }
  // Anything else is a banner view replaced since: dropped.
}

// =============================================================================
// [SECTION] Display events
// =============================================================================

void AdControll::HandleOnAdLoaded(const AdSender& sender, const AdEventArgs&) {
  Log::Info("HandleAdLoaded event received %s", sender->Describe().c_str());
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  if (sender == mBannerView) {
    // Means that a view has loaded, even if it is hidden on the next lines.
    b_DisplayBannerShowing = true;
    if (b_BannerShow) mBannerView->Show();
    else mBannerView->Hide();
  } else if (sender == mInterstitialAd) {
    b_InterstitialLoaded = true;
  } else if (sender == mRewardBasedVideoAd) {
    b_RewardBasedVideoLoaded = true;
  }
}

void AdControll::HandleOnAdFailedToLoad(const AdSender& sender, const AdEventArgs& args) {
  Log::Info("%s HandleFailedToReceiveAd event received with message: %s", sender->Describe().c_str(),
            args.message.c_str());
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  // The load is not repeated here. Update takes the sender from the queue after the wait, which
  // keeps a network that fails at once from being asked again and again in one frame.
  DisplayReTry.push_back(sender);
  DisplayReTryTime = 0;  // every new failure restarts the wait
}

void AdControll::HandleOnAdOpened(const AdSender& sender, const AdEventArgs&) {
  Log::Info("HandleAdOpened event received %s", sender->Describe().c_str());
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  if (sender == mBannerView) {
    if (!b_BannerShow) mBannerView->Hide();  // the player tapped it; the clock is not touched
  } else {
    b_SoundOff = true;
  }
}

void AdControll::HandleOnAdClosed(const AdSender& sender, const AdEventArgs&) {
  Log::Info("HandleAdClosed event received %s", sender->Describe().c_str());
  std::unique_lock<std::recursive_mutex> lock(displayMutex_);
  if (sender == mBannerView) {
    b_DisplayBannerShowing = false;
    mBannerView->Destroy();
    lock.unlock();
    BannerLoad();
  } else if (sender == mInterstitialAd) {
    // An interstitial object serves for one showing: it is destroyed and the member emptied so
    // that InterstitialLoad builds another. The video branch keeps its object and only loads it
    // again.
    mInterstitialAd->Destroy();
    b_InterstitialLoaded = false;
    mInterstitialAd.reset();
    lock.unlock();
    InterstitialLoad();  // a fresh object
    b_SoundOn = true;
  } else if (sender == mRewardBasedVideoAd) {
    b_RewardBasedVideoLoaded = false;
    ClosedFrom(RewardSource::Display, sender.get());
    lock.unlock();
    RewardBasedVideoLoad();  // the same shared object
    b_SoundOn = true;
  }
}

void AdControll::HandleOnAdCompleted(const AdSender& sender, const AdEventArgs&) {
  Log::Info("HandleOnAdCompleted event received %s", sender->Describe().c_str());
}

void AdControll::HandleOnAdRewarded(const AdSender& sender, const AdEventArgs&) {
  std::lock_guard<std::recursive_mutex> lock(displayMutex_);
  // Only records the reward. The action runs from SettleReward on the frame loop, outside
  // displayMutex_.
  if (sender == mRewardBasedVideoAd) RewardFrom(RewardSource::Display, sender.get());
}

void AdControll::HandleOnAdLeavingApplication(const AdSender& sender, const AdEventArgs&) {
  Log::Info("HandleAdLeftApplication event received %s", sender->Describe().c_str());
}

// =============================================================================
// [SECTION] Offer events
// =============================================================================

void AdControll::HandlePlacementRequestSuccess(Placement& placement) {
  Log::Info("HandlePlacementRequestSuccess %s", placement.GetName().c_str());
  if (&placement == mInterstitialPlacement.get()) b_InterstitialPlacementLoaded = true;
  else if (&placement == mRewardedVideoPlacement.get()) b_RewardedVideoPlacementLoaded = true;
}

void AdControll::HandlePlacementRequestFailure(Placement& placement, const std::string& error) {
  Log::Info("HandlePlacementRequestFailure %s %s", placement.GetName().c_str(), error.c_str());
  // A failed placement does not join the Display retry queue. A new one is requested as soon as
  // the load routine finds the SDK connected.
  ReloadPlacement(placement);
}

// Clears the loaded flag before asking for a new placement, so the used one is not offered again
// meanwhile. The result is false for a placement that is no longer current, and the dismiss
// handler then leaves the clock alone.
bool AdControll::ReloadPlacement(Placement& placement) {
  if (&placement == mInterstitialPlacement.get()) {
    b_InterstitialPlacementLoaded = false;
    StartRoutine(InterstitialPlacementLoad());
  } else if (&placement == mRewardedVideoPlacement.get()) {
    b_RewardedVideoPlacementLoaded = false;
    StartRoutine(RewardedVideoPlacementLoad());
  } else {
    return false;
  }
  return true;
}

void AdControll::HandlePlacementContentReady(Placement& placement) {
  Log::Info("HandlePlacementContentReady %s", placement.GetName().c_str());
}

void AdControll::HandlePlacementContentShow(Placement& placement) {
  Log::Info("HandlePlacementContentShow %s", placement.GetName().c_str());
  // Interstitial placements come through here as well; their address does not match an awaited
  // video, so RewardFrom refuses them.
  RewardFrom(RewardSource::Offer, &placement);  // this network pays when its content starts
  b_SoundOff = true;
}

void AdControll::HandlePlacementContentDismiss(Placement& placement) {
  Log::Info("HandlePlacementContentDismiss %s", placement.GetName().c_str());
  // After a normal showing the reward was already taken when the content started, so this finds
  // nothing to drop.
  ClosedFrom(RewardSource::Offer, &placement);
  if (ReloadPlacement(placement)) b_SoundOn = true;
}

// =============================================================================
// [SECTION] VideoNet result
// =============================================================================

void AdControll::OnAdsShowResultCallBack(ShowResult result) {
  Log::Info("OnAdsShowResultCallBack %s", ads::videonet::ShowResultName(result));
  // Copied and cleared before anything is paid. SettleReward may run an action that shows another
  // VideoNet advert, and clearing the field afterwards would lose that advert's placement.
  const char* placement = videoNetShowing_;
  videoNetShowing_ = nullptr;
  if (placement == kVideoNetRewardedPlacement) {
    // Only a video that ran to its end pays; every other result drops the reward. An interstitial
    // skips this block.
    if (result == ShowResult::Finished) RewardFrom(RewardSource::VideoNet, placement);
    else ClosedFrom(RewardSource::VideoNet, placement);
  }
  SettleReward();  // at once: this network calls back on the frame loop
  b_SoundOn = true;
}

// =============================================================================
// [SECTION] House network callbacks
// =============================================================================

void AdControll::OnInit(bool isInit, const std::string& message) {
  Log::Info("OnInit : %s message %s", TrueFalse(isInit), message.c_str());
  // The house banner is first requested here, once the library has answered; the house
  // interstitial and video were already requested by the load calls in Init.
  if (client) client->ReadyAd(Product::BANNER, adKovraBannerId);
}

void AdControll::OnError(int product, const std::string& action, const std::string& message) {
  Log::Info("OnError : %d : %s : %s", product, action.c_str(), message.c_str());
}

void AdControll::OnReady(int product, bool success, const std::string& message) {
  Log::Info("OnReady : %d : %s : %s", product, TrueFalse(success), message.c_str());
}

void AdControll::OnCreate(int product, bool success, const std::string& message) {
  Log::Info("OnCreate : %d : %s : %s", product, TrueFalse(success), message.c_str());
  // A banner leaves the game running, and so does a full-screen advert that failed to come up.
  if (product != static_cast<int>(Product::BANNER) && success) b_SoundOff = true;
}

void AdControll::OnReward(int product, const std::string& reward, int count) {
  Log::Info("OnReward : %d : %s : %d", product, reward.c_str(), count);
  if (product != static_cast<int>(Product::VIDEO)) return;
  // Where the library's video is drawn here, a reward before that drawing
  // has seen a video to its end is not the viewer's (a library that rewards
  // early, for an advert it failed to show, or for nothing).
  const ads::AdService& service = ads::AdService::Get();
  // True when the house creatives are installed or the count of presented house adverts has grown
  // since this one was put up. When false, the drawing cannot vouch for the video and the
  // library's own report is accepted.
  const bool drawnHere = HouseCreatives::installed() || service.presented(ads::AdNetworkId::House) > housePresentedAt_;
  // If the rewardable count was 7 when the video went up and is still 7, no video has ended and
  // the reward is refused. At 8 it goes on to RewardFrom.
  if (drawnHere && service.rewardable() == houseRewardableAt_) {
    Log::Info("ads: a house reward before its video ended: ignored");
    return;
  }
  if (!RewardFrom(RewardSource::House, nullptr)) return;
  // The mark is written and flushed only the first time an accepted house reward arrives; later
  // ones find it set and skip the write.
  if (PrefsStore::GetInt(kViewKovraKey, 0) == 0) {
    PrefsStore::SetInt(kViewKovraKey, 1);
    PrefsStore::Flush();
  }
}

void AdControll::OnClose(int product, const std::string& medID) {
  Log::Info("OnClose : %d : %s", product, medID.c_str());
  // A closed banner neither restarts the clock, which it never stopped, nor loads a successor
  // here.
  if (product == static_cast<int>(Product::BANNER)) {
    b_Kovra2BannerShowing = false;
    return;
  }
  // A reward queued before this close has already been accepted, so only a video closed early
  // loses its reward.
  if (product == static_cast<int>(Product::VIDEO)) ClosedFrom(RewardSource::House, nullptr);
  b_SoundOn = true;
  // Loads the next advert of the kind that just closed, using the id the callback brought.
  if (client) client->ReadyAd(static_cast<Product>(product), medID);
}

void AdControll::OnSuccess(const std::string& product, const std::string& action, const std::string& message) {
  Log::Info("OnSuccess : %s : %s : %s", product.c_str(), action.c_str(), message.c_str());
  if (!HasText(product, "BANNER")) b_SoundOff = true;
}

void AdControll::OnReward(const std::string& product, const std::string& reward, int count) {
  Log::Info("OnReward : %s : %s : %d", product.c_str(), reward.c_str(), count);
}

void AdControll::OnClose(const std::string& product) {
  Log::Info("OnClose : %s", product.c_str());
  if (!HasText(product, "BANNER")) b_SoundOn = true;
  if (HasText(product, "INTERSTITIAL")) BannerShow();
}

// =============================================================================
// [SECTION] Read-outs
// =============================================================================

void AdControll::RegisterReadouts() {
  // Each read-out is a small function evaluated when asked, so it reports the current value and
  // not the one at registration. Those using members capture this and are added with this as their
  // owner.
  Readouts::Add(this, "ads.adIndex", [this](TraceWriter& w) { w.Int(adIndex); });
  Readouts::Add(this, "ads.banner", [this](TraceWriter& w) {
    // The house banner is reported first. A Display view counts only while it is shown, so one
    // that is loaded but hidden reads as null.
    if (b_Kovra2BannerShowing) return w.String("house");
    std::lock_guard<std::recursive_mutex> lock(displayMutex_);
    if (mBannerView && mBannerView->shown()) return w.String("display");
    w.Null();
  });
  Readouts::Add(this, "ads.fullscreen", [](TraceWriter& w) {
    // Taken from the ad service and not from the controller's flags, so it tells what is on the
    // screen and not what was asked for.
    const ads::ScreenState s = ads::AdService::Get().screen();
    if (s.fullscreen) w.String(ads::AdNetworkName(s.network));
    else w.Null();
  });
  Readouts::Add(this, "ads.pendingReward", [this](TraceWriter& w) { w.Bool(hasPendingReward()); });
  Readouts::Add(this, "ads.retryQueue", [this](TraceWriter& w) { w.Int(static_cast<int64_t>(retryQueueSize())); });
  Readouts::Add(this, "ads.rewardsRun", [this](TraceWriter& w) { w.Int(rewardsRun_); });
  Readouts::Add(this, "ads.videosShown", [this](TraceWriter& w) { w.Int(videosShown_); });
  Readouts::Add(this, "ads.interstitialsShown", [this](TraceWriter& w) { w.Int(interstitialsShown_); });
  Readouts::Add(this, "ads.pointWindows", [this](TraceWriter& w) { w.Int(adSettings_); });
  Readouts::Add(this, "ads.rewardable", [](TraceWriter& w) { w.Int(ads::AdService::Get().rewardable()); });
  Readouts::Add(this, "ads.house.interstitial", [this](TraceWriter& w) { w.Bool(HouseReady(Product::INTERSTITIAL)); });
  Readouts::Add(this, "ads.house.rewarded", [this](TraceWriter& w) { w.Bool(HouseReady(Product::VIDEO)); });
  Readouts::Add(this, "ads.display.interstitial", [this](TraceWriter& w) { w.Bool(b_InterstitialLoaded); });
  Readouts::Add(this, "ads.display.rewarded", [this](TraceWriter& w) { w.Bool(b_RewardBasedVideoLoaded); });
  Readouts::Add(this, "ads.offer.interstitial", [this](TraceWriter& w) { w.Bool(b_InterstitialPlacementLoaded); });
  Readouts::Add(this, "ads.offer.rewarded", [this](TraceWriter& w) { w.Bool(b_RewardedVideoPlacementLoaded); });
  Readouts::Add(this, "ads.videonet.interstitial",
                [](TraceWriter& w) { w.Bool(VideoNetSdk::IsReady(kVideoNetInterstitialPlacement)); });
  Readouts::Add(this, "ads.videonet.rewarded",
                [](TraceWriter& w) { w.Bool(VideoNetSdk::IsReady(kVideoNetRewardedPlacement)); });
}

}  // namespace dl
