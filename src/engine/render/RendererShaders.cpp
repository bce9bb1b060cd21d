// The renderer's shaders: lit vertex-coloured meshes with fog, the sky
// gradient, soft particles; built and linked at start-up.
#include "engine/render/Renderer.h"

#include "engine/render/GlProgram.h"
#include "engine/render/RendererInternal.h"

namespace dl {

using namespace render_detail;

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

// The fog factor is 0 up to the start depth and 1 from the end depth on. With fog from 50 to 150,
// uFog is (50, 0.01), so a depth of 100 gives 0.5, an even mix of face and fog colour. Depth and
// fog range are highp because world distances can outgrow what mediump holds exactly. vColor must
// be flat here as in the vertex shader: GLSL ES 3.00 does not link stages whose interpolation
// differs.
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

// vColor is interpolated smoothly here, unlike the mesh shader's flat one, and that blend is what
// draws the gradient between grid corners. The sun's glow can add up to 0.35 of its colour, so
// values may pass 1; an 8-bit target clamps them.
const char* kSkyFs = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); })";

// Positions are already in world space and colours already fogged by AppendParticles, so neither a
// model matrix nor fog is needed. The uv goes from 0..1 to -1..1, putting (0, 0) at the quad's
// centre. The squared length is then 2 at the corners, where the fragment shader's alpha clamps to
// 0, so the square shows as a disc.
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

}  // namespace

bool Renderer::BuildPrograms() {
  meshProgram_ = LinkGlProgram(kMeshVs, kMeshFs, "mesh");
  // The sky shader repeats kSkyCols and kSkyRows as its own constants, so both must change
  // together. At 6 by 32 cells of six vertices, the whole grid is 1152 vertices.
  skyProgram_ = LinkGlProgram(kSkyVs, kSkyFs, "sky");
  particleProgram_ = LinkGlProgram(kParticleVs, kParticleFs, "particle");
  // All three links are tried before this check. On false, the programs that did link stay in
  // their fields and the uniform locations stay -1.
  if (!meshProgram_ || !skyProgram_ || !particleProgram_) return false;
  // A location belongs to one linked program, so uEye, uSunTo and uSunColor are asked for
  // separately in the mesh and sky programs. A name that is not found gives -1, which the
  // glUniform calls ignore without an error.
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

}  // namespace dl
