// The 3D renderer: each frame, the live MeshRenderers seen by the main camera
// (sun, ambient, fog), the sky or clear colour, the particles, then overlays
// (the UI). The runner adds it to the World when there is a window. Reads
// Camera::main(), RenderSettings::current(), the live renderers and emitters.
//
// Conventions: the world is left-handed (x right, y up, z forward); a
// triangle (a, b, c) faces the side that cross(b - a, c - a) points to, and
// back faces are not drawn. Mesh colours multiply the material colour; all
// meshes are opaque. GPU copies of a mesh are made once, on first draw, and
// again only when its `version` changes; a copy that no live MeshRenderer has
// shown for kKeepUnusedFrames frames is freed (the road's segments come and
// go, their meshes stay with the templates). Indices go as 16 bits where the
// vertices allow. The frame's figures are trace
// read-outs: "render.meshes", "render.triangles", "render.uploads" (meshes
// sent to the GPU so far).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/render/SceneTarget.h"
#include "engine/scene/World.h"

namespace dl {

class Camera;
class MeshRenderer;
struct Mesh;

// Something drawn over the 3D picture with its own GL code. Before each
// DrawOverlay the renderer leaves this GL state:
//   framebuffer 0, viewport (0, 0, widthPx, heightPx), scissor test off,
//   depth test off, depth writes off, face culling off, stencil off,
//   blending on with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) and FUNC_ADD,
//   colour writes on, no program, vertex array 0, no buffers bound,
//   texture unit 0 active with no 2D texture, pack/unpack alignment 4.
// An overlay may change any of it; the renderer sets it again for the next.
class RenderOverlay {
 public:
  virtual ~RenderOverlay() = default;
  // Called once when the overlay is added (the context is current): build
  // shaders and buffers here rather than in the first frame.
  virtual void PrepareOverlay() {}
  // Called each frame before the 3D picture, in drawing order: true when this
  // overlay paints every pixel of the game area opaquely, so nothing under it
  // is drawn (the 3D picture and the overlays before it are skipped).
  virtual bool CoversScreen(int /*widthPx*/, int /*heightPx*/) { return false; }
  virtual void DrawOverlay(int widthPx, int heightPx) = 0;
};

class Renderer : public EngineSystem {
 public:
  static constexpr int kMaxParticles = 8192;  // billboards drawn per frame, all systems together
  static constexpr int kAntiAliasingSamples = 4;  // samples per pixel of the 3D view with anti-aliasing on
  static constexpr size_t kPrefetchVertices = 16384;  // per frame, of meshes out of sight sent to the GPU ahead
  static constexpr uint32_t kKeepUnusedFrames = 300;   // frames a GPU copy outlives its last live renderer
  static constexpr uint32_t kSweepEveryFrames = 60;    // frames between looks for such copies

  // Needs the window's GL ES 3.0 context current. Shaders that cannot be
  // built are fatal (Application::Fatal) and leave the renderer inert.
  Renderer();
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  static Renderer* current() { return current_; }
  bool ok() const { return ok_; }

  void Draw() override;

  void AddOverlay(RenderOverlay* overlay);
  void RemoveOverlay(RenderOverlay* overlay);

  // Frees the GPU copy of a mesh; call before destroying a mesh that was drawn.
  void ReleaseMesh(Mesh& mesh);

  struct FrameStats {
    int meshesDrawn = 0;
    int meshesCulled = 0;  // outside the view, wholly lost in the fog, or on a layer the camera skips
    int triangles = 0;
    int particles = 0;
    int meshUploads = 0;
    int samples = 1;  // per pixel of the 3D view (1: not multisampled)
  };
  const FrameStats& stats() const { return stats_; }
  size_t gpuMeshCount() const { return meshes_.size(); }  // GPU copies held

 private:
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    unsigned version = 0;
    uint64_t meshSerial = 0;  // the Mesh::serial uploaded
    int32_t count = 0;  // indices (or vertices when not indexed)
    uint32_t indexType = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
    uint32_t lastUsed = 0;   // the frame a live renderer last showed it
    bool indexed = true;
  };
  struct DrawItem {
    const MeshRenderer* renderer;
    const GpuMesh* gpu;
    float depth;  // squared distance to its box, for front-to-back order
  };
  struct ParticleVertex {
    float position[3];
    uint8_t color[4];
    uint8_t uv[2];
    uint8_t pad[2];
  };

  bool BuildPrograms();
  const GpuMesh* Upload(const Mesh& mesh);
  // The GPU copy of a mesh a live renderer shows, marked used this frame (nullptr: none yet).
  GpuMesh* MarkUsed(const Mesh& mesh);
  void FreeUnused();
  static void FreeGpu(GpuMesh& g);
  void DrawMeshes(const Camera& cam, const Mat4& viewProj, const Vec3& eye, const Color& fog, float fogStart,
                  float fogScale, float fogEnd);
  // Sends meshes not yet on the GPU, up to kPrefetchVertices a frame.
  void PrefetchMeshes();
  void DrawSky(const Camera& cam, const Mat4& viewProj, const Vec3& eye);
  void DrawParticles(const Camera& cam, const Mat4& viewProj, const Vec3& eye, const Color& fog, float fogStart,
                     float fogScale);
  int AppendParticles(bool additive, int first, const Vec3& eye, const Vec3& right, const Vec3& up, const Color& fog,
                      float fogStart, float fogScale);
  void ResetStateForOverlay(int w, int h);

  bool ok_ = false;
  // Lit, vertex-coloured meshes.
  uint32_t meshProgram_ = 0;
  int uViewProj_ = -1, uModel_ = -1, uNormalMat_ = -1, uTint_ = -1, uSunTo_ = -1, uSunColor_ = -1, uAmbient_ = -1,
      uEye_ = -1, uViewDir_ = -1, uFogColor_ = -1, uFog_ = -1;
  // Sky gradient.
  uint32_t skyProgram_ = 0, skyVao_ = 0;
  int uSkyInvViewProj_ = -1, uSkyEye_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1, uSkySunTo_ = -1, uSkySunColor_ = -1;
  // Particles: one dynamic buffer sized at start.
  uint32_t particleProgram_ = 0, particleVao_ = 0, particleVbo_ = 0, particleIbo_ = 0;
  int uPartViewProj_ = -1;
  std::vector<ParticleVertex> particleVerts_;
  bool particleStatesBuilt_ = false;  // both blend states drawn once

  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  uint32_t frame_ = 0;
  std::vector<DrawItem> drawList_;
  std::vector<RenderOverlay*> overlays_;
  SceneTarget sceneTarget_;
  FrameStats stats_;
  LogOnce particleOverflowLog_;
  LogOnce badMeshLog_;

  static inline Renderer* current_ = nullptr;
};

}  // namespace dl
