// The full-screen touch panel that steers the car: hands its pointer down,
// up, begin-drag and end-drag events to the game panel's touch handlers.
// Sits on the "TouchPanel" object with the ray-cast image UIGamePanel switches.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/ui/UiEvents.h"

namespace dl {

class UIGamePanel;

class UITouchPanel : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  DL_COMPONENT(UITouchPanel)

 public:
  UIGamePanel* panel = nullptr;  // default: the scene's game panel

  static void DescribeFields(FieldTable<UITouchPanel>& t);

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData&) override {}
  void OnEndDrag(const PointerEventData& e) override;

 private:
  UIGamePanel* Target() const;
};

}  // namespace dl
