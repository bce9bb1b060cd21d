#include "game/ads/AdControll.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace dl {

DL_DEFINE_COMPONENT(AdControll);

AdControll* AdControll::I() {
  if (_instance) return _instance;
  if (!World::Exists()) return nullptr;
  World& world = World::Get();
  for (const auto& scene : world.scenes())
    for (GameObject* root : scene->roots())
      if (auto* found = root->GetComponentInChildren<AdControll>(false); found && found->isActiveAndEnabled()) {
        _instance = found;
        return _instance;
      }
  GameObject* obj = world.CreateObject("AdControll");
  obj->AddComponent<AdControll>();  // Awake runs at once and takes the instance
  return _instance;
}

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
  if (!gameObject().parent()) World::Get().DontDestroyOnLoad(gameObject());
}

void AdControll::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void AdControll::Start() {
  if (duplicate_) World::Get().Destroy(&gameObject());
}

void AdControll::Update() {
  if (duplicate_) return;
  if (b_SoundOff.exchange(false)) Time::SetTimeScale(0);
  if (b_SoundOn.exchange(false)) Time::SetTimeScale(1);
  if (b_RewardBasedVideoAdAction.exchange(false) && RewardBasedVideoAdAction) {
    RewardAction action = std::move(RewardBasedVideoAdAction);  // consumed before it runs
    action();
  }
}

void AdControll::BannerLoad() {
  ++bannerLoadCalls;
  bannerWanted = true;
}

void AdControll::BannerShow() { bannerWanted = true; }

void AdControll::BannerHide() {
  ++bannerHideCalls;
  bannerWanted = false;
}

AdNetwork& AdControll::AddNetwork(std::unique_ptr<AdNetwork> network) {
  networks_.push_back(std::move(network));
  return *networks_.back();
}

bool AdControll::ShowFromRotation(bool rewarded) {
  const int n = static_cast<int>(networks_.size());
  for (int attempt = 0; attempt < n; ++attempt) {
    AdNetwork& net = *networks_[static_cast<size_t>(adIndex_)];
    const bool shown = rewarded ? net.IsRewardedReady() && net.ShowRewarded()
                                : net.IsInterstitialReady() && net.ShowInterstitial();
    adIndex_ = (adIndex_ + 1) % n;
    if (shown) return true;
  }
  Log::Info("광고 없음");
  return false;
}

void AdControll::InterstitialShow() {
  ++interstitialRequests;
  Log::Info("InterstitialShow %d networks", static_cast<int>(networks_.size()));
  ShowFromRotation(false);
}

void AdControll::RewardBasedVideoShow(RewardAction resultAction) {
  RewardBasedVideoAdAction = std::move(resultAction);
  ShowFromRotation(true);
}

bool AdControll::IsRewardBasedVide() {
  for (auto& net : networks_)
    if (net->IsRewardedReady()) return true;
  return false;
}

void AdControll::ADSetting() {
  ++adSettingCalls;
  Log::Info("ads: no house ad network is linked in; its point window is not shown");
}

}  // namespace dl
