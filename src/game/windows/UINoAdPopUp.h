// The notice that no advert is available: each time it is shown it hides
// itself after three seconds of game time. Opened by UIGamePanel::ShowNoAdPopUp.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class UINoAdPopUp : public Behaviour {
  DL_COMPONENT(UINoAdPopUp)

 public:
  static constexpr float kShowSeconds = 3;  // scaled seconds

  void OnEnable() override;

 private:
  Routine IHide();
};

}  // namespace dl
