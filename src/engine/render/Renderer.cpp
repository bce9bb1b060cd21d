// Renderer sections:
//   [SECTION] Shaders
//   [SECTION] Set-up and tear-down
//   [SECTION] Mesh upload
//   [SECTION] Frame
//   [SECTION] Meshes
//   [SECTION] Sky
//   [SECTION] Particles
//   [SECTION] Overlays
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshGen.h"
#include "engine/os/Application.h"
#include "engine/os/Display.h"
#include "engine/os/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GlProgram.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"

namespace dl {

//-----------------------------------------------------------------------------
// [SECTION] Shaders
//-----------------------------------------------------------------------------
namespace {

// Light per vertex, one colour per triangle (its last vertex's: low-poly
// meshes carry face normals), fog per pixel by view depth (one multiply-add).
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform vec4 uTint;
uniform vec3 uSunTo;     // towards the sun
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uViewDir;   // the camera's forward
flat out vec3 vColor;    // one colour per face: the low-poly look, and nothing to interpolate
out highp float vDepth;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 n = normalize(uNormalMat * aNormal);
  float sun = max(dot(n, uSunTo), 0.0);
  vec3 light = uAmbient * (0.8 + 0.2 * n.y) + uSunColor * sun;
  vColor = aColor.rgb * uTint.rgb * light;
  vDepth = dot(world.xyz - uEye, uViewDir);  // view depth: exact under perspective interpolation
  gl_Position = uViewProj * world;
})";

const char* kMeshFs = R"(#version 300 es
precision mediump float;
flat in vec3 vColor;
in highp float vDepth;
uniform vec3 uFogColor;
uniform highp vec2 uFog;  // start depth, 1 / (end - start)
out vec4 fragColor;
void main() {
  highp float f = clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(vColor, uFogColor, f), 1.0);
})";

// A grid over the whole screen at the far plane, coloured per vertex: the
// software renderer pays per pixel, so the gradient is worked out at the
// grid's corners and only blended across the pixels.
constexpr int kSkyCols = 6, kSkyRows = 32;
const char* kSkyVs = R"(#version 300 es
const int kCols = 6;
const int kRows = 32;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uSunTo;
uniform vec3 uSunColor;
out vec3 vColor;
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
  // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
  int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 p = vec2(float(cell % kCols + cx) / float(kCols), float(cell / kCols + cy) / float(kRows)) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vec3 d = normalize(far.xyz - uEye * far.w);
  // Steep near the horizon: a camera looking down still sees the gradient.
  vec3 c = mix(uHorizon, uTop, pow(clamp(d.y, 0.0, 1.0), 0.45));
  float s = max(dot(d, uSunTo), 0.0);
  vColor = c + uSunColor * (0.25 * pow(s, 12.0) + 0.1 * pow(s, 3.0));
  gl_Position = vec4(p, 1.0, 1.0);
})";

const char* kSkyFs = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); })";

const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv * 2.0 - 1.0;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// A soft round puff.
const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  float r = dot(vUv, vUv);
  fragColor = vec4(vColor.rgb, vColor.a * clamp(1.3 - 1.3 * r, 0.0, 1.0));
})";

// A vertex attribute of the bound buffer; bytes are read as 0..1.
void Attribute(GLuint index, GLint size, GLenum type, GLsizei stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, type, type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, stride,
                        reinterpret_cast<void*>(offset));
}

void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

struct MeshVertex {
  float position[3];
  float normal[3];
  uint8_t color[4];
};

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

//-----------------------------------------------------------------------------
// [SECTION] Set-up and tear-down
//-----------------------------------------------------------------------------

Renderer::Renderer() {
  ok_ = BuildPrograms();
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
  MeshGen::SetReleaseHook([](Mesh& mesh) {
    if (current_) current_->ReleaseMesh(mesh);
  });
  ParticleSystem::SetSimulation(true);
}

Renderer::~Renderer() {
  if (current_ == this) {
    current_ = nullptr;
    MeshGen::SetReleaseHook(nullptr);
    ParticleSystem::SetSimulation(false);
  }
  if (!ok_) return;
  for (auto& [mesh, g] : meshes_) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
  }
  sceneTarget_.Release();
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteBuffers(1, &particleIbo_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(particleProgram_);
}

bool Renderer::BuildPrograms() {
  meshProgram_ = LinkGlProgram(kMeshVs, kMeshFs, "mesh");
  skyProgram_ = LinkGlProgram(kSkyVs, kSkyFs, "sky");
  particleProgram_ = LinkGlProgram(kParticleVs, kParticleFs, "particle");
  if (!meshProgram_ || !skyProgram_ || !particleProgram_) return false;
  auto at = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  uViewProj_ = at(meshProgram_, "uViewProj");
  uModel_ = at(meshProgram_, "uModel");
  uNormalMat_ = at(meshProgram_, "uNormalMat");
  uTint_ = at(meshProgram_, "uTint");
  uSunTo_ = at(meshProgram_, "uSunTo");
  uSunColor_ = at(meshProgram_, "uSunColor");
  uAmbient_ = at(meshProgram_, "uAmbient");
  uEye_ = at(meshProgram_, "uEye");
  uViewDir_ = at(meshProgram_, "uViewDir");
  uFogColor_ = at(meshProgram_, "uFogColor");
  uFog_ = at(meshProgram_, "uFog");
  uSkyInvViewProj_ = at(skyProgram_, "uInvViewProj");
  uSkyEye_ = at(skyProgram_, "uEye");
  uSkyTop_ = at(skyProgram_, "uTop");
  uSkyHorizon_ = at(skyProgram_, "uHorizon");
  uSkySunTo_ = at(skyProgram_, "uSunTo");
  uSkySunColor_ = at(skyProgram_, "uSunColor");
  uPartViewProj_ = at(particleProgram_, "uViewProj");
  return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Mesh upload
//-----------------------------------------------------------------------------

// The mesh's gpu* fields are this renderer's cache; the map keeps what it
// uploaded per mesh so a changed version is sent again.
const Renderer::GpuMesh* Renderer::Upload(const Mesh& constMesh) {
  Mesh& mesh = const_cast<Mesh&>(constMesh);
  auto it = meshes_.find(&mesh);
  if (it != meshes_.end()) {
    GpuMesh& known = it->second;
    if (mesh.gpuVertexArray == known.vao && known.version == mesh.version) return &known;
    if (mesh.gpuVertexArray != known.vao) {
      // A new mesh where a destroyed one lived: free the old copy.
      glDeleteVertexArrays(1, &known.vao);
      glDeleteBuffers(1, &known.vbo);
      if (known.ibo) glDeleteBuffers(1, &known.ibo);
      meshes_.erase(it);
      it = meshes_.end();
    }
  }
  const size_t n = mesh.positions.size();
  if (n == 0) return nullptr;
  std::vector<MeshVertex> verts(n);
  const bool hasNormals = mesh.normals.size() == n, hasColors = mesh.colors.size() == n;
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = verts[i];
    const Vec3& p = mesh.positions[i];
    const Vec3 nrm = hasNormals ? mesh.normals[i] : Vec3(0, 1, 0);
    const Color c = hasColors ? mesh.colors[i] : Color::White();
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    v.normal[0] = nrm.x, v.normal[1] = nrm.y, v.normal[2] = nrm.z;
    v.color[0] = ToByte(c.r), v.color[1] = ToByte(c.g), v.color[2] = ToByte(c.b), v.color[3] = ToByte(c.a);
  }
  // Indices that point past the vertices would read outside the buffer: such a mesh is refused.
  for (uint32_t index : mesh.indices)
    if (index >= n) {
      if (!badMeshLogged_) Log::Warn("renderer: a mesh has an index %u past its %zu vertices; not drawn", index, n);
      badMeshLogged_ = true;
      return nullptr;
    }

  GpuMesh g;
  if (it != meshes_.end()) g = it->second;  // same mesh, new data: keep its objects
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  Attribute(0, 3, GL_FLOAT, stride, offsetof(MeshVertex, position));
  Attribute(1, 3, GL_FLOAT, stride, offsetof(MeshVertex, normal));
  Attribute(2, 4, GL_UNSIGNED_BYTE, stride, offsetof(MeshVertex, color));
  g.indexed = !mesh.indices.empty();
  if (g.indexed) {
    if (!g.ibo) glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.count = static_cast<int32_t>(mesh.indices.size());
  } else {
    g.count = static_cast<int32_t>(n - n % 3);
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  g.version = mesh.version;
  mesh.gpuVertexArray = g.vao;
  mesh.gpuBuffer = g.vbo;
  mesh.gpuIndexBuffer = g.ibo;
  ++stats_.meshUploads;
  return &(meshes_[&mesh] = g);
}

void Renderer::ReleaseMesh(Mesh& mesh) {
  auto it = meshes_.find(&mesh);
  if (it == meshes_.end()) return;
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  if (it->second.ibo) glDeleteBuffers(1, &it->second.ibo);
  meshes_.erase(it);
  mesh.gpuVertexArray = mesh.gpuBuffer = mesh.gpuIndexBuffer = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Frame
//-----------------------------------------------------------------------------

void Renderer::Draw() {
  if (!ok_) return;
  const int meshUploads = stats_.meshUploads;
  stats_ = {};
  stats_.meshUploads = meshUploads;
  const int w = std::max(Screen::width(), 1), h = std::max(Screen::height(), 1);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  if (Screen::offsetX() != 0 || Screen::offsetY() != 0) {  // the letterbox bars
    glViewport(0, 0, Screen::drawableWidth(), Screen::drawableHeight());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  sceneTarget_.Begin(Screen::offsetX(), Screen::offsetY(), w, h, Display::renderScale());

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
    DrawMeshes(*cam, viewProj, eye, fog, fogStart, fogScale);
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

//-----------------------------------------------------------------------------
// [SECTION] Meshes
//-----------------------------------------------------------------------------

void Renderer::DrawMeshes(const Camera& cam, const Mat4& viewProj, const Vec3& eye, const Color& fog, float fogStart,
                          float fogScale) {
  const Frustum frustum(viewProj);
  drawList_.clear();
  for (const MeshRenderer* r : MeshRenderer::live()) {
    if (!cam.Draws(r->gameObject().layer())) {
      ++stats_.meshesCulled;
      continue;
    }
    const Mesh* mesh = r->mesh();
    if (!mesh) continue;
    if (!frustum.Overlaps(r->bounds())) {
      ++stats_.meshesCulled;
      continue;
    }
    const GpuMesh* g = Upload(*mesh);
    if (!g || g->count == 0) continue;
    // Distance to the nearest point of the box: a road under the camera sorts before the ground under it.
    const Bounds& b = r->bounds();
    const Vec3 d = glm::max(glm::max(b.min - eye, eye - b.max), Vec3(0));
    drawList_.push_back({r, g, glm::dot(d, d)});
  }
  // Nearest first: hidden pixels fail the depth test before they are shaded.
  std::sort(drawList_.begin(), drawList_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });

  const RenderSettings& rs = RenderSettings::current();
  const float sunLen = glm::length(rs.sunDirection);
  const Vec3 sunTo = sunLen > 1e-6f ? -rs.sunDirection / sunLen : Vec3(0, 1, 0);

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
  const Vec3 viewDir = cam.transform().forward();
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
      glDrawElements(GL_TRIANGLES, item.gpu->count, GL_UNSIGNED_INT, nullptr);
    else
      glDrawArrays(GL_TRIANGLES, 0, item.gpu->count);
    ++stats_.meshesDrawn;
    stats_.triangles += item.gpu->count / 3;
  }
  glBindVertexArray(0);
  glFrontFace(GL_CW);
}

//-----------------------------------------------------------------------------
// [SECTION] Sky
//-----------------------------------------------------------------------------

void Renderer::DrawSky(const Camera& cam, const Mat4& viewProj, const Vec3& eye) {
  const RenderSettings& rs = RenderSettings::current();
  const float sunLen = glm::length(rs.sunDirection);
  const Vec3 sunTo = sunLen > 1e-6f ? -rs.sunDirection / sunLen : Vec3(0, 1, 0);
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

//-----------------------------------------------------------------------------
// [SECTION] Particles
//-----------------------------------------------------------------------------

// Writes the billboards of every live system of one blend kind from `first`
// on; returns the new end (in quads).
int Renderer::AppendParticles(bool additive, int first, const Vec3& eye, const Vec3& right, const Vec3& up,
                              const Color& fog, float fogStart, float fogScale) {
  const Vec3 viewDir = glm::cross(right, up);  // left-handed: right x up = forward
  int q = first;
  for (const ParticleSystem* ps : ParticleSystem::live()) {
    if (ps->additive != additive || ps->particleCount() == 0) continue;
    const ParticleSystem::Particle* parts = ps->particles();
    for (int i = 0; i < ps->particleCount(); ++i) {
      if (q >= kMaxParticles) {
        if (!particleOverflowLogged_) {
          Log::Warn("renderer: more than %d particles in a frame; the rest are not drawn", kMaxParticles);
          particleOverflowLogged_ = true;
        }
        return q;
      }
      const ParticleSystem::Particle& p = parts[i];
      const float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
      const float half = 0.5f * (ps->startSize + (ps->endSize - ps->startSize) * t);
      Color c = Lerp(ps->startColor, ps->endColor, t);
      // Fog: smoke takes the fog colour, glow fades out.
      const float f = Clamp01((glm::dot(p.position - eye, viewDir) - fogStart) * fogScale);
      if (additive) {
        c.a *= 1.0f - f;
      } else {
        c.r += (fog.r - c.r) * f, c.g += (fog.g - c.g) * f, c.b += (fog.b - c.b) * f;
      }
      const uint8_t rgba[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
      const Vec3 r = right * half, u = up * half;
      const Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
      static const uint8_t kUv[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
      ParticleVertex* v = &particleVerts_[static_cast<size_t>(q) * 4];
      for (int k = 0; k < 4; ++k) {
        v[k].position[0] = corners[k].x, v[k].position[1] = corners[k].y, v[k].position[2] = corners[k].z;
        std::copy(rgba, rgba + 4, v[k].color);
        v[k].uv[0] = kUv[k][0], v[k].uv[1] = kUv[k][1];
      }
      ++q;
    }
  }
  return q;
}

void Renderer::DrawParticles(const Camera& cam, const Mat4& viewProj, const Vec3& eye, const Color& fog,
                             float fogStart, float fogScale) {
  if (ParticleSystem::live().empty()) return;
  const Vec3 right = cam.transform().right(), up = cam.transform().up();
  const int blended = AppendParticles(false, 0, eye, right, up, fog, fogStart, fogScale);
  const int total = AppendParticles(true, blended, eye, right, up, fog, fogStart, fogScale);
  stats_.particles = total;
  if (total == 0) return;

  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(static_cast<size_t>(total) * 4 * sizeof(ParticleVertex)),
                  particleVerts_.data());
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(uPartViewProj_, 1, GL_FALSE, &viewProj[0][0]);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);  // particles are seen through each other
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  if (blended > 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, blended * 6, GL_UNSIGNED_SHORT, nullptr);
  }
  if (total > blended) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawElements(GL_TRIANGLES, (total - blended) * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(blended) * 6 * sizeof(uint16_t)));
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Overlays
//-----------------------------------------------------------------------------

void Renderer::AddOverlay(RenderOverlay* overlay) {
  if (overlay && std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) overlays_.push_back(overlay);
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
