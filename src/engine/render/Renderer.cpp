// The renderer: set-up, the frame, the meshes front to back, the sky, and the
// overlays drawn last. Shaders, the GPU mesh cache and particles have files
// of their own (see RendererInternal.h).
//
// [SECTION] Set-up and tear-down
// [SECTION] Frame
// [SECTION] Meshes
// [SECTION] Sky
// [SECTION] Overlays
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshGen.h"
#include "engine/os/Application.h"
#include "engine/os/Display.h"
#include "engine/os/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RendererInternal.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace render_detail;

namespace {

// The six planes of a view-projection (normals inward), for box tests.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  bool Overlaps(const Bounds& b) const {
    for (const Vec4& p : planes) {
      const Vec3 far(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
      if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
    }
    return true;
  }
};

// Fog as the shaders take it: start distance and 1 / (end - start); off when end <= start.
void FogTerms(const RenderSettings& rs, float& start, float& scale) {
  if (rs.fogEnd > rs.fogStart) {
    start = rs.fogStart;
    scale = 1.0f / (rs.fogEnd - rs.fogStart);
  } else {
    start = 1e30f;
    scale = 0.0f;
  }
}

}  // namespace

// =============================================================================
// [SECTION] Set-up and tear-down
// =============================================================================

Renderer::Renderer() {
  ok_ = BuildPrograms() && sceneTarget_.Prepare();
  if (!ok_) {
    Application::Fatal(1, "renderer: cannot build its shaders (see the lines above)");
    return;
  }
  glGenVertexArrays(1, &skyVao_);

  // Particles: vertex buffer for the most billboards a frame draws, indices made once.
  particleVerts_.resize(static_cast<size_t>(kMaxParticles) * 4);
  std::vector<uint16_t> idx(static_cast<size_t>(kMaxParticles) * 6);
  for (int q = 0; q < kMaxParticles; ++q) {
    const uint16_t v = static_cast<uint16_t>(q * 4);
    uint16_t* o = &idx[static_cast<size_t>(q) * 6];
    o[0] = v;
    o[1] = static_cast<uint16_t>(v + 1);
    o[2] = static_cast<uint16_t>(v + 2);
    o[3] = v;
    o[4] = static_cast<uint16_t>(v + 2);
    o[5] = static_cast<uint16_t>(v + 3);
  }
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(ParticleVertex)), nullptr,
               GL_DYNAMIC_DRAW);
  glGenBuffers(1, &particleIbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(ParticleVertex);
  Attribute(0, 3, GL_FLOAT, stride, offsetof(ParticleVertex, position));
  Attribute(1, 4, GL_UNSIGNED_BYTE, stride, offsetof(ParticleVertex, color));
  Attribute(2, 2, GL_UNSIGNED_BYTE, stride, offsetof(ParticleVertex, uv));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  drawList_.reserve(4096);
  overlays_.reserve(8);
  meshes_.reserve(1024);
  current_ = this;
  // The frame's figures in the trace.
  Readouts::Add(nullptr, "render.meshes", [this](TraceWriter& t) { t.Int(stats_.meshesDrawn); });
  Readouts::Add(nullptr, "render.triangles", [this](TraceWriter& t) { t.Int(stats_.triangles); });
  Readouts::Add(nullptr, "render.uploads", [this](TraceWriter& t) { t.Int(stats_.meshUploads); });
  MeshGen::SetReleaseHook([](Mesh& mesh) {
    if (current_) current_->ReleaseMesh(mesh);
  });
  ParticleSystem::SetSimulation(true);
}

Renderer::~Renderer() {
  if (current_ == this) {
    current_ = nullptr;
    for (const char* name : {"render.meshes", "render.triangles", "render.uploads"}) Readouts::Remove(name);
    MeshGen::SetReleaseHook(nullptr);
    ParticleSystem::SetSimulation(false);
  }
  if (!ok_) return;
  for (auto& [mesh, g] : meshes_) FreeGpu(g);
  sceneTarget_.Release();
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteBuffers(1, &particleIbo_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(particleProgram_);
}

// =============================================================================
// [SECTION] Frame
// =============================================================================

void Renderer::Draw() {
  if (!ok_) return;
  const int meshUploads = stats_.meshUploads;
  stats_ = {};
  stats_.meshUploads = meshUploads;
  if (++frame_ % kSweepEveryFrames == 0) FreeUnused();
  const int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
  // An overlay that paints the whole game area opaquely (a full-screen menu)
  // hides the 3D picture and the overlays before it: they are not drawn, and
  // the meshes in view are only sent to the GPU ahead, for when it goes.
  size_t firstOverlay = 0;
  for (size_t i = 0; i < overlays_.size(); ++i) {
    ResetStateForOverlay(w, h);
    if (overlays_[i]->CoversScreen(w, h)) firstOverlay = i + 1;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  if (Screen::offsetX() != 0 || Screen::offsetY() != 0) {  // the letterbox bars
    glViewport(0, 0, Screen::drawableWidth(), Screen::drawableHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (firstOverlay > 0) {
    PrefetchMeshes();
    for (size_t i = firstOverlay - 1; i < overlays_.size(); ++i) {
      ResetStateForOverlay(w, h);
      overlays_[i]->DrawOverlay(w, h);
    }
    ResetStateForOverlay(w, h);
    return;
  }
  sceneTarget_.Begin(Screen::offsetX(), Screen::offsetY(), w, h, Display::renderScale(),
                     Display::antiAliasing() ? kAntiAliasingSamples : 1, Screen::drawableWidth(),
                     Screen::drawableHeight());
  stats_.samples = sceneTarget_.samples();

  const Camera* cam = Camera::main();
  if (!cam) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    const RenderSettings& rs = RenderSettings::current();
    const Color fog = rs.fogFollowsCamera ? cam->distanceColor() : rs.fogColor;
    float fogStart, fogScale;
    FogTerms(rs, fogStart, fogScale);
    const Mat4 viewProj = cam->projectionMatrix(static_cast<float>(w) / static_cast<float>(h)) * cam->viewMatrix();
    const Vec3 eye = cam->transform().position();

    if (cam->clearFlags == CameraClearFlags::SolidColor) {
      const Color& bg = cam->backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);  // the sky covers every pixel the meshes leave
    }
    DrawMeshes(*cam, viewProj, eye, fog, fogStart, fogScale, rs.fogEnd);
    if (cam->clearFlags != CameraClearFlags::SolidColor) DrawSky(*cam, viewProj, eye);
    DrawParticles(*cam, viewProj, eye, fog, fogStart, fogScale);
  }
  sceneTarget_.End();

  for (RenderOverlay* o : overlays_) {
    ResetStateForOverlay(w, h);
    o->DrawOverlay(w, h);
  }
  ResetStateForOverlay(w, h);
}

// =============================================================================
// [SECTION] Meshes
// =============================================================================

void Renderer::DrawMeshes(const Camera& cam, const Mat4& viewProj, const Vec3& eye, const Color& fog, float fogStart,
                          float fogScale, float fogEnd) {
  const Frustum frustum(viewProj);
  const Vec3 viewDir = cam.transform().forward();
  const Vec3 viewSpan = glm::abs(viewDir);
  // A mesh wholly past the fog's end is drawn in the fog colour alone. Where
  // what lies behind it has that colour too, it is not drawn at all: behind
  // a solid-colour clear everywhere; under the sky gradient only below the
  // horizon (the eye's height), where the sky is the horizon colour the fog
  // takes.
  const bool solidClear = cam.clearFlags == CameraClearFlags::SolidColor;
  const Color& behind = solidClear ? cam.backgroundColor : cam.skyHorizon;
  const bool fogged = fogScale > 0 && fog.r == behind.r && fog.g == behind.g && fog.b == behind.b;
  // Meshes out of sight are sent to the GPU ahead, a few a frame, so the
  // frame that first shows a new stretch of road does not send it all.
  size_t prefetch = kPrefetchVertices;
  auto sendAhead = [&](const Mesh& m) {
    if (MarkUsed(m) || prefetch == 0) return;
    prefetch -= std::min(prefetch, std::max<size_t>(m.positions.size(), 1));
    (void)Upload(m);
  };
  drawList_.clear();
  for (const MeshRenderer* r : MeshRenderer::live()) {
    const Mesh* mesh = r->mesh();
    if (!cam.Draws(r->gameObject().layer())) {
      ++stats_.meshesCulled;
      if (mesh) MarkUsed(*mesh);
      continue;
    }
    if (!mesh) continue;
    const Bounds& b = r->bounds();
    if (!frustum.Overlaps(b)) {
      ++stats_.meshesCulled;
      sendAhead(*mesh);
      continue;
    }
    if (fogged && (solidClear || b.max.y < eye.y)) {
      const Vec3 centre = (b.min + b.max) * 0.5f, half = (b.max - b.min) * 0.5f;
      const float nearestDepth = glm::dot(centre - eye, viewDir) - glm::dot(half, viewSpan);
      if (nearestDepth > fogEnd) {
        ++stats_.meshesCulled;
        sendAhead(*mesh);
        continue;
      }
    }
    const GpuMesh* g = Upload(*mesh);
    if (!g || g->count == 0) continue;
    // Distance to the nearest point of the box: a road under the camera sorts before the ground under it.
    const Vec3 d = glm::max(glm::max(b.min - eye, eye - b.max), Vec3(0));
    drawList_.push_back({r, g, glm::dot(d, d)});
  }
  // Nearest first: hidden pixels fail the depth test before they are shaded.
  std::sort(drawList_.begin(), drawList_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });

  const RenderSettings& rs = RenderSettings::current();
  const Vec3 sunTo = rs.sunTo();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  GLenum front = GL_CW;  // left-handed world seen through a left-handed view: front faces wind clockwise
  glFrontFace(front);
  glUseProgram(meshProgram_);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(uSunTo_, sunTo.x, sunTo.y, sunTo.z);
  SetColor3(uSunColor_, rs.sunColor);
  SetColor3(uAmbient_, rs.ambientColor);
  glUniform3f(uEye_, eye.x, eye.y, eye.z);
  glUniform3f(uViewDir_, viewDir.x, viewDir.y, viewDir.z);
  SetColor3(uFogColor_, fog);
  glUniform2f(uFog_, fogStart, fogScale);

  for (const DrawItem& item : drawList_) {
    const MeshRenderer& r = *item.renderer;
    const GLenum want = r.mirrored() ? GL_CCW : GL_CW;
    if (want != front) glFrontFace(front = want);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, &r.transform().localToWorld()[0][0]);
    glUniformMatrix3fv(uNormalMat_, 1, GL_FALSE, &r.normalMatrix()[0][0]);
    const Color& c = r.drawColor();
    glUniform4f(uTint_, c.r, c.g, c.b, c.a);
    glBindVertexArray(item.gpu->vao);
    if (item.gpu->indexed)
      glDrawElements(GL_TRIANGLES, item.gpu->count, item.gpu->indexType, nullptr);
    else
      glDrawArrays(GL_TRIANGLES, 0, item.gpu->count);
    ++stats_.meshesDrawn;
    stats_.triangles += item.gpu->count / 3;
  }
  glBindVertexArray(0);
  glFrontFace(GL_CW);
}

void Renderer::PrefetchMeshes() {
  size_t budget = kPrefetchVertices;
  for (const MeshRenderer* r : MeshRenderer::live()) {
    const Mesh* mesh = r->mesh();
    if (!mesh || MarkUsed(*mesh)) continue;
    if (budget == 0) continue;  // the rest next frame; still marked used
    budget -= std::min(budget, std::max<size_t>(mesh->positions.size(), 1));
    (void)Upload(*mesh);
  }
}

// =============================================================================
// [SECTION] Sky
// =============================================================================

void Renderer::DrawSky(const Camera& cam, const Mat4& viewProj, const Vec3& eye) {
  const RenderSettings& rs = RenderSettings::current();
  const Vec3 sunTo = rs.sunTo();
  const Mat4 inv = glm::inverse(viewProj);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);  // only where no mesh was drawn (depth still at the far plane)
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  glUniformMatrix4fv(uSkyInvViewProj_, 1, GL_FALSE, &inv[0][0]);
  glUniform3f(uSkyEye_, eye.x, eye.y, eye.z);
  SetColor3(uSkyTop_, cam.skyTop);
  SetColor3(uSkyHorizon_, cam.skyHorizon);
  glUniform3f(uSkySunTo_, sunTo.x, sunTo.y, sunTo.z);
  SetColor3(uSkySunColor_, rs.sunColor);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCols * kSkyRows * 6);
  glBindVertexArray(0);
  glDepthFunc(GL_LESS);
}

// =============================================================================
// [SECTION] Overlays
// =============================================================================

void Renderer::AddOverlay(RenderOverlay* overlay) {
  if (!overlay || std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end()) return;
  overlays_.push_back(overlay);
  overlay->PrepareOverlay();
  ResetStateForOverlay(std::max(Screen::width(), 1), std::max(Screen::height(), 1));
}

void Renderer::RemoveOverlay(RenderOverlay* overlay) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

void Renderer::ResetStateForOverlay(int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(Screen::offsetX(), Screen::offsetY(), w, h);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace dl
