/*
 * Evaluates a curve that passes through its stored points: Point picks the section for t, and
 * Length adds up chords between such points.
 */
#include "engine/scene/CatmullRom.h"

#include <algorithm>
#include <cmath>

namespace dl {

void CatmullRomCurve::Set(std::span<const Vec3> points) { points_.assign(points.begin(), points.end()); }

Vec3 CatmullRomCurve::At(int i) const {
  const int n = static_cast<int>(points_.size());
  // Needs at least two points; Point and Length handle shorter curves before reaching here.
  if (i < 0) return 2.0f * points_[0] - points_[1];
  if (i >= n) return 2.0f * points_[static_cast<size_t>(n - 1)] - points_[static_cast<size_t>(n - 2)];
  return points_[static_cast<size_t>(i)];
}

Vec3 CatmullRomCurve::Segment(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float u) {
  const float u2 = u * u, u3 = u2 * u;
  // At u = 0 this gives b and at u = 1 it gives c, so neighbouring sections meet.
  return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * u3 + (2.0f * a - 5.0f * b + 4.0f * c - d) * u2 + (c - a) * u +
                 2.0f * b);
}

Vec3 CatmullRomCurve::Point(float t) const {
  const int n = static_cast<int>(points_.size());
  if (n == 0) return Vec3(0);
  if (n == 1) return points_[0];
  const float scaled = t * static_cast<float>(n - 1);
  // With 4 points, t = 0.5 scales to 1.5: section 1, u = 0.5. t = 1 scales to 3 but is held to
  // section 2, where u = 1 lands on the last point.
  const int i = std::clamp(static_cast<int>(std::floor(scaled)), 0, n - 2);
  const float u = scaled - static_cast<float>(i);
  return Segment(At(i - 1), At(i), At(i + 1), At(i + 2), u);
}

float CatmullRomCurve::Length() const {
  const int n = static_cast<int>(points_.size());
  if (n < 2) return 0;
  const int samples = 20 * n;
  float len = 0;
  Vec3 prev = Point(0);
  for (int k = 1; k <= samples; ++k) {
    const Vec3 p = Point(static_cast<float>(k) / static_cast<float>(samples));
    len += glm::length(p - prev);
    prev = p;
  }
  return len;
}

}  // namespace dl
