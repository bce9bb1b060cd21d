// Pointer events of an object handed to listeners added by code, for a
// behaviour that wants the events of another object (a window's full-screen
// touch panel): trigger->onPointerDown.AddListener([this](const PointerEventData& e) { ... }).
// Put it on the object with the ray-cast target.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiEvents.h"

namespace dl {

class EventTrigger : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  DL_COMPONENT(EventTrigger)
  static void DescribeFields(FieldTable<EventTrigger>&) {}

  UiEvent<const PointerEventData&> onPointerDown, onPointerUp, onBeginDrag, onDrag, onEndDrag;

  void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
  void OnPointerUp(const PointerEventData& e) override { onPointerUp.Invoke(e); }
  void OnBeginDrag(const PointerEventData& e) override { onBeginDrag.Invoke(e); }
  void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
  void OnEndDrag(const PointerEventData& e) override { onEndDrag.Invoke(e); }
};

}  // namespace dl
