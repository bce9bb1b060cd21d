// The screen the pointer positions refer to: the game's area in pixels and
// the interface's 1080 x 1920 reference canvas. A window wider than the
// portrait canvas shows the game in a centred 9:16 column (letterboxed), so
// the game's area and the window's drawable differ; everything the game
// derives from the screen (the canvas scale, the touch panel's midline, the
// camera's aspect) reads the game's area. Set by the window on every resize
// (or by a test); read by input, the canvas, the renderer and the touch panel.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace dl {

class Screen {
 public:
  // The game's area (pixels); pointer positions are relative to its corner.
  static int width() { return width_; }
  static int height() { return height_; }
  // Where that area sits in the drawable (pixels from its bottom left).
  static int offsetX() { return offsetX_; }
  static int offsetY() { return offsetY_; }
  // The window's whole drawable (pixels, not window units on HiDPI screens).
  static int drawableWidth() { return drawableW_; }
  static int drawableHeight() { return drawableH_; }
  // A game area filling the drawable (tests, off-screen runs).
  static void SetSize(int w, int h);
  // The drawable of a window: letterboxed when wider than 9:16.
  static void SetDrawable(int w, int h);
  // Counts every change of size: readers that cache geometry compare it.
  static uint32_t revision() { return revision_; }
  // The interface's reference canvas (pixels).
  static constexpr int kReferenceWidth = 1080;
  static constexpr int kReferenceHeight = 1920;
  // A point of the reference canvas (origin bottom left) in screen pixels.
  static Vec2 FromReference(Vec2 ref);

 private:
  static inline int width_ = kReferenceWidth;
  static inline int height_ = kReferenceHeight;
  static inline int offsetX_ = 0, offsetY_ = 0;
  static inline int drawableW_ = kReferenceWidth, drawableH_ = kReferenceHeight;
  static inline uint32_t revision_ = 0;
};

}  // namespace dl
