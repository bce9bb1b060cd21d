#include "engine/render/SceneTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace dl {

SceneTarget::~SceneTarget() { Release(); }

void SceneTarget::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  bufW_ = bufH_ = 0;
}

bool SceneTarget::Ensure(int w, int h) {
  if (fbo_ && bufW_ == w && bufH_ == h) return true;
  Release();
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Warn("renderer: no off-screen buffer of %dx%d (status 0x%x); drawing at full resolution", w, h, status);
    Release();
    failed_ = true;
    return false;
  }
  bufW_ = w;
  bufH_ = h;
  return true;
}

void SceneTarget::Begin(int x, int y, int w, int h, float scale) {
  x_ = x;
  y_ = y;
  w_ = w;
  h_ = h;
  offScreen_ = false;
  if (scale < 0.999f && !failed_) {
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
    if (Ensure(sw, sh)) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      glViewport(0, 0, sw, sh);
      glDisable(GL_SCISSOR_TEST);
      offScreen_ = true;
      return;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(x, y, w, h);
  // Clears reach only the game's area, never the bars beside it.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
}

void SceneTarget::End() {
  if (offScreen_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, bufW_, bufH_, x_, y_, x_ + w_, y_ + h_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  offScreen_ = false;
}

}  // namespace dl
