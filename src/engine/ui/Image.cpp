#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSprites.h"

namespace dl {

DL_DEFINE_COMPONENT(Image);

namespace {

// The atlas point of a point given as fractions of the sprite's rectangle.
Vec2 Uv(const UiSprite& s, Vec2 f) { return s.uvMin + (s.uvMax - s.uvMin) * f; }

// The point where a ray from the rectangle's centre at `degrees`
// (counter-clockwise from +x) leaves the rectangle.
Vec2 EdgePoint(const UiRect& r, float degrees) {
  const Vec2 c = r.center(), h = r.size() * 0.5f;
  const Vec2 d(std::cos(degrees * kDegToRad), std::sin(degrees * kDegToRad));
  const float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : 1e30f;
  const float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : 1e30f;
  return c + d * std::min(tx, ty);
}

}  // namespace

const UiSprite& Image::resolvedSprite() {
  if (!resolved_ || sprite != resolvedName_) {
    resolved_ = &UiSprites::Find(sprite);
    resolvedName_ = sprite;
  }
  return *resolved_;
}

void Image::Emit(UiDrawList& out, const UiFrame& frame) {
  const Color c = drawColor();
  if (c.a <= 0) return;
  UiRect r = frame.ScreenRect();
  if (r.empty()) return;
  const UiSprite& s = resolvedSprite();
  const uint32_t rgba = UiDrawList::Pack(c);
  out.SetTexture(s.plain ? UiTexture::None : UiTexture::Sprites);
  if (type == ImageType::Sliced) {
    EmitSliced(out, r, frame, s, rgba);
    return;
  }
  if (preserveAspect && s.width > 0 && s.height > 0) {
    const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    const Vec2 c0 = r.center();
    if (r.width / r.height > aspect) r.width = r.height * aspect;
    else r.height = r.width / aspect;
    r.x = c0.x - r.width * 0.5f;
    r.y = c0.y - r.height * 0.5f;
  }
  if (type == ImageType::Filled) {
    EmitFilled(out, r, frame, s, rgba);
    return;
  }
  out.Quad(r.min(), r.max(), s.uvMin, s.uvMax, rgba);
}

void Image::EmitSliced(UiDrawList& out, const UiRect& r, const UiFrame& frame, const UiSprite& s, uint32_t rgba,
                       const UiRect* keep) {
  // Borders keep their reference-pixel size; they shrink together when the
  // rectangle is smaller than both borders.
  float bl = s.border[0] * std::abs(frame.scale.x), br = s.border[2] * std::abs(frame.scale.x);
  float bb = s.border[1] * std::abs(frame.scale.y), bt = s.border[3] * std::abs(frame.scale.y);
  if (bl + br > r.width && bl + br > 0) {
    const float k = r.width / (bl + br);
    bl *= k;
    br *= k;
  }
  if (bb + bt > r.height && bb + bt > 0) {
    const float k = r.height / (bb + bt);
    bb *= k;
    bt *= k;
  }
  const float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
  const float ys[4] = {r.y, r.y + bb, r.y + r.height - bt, r.y + r.height};
  const float w = static_cast<float>(std::max(1, s.width)), h = static_cast<float>(std::max(1, s.height));
  const float us[4] = {0, s.border[0] / w, 1 - s.border[2] / w, 1};
  const float vs[4] = {0, s.border[1] / h, 1 - s.border[3] / h, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Vec2 lo(xs[i], ys[j]), hi(xs[i + 1], ys[j + 1]);
      Vec2 uvLo(us[i], vs[j]), uvHi(us[i + 1], vs[j + 1]);
      if (keep) {
        // Cut the piece to the filled part, its picture with it.
        const Vec2 cLo = glm::max(lo, keep->min()), cHi = glm::min(hi, keep->max());
        if (cHi.x <= cLo.x || cHi.y <= cLo.y) continue;
        const Vec2 span = hi - lo;
        const Vec2 a = (cLo - lo) / span, b = (cHi - lo) / span;
        const Vec2 uvSpan = uvHi - uvLo;
        uvHi = uvLo + uvSpan * b;
        uvLo = uvLo + uvSpan * a;
        lo = cLo;
        hi = cHi;
      }
      if (hi.x <= lo.x || hi.y <= lo.y) continue;
      const bool plainPiece = i == 1 && j == 1 && s.plainMiddle;  // a button's face: no texture to read
      if (plainPiece) out.SetTexture(UiTexture::None);
      out.Quad(lo, hi, Uv(s, uvLo), Uv(s, uvHi), rgba);
      if (plainPiece) out.SetTexture(UiTexture::Sprites);
    }
}

void Image::EmitFilled(UiDrawList& out, const UiRect& r, const UiFrame& frame, const UiSprite& s, uint32_t rgba) {
  const float f = Clamp01(fillAmount);
  if (f <= 0) return;
  if (fillMethod == FillMethod::Radial360) {
    EmitRadial(out, r, s, rgba);
    return;
  }
  Vec2 lo(0, 0), hi(1, 1);  // the filled part, as fractions of the rectangle
  if (fillMethod == FillMethod::Vertical) {
    if (fillOrigin == 1) lo.y = 1 - f;
    else hi.y = f;
  } else {
    if (fillOrigin == 1) lo.x = 1 - f;
    else hi.x = f;
  }
  const bool sliceable = s.border[0] + s.border[1] + s.border[2] + s.border[3] > 0;
  if (sliceable) {
    // A bar with rounded ends keeps its ends: the sliced picture, cut at the fill.
    const UiRect keep = UiRect::FromMinMax(r.min() + r.size() * lo, r.min() + r.size() * hi);
    EmitSliced(out, r, frame, s, rgba, &keep);
    return;
  }
  out.Quad(r.min() + r.size() * lo, r.min() + r.size() * hi, Uv(s, lo), Uv(s, hi), rgba);
}

void Image::EmitRadial(UiDrawList& out, const UiRect& r, const UiSprite& s, uint32_t rgba) {
  const float f = Clamp01(fillAmount);
  static constexpr float kOriginAngle[4] = {270, 0, 90, 180};  // bottom, right, top, left
  const float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
  const float sweep = 360.0f * f * (fillClockwise ? -1.0f : 1.0f);
  // The filled wedge as a fan from the centre: its two edge points and every
  // corner of the rectangle strictly between them.
  Vec2 pts[7];
  int n = 0;
  pts[n++] = EdgePoint(r, start);
  const float cornerAngles[4] = {
      std::atan2(r.height, r.width) * kRadToDeg,
      180 - std::atan2(r.height, r.width) * kRadToDeg,
      180 + std::atan2(r.height, r.width) * kRadToDeg,
      360 - std::atan2(r.height, r.width) * kRadToDeg,
  };
  const Vec2 corners[4] = {r.max(), {r.x, r.y + r.height}, r.min(), {r.x + r.width, r.y}};
  // Walk the corners in the sweep's direction, by their distance from the start.
  struct Step {
    float along;
    Vec2 p;
  } steps[4];
  int m = 0;
  for (int i = 0; i < 4; ++i) {
    float along = fillClockwise ? Repeat(start - cornerAngles[i], 360) : Repeat(cornerAngles[i] - start, 360);
    if (along > 1e-4f && along < std::abs(sweep) - 1e-4f) steps[m++] = {along, corners[i]};
  }
  for (int i = 1; i < m; ++i)  // at most four: insertion sort
    for (int j = i; j > 0 && steps[j - 1].along > steps[j].along; --j) std::swap(steps[j - 1], steps[j]);
  for (int i = 0; i < m; ++i) pts[n++] = steps[i].p;
  pts[n++] = EdgePoint(r, start + sweep);
  const Vec2 c = r.center();
  auto uvOf = [&](Vec2 p) { return Uv(s, (p - r.min()) / r.size()); };
  for (int i = 0; i + 1 < n; ++i) out.Triangle(c, pts[i], pts[i + 1], uvOf(c), uvOf(pts[i]), uvOf(pts[i + 1]), rgba);
}

}  // namespace dl
