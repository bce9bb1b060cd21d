// UiRenderer: the interface's triangles and their GL drawing.
//
// [SECTION] Building the frame (CPU)
// [SECTION] GL resources
// [SECTION] Drawing

#include "engine/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/os/Input.h"
#include "engine/render/GlProgram.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiFocus.h"
#include "engine/ui/UiFont.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiSprites.h"

namespace dl {

// =============================================================================
// [SECTION] Building the frame (CPU)
// =============================================================================

UiRenderer::UiRenderer() {
  roots_.reserve(32);
  // Room for as many vertices as the list starts with, so the copy DrawOverlay keeps for its
  // comparison does not allocate until the list outgrows that.
  uploaded_.reserve(list_.vertices().capacity());
}
UiRenderer::~UiRenderer() = default;

const UiDrawList& UiRenderer::Build(int widthPx, int heightPx) {
  if (widthPx != Screen::width() || heightPx != Screen::height())
    sizeLog_.Warn("interface: drawing %dx%d but the screen is %dx%d; pointer hits will not match the picture", widthPx,
                  heightPx, Screen::width(), Screen::height());
  // A text that fills the glyph atlas starts it again; the frame is then
  // built once more so every glyph refers to the new atlas.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t generation = UiFont::generation();
    list_.Begin(widthPx, heightPx);
    Canvas::RootsInDrawOrder(roots_);
    for (Canvas* c : roots_) EmitTree(c->gameObject(), c->rootFrame(), nullptr);
    UiFocus::EmitRing(list_);  // over everything: the button the d-pad or keys chose
    // An unchanged generation means every glyph position in the list belongs to the atlas as it is
    // now. The limit of two passes keeps a frame whose glyphs cannot share one atlas from looping
    // for ever.
    if (UiFont::generation() == generation) break;
  }
  return list_;
}

// Walks the tree parent first: an object's own graphics, then its children in order, so what comes
// later lies on top. `frame` is this object's finished layout, from which each child's is derived;
// a null `clip` means unclipped.
void UiRenderer::EmitTree(GameObject& g, const UiFrame& frame, const UiRect* clip) {
  if (!g.activeInHierarchy() || frame.scale.x == 0 || frame.scale.y == 0) return;
  UiRect masked;
  if (const auto* m = g.GetComponent<RectMask>(); m && m->isActiveAndEnabled()) {
    // A mask inside a mask can only narrow the clip: 0 to 100 across, met by a mask from 50 to
    // 150, leaves 50 to 100. It is set before the loop below, so it also cuts the graphics on the
    // mask's own object.
    masked = clip ? clip->Intersect(frame.ScreenRect()) : frame.ScreenRect();
    if (masked.empty()) return;
    // Points at this call's local, which outlives the recursion below; the caller's clip is
    // untouched, so siblings of this object are not cut by its mask.
    clip = &masked;
  }
  for (const auto& c : g.components()) {
    auto* gr = dynamic_cast<UiGraphic*>(c.get());
    if (!gr || !gr->isActiveAndEnabled()) continue;
    list_.SetClip(clip);
    gr->Emit(list_, frame);
  }
  for (GameObject* ch : g.children())
    if (ch->activeInHierarchy()) EmitTree(*ch, RectTransform::ChildFrame(frame, *ch), clip);
}

// =============================================================================
// [SECTION] GL resources
// =============================================================================

struct UiRenderer::Gl {
  // At most one of the two is set. `failed` stays for good: ReleaseGl leaves a set that never
  // became ready in place, so set-up is not tried again each frame.
  bool ready = false, failed = false;
  GLuint program = 0, fillProgram = 0, vao = 0, vbo = 0, spriteTex = 0, glyphTex = 0;
  GLuint exactSampler = 0;  // nearest texel: for glyphs drawn texel for texel
  GLint uScreen = -1, uTex = -1, uFillScreen = -1;
  size_t vboBytes = 0;
};

namespace {

// Positions are pixels from the bottom left, y up. On a screen 1280 wide, x = 320 becomes 320 /
// 1280 * 2 - 1 = -0.5 in clip space.
const char* kVertexSrc = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_col;
void main() {
  v_uv = a_uv;
  v_col = a_col;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// DrawOverlay blends with GL_ONE for the source, so this product must come out premultiplied: the
// vertex colour has to be premultiplied just as the texel is.
const char* kFragmentSrc = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_col;
uniform sampler2D u_tex;
out vec4 o_col;
void main() { o_col = texture(u_tex, v_uv) * v_col; }
)";

// Plain fills: the colour alone, no texture read.
const char* kFillVertexSrc = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 2) in vec4 a_col;
uniform vec2 u_screen;
out vec4 v_col;
void main() {
  v_col = a_col;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFillFragmentSrc = R"(#version 300 es
precision mediump float;
in vec4 v_col;
out vec4 o_col;
void main() { o_col = v_col; }
)";

// Leaves the new texture bound; InitGl relies on that when it sets the glyph texture's swizzle.
GLuint MakeTexture(GLint internalFormat, GLenum format, int size, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, format, GL_UNSIGNED_BYTE, pixels);
  // GL's default minifying filter wants mipmaps. Only level 0 is given here, so without this line
  // the texture would be incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

bool InitGl(UiRenderer::Gl& gl, size_t vertexCapacity) {
  gl.program = LinkGlProgram(kVertexSrc, kFragmentSrc, "interface");
  gl.fillProgram = LinkGlProgram(kFillVertexSrc, kFillFragmentSrc, "interface fill");
  if (!gl.program || !gl.fillProgram) return false;
  gl.uScreen = glGetUniformLocation(gl.program, "u_screen");
  gl.uTex = glGetUniformLocation(gl.program, "u_tex");
  gl.uFillScreen = glGetUniformLocation(gl.fillProgram, "u_screen");

  glGenVertexArrays(1, &gl.vao);
  // One vertex array serves both programs because their shaders fix the same attribute locations;
  // the fill program just does not read location 1.
  glBindVertexArray(gl.vao);
  glGenBuffers(1, &gl.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  gl.vboBytes = vertexCapacity * sizeof(UiVertex);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.vboBytes), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  // The pointer calls record the buffer bound at that moment, so the vertex buffer must be bound
  // before them.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
  glBindVertexArray(0);

  gl.spriteTex = MakeTexture(GL_RGBA8, GL_RGBA, UiSprites::kAtlasSize, UiSprites::pixels().data());
  UiSprites::ReleasePixels();  // the GPU has them now
  gl.glyphTex = MakeTexture(GL_R8, GL_RED, UiFont::kAtlasSize, UiFont::atlas().data());
  // One channel of coverage read as premultiplied white: (a, a, a, a).
  const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
  // Without the swizzle a one-channel texel reads as (a, 0, 0, 1). Adding i works because the four
  // swizzle enums follow one another in the order R, G, B, A.
  for (GLenum i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, swizzle[i]);
  // A sampler object overrides the texture's own filters while bound, so the one glyph texture can
  // be read both smoothly and texel for texel.
  glGenSamplers(1, &gl.exactSampler);
  glSamplerParameteri(gl.exactSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(gl.exactSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(gl.exactSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(gl.exactSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  int first = 0, end = 0;
  UiFont::TakeDirtyRows(first, end);  // all of it is uploaded now
  return true;
}

}  // namespace

// Needs the GL context current. Dropping `gl_` makes the next EnsureGl create everything afresh.
void UiRenderer::ReleaseGl() {
  uploaded_.clear();
  if (!gl_ || !gl_->ready) return;
  glDeleteProgram(gl_->program);
  glDeleteProgram(gl_->fillProgram);
  glDeleteBuffers(1, &gl_->vbo);
  glDeleteVertexArrays(1, &gl_->vao);
  glDeleteTextures(1, &gl_->spriteTex);
  glDeleteTextures(1, &gl_->glyphTex);
  glDeleteSamplers(1, &gl_->exactSampler);
  gl_.reset();
}

// =============================================================================
// [SECTION] Drawing
// =============================================================================

bool UiRenderer::EnsureGl() {
  if (!gl_) gl_ = std::make_unique<Gl>();
  Gl& gl = *gl_;
  if (gl.failed) return false;
  if (!gl.ready) {
    gl.ready = InitGl(gl, list_.vertices().capacity());
    if (!gl.ready) {
      gl.failed = true;
      Log::Error("interface: GL set-up failed; the interface is not drawn");
      return false;
    }
    // The new vertex buffer holds nothing yet. A copy left from an older one could match the next
    // frame's list and wrongly skip its upload.
    uploaded_.clear();
  }
  return true;
}

void UiRenderer::PrepareOverlay() { (void)EnsureGl(); }

// Builds the frame early to answer, and leaves the list for a DrawOverlay of the same size to use,
// so the tree is walked once. Changes to the interface between the two calls do not show in that
// frame. False too when GL is unavailable, as nothing will be drawn.
bool UiRenderer::CoversScreen(int widthPx, int heightPx) {
  builtAhead_ = false;
  if (widthPx <= 0 || heightPx <= 0 || !EnsureGl()) return false;
  Build(widthPx, heightPx);
  builtAhead_ = true;
  return list_.coversScreen();
}

void UiRenderer::DrawOverlay(int widthPx, int heightPx) {
  drawCalls_ = 0;
  // A list built ahead is good for one draw at its own size. The flag is cleared before the early
  // returns so that a skipped draw cannot leave it for a later frame.
  const bool builtAhead = builtAhead_ && list_.width() == widthPx && list_.height() == heightPx;
  builtAhead_ = false;
  if (widthPx <= 0 || heightPx <= 0) return;
  if (!EnsureGl()) return;
  Gl& gl = *gl_;
  const UiDrawList& list = builtAhead ? list_ : Build(widthPx, heightPx);
  int first = 0, end = 0;
  // Must follow Build, which rasterises new glyphs, and come before the empty-list return, since
  // taking the rows forgets them. For rows 40 to 60 it sends 20 full rows, starting at byte 40 *
  // 1024 = 40960.
  if (UiFont::TakeDirtyRows(first, end)) {
    glBindTexture(GL_TEXTURE_2D, gl.glyphTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, UiFont::kAtlasSize, end - first, GL_RED, GL_UNSIGNED_BYTE,
                    UiFont::atlas().data() + static_cast<size_t>(first) * UiFont::kAtlasSize);
  }
  if (list.vertices().empty()) return;

  // Just these four switches are put back at the end. The viewport, blend function and texture
  // binding stay as set here, so later drawing must set its own.
  const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
                  scissor = glIsEnabled(GL_SCISSOR_TEST);
  // The game's area of the window: letterboxed, nothing is drawn on the bars.
  const int ox = Screen::offsetX(), oy = Screen::offsetY();
  const bool boxed = ox != 0 || oy != 0;
  glViewport(ox, oy, widthPx, heightPx);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // Uniforms belong to a program, so both get the screen size now and the loop can switch freely.
  // The textured program goes last, to agree with `program` below.
  glUseProgram(gl.fillProgram);
  glUniform2f(gl.uFillScreen, static_cast<float>(widthPx), static_cast<float>(heightPx));
  glUseProgram(gl.program);
  glUniform2f(gl.uScreen, static_cast<float>(widthPx), static_cast<float>(heightPx));
  glUniform1i(gl.uTex, 0);
  GLuint program = gl.program;
  bool blending = true, exactBound = false;
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  // A still interface (most frames of a menu) sends nothing.
  const std::vector<UiVertex>& verts = list.vertices();
  const size_t bytes = verts.size() * sizeof(UiVertex);
  // The size test comes first so that memcmp compares buffers of equal length.
  if (verts.size() != uploaded_.size() || std::memcmp(verts.data(), uploaded_.data(), bytes) != 0) {
    // Grows to the vector's capacity, not its size, so a list that gets a little longer each frame
    // seldom needs a bigger buffer.
    if (bytes > gl.vboBytes) gl.vboBytes = verts.capacity() * sizeof(UiVertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.vboBytes), nullptr, GL_DYNAMIC_DRAW);  // orphan the old
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
    uploaded_.assign(verts.begin(), verts.end());
    ++uploads_;
  }

  // Commands run strictly in list order, because that order alone decides what lies on top.
  for (const UiDrawCommand& cmd : list.commands()) {
    if (cmd.count == 0) continue;
    const GLuint want = cmd.texture == UiTexture::None ? gl.fillProgram : gl.program;
    if (want != program) glUseProgram(program = want);
    // Equal means the state is the wrong one: opaque while blending is on, or see-through while it
    // is off.
    if (cmd.opaque == blending) {  // opaque fills replace what is under them: no blending to pay for
      blending = !cmd.opaque;
      if (blending) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
    }
    if (cmd.texture != UiTexture::None) {
      glBindTexture(GL_TEXTURE_2D, cmd.texture == UiTexture::Sprites ? gl.spriteTex : gl.glyphTex);
      const bool exact = cmd.texture == UiTexture::GlyphsExact;
      // The assignment inside the call updates the tracker. Sprites after exact glyphs unbind the
      // sampler here, or they would be drawn with nearest texels too.
      if (exact != exactBound) glBindSampler(0, (exactBound = exact) ? gl.exactSampler : 0);
    }
    if (cmd.clipped) {
      glEnable(GL_SCISSOR_TEST);
      // Edges round outwards, so pixels the clip partly covers are kept: x = 10.4 with width 5.2
      // gives 10 to 16.
      const int x0 = static_cast<int>(std::floor(cmd.clip.x)), y0 = static_cast<int>(std::floor(cmd.clip.y));
      const int x1 = static_cast<int>(std::ceil(cmd.clip.x + cmd.clip.width));
      const int y1 = static_cast<int>(std::ceil(cmd.clip.y + cmd.clip.height));
      glScissor(ox + x0, oy + y0, x1 - x0, y1 - y0);
    } else if (boxed) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(ox, oy, widthPx, heightPx);
    } else {
      // An earlier clipped command may have left the scissor on.
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(cmd.first), static_cast<GLsizei>(cmd.count));
    ++drawCalls_;
  }

  // A sampler left on unit 0 would override the filters of whatever texture is drawn from that
  // unit next.
  if (exactBound) glBindSampler(0, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  // The loop may end with blending on or off, so both cases are written out; depth test and
  // culling are known to be off here and only ever need enabling.
  if (blend) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
}

}  // namespace dl
