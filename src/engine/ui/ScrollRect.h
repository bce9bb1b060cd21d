// A vertical scroll view: drags from UiEvents (on its own ray-cast image or
// any row inside) move its content rectangle, clamped to the viewport's
// edges, gliding on after a flick when inertia is on (unscaled time).
//
// Put a RectMask on the viewport to clip the rows.
#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvents.h"

namespace dl {

class ScrollRect : public Behaviour,
                   public IPointerDownHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  DL_COMPONENT(ScrollRect)

  RectTransform* content = nullptr;   // what moves (usually a child of the viewport)
  RectTransform* viewport = nullptr;  // the visible window; default: this object's rectangle
  bool inertia = true;
  float decelerationRate = 0.135f;    // share of the glide speed kept after one second (0..1)

  static void DescribeFields(FieldTable<ScrollRect>& t) {
    t.Add("content", &ScrollRect::content);
    t.Add("viewport", &ScrollRect::viewport);
    t.Add("inertia", &ScrollRect::inertia);
    t.Add("decelerationRate", &ScrollRect::decelerationRate);
  }

  float velocity() const { return velocity_; }  // reference pixels per second, + moves the content up
  void StopMovement() { velocity_ = 0; }
  // Moves the content by `dy` reference pixels (clamped); the drag calls it.
  void ScrollBy(float dy);

  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;

 private:
  // Keeps the content inside the viewport; returns the correction made (reference pixels).
  float Clamp();
  float ContentParentScale() const;  // screen pixels per content unit, vertical

  float velocity_ = 0;
  bool dragging_ = false;
  float dragDistance_ = 0;  // reference pixels moved since the last velocity sample
};

}  // namespace dl
