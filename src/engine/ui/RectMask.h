// Clips the drawing and the pointer hits of its object and everything below
// it to the object's rectangle (a scroll view's viewport). Nested masks
// intersect. Read by the interface renderer and the pointer events.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class RectMask : public Component {
 public:
  DL_COMPONENT(RectMask)
  static void DescribeFields(FieldTable<RectMask>&) {}
};

}  // namespace dl
