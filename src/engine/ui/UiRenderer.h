// Draws the interface over the 3D view as the renderer's overlay: every
// enabled root canvas by sortOrder, each in hierarchy order, as textured
// triangles from two atlases (sprites, glyphs) and plain fills in one dynamic
// vertex buffer.
// The 3D renderer calls DrawOverlay after the scene (Renderer::AddOverlay).
//
// Parents draw under their children, earlier siblings under later ones.
// Build() makes the frame's triangles on the CPU and needs no window; GL
// lives in the .cpp alone.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiDrawList.h"

namespace dl {

class Canvas;
class GameObject;

class UiRenderer : public RenderOverlay {
 public:
  UiRenderer();
  ~UiRenderer() override;  // GPU objects are left to the context (call ReleaseGl while it exists)
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // This frame's triangles for a drawable of this size in pixels (the
  // layout reads Screen, which the window keeps at the same size).
  const UiDrawList& Build(int widthPx, int heightPx);
  // Builds its shader, buffer and atlas textures (Renderer::AddOverlay
  // calls it, so the first frame compiles nothing).
  void PrepareOverlay() override;
  // Builds the frame ahead of the 3D picture; true when an opaque fill covers
  // the whole screen, so the 3D picture under it is not drawn.
  bool CoversScreen(int widthPx, int heightPx) override;
  // The overlay hook: Build, upload the triangles when they differ from the
  // last frame's, draw. GL state it touches (blend, depth test, face
  // culling, scissor) is put back afterwards.
  void DrawOverlay(int widthPx, int heightPx) override;
  // Frees the GPU objects; the context must be current.
  void ReleaseGl();
  int lastDrawCalls() const { return drawCalls_; }
  int uploads() const { return uploads_; }  // frames whose triangles were sent to the GPU

  struct Gl;  // the GL objects, defined with the drawing code

 private:
  void EmitTree(GameObject& g, const UiFrame& frame, const UiRect* clip);
  bool EnsureGl();

  UiDrawList list_;
  std::vector<Canvas*> roots_;
  std::unique_ptr<Gl> gl_;
  std::vector<UiVertex> uploaded_;  // what the GPU buffer holds, sized with the list
  int drawCalls_ = 0;
  bool builtAhead_ = false;  // CoversScreen built this frame's list
  int uploads_ = 0;
  LogOnce sizeLog_;
};

}  // namespace dl
