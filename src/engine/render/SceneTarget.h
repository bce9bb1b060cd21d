// Where the 3D view is drawn: straight into the game's area of the window, or,
// at a render scale below one, into an off-screen colour and depth buffer of
// that share of the area's pixels, stretched onto the area afterwards (the
// interface is drawn after it, at full resolution). Owned by the renderer,
// which calls Begin and End around the 3D pass of every frame.
#pragma once

#include <cstdint>

namespace dl {

class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // Binds the target for an area of w x h pixels at (x, y) of the window and
  // sets the viewport; the view's aspect stays w / h at any scale.
  void Begin(int x, int y, int w, int h, float scale);
  // Stretches an off-screen picture onto the area and binds the window again.
  void End();
  bool offScreen() const { return offScreen_; }
  int pixelsWide() const { return bufW_; }
  void Release();

 private:
  bool Ensure(int w, int h);
  uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
  int bufW_ = 0, bufH_ = 0;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool offScreen_ = false;
  bool failed_ = false;
};

}  // namespace dl
