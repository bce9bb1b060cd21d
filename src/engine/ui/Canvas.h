// The root of an interface tree drawn over the 3D view: fills the screen and
// maps its 1080 x 1920 reference pixels to screen pixels. The renderer and
// the pointer events walk the enabled root canvases by sortOrder.
//
// A Canvas below another Canvas is laid out and drawn as an ordinary part
// of the outer one.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace dl {

enum class CanvasScaleMode : int {
  Fit = 0,                 // the smaller of width and height ratios: the whole reference area is always on screen
  MatchWidthOrHeight = 1,  // blend (in log space) between the width ratio (match 0) and the height ratio (match 1)
};

class Canvas : public Component {
 public:
  DL_COMPONENT(Canvas)

  int sortOrder = 0;                                   // higher draws on top and is hit first
  CanvasScaleMode scaleMode = CanvasScaleMode::Fit;
  float match = 1;                                     // 0 width .. 1 height, MatchWidthOrHeight only
  Vec2 referenceResolution{1080, 1920};                // reference pixels

  static void DescribeFields(FieldTable<Canvas>& t) {
    t.Add("sortOrder", &Canvas::sortOrder);
    t.Add("scaleMode", &Canvas::scaleMode);
    t.Add("match", &Canvas::match);
    t.Add("referenceResolution", &Canvas::referenceResolution);
  }

  // Screen pixels per reference pixel for the current screen size.
  float scaleFactor() const;
  // The canvas's own frame: the whole screen, pivot at its centre.
  UiFrame rootFrame() const;
  // No Canvas above it.
  bool isRoot() const;

  // The default scale (Fit against 1080 x 1920) for objects outside canvases.
  static float DefaultScale();
  // Every enabled canvas whose object is active, in the order they became so.
  static const std::vector<Canvas*>& live();
  // The enabled root canvases in drawing order (by sortOrder, then order of
  // enabling). `out` is cleared first; keep it reserved to avoid allocation.
  static void RootsInDrawOrder(std::vector<Canvas*>& out);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace dl
