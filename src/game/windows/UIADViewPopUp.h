// The offer of a rewarded advert for 1 blue cube and 300 red cubes: its
// watch button asks the ad orchestrator for a video (or opens the no-advert
// notice) and closes the offer; LATER or the back key closes it. Opened by UIGamePanel::ShowAdViewPopUp.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class UIADViewPopUp : public Behaviour {
  DL_COMPONENT(UIADViewPopUp)

 public:
  void Awake() override;
  void Update() override;  // the back key: as LATER

  void ADViewBtnOnClick();
  void CloseBtnOnClick();
};

}  // namespace dl
