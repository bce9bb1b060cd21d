// A pressable button: pointer events from UiEvents make a click (a release
// over it after a press on it, no drag between, while interactable) that
// calls the listeners game code added (onClick.AddListener).
//
// It tints its target graphic while pressed or not interactable, and needs
// a ray-cast target graphic on it or below it.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiGraphic.h"

namespace dl {

class Button : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  DL_COMPONENT(Button)

  bool interactable = true;
  UiGraphic* targetGraphic = nullptr;             // tinted; default: the graphic on this object
  Color pressedColor{0.72f, 0.72f, 0.72f, 1};     // multiplied into the graphic's colour while pressed
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};    // while not interactable

  UiEvent<> onClick;

  static void DescribeFields(FieldTable<Button>& t) {
    t.Add("interactable", &Button::interactable);
    t.Add("targetGraphic", &Button::targetGraphic);
    t.Add("pressedColor", &Button::pressedColor);
    t.Add("disabledColor", &Button::disabledColor);
  }

  bool pressed() const { return presses_ > 0; }

  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;

 private:
  void ApplyTint();
  int presses_ = 0;  // pointers holding it down
};

}  // namespace dl
