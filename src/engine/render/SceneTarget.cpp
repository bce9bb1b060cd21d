/*
 * Picks a drawing target for each frame's 3D view and brings an off-screen picture back to the
 * window. Begin settles the mode from scale and sample count, falling back from multisampled to
 * scaled to the plain window when a buffer cannot be made. End acts on the mode and area Begin
 * stored, so the two must be called as a pair: multi_ is resolved into single_, and single_ is
 * drawn onto the area. Buffers last between frames until their size or kind changes, and a refused
 * kind is remembered so that it is not tried again every frame.
 */
#include "engine/render/SceneTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"

namespace dl {

// On failure the buffer is left empty and status holds the framebuffer status, or 0 when GL
// reported an error instead. A rebuild leaves framebuffer 0 bound, so the caller binds fbo itself.
bool SceneTarget::Buffer::Ensure(int width, int height, int sampleCount, bool withDepth, uint32_t& status) {
  status = GL_FRAMEBUFFER_COMPLETE;
  if (fbo && w == width && h == height && samples == sampleCount && hasDepth == withDepth) return true;
  Release();
  // glGetError hands back one recorded error per call, so it takes a loop to clear older ones.
  while (glGetError() != GL_NO_ERROR) {
  }  // only this buffer's own errors count below
  glGenFramebuffers(1, &fbo);
  // GL ES 3.0 has no multisampled textures, so that colour is a renderbuffer and must be resolved
  // before it can be sampled. Composite reads the single-sampled one as a texture.
  if (sampleCount > 1) {
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, width, height);
  } else {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    // This storage is immutable: a new size needs a new texture, which is why Ensure releases
    // everything first.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  if (withDepth) {
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    if (sampleCount > 1)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH_COMPONENT24, width, height);
    else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (sampleCount > 1) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  else glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (withDepth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  samples = sampleCount;  // Release tells the colour's kind by it
  status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    if (status == GL_FRAMEBUFFER_COMPLETE) status = 0;  // the storage itself was refused
    Release();
    return false;
  }
  w = width;
  h = height;
  samples = sampleCount;
  hasDepth = withDepth;
  return true;
}

// Works on an empty or half-built buffer, since each name is tested. samples must still describe
// the colour when it is deleted, because textures and renderbuffers have separate names.
void SceneTarget::Buffer::Release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color && samples > 1) glDeleteRenderbuffers(1, &color);
  else if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  fbo = color = depth = 0;
  w = h = samples = 0;
  hasDepth = false;
}

namespace {

// The picture over the game's area: two triangles from the vertex index.
const char* kCompositeVs = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 || gl_VertexID == 2 || gl_VertexID == 4 ? 1.0 : 0.0,
                gl_VertexID == 2 || gl_VertexID == 4 || gl_VertexID == 5 ? 1.0 : 0.0);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

const char* kCompositeFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uPicture;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); })";

}  // namespace

// Deletes GL objects, so the context they were made in must still be current.
SceneTarget::~SceneTarget() { Release(); }

// program_ doubles as the mark that this has run, so Begin can call it every frame at the cost of
// one test.
bool SceneTarget::Prepare() {
  if (program_) return true;
  program_ = LinkGlProgram(kCompositeVs, kCompositeFs, "picture");
  if (!program_) return false;
  uTexture_ = glGetUniformLocation(program_, "uPicture");
  // Stays without attributes: the vertex shader works out its corners from gl_VertexID.
  glGenVertexArrays(1, &vao_);
  return true;
}

// The failure flags and offered_ are kept, so a kind of buffer refused before stays off
// afterwards.
void SceneTarget::Release() {
  multi_.Release();
  single_.Release();
  mode_ = Mode::Window;
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  program_ = vao_ = 0;
}

int SceneTarget::MaxSamples() {
  GLint n = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &n);
  return std::max(1, static_cast<int>(n));
}

int SceneTarget::pixelsWide() const {
  switch (mode_) {
    case Mode::Window: return w_;
    case Mode::Scaled: return single_.w;
    case Mode::Multisampled:
    case Mode::MultisampledScaled: return multi_.w;
  }
  return w_;
}

void SceneTarget::Begin(int x, int y, int w, int h, float scale, int samples, int drawableW, int drawableH) {
  x_ = x;
  y_ = y;
  w_ = std::clamp(w, 1, std::max(1, drawableW));
  h_ = std::clamp(h, 1, std::max(1, drawableH));
  mode_ = Mode::Window;
  // A scale within a thousandth of one counts as full size and avoids a needless stretch. At 0.75,
  // an area of 540 x 960 is drawn as 405 x 720.
  const bool scaled = scale < 0.999f;
  const int sw = scaled ? std::max(1, static_cast<int>(std::lround(static_cast<float>(w_) * scale))) : w_;
  const int sh = scaled ? std::max(1, static_cast<int>(std::lround(static_cast<float>(h_) * scale))) : h_;
  uint32_t status = 0;

  if (samples > 1 && !multiFailed_) {
    if (offered_ == 0) offered_ = MaxSamples();  // asked once: it belongs to the context
    samples_ = std::min(samples, offered_);
    if (samples_ < 2) {
      multiLog_.Warn("renderer: the GL context offers no multisampling; drawing without anti-aliasing");
      multiFailed_ = true;
    } else if (!Prepare() || !multi_.Ensure(sw, sh, samples_, true, status) ||
               !single_.Ensure(sw, sh, 1, false, status)) {
      multiLog_.Warn("renderer: no %dx multisampled buffer of %dx%d (status 0x%x); drawing without anti-aliasing",
                     samples_, sw, sh, status);
      multi_.Release();
      multiFailed_ = true;
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, multi_.fbo);
      glViewport(0, 0, sw, sh);
      glDisable(GL_SCISSOR_TEST);
      mode_ = scaled ? Mode::MultisampledScaled : Mode::Multisampled;
      return;
    }
  }
  // Also reached after a failure above, where multi_ is already empty.
  if (multi_.fbo) multi_.Release();  // anti-aliasing was switched off: give its memory back

  if (scaled && !scaledFailed_) {
    // Here single_ is drawn into directly and needs depth; as a resolve target it has none.
    // Switching between the two uses therefore rebuilds it, even at the same size.
    if (Prepare() && single_.Ensure(sw, sh, 1, true, status)) {
      glBindFramebuffer(GL_FRAMEBUFFER, single_.fbo);
      glViewport(0, 0, sw, sh);
      glDisable(GL_SCISSOR_TEST);
      mode_ = Mode::Scaled;
      return;
    }
    Log::Warn("renderer: no off-screen buffer of %dx%d (status 0x%x); drawing at full resolution", sw, sh, status);
    scaledFailed_ = true;
  }
  if (single_.fbo) single_.Release();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(x, y, w_, h_);
  // Clears reach only the game's area, never the bars beside it.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w_, h_);
}

// The off-screen picture onto the game's area as one textured rectangle.
void SceneTarget::Composite(bool stretch) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(x_, y_, w_, h_);
  // State left by the 3D pass could hide the rectangle or mix it with what is behind it.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(program_);
  glUniform1i(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, single_.color);
  // Without stretching, one texel falls on one pixel, so nearest copies the picture exactly.
  const GLint filter = stretch ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

void SceneTarget::End() {
  if (mode_ == Mode::Multisampled || mode_ == Mode::MultisampledScaled) {
    // The resolve: between buffers of one size and format, as GL ES asks.
    glDisable(GL_SCISSOR_TEST);
    // Only colour is resolved; the depth in multi_ is not carried over.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multi_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, single_.fbo);
    glBlitFramebuffer(0, 0, multi_.w, multi_.h, 0, 0, single_.w, single_.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Composite(mode_ == Mode::MultisampledScaled);
  } else if (mode_ == Mode::Scaled) {
    Composite(true);
  }
  // In window mode this is all End does: it lifts the scissor Begin set, so later drawing can
  // reach the whole window. mode_ stays as it is, so samples() and pixelsWide() still describe
  // this frame.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace dl
