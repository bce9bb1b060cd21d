// The question the back key asks in the lobby: quit the game? YES ends the
// run as closing the window does (progress saved on the way out); NO, or the
// back key again, closes the question. Opened by UIMainWin when the lobby
// itself takes the back key (no window or popup over it took it first).
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class UIQuitPopUp : public Behaviour {
  DL_COMPONENT(UIQuitPopUp)

 public:
  void Awake() override;
  void Update() override;

  void YesBtnOnClick();
  void NoBtnOnClick();
};

}  // namespace dl
