// The rectangle of an interface object: anchors, pivot, anchored position
// and size in its parent's rectangle, in reference pixels. Scene files and
// game code set it; the renderer, pointer events and game code read frames.
//
// The object's transform scale (x, y) scales it about its pivot; its
// transform position and rotation are not used by the interface.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class GameObject;

// An axis-aligned rectangle: corner (x, y) is the bottom left.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool empty() const { return !(width > 0 && height > 0); }
  // Edges included; an empty rectangle contains nothing.
  bool Contains(Vec2 p) const { return !empty() && p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  static UiRect FromMinMax(Vec2 a, Vec2 b);
  UiRect Intersect(const UiRect& o) const;
};

// A laid-out rectangle on the screen. Local units are reference pixels
// (the canvas's units, before any scale).
struct UiFrame {
  Vec2 origin{0, 0};     // the pivot, screen pixels (origin bottom left)
  Vec2 scale{1, 1};      // screen pixels per local unit (canvas scale x object scales)
  float canvasScale = 1;  // screen pixels per reference pixel, from the canvas alone
  UiRect rect;           // relative to the pivot, local units

  Vec2 ToScreen(Vec2 local) const { return origin + scale * local; }
  UiRect ScreenRect() const;  // screen pixels
};

class RectTransform : public Component {
 public:
  DL_COMPONENT(RectTransform)

  Vec2 anchorMin{0.5f, 0.5f};      // fraction of the parent's rectangle (0..1), bottom left corner
  Vec2 anchorMax{0.5f, 0.5f};      // fraction of the parent's rectangle (0..1), top right corner
  Vec2 pivot{0.5f, 0.5f};          // fraction of this rectangle (0..1) that the position places
  Vec2 anchoredPosition{0, 0};     // reference pixels, the pivot from the anchors' reference point
  Vec2 sizeDelta{100, 100};        // reference pixels added to the anchors' span (the size when anchors meet)

  static void DescribeFields(FieldTable<RectTransform>& t) {
    t.Add("anchorMin", &RectTransform::anchorMin);
    t.Add("anchorMax", &RectTransform::anchorMax);
    t.Add("pivot", &RectTransform::pivot);
    t.Add("anchoredPosition", &RectTransform::anchoredPosition);
    t.Add("sizeDelta", &RectTransform::sizeDelta);
  }

  // The rectangle relative to the pivot, reference pixels (unscaled).
  UiRect rect() const;
  // Laid out on the screen (walks up to the canvas).
  UiFrame frame() const;
  UiRect screenRect() const { return frame().ScreenRect(); }
  // The pivot in screen pixels: the object's position on the screen.
  Vec2 screenPosition() const { return frame().origin; }

  // The frame of any object: a root canvas fills the screen; an object with
  // a RectTransform is laid out in its parent's frame; one without takes its
  // parent's rectangle (scaled by its own transform scale). Objects outside
  // any canvas are laid out against the whole screen at the default scale.
  static UiFrame FrameOf(const GameObject& g);
  // The frame of `child` inside its parent's frame `parent`.
  static UiFrame ChildFrame(const UiFrame& parent, const GameObject& child);
  // The anchor model, on plain numbers: the child's frame inside `parent`.
  static UiFrame Place(const UiFrame& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                       Vec2 sizeDelta, Vec2 localScale);
};

}  // namespace dl
