// Where the 3D view is drawn: straight into the game's area of the window;
// at a render scale below one, into an off-screen colour and depth buffer of
// that share of the area's pixels, stretched onto the area afterwards; with
// anti-aliasing, into a multisampled buffer that is resolved into a picture
// of its own size, then copied (or stretched) onto the area. The last step
// draws the picture as one textured rectangle: a software renderer copies
// between its buffer format and the window's pixel by pixel in a blit, ten
// times slower at 540 x 960. The
// interface is drawn after it, at full resolution and single-sampled. Owned
// by the renderer, which calls Begin and End around the 3D pass of every
// frame. A context that offers no multisampling, or a buffer it cannot
// make, leaves the view single-sampled (logged once).
#pragma once

#include <cstdint>

#include "engine/core/Log.h"

namespace dl {

class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // Binds the target for an area of w x h pixels at (x, y) of a window whose
  // drawable is drawableW x drawableH, and sets the viewport; the view's
  // aspect stays w / h at any scale. `samples` is the multisample count
  // wanted per pixel (1: none); the context's maximum caps it.
  void Begin(int x, int y, int w, int h, float scale, int samples, int drawableW, int drawableH);
  // Resolves or stretches an off-screen picture onto the area and binds the
  // window again.
  void End();
  bool offScreen() const { return mode_ != Mode::Window; }
  int samples() const { return mode_ == Mode::Multisampled || mode_ == Mode::MultisampledScaled ? samples_ : 1; }
  int pixelsWide() const;  // of the buffer drawn into this frame
  void Release();

  // Samples per pixel the context can multisample with (GL_MAX_SAMPLES; 1: none).
  static int MaxSamples();
  // Builds the program that puts an off-screen picture on the window (at
  // start-up, so no frame compiles it). False (logged) when it cannot.
  bool Prepare();

 private:
  enum class Mode : uint8_t { Window, Scaled, Multisampled, MultisampledScaled };
  struct Buffer {
    uint32_t fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;
    bool hasDepth = false;
    // Makes (or keeps) a complete buffer; false (logged by the caller) when
    // it cannot. A single-sampled buffer's colour is a texture.
    bool Ensure(int width, int height, int sampleCount, bool withDepth, uint32_t& status);
    void Release();
  };

  void Composite(bool stretch);

  Buffer multi_;   // multisampled colour and depth
  Buffer single_;  // the scaled view (colour and depth), or the multisampled view's resolve (colour)
  Mode mode_ = Mode::Window;
  int samples_ = 1;
  int offered_ = 0;  // the context's GL_MAX_SAMPLES, once asked
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool scaledFailed_ = false, multiFailed_ = false;
  uint32_t program_ = 0, vao_ = 0;
  int uTexture_ = -1;
  LogOnce multiLog_;
};

}  // namespace dl
