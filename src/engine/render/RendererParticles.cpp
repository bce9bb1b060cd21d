// Particle billboards: every live system's particles as camera-facing quads
// in one dynamic buffer, blended ones first, then the additive ones.
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RendererInternal.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace render_detail;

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
        particleOverflowLog_.Warn("renderer: more than %d particles in a frame; the rest are not drawn", kMaxParticles);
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
  // The software renderer builds its pixel code for each drawing state the
  // first time it is used; a first smoke puff or booster flame mid-race
  // would wait for that. The first frame draws both kinds of puff once, as
  // one point (nothing reaches the picture).
  int blended = 0, total = 0;
  if (!particleStatesBuilt_) {
    particleStatesBuilt_ = true;
    const Vec3 at = eye + cam.transform().forward();
    for (int k = 0; k < 8; ++k) {
      ParticleVertex& v = particleVerts_[static_cast<size_t>(k)];
      v = {{at.x, at.y, at.z}, {0, 0, 0, 0}, {0, 0}, {0, 0}};
    }
    blended = 1;
    total = 2;
  } else {
    if (ParticleSystem::live().empty()) return;
    const Vec3 right = cam.transform().right(), up = cam.transform().up();
    blended = AppendParticles(false, 0, eye, right, up, fog, fogStart, fogScale);
    total = AppendParticles(true, blended, eye, right, up, fog, fogStart, fogScale);
    stats_.particles = total;
    if (total == 0) return;
  }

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

}  // namespace dl
