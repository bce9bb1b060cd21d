// What the renderer's .cpp files share: the sky grid's size, vertex attribute
// and uniform helpers. Only this group's .cpp files include it. By topic:
//   Renderer.cpp           set-up, the frame, meshes, sky and overlays
//   RendererShaders.cpp    the shader sources and their programs
//   RendererMeshCache.cpp  the GPU copies of meshes, kept per mesh
//   RendererParticles.cpp  particle billboards
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "engine/core/Math.h"

namespace dl::render_detail {

// A grid over the whole screen at the far plane, coloured per vertex: the
// software renderer pays per pixel, so the gradient is worked out at the
// grid's corners and only blended across the pixels.
constexpr int kSkyCols = 6, kSkyRows = 32;

// A vertex attribute of the bound buffer; bytes are read as 0..1.
inline void Attribute(GLuint index, GLint size, GLenum type, GLsizei stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, type, type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, stride,
                        reinterpret_cast<void*>(offset));
}

inline void SetColor3(GLint loc, const Color& c) { glUniform3f(loc, c.r, c.g, c.b); }

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

}  // namespace dl::render_detail
