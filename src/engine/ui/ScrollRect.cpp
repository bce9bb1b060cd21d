/*
 * Drag events move the content at once through ScrollBy, while LateUpdate turns the distance moved
 * into a speed and glides with it after release. Both paths end in Clamp, which compares screen
 * rectangles and corrects in content units. A drag has to start with OnBeginDrag, since LateUpdate
 * samples the distance only while dragging_ is set.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(ScrollRect);

float ScrollRect::ContentParentScale() const {
  const GameObject* parent = content ? content->gameObject().parent() : nullptr;
  const float s = parent ? std::abs(RectTransform::FrameOf(*parent).scale.y) : 0;
  // A missing parent or a scale near zero gives 1, so callers can divide by the result.
  return s > 1e-6f ? s : 1;
}

float ScrollRect::Clamp() {
  if (!content) return 0;
  const UiRect v = viewport ? viewport->screenRect() : RectTransform::FrameOf(gameObject()).ScreenRect();
  const UiRect c = content->screenRect();
  const float vTop = v.y + v.height, cTop = c.y + c.height;
  float shift = 0;  // screen pixels, + moves the content up
  // With the view at 0..100 and the content at -150..90, the content's top is 10 too low and shift
  // is +10.
  if (c.height <= v.height) shift = vTop - cTop;  // shorter than the view: rests at the top
  else if (cTop < vTop) shift = vTop - cTop;
  else if (c.y > v.y) shift = v.y - c.y;
  if (std::abs(shift) < 1e-3f) return 0;
  const float local = shift / ContentParentScale();
  content->anchoredPosition.y += local;
  return local;
}

void ScrollRect::ScrollBy(float dy) {
  if (!content) return;
  content->anchoredPosition.y += dy;
  Clamp();
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = 0;
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  const float dt = Time::unscaledDeltaTime();
  if (dragging_) {
    if (dt > 0) {
      const float sample = dragDistance_ / dt;
      // Smooths the samples: at dt 0.02 the speed moves a fifth of the way to the new one, and
      // min() stops it overshooting on slow frames.
      velocity_ += (sample - velocity_) * std::min(1.0f, dt * 10);
    }
    dragDistance_ = 0;
    return;
  }
  if (inertia && velocity_ != 0 && dt > 0) {
    content->anchoredPosition.y += velocity_ * dt;
    if (Clamp() != 0) velocity_ = 0;  // reached an end
    // Raising the rate to dt makes the decay over a second independent of the frame rate.
    velocity_ *= std::pow(Clamp01(decelerationRate), dt);
    if (std::abs(velocity_) < 1) velocity_ = 0;
    return;
  }
  Clamp();  // the content may have changed size or been moved by code
}

void ScrollRect::OnPointerDown(const PointerEventData&) { velocity_ = 0; }

void ScrollRect::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  velocity_ = 0;
  dragDistance_ = 0;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  if (!content) return;
  const float dy = e.delta.y / ContentParentScale();
  const float before = content->anchoredPosition.y;
  ScrollBy(dy);
  // Measured after clamping, so pulling against an end builds up no speed.
  dragDistance_ += content->anchoredPosition.y - before;
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
  dragging_ = false;
  if (!inertia) velocity_ = 0;
}

}  // namespace dl
