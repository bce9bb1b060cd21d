// Painting for the interface's sprites: anti-aliased shapes from signed
// distances, filled into a premultiplied picture. UiSprites paints the
// engine's own pictures with it, and the game its pictures (registered with
// UiSprites::Register). Pure arithmetic: safe on any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/Math.h"

namespace dl::paint {

// A shape is a signed distance in pixels (negative inside) of a point in the
// picture's own coordinates: x right, y up, (0, 0) its bottom left corner.

struct Picture {
  int w, h;
  std::vector<Vec4> px;  // premultiplied, top row first
  Picture(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), Vec4(0)) {}
  Vec4& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
};

using Shape = std::function<float(Vec2)>;

// Paints `shape` in `c` over what is there; edges blend over one pixel.
template <class F>
void Fill(Picture& pic, const F& shape, Color c) {
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(pic.h) - (static_cast<float>(y) + 0.5f));
      const float cover = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
      if (cover <= 0) continue;
      const float a = c.a * cover;
      Vec4& d = pic.at(x, y);
      d = Vec4(c.r * a, c.g * a, c.b * a, a) + d * (1 - a);
    }
}

inline float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

inline float RoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
  const Vec2 q = glm::abs(p - c) - (half - Vec2(r));
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

inline float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  const float t = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * t) - r;
}

inline float Ring(Vec2 p, Vec2 c, float radius, float width) { return std::abs(glm::length(p - c) - radius) - width * 0.5f; }

// Any simple polygon, corners in order.
inline float Polygon(Vec2 p, const Vec2* v, size_t n) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
inline float Polygon(Vec2 p, std::initializer_list<Vec2> v) { return Polygon(p, v.begin(), v.size()); }
inline float Polygon(Vec2 p, const std::vector<Vec2>& v) { return Polygon(p, v.data(), v.size()); }

inline Vec2 Rotate(Vec2 p, float degrees) {
  const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// A shape with a dark outline around it, then the shape itself.
template <class F>
void FillOutlined(Picture& pic, const F& shape, Color c, float outline, Color outlineColor) {
  Fill(pic, [&](Vec2 p) { return shape(p) - outline; }, outlineColor);
  Fill(pic, shape, c);
}

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kOutline{0.04f, 0.05f, 0.1f, 0.85f};


// A flat-shaded facet of `base`: darkened by k, then lifted toward white.
inline Color Shade(Color base, float k, float towardWhite) {
  return Color(std::min(1.0f, base.r * k + (1 - base.r * k) * towardWhite),
               std::min(1.0f, base.g * k + (1 - base.g * k) * towardWhite),
               std::min(1.0f, base.b * k + (1 - base.b * k) * towardWhite), 1);
}

// A 128 x 128 white icon of `shape` (an Image's colour tints it).
inline Picture Icon(const Shape& shape) {
  Picture pic(128, 128);
  Fill(pic, shape, kWhite);
  return pic;
}

}  // namespace dl::paint
