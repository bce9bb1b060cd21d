// The single place the game asks for adverts. MINIMAL VERSION: only the
// lobby banner operations the track calls, each counted; the advertising
// work fills in the networks, the rotation and the rewards.
// Called by GroundManager through I(); reads nothing.
#pragma once

#include "platform/Behaviour.h"

namespace dl {

class AdControll : public Behaviour {
  DL_COMPONENT(AdControll)

 public:
  // The orchestrator, found among the live objects or created on first use;
  // it survives scene loads.
  static AdControll* I();

  void Awake() override;
  void OnDestroy() override;

  void BannerLoad();  // the lobby is entered: bring a banner up
  void BannerHide();  // a race starts: take the banner down

  int bannerLoadCalls = 0;
  int bannerHideCalls = 0;
  bool bannerWanted = false;

 private:
  static inline AdControll* _instance = nullptr;
};

}  // namespace dl
