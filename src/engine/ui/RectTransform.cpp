/*
 * Computes screen frames from anchors by recursion: FrameOf climbs the parents to a root canvas,
 * or to a frame made from the whole screen, and ChildFrame and Place work back down one object at
 * a time. Nothing is cached here, so rect() and frame() repeat the climb on each call and see
 * current values.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace dl {

DL_DEFINE_COMPONENT(RectTransform);

UiRect UiRect::FromMinMax(Vec2 a, Vec2 b) {
  const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

UiRect UiRect::Intersect(const UiRect& o) const {
  const Vec2 lo = glm::max(min(), o.min()), hi = glm::min(max(), o.max());
  // Touching or disjoint rectangles give zero size, not a negative one, so a further Intersect
  // stays empty.
  if (hi.x <= lo.x || hi.y <= lo.y) return {lo.x, lo.y, 0, 0};
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

UiRect UiFrame::ScreenRect() const { return UiRect::FromMinMax(ToScreen(rect.min()), ToScreen(rect.max())); }

UiFrame RectTransform::Place(const UiFrame& parent, Vec2 aMin, Vec2 aMax, Vec2 pv, Vec2 pos, Vec2 sizeDelta,
                             Vec2 localScale) {
  const Vec2 pMin = parent.rect.min(), pSize = parent.rect.size();
  const Vec2 lo = pMin + pSize * aMin;  // anchor corners in the parent's local units
  const Vec2 hi = pMin + pSize * aMax;
  const Vec2 size = (hi - lo) + sizeDelta;
  // The pivot sits at its own fraction of the anchor span. With a parent 0..200 wide, anchors 0
  // and 1, sizeDelta -20, pivot 0.5 and position 0, the size is 180 and pivotLocal 100.
  const Vec2 pivotLocal = lo + (hi - lo) * pv + pos;
  UiFrame f;
  f.origin = parent.ToScreen(pivotLocal);
  f.scale = parent.scale * localScale;
  f.canvasScale = parent.canvasScale;
  f.rect = {-pv.x * size.x, -pv.y * size.y, size.x, size.y};
  return f;
}

UiFrame RectTransform::ChildFrame(const UiFrame& parent, const GameObject& child) {
  const Vec3& s = child.transform.localScale();
  if (const auto* rt = child.GetComponent<RectTransform>())
    return Place(parent, rt->anchorMin, rt->anchorMax, rt->pivot, rt->anchoredPosition, rt->sizeDelta, {s.x, s.y});
  // Keeps the parent's origin, so the scale works about the parent's pivot.
  UiFrame f = parent;
  f.scale = parent.scale * Vec2(s.x, s.y);
  return f;
}

UiFrame RectTransform::FrameOf(const GameObject& g) {
  if (const auto* c = g.GetComponent<Canvas>(); c && c->isRoot()) return c->rootFrame();
  if (g.parent()) return ChildFrame(FrameOf(*g.parent()), g);
  // Outside any canvas: against the whole screen.
  UiFrame screen;
  const float s = Canvas::DefaultScale();
  const Vec2 px(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  screen.origin = px * 0.5f;
  screen.scale = {s, s};
  screen.canvasScale = s;
  // The origin is the screen's centre: 1080 px at s = 2 gives x -270 and width 540.
  screen.rect = {-px.x / s * 0.5f, -px.y / s * 0.5f, px.x / s, px.y / s};
  return ChildFrame(screen, g);
}

UiRect RectTransform::rect() const { return frame().rect; }

UiFrame RectTransform::frame() const { return FrameOf(gameObject()); }

}  // namespace dl
