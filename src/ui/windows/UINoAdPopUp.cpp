/*
 * Hides its object kShowSeconds after being enabled, by a routine started in OnEnable.
 */
#include "ui/windows/UINoAdPopUp.h"

#include "platform/GameObject.h"

namespace dl {

DL_REGISTER_COMPONENT(UINoAdPopUp);

void UINoAdPopUp::OnEnable() { StartRoutine(IHide()); }

Routine UINoAdPopUp::IHide() {
  co_await WaitSeconds(kShowSeconds);
  gameObject().SetActive(false);
}

}  // namespace dl
