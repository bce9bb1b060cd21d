/*
 * Counts the pointers held down and derives the tint from that count and interactable, again in
 * each late update so that fields changed by code show too.
 */
#include "engine/ui/Button.h"

#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(Button);

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<UiGraphic>();
  ApplyTint();
}

void Button::OnDisable() {
  // Forgets held pointers so the button does not return looking pressed; OnPointerUp ignores a
  // release that arrives afterwards.
  presses_ = 0;
  if (targetGraphic) targetGraphic->tint = Color::White();
}

void Button::LateUpdate() { ApplyTint(); }

void Button::ApplyTint() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<UiGraphic>();  // added after the button
  if (!targetGraphic) return;
  targetGraphic->tint = !interactable ? disabledColor : (pressed() ? pressedColor : Color::White());
}

void Button::OnPointerDown(const PointerEventData&) {
  if (!interactable) return;
  ++presses_;
  ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
  if (presses_ > 0) --presses_;
  ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
  if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

}  // namespace dl
