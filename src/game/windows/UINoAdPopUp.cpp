/*
 * Deactivates its own object a fixed time after each activation, through a routine started on
 * enable.
 */
#include "game/windows/UINoAdPopUp.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(UINoAdPopUp);

void UINoAdPopUp::OnEnable() { StartRoutine(IHide()); }

Routine UINoAdPopUp::IHide() {
  co_await WaitSeconds(kShowSeconds);
  gameObject().SetActive(false);
}

}  // namespace dl
