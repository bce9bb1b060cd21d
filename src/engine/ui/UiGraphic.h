// The base of the drawn interface widgets (Image, Text): a colour, the touch
// flag that makes the widget a ray-cast target for pointer events, and the
// drawing hook the interface renderer calls in hierarchy order.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace dl {

class UiDrawList;

class UiGraphic : public Component {
 public:
  static const char* StaticTypeName() { return "UiGraphic"; }

  Color color = Color::White();
  bool raycastTarget = true;  // receives pointer events (the touch flag)

  // Multiplied into `color` when drawn: a button's pressed or disabled tint.
  // Not a field: scene files and game code set `color`.
  Color tint = Color::White();

  // Appends this widget's triangles for its laid-out frame.
  virtual void Emit(UiDrawList& out, const UiFrame& frame) = 0;
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }

 protected:
  template <class C>
  static void DescribeGraphicFields(FieldTable<C>& t) {
    t.Add("color", &UiGraphic::color);
    t.Add("raycastTarget", &UiGraphic::raycastTarget);
  }
};

}  // namespace dl
