// The screen the pointer positions refer to: its size in pixels and the
// interface's 1080 x 1920 reference canvas. Set by the window (or a test);
// read by input, the canvas, the renderer and the touch panel.
#pragma once

#include "engine/core/Math.h"

namespace dl {

// The screen the pointer positions refer to.
class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static void SetSize(int w, int h) {
    width_ = w;
    height_ = h;
  }
  // The interface's reference canvas (pixels).
  static constexpr int kReferenceWidth = 1080;
  static constexpr int kReferenceHeight = 1920;
  // A point of the reference canvas (origin bottom left) in screen pixels.
  static Vec2 FromReference(Vec2 ref);

 private:
  static inline int width_ = kReferenceWidth;
  static inline int height_ = kReferenceHeight;
};

}  // namespace dl
